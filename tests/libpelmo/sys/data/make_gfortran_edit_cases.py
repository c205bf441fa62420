#!/usr/bin/env python3
# Writes gfortran_edit_cases.txt: reals of twelve decades and both signs (a fixed pseudo-random
# set plus ties and edges) written by gfortran through each format below. Run it where gfortran
# is installed: python3 make_gfortran_edit_cases.py > gfortran_edit_cases.txt
# Each output line: the value as 16 hex digits of its IEEE bits, a tab, the format, a tab, the
# text gfortran wrote.
import os, random, struct, subprocess, tempfile

FORMATS = ["(E15.7)", "(F10.3)", "(G12.5)", "(1PE12.4)", "(F8.0)", "(E10.3)", "(D20.12)",
           "(G10.3)", "(F12.6)", "(2PE14.5)", "(-2PE14.5)", "(1PG14.5)", "(F6.1)", "(E12.4E3)",
           "(G15.7)", "(3PF12.3)"]

random.seed(7)
values = []
for i in range(150):
    v = random.random() * 10 * 10 ** random.randint(-12, 12) * (1 if random.random() < 0.6 else -1)
    if i % 7 == 0:
        v = round(v, random.randint(0, 4))
    values.append(v)
values += [0.5, 0.05, 0.005, 1.5, 2.5, 0.125, 9.9995, 99.995, 0.99999999, 1e-300, 1e300,
           123456789.0, -0.0]

program = ["program edit_cases", "  implicit none", "  integer(8) :: bits", "  real(8) :: x",
           "  character(len=16) :: hex", "  open(10, file='values.txt')", "  do",
           "    read(10, '(A)', end=9) hex", "    read(hex, '(Z16)') bits",
           "    x = transfer(bits, x)"]
program += ["    write(*, '%s') x" % f for f in FORMATS]
program += ["  end do", "9 continue", "end program"]

with tempfile.TemporaryDirectory() as work:
    hexes = [struct.pack('>d', v).hex() for v in values]
    with open(os.path.join(work, 'values.txt'), 'w') as f:
        f.write('\n'.join(hexes) + '\n')
    with open(os.path.join(work, 'cases.f90'), 'w') as f:
        f.write('\n'.join(program) + '\n')
    subprocess.run(['gfortran', 'cases.f90', '-o', 'cases'], cwd=work, check=True)
    out = subprocess.run(['./cases'], cwd=work, check=True, capture_output=True, text=True)
    lines = out.stdout.split('\n')
    for i, hexv in enumerate(hexes):
        for j, fmt in enumerate(FORMATS):
            print('%s\t%s\t%s' % (hexv, fmt, lines[i * len(FORMATS) + j]))
