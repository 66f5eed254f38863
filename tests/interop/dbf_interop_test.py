"""Tables that dbfutil writes read back identically with independent readers (dbfread, dbf),
and tables that those write read identically with dbfutil.

Run by CTest as: python3 dbf_interop_test.py DBFUTIL WORKDIR
"""
import csv
import datetime
import hashlib
import io
import os
import shutil
import subprocess
import sys
import unittest

import dbf
import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import other_writers  # noqa: E402

DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)

# Every row holds: NU, TN, FE, OK, PR (numbers, text with Spanish letters, dates, logicals).
ROWS = [
    (1, "El crepúsculo", datetime.date(2008, 3, 3), True, 3.25),
    (22, "Ñandú, con comas y \"comillas\"", None, False, -1.5),
    (333, "", datetime.date(1999, 12, 31), True, 0.0),
]
FIELDS = ["NU:N:10", "TN:C:45", "FE:D:8", "OK:L:1", "PR:N:8:2"]


class MemoBytesParser(dbfread.FieldParser):
    """Gives memo values as the bytes the memo file holds."""

    def parseM(self, field, data):
        return bytes(self.get_memo(self._parse_memo_index(data)) or b"")


def run(*args, data=None):
    result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True, input=data)
    if result.returncode != 0:
        raise AssertionError(f"dbfutil {' '.join(args)}: {result.stderr.decode()}")
    return result.stdout


def dump(table, *options):
    text = run("dump", table, *options).decode("utf-8")
    return list(csv.DictReader(io.StringIO(text)))


def assignments(row):
    nu, tn, fe, ok, pr = row
    return [f"NU={nu}", f"TN={tn}", f"FE={fe.strftime('%Y%m%d') if fe else ''}",
            f"OK={'T' if ok else 'F'}", f"PR={pr}"]


class Fresh(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)

    def path(self, name):
        return os.path.join(WORKDIR, name)


class WeWriteTheyRead(Fresh):
    def write(self, table, driver, extra_fields=(), extra=lambda i: []):
        run("create", "--driver", driver, table, *FIELDS, *extra_fields)
        for i, row in enumerate(ROWS):
            run("append", "--driver", driver, table, *assignments(row), *extra(i))

    def check_plain_fields(self, records):
        self.assertEqual(len(records), len(ROWS))
        for got, (nu, tn, fe, ok, pr) in zip(records, ROWS):
            self.assertEqual(got["NU"], nu)
            self.assertEqual(got["TN"].rstrip(), tn)
            self.assertEqual(got["FE"], fe)
            self.assertEqual(got["OK"], ok)
            self.assertAlmostEqual(got["PR"], pr)

    def test_table_without_memo(self):
        self.write("t03", "DBF")
        with open(self.path("t03.dbf"), "rb") as f:
            self.assertEqual(f.read(1), b"\x03")
        self.check_plain_fields(list(dbfread.DBF(self.path("t03.dbf"), encoding="cp1252")))
        table = dbf.Table(self.path("t03.dbf"), codepage="cp1252")
        table.open(dbf.READ_ONLY)
        try:
            # This reader names fields in small letters.
            records = [{name: r[name.lower()] for name in ("NU", "TN", "FE", "OK", "PR")}
                       for r in table]
        finally:
            table.close()
        self.check_plain_fields(records)

    def test_table_with_dbt_memo(self):
        blob = bytes(b for b in range(256) if b != 0x1A) * 5  # a .dbt value ends at 0x1A
        with open(self.path("blob.bin"), "wb") as f:
            f.write(blob)
        notes = ["primeras notas", "", "x" * 511]
        self.write("t83", "DBF", ["ME:M:10", "BI:M:10"],
                   lambda i: [f"ME={notes[i]}"] + (["BI=@blob.bin"] if i == 0 else []))
        with open(self.path("t83.dbf"), "rb") as f:
            self.assertEqual(f.read(1), b"\x83")
        # The binary value is compared raw below; as text it would not decode.
        records = list(dbfread.DBF(self.path("t83.dbf"), encoding="cp1252",
                                   char_decode_errors="replace"))
        self.check_plain_fields(records)
        # This reader gives no value (None) for a field without memo.
        self.assertEqual([r["ME"] or "" for r in records], notes)
        raw = list(dbfread.DBF(self.path("t83.dbf"), encoding="cp1252", parserclass=MemoBytesParser))
        self.assertEqual(raw[0]["BI"], blob)


    def test_a_shorter_dbt_value_rewritten_in_place(self):
        # Each record's value is replaced by a shorter one, which stays in its block: both
        # readers read the new value and nothing of the old one.
        changes = [("abcdefgh", "xy"), ("x" * 1300, "corto"), ("primeras notas", "p"),
                   ("y" * 510, "")]
        run("create", "--driver", "DBF", "t", "NU:N:3", "ME:M:10")
        for i, (old, _) in enumerate(changes, 1):
            run("append", "--driver", "DBF", "t", f"NU={i}", f"ME={old}")
        for i, (_, new) in enumerate(changes, 1):
            run("put", "--driver", "DBF", "t", str(i), f"ME={new}")
        theirs = list(dbfread.DBF(self.path("t.dbf"), encoding="cp1252"))
        self.assertEqual([r["ME"] or "" for r in theirs], [new for _, new in changes])
        table = dbf.Table(self.path("t.dbf"), codepage="cp1252")
        table.open(dbf.READ_ONLY)
        try:
            self.assertEqual([r.me for r in table], [new for _, new in changes])
        finally:
            table.close()
        self.assertEqual([r["ME"] for r in dump("t", "--driver", "DBF")],
                         [new for _, new in changes])


class TheyWriteWeRead(Fresh):
    def write_with_dbf(self, name, specs, rows):
        table = dbf.Table(self.path(name), specs, dbf_type="db3", codepage="cp1252")
        table.open(dbf.READ_WRITE)
        for row in rows:
            table.append(row)
        table.close()

    def test_table_without_memo(self):
        self.write_with_dbf("p03.dbf", "nu N(10,0); tn C(45); fe D; ok L; pr N(8,2)", ROWS)
        got = dump("p03", "--driver", "DBF")
        self.assertEqual(len(got), len(ROWS))
        for g, (nu, tn, fe, ok, pr) in zip(got, ROWS):
            self.assertEqual(g["NU"], str(nu))
            self.assertEqual(g["TN"], tn)
            self.assertEqual(g["FE"], fe.strftime("%Y%m%d") if fe else "")
            self.assertEqual(g["OK"], "T" if ok else "F")
            self.assertEqual(float(g["PR"]), pr)
        info = run("info", "--driver", "DBF", "p03").decode()
        self.assertIn("version: 0x03", info)
        self.assertIn("records: 3", info)

    def test_table_with_dbt_memo(self):
        notes = ["unas notas", "", "línea uno\r\nlínea dos " * 40]
        self.write_with_dbf("p83.dbf", "nu N(10,0); me M",
                            [(i + 1, n) for i, n in enumerate(notes)])
        got = dump("p83", "--driver", "DBF")
        self.assertEqual([g["ME"] for g in got], notes)
        lengths = dump("p83", "--driver", "DBF", "--memo", "len")
        self.assertEqual([int(g["ME"]) for g in lengths], [len(n.encode("cp1252")) for n in notes])
        digests = dump("p83", "--driver", "DBF", "--memo", "sha256")
        self.assertEqual([g["ME"] for g in digests],
                         [hashlib.sha256(n.encode("cp1252")).hexdigest() for n in notes])



class OtherWritersReadAlike(Fresh):
    """The 0x03 tables of other_writers.py: dbfread and dbfutil read the same values, a
    missing value being None there and an empty cell here."""

    def test_same_values_as_dbfread(self):
        other_writers.write_fixtures(WORKDIR)
        for name, (fields, _, expected) in other_writers.FIXTURES.items():
            with self.subTest(name):
                theirs = list(dbfread.DBF(self.path(name + ".dbf"), encoding="cp1252"))
                ours = dump(name, "--driver", "DBF")
                self.assertEqual(len(ours), len(theirs))
                for our, their in zip(ours, theirs):
                    for field, letter, _, _ in fields:
                        value, cell = their[field], our[field]
                        if value is None:
                            self.assertEqual(cell, "", (name, field))
                        elif letter in "NF":
                            self.assertEqual(float(cell), value, (name, field))
                        elif letter == "D":
                            self.assertEqual(cell, value.strftime("%Y%m%d"), (name, field))
                        elif letter == "L":
                            self.assertEqual(cell, "T" if value else "F", (name, field))
                        else:
                            self.assertEqual(cell, value.rstrip(), (name, field))
                self.assertEqual([{f[0]: r[f[0]] for f in fields} for r in ours], expected)

    def test_missing_numbers_as_the_dbf_reader_reads_them(self):
        # Blanks and asterisks: no value there (None) and an empty cell here; other numbers
        # the same.
        other_writers.write_fixtures(WORKDIR)
        for name in ("blanks", "asterisks"):
            with self.subTest(name):
                fields = [f for f in other_writers.FIXTURES[name][0] if f[1] in "NF"]
                table = dbf.Table(self.path(name + ".dbf"))
                table.open(dbf.READ_ONLY)
                try:
                    theirs = [{f[0]: r[f[0].lower()] for f in fields} for r in table]
                finally:
                    table.close()
                ours = dump(name, "--driver", "DBF")
                self.assertEqual(len(ours), len(theirs))
                for our, their in zip(ours, theirs):
                    for field, *_ in fields:
                        if their[field] is None:
                            self.assertEqual(our[field], "", (name, field))
                        else:
                            self.assertEqual(float(our[field]), their[field], (name, field))

    def test_a_table_without_fields(self):
        other_writers.write_fixtures(WORKDIR)
        theirs = list(dbfread.DBF(self.path("nofields.dbf"), load=True).records)
        self.assertEqual(len(theirs), 2)  # dbfread leaves the deleted one out
        ours = dump("nofields", "--driver", "DBF")
        self.assertEqual([r["_recno"] for r in ours], ["1", "3"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
