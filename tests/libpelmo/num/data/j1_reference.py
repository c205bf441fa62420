# Reference values of the Bessel function J1 by scipy.special.j1 (Cephes).
# Input: one argument per line. Output: one line per argument with J1 (repr precision).
import sys

from scipy.special import j1


def main(source, target):
    with open(source) as given:
        xs = [float(line) for line in given if line.strip()]
    with open(target, "w") as out:
        for x in xs:
            out.write(repr(float(j1(x))) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
