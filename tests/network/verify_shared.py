#!/usr/bin/python3
"""Checks a table that shared writers appended to against the appends they saw acknowledged.

usage: verify_shared.py ACKED DUMP.csv      (the output of dbfutil dump --memo text)
       verify_shared.py ACKED TABLE.dbf     (read with python3-dbfread, memo file beside it)

Every acknowledged append must be there exactly once, with its title and memo value; no
other live record may be there (a failed shared append leaves its record deleted)."""
import csv
import sys


def memo(writer, n):
    line = f"{writer}:{n}:"
    return line * 5 + f"notas de la ficha {n} del escritor {writer} " + line * 8


def rows_from_dump(path):
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            yield row["_deleted"] == "T", row["WR"], row["NU"], row["TI"], row["ME"]


def rows_from_dbf(path):
    import dbfread  # python3-dbfread: an independent reader of the format

    table = dbfread.DBF(path, load=False, ignore_missing_memofile=False, encoding="cp1252")
    for deleted in (False, True):
        records = table.deleted if deleted else table.records
        for r in records:
            number = r["NU"]
            yield deleted, r["WR"], "" if number is None else str(int(number)), r["TI"], r["ME"]


def main():
    acked_path, table = sys.argv[1], sys.argv[2]
    acked = set()
    with open(acked_path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                writer, n = line.split()
                acked.add((writer, n))
    rows = rows_from_dbf(table) if table.endswith(".dbf") else rows_from_dump(table)
    seen = {}
    faults = []
    for deleted, writer, n, title, value in rows:
        if deleted:
            continue
        key = (writer.strip(), n.strip())
        seen[key] = seen.get(key, 0) + 1
        if title.strip() != f"Titulo {key[1]} de {key[0]}":
            faults.append(f"record {key}: title {title!r}")
        if value != memo(*key):
            faults.append(f"record {key}: memo value of {len(value or '')} bytes differs")
    faults += [f"record {k} is there {c} times" for k, c in seen.items() if c > 1]
    faults += [f"acknowledged {k} is missing" for k in sorted(acked - seen.keys())]
    faults += [f"unacknowledged {k} is there" for k in sorted(seen.keys() - acked)]
    for fault in faults[:20]:
        print(fault)
    print(f"{table}: {len(acked)} acknowledged, {len(seen)} live records, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
