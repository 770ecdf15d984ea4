#!/usr/bin/python3
"""Compares the days that our holiday tables claim with Debian's python3-holidays.

Every claimed day of every year must be a holiday of the same country in that list; each
one that is not is printed, and the test fails. The configuration cannot move a holiday
off a weekend: a claimed Saturday or Sunday that the list gives only as "(Observed)" on
one of the next three days counts as the same holiday. Countries the list does not know are
named and left out of the comparison.

usage: holiday_oracle_test.py HOLIDAY-DATES-PROGRAM [FIRST-YEAR LAST-YEAR]
"""
import datetime
import subprocess
import sys

import holidays


# Codes that this version of the list spells otherwise.
ORACLE_CODES = {"FR": "FRA"}


def oracle_days(code, year, cache={}):
    key = (code, year)
    if key not in cache:
        cache[key] = holidays.CountryHoliday(ORACLE_CODES.get(code, code), years=year)
    return cache[key]


def observed_later(code, date):
    if date.weekday() < 5:
        return False
    for days in range(1, 4):
        later = date + datetime.timedelta(days=days)
        if "(Observed)" in oracle_days(code, later.year).get(later, ""):
            return True
    return False


def main():
    program = sys.argv[1]
    first, last = (sys.argv[2], sys.argv[3]) if len(sys.argv) > 3 else ("1990", "2040")
    claimed = subprocess.run([program, first, last], check=True, capture_output=True,
                             text=True).stdout.splitlines()
    known = set()
    unknown = set()
    differing = []
    compared = 0
    for line in claimed:
        code, rest = line.split(" ", 1)
        if rest.startswith("uncompared "):
            print(f"{code}: {rest[len('uncompared '):]} is newer than the list, not compared")
            continue
        year, month, day, name = rest.split(" ", 3)
        if code in unknown:
            continue
        if code not in known:
            try:
                oracle_days(code, int(year))
                known.add(code)
            except (KeyError, NotImplementedError):
                unknown.add(code)
                print(f"{code}: python3-holidays {holidays.__version__} has no list, not compared")
                continue
        date = datetime.date(int(year), int(month), int(day))
        compared += 1
        if date not in oracle_days(code, int(year)) and not observed_later(code, date):
            differing.append(f"{code} {date.isoformat()} {name}: not a holiday in python3-holidays")
    for text in differing:
        print(text)
    print(f"{compared} claimed days compared, {len(differing)} differ")
    return 1 if differing or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
