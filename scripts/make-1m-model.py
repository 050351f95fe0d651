#!/usr/bin/env python3
"""Writes the input of the 1,000,000-cell speed model into a folder.

One confined layer of 1000 x 1000 cells of 100 m, transmissivity 100 m2/d,
heads held at 100 m on the first column and 50 m on the last, 0.5 mm/d of
recharge, one steady period of one step, solved by conjugate gradients with
the modified incomplete Cholesky preconditioner. The heads are saved, so two
builds can be compared on the same run.

    python3 scripts/make-1m-model.py /tmp/m1 [NCOL NROW]
    cd /tmp/m1 && /path/to/veskflux m1.nam
"""
import os
import sys


def rows(values_of_row, nrow):
    line = " ".join(values_of_row) + "\n"
    return line * nrow


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    folder = sys.argv[1]
    ncol, nrow = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) == 4 else (1000, 1000)
    os.makedirs(folder, exist_ok=True)

    def write(name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    write("m1.nam", "LIST 7 m1.lst\nBAS6 8 m1.bas\nDIS 9 m1.dis\nBCF6 10 m1.bcf\nPCG 11 m1.pcg\n"
          "OC 12 m1.oc\nRCH 13 m1.rch\nDATA(BINARY) 30 m1.hds REPLACE\n")
    write("m1.dis", f"# one layer, {nrow} rows, {ncol} columns of 100 m; one steady period\n"
          f"1 {nrow} {ncol} 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 0.0\nCONSTANT -50.0\n"
          "1.0 1 1.0 SS\n")
    ibound = ["-1"] + ["1"] * (ncol - 2) + ["-1"]
    strt = ["100.0"] + ["75.0"] * (ncol - 2) + ["50.0"]
    write("m1.bas", "# heads held on the first and last column\nFREE\nINTERNAL 1 (FREE) 0\n" + rows(ibound, nrow) +
          "-999.0\nINTERNAL 1.0 (FREE) 0\n" + rows(strt, nrow))
    write("m1.bcf", "0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 100.0\n")
    write("m1.pcg", "# modified incomplete Cholesky\n50 2000 1\n1.0E-4 1.0E-2 1.0 2 1 0 1.0\n")
    write("m1.oc", "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  PRINT BUDGET\n  SAVE HEAD\n")
    write("m1.rch", "1 0\n1\nCONSTANT 0.0005\n")


if __name__ == "__main__":
    main()
