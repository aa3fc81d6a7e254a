# Reads one digit string per line and prints the EAN check digit python-stdnum computes for it.
import sys

from stdnum import ean

for line in open(sys.argv[1], encoding="ascii"):
    print(ean.calc_check_digit(line.strip()))
