#!/usr/bin/python3
"""Independent truth for the PDB reader on a large model: gemmi reads the file, and every atom
that is not a water (HOH, WAT) and not a hydrogen (its element) is written as one line of
hexadecimal floats: x y z occupancy B-factor. Exit status 3 when gemmi is not installed."""
import sys


def main(pdb, out):
    try:
        import gemmi
    except ImportError:
        print("gemmi not installed")
        return 3
    structure = gemmi.read_pdb(pdb)
    with open(out, "w") as f:
        for chain in structure[0]:
            for residue in chain:
                if residue.name in ("HOH", "WAT"):
                    continue
                for atom in residue:
                    if atom.element.name == "H":
                        continue
                    values = (atom.pos.x, atom.pos.y, atom.pos.z, atom.occ, atom.b_iso)
                    f.write(" ".join(float(v).hex() for v in values) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
