#!/usr/bin/env python3
"""The month grids of 1989..2151 by Python's calendar module: per month the weekday of the 1st
(0 = Sunday) and the number of week rows when weeks start on Sunday, Monday, ..., Saturday.

    month_grids.py            print the table
    month_grids.py --check F  compare the table with file F (exit 1 when they differ)
"""
import calendar
import sys


def table():
    lines = []
    for y in range(1989, 2152):
        for m in range(1, 13):
            first = (calendar.weekday(y, m, 1) + 1) % 7
            # Python counts weekdays from Monday (0); ours from Sunday.
            rows = [len(calendar.Calendar((k + 6) % 7).monthdayscalendar(y, m)) for k in range(7)]
            lines.append("%d %d %d %s" % (y, m, first, " ".join(str(r) for r in rows)))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="ascii") as f:
            same = f.read() == table()
        print("same" if same else "the table differs from Python's calendar")
        sys.exit(0 if same else 1)
    sys.stdout.write(table())
