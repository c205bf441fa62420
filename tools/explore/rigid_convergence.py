#!/usr/bin/env python3
"""Rigid-body searches against a known two-domain answer: lysozyme split into residues 1-39
(body 1, fixed) and 40-129 (body 2, moved), or, with the word "structural", into its alpha
domain (residues 1-39 and 89-129, fixed) and its beta domain (40-88, moved).

Set-up, in the scratch directory:
- examples/lysozyme.pdb is moved so that body 1's mean atom position lies at the origin and
  split into dom1.pdb and dom2.pdb (lyso.pdb holds both);
- atomscat (prediction mode, /sm 0.35: 51 points, order 15) writes dom100.alm/.flm and
  dom200.alm/.flm, and lyso00.int for the whole molecule;
- the two-body curve twobody.dat is pairamp's model of the two amplitude sets at the true
  placement (body 2 unturned at its own centre), on the points of lyso00.int below s = 0.35,
  without noise, sigma = 1 % of I.
Runs, each from body 2 moved 10 A along (0.8, 0.6, 0) and turned 20 degrees (Euler angles
30, 20, 330):
- pairamp at the true and at the start pose; rigidfit with both bodies fixed at the truth and
  at the start (no move is made: their chi);
- rigidfit's command-file mode (repeats, each a second apart: the seed is the clock time) and
  its interactive User mode (at most three at once);
- duogrid in batch modes F, normal and S, and its solution restoration of the best solution
  and of the true placement.
For every run the table gives chi and the RMSD of body 2's atoms to their true place.

usage: rigid_convergence.py <build/bin> <scratch directory> [command-file repeats]
       [interactive repeats] [structural]
"""
import math
import os
import shutil
import subprocess
import sys
import time

START_ANGLES = (30.0, 20.0, 330.0)
START_MOVE = (8.0, 6.0, 0.0)  # 10 A along (0.8, 0.6, 0)
FIXED_AND_CURVE_ANSWERS = "\n" * 8  # symmetry, weights, conditions, shape: the defaults


def atom_lines(path):
    return [l for l in open(path) if l.startswith("ATOM")]


def xyz(line):
    return [float(line[30 + 8 * k:38 + 8 * k]) for k in range(3)]


def mean(lines):
    points = [xyz(l) for l in lines]
    return [sum(p[k] for p in points) / len(points) for k in range(3)]


def rmsd_of_last(model, reference):
    ref = [xyz(l) for l in atom_lines(reference)]
    mod = [xyz(l) for l in atom_lines(model)][-len(ref):]
    total = sum(sum((a - b) ** 2 for a, b in zip(p, q)) for p, q in zip(mod, ref))
    return (total / len(ref)) ** 0.5


def turned(point, alpha, beta, gamma):
    """R(alpha, beta, gamma) x in the suite's Euler convention, Rz(-a) Ry(-b) Rz(-g)."""
    ca, sa, cb, sb = math.cos(alpha), math.sin(alpha), math.cos(beta), math.sin(beta)
    cg, sg = math.cos(gamma), math.sin(gamma)
    r = [ca * cb * cg - sa * sg, -sa * cb * cg - ca * sg, sb * cg,
         ca * cb * sg + sa * cg, ca * cg - sa * cb * sg, sb * sg, -ca * sb, sa * sb, cb]
    x = point
    return [r[0] * x[0] + r[3] * x[1] + r[6] * x[2], r[1] * x[0] + r[4] * x[1] + r[7] * x[2],
            r[2] * x[0] + r[5] * x[1] + r[8] * x[2]]


def rmsd_of_pose(reference, angles_degrees, centre):
    """RMSD of the atoms turned about their mean by the angles and put at centre."""
    ref = [xyz(l) for l in atom_lines(reference)]
    c = mean(atom_lines(reference))
    a = [math.radians(v) for v in angles_degrees]
    total = 0.0
    for p in ref:
        q = turned([p[k] - c[k] for k in range(3)], *a)
        total += sum((q[k] + centre[k] - p[k]) ** 2 for k in range(3))
    return (total / len(ref)) ** 0.5


def run(bin_dir, program, args, answers=""):
    return subprocess.run([os.path.join(bin_dir, program)] + args, input=answers, text=True,
                          capture_output=True, check=False)


def split_lysozyme(source, in_first):
    lines = atom_lines(source)
    first = [l for l in lines if in_first(int(l[22:26]))]
    origin = [round(v, 3) for v in mean(first)]
    files = {"dom1.pdb": [], "dom2.pdb": [], "lyso.pdb": []}
    for l in lines:
        moved = "".join("%8.3f" % (v - o) for v, o in zip(xyz(l), origin))
        record = l[:30] + moved + l[54:]
        files["lyso.pdb"].append(record)
        files["dom1.pdb" if in_first(int(l[22:26])) else "dom2.pdb"].append(record)
    for name, records in files.items():
        with open(name, "w") as out:
            out.write("".join(records) + "END\n")
    return [round(v, 3) for v in mean(files["dom2.pdb"])]


def pairamp_pass(bin_dir, curve, angles, shift, fit):
    if os.path.exists(fit):
        os.remove(fit)
    answers = [curve, "1", "1.0", "dom100.alm", "1.0", "dom200.alm", "1.0"]
    answers += ["%g" % v for v in angles] + ["%.3f" % v for v in shift] + [fit, "N"]
    with open(fit + ".cmd", "w") as out:
        out.write("\n".join(answers) + "\n")
    run(bin_dir, "pairamp", [fit + ".cmd"])
    return open(fit).readline()


def write_two_body_curve(bin_dir, truth):
    rows = [l.split() for l in open("lyso00.int").readlines()[1:]]
    with open("whole.dat", "w") as out:
        out.write("lysozyme, atomscat intensity of the whole molecule\n")
        for r in rows:
            if float(r[0]) > 0:
                out.write("%14.6e %14.6e %14.6e\n" % (float(r[0]), float(r[1]), 0.01 * float(r[1])))
    pairamp_pass(bin_dir, "whole.dat", (0, 0, 0), truth, "truthgen.fit")
    with open("twobody.dat", "w") as out:
        out.write("lysozyme 1-39 and 40-129 at their true placement, sigma 1 % of I\n")
        for line in open("truthgen.fit").readlines()[1:]:
            s, _, model = (float(v) for v in line.split())
            out.write("%14.6e %14.6e %14.6e\n" % (s, model, 0.01 * model))


def subunit_records(alm, angles, shift, movement):
    records = [alm] + ["%g" % v for v in angles] + ["%.3f" % v for v in shift] + [movement]
    if movement != "F":
        records += ["5.0", "20.0"]  # the interactive defaults of the steps
    return records


def rigidfit_command_file(bin_dir, stem, start, movement):
    records = [stem + ".log", "2", "1", "1 2", "twobody.dat", "1", "1.0"]
    records += subunit_records("dom100.alm", (0, 0, 0), (0, 0, 0), "F")
    records += subunit_records("dom200.alm", start[0], start[1], movement)
    with open(stem + ".cmd", "w") as out:
        out.write("\n".join(records) + "\n")
    return run(bin_dir, "rigidfit", [stem + ".cmd"], FIXED_AND_CURVE_ANSWERS)


def interactive_answers(stem, start):
    answers = ["U", stem + ".log", "two-body study", "2", "", "1", "1 2", "twobody.dat", "1",
               "1.0", "dom100.alm", "0", "0", "0", "0", "0", "0", "F", "dom200.alm"]
    answers += ["%g" % v for v in start[0]] + ["%.3f" % v for v in start[1]] + ["N", "", ""]
    return "\n".join(answers) + "\n"


def log_value(log, label):
    for line in open(log):
        if line.lstrip().startswith(label):
            return line.split(":")[-1].strip()
    return ""


def rigidfit_row(stem, mode, command):
    last = [l for l in open(stem + ".log") if l.startswith(" j:")][-1].split()
    chi = [l for l in open(stem + ".log") if "best chi" in l][-1].split(":")[-1]
    seed = log_value(stem + ".log", "Random sequence initialized from")
    note = "seed %s, steps %s, evaluations %s" % (seed, last[1], last[7])
    return ("rigidfit", mode, command, float(chi), rmsd_of_last(stem + ".pdb", "dom2.pdb"), note)


def duogrid_restored(bin_dir, log, number):
    run(bin_dir, "duogrid", [log, str(number)])
    stem = "%s-%d" % (log[:-4], number)
    chi = float(open(stem + ".fit").readline().split("Rfac =")[1])
    return chi, rmsd_of_last(stem + ".pdb", "dom2.pdb")


def fake_duogrid_log(template, out, pose):
    lines = open(template).read().split("\n")
    head = [k for k, l in enumerate(lines) if l.startswith(" #   Alpha")][0]
    lines[head + 1] = " 1" + "".join("%8.3f" % v for v in pose) + "  0.000"
    with open(out, "w") as f:
        f.write("\n".join(lines))


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    scratch = sys.argv[2]
    command_repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    interactive_repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    structural = len(sys.argv) > 5 and sys.argv[5] == "structural"
    in_first = (lambda r: r <= 39 or r >= 89) if structural else (lambda r: r <= 39)
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                          "lysozyme.pdb")
    os.makedirs(scratch, exist_ok=True)
    os.chdir(scratch)
    truth = split_lysozyme(source, in_first)
    start_shift = [t + m for t, m in zip(truth, START_MOVE)]
    start = (START_ANGLES, start_shift)
    for pdb in ("dom1.pdb", "dom2.pdb", "lyso.pdb"):
        run(bin_dir, "atomscat", [pdb, "/kp", "Y", "/sm", "0.35"])
    write_two_body_curve(bin_dir, truth)
    rows = []
    pose_text = lambda a, s: "%g %g %g, %.3f %.3f %.3f" % (tuple(a) + tuple(s))
    for name, angles, shift in (("true pose", (0, 0, 0), truth),
                                ("start pose", START_ANGLES, start_shift)):
        line = pairamp_pass(bin_dir, "twobody.dat", angles, shift, "pair_%s.fit" % name[:4])
        chi = float(line.split("Chi:")[1])
        rows.append(("pairamp", name, "pairamp pair_%s.fit.cmd (%s)" % (name[:4], pose_text(angles, shift)),
                     chi, rmsd_of_pose("dom2.pdb", angles, shift), ""))
    for stem, pose in (("rtru", ((0, 0, 0), truth)), ("rsta", start)):
        rigidfit_command_file(bin_dir, stem, pose, "F")
        row = rigidfit_row(stem, "both fixed at the " + ("truth" if stem == "rtru" else "start"),
                           "rigidfit %s.cmd" % stem)
        rows.append(row[:5] + ("",))
    for r in range(1, command_repeats + 1):
        stem = "rc%d" % r
        rigidfit_command_file(bin_dir, stem, start, "N")
        rows.append(rigidfit_row(stem, "command file", "rigidfit %s.cmd < 8 empty lines" % stem))
        time.sleep(1.1)
    pending = []
    for r in range(1, interactive_repeats + 1):
        stem = "ri%d" % r
        with open(stem + ".answers", "w") as out:
            out.write(interactive_answers(stem, start))
        with open(stem + ".answers") as answers, open(stem + ".screen", "w") as screen:
            pending.append((stem, subprocess.Popen([os.path.join(bin_dir, "rigidfit")],
                                                   stdin=answers, stdout=screen,
                                                   stderr=subprocess.STDOUT)))
        if len(pending) == 3 or r == interactive_repeats:
            for stem_done, process in pending:
                process.wait()
                rows.append(rigidfit_row(stem_done, "interactive User",
                                         "rigidfit < %s.answers" % stem_done))
            pending = []
        time.sleep(1.1)
    for letter, name in (("F", "F"), ("", "normal"), ("S", "S")):
        log = "dg%s.log" % (name[0].lower())
        args = [log, "twobody.dat", "dom100.alm", "dom200.alm"] + ([letter] if letter else [])
        begin = time.time()
        run(bin_dir, "duogrid", args)
        seconds = time.time() - begin
        chi, rmsd = duogrid_restored(bin_dir, log, 1)
        rows.append(("duogrid", "batch " + name, "duogrid " + " ".join(args), chi, rmsd,
                     "%.0f s; best solution restored" % seconds))
    fake_duogrid_log("dgf.log", "dgtruth.log", [0, 0, 0] + truth)
    chi, rmsd = duogrid_restored(bin_dir, "dgtruth.log", 1)
    rows.append(("duogrid", "restoration", "duogrid dgtruth.log 1 (the true placement)", chi, rmsd, ""))
    print("| program | mode | command | chi | RMSD of body 2 (A) | note |")
    print("|---|---|---|---|---|---|")
    for program, mode, command, chi, rmsd, note in rows:
        print("| %s | %s | `%s` | %.4g | %.2f | %s |" % (program, mode, command, chi, rmsd, note))


if __name__ == "__main__":
    main()
