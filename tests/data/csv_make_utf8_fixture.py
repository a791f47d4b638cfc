#!/usr/bin/env python3
"""Writes csv_python_utf8.csv with Python's csv module as a script writes a file by default:
UTF-8 without a byte-order mark, CR LF line ends, quotes only where needed, and a line break
inside a value as a bare LF. Run from this folder; the file is committed, the test reads it."""
import csv

with open("csv_python_utf8.csv", "w", encoding="utf-8", newline="") as f:
    w = csv.writer(f)
    w.writerow(["title", "category", "star1", "review"])
    w.writerow(["Am\u00e9lie", "Com\u00e9die", "Audrey Tautou", "****"])
    w.writerow(["\u0141\u00f3d\u017a Nights", "Drama", "Zbigniew Zamachowski"])
    w.writerow(["Cinema \U0001F3AC Paradiso", "Drama", "Philippe Noiret"] + [""] * 26 +
               ["Line one\nLine two"])
