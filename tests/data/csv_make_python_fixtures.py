#!/usr/bin/env python3
"""Writes the two fixtures csv_python_quote_all.csv and csv_python_quote_minimal.csv with
Python's csv module (its default dialect: comma, double quote, CR LF), in Windows-1252.
Run from this folder; the files are committed, the test reads them."""
import csv

# 31 values per row, in the order of the catalogue record.
ROWS = [
    ["Casablanca", "Drama", "Humphrey Bogart", "****", "Ingrid Bergman", "102 min",
     "Paul Henreid", "12.5", "Shelf A1", "1942", "Good", "", "Hal B. Wallis", "", "Michael Curtiz",
     "PG", "", "", "", "0", "81000", "3600001", "81001", "3600002",
     "Humphrey Bogart (Casablanca)", "Ingrid Bergman (Casablanca)", "Paul Henreid (Casablanca)",
     "Casablanca (Humphrey Bogart)", "0", "Rick's caf\u00e9, \"As Time Goes By\".\r\nSecond line.",
     "Humphrey Bogart\r\nIngrid Bergman"],
    ["Am\u00e9lie", "Comedy", "Audrey Tautou", "***", "", "122 min", "", "-3.75", "", "2001",
     "", "", "", "", "Jean-Pierre Jeunet", "R", "Anna", "82100", "", "1", "-5", "0",
     "2147483647", "-2147483648", "Audrey Tautou (Am\u00e9lie)", "", "", "Am\u00e9lie (Audrey Tautou)",
     "255", "", ""],
    ["", "", "", "", "", "", "", "0", "", "", "", "", "", "", "", "", "", "", "", "0", "0", "0",
     "0", "0", "", "", "", "", "0", "", ""],
]

for name, quoting in (("csv_python_quote_all.csv", csv.QUOTE_ALL),
                      ("csv_python_quote_minimal.csv", csv.QUOTE_MINIMAL)):
    with open(name, "w", newline="", encoding="cp1252") as f:
        w = csv.writer(f, quoting=quoting)
        for row in ROWS:
            assert len(row) == 31
            w.writerow(row)
