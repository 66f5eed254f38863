"""dbfutil as people use it from a shell: every subcommand, its output and its failures.

Run by CTest as: python3 dbfutil_test.py DBFUTIL WORKDIR
"""
import csv
import hashlib
import io
import os
import shutil
import subprocess
import sys
import unittest

import other_writers

DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)


class DbfutilTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)

    def run_tool(self, *args, expect=0):
        result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True)
        self.assertEqual(result.returncode, expect,
                         f"dbfutil {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result

    def out(self, *args):
        return self.run_tool(*args).stdout

    def dump(self, *args):
        return list(csv.DictReader(io.StringIO(self.out("dump", *args).decode("utf-8"))))

    def write(self, name, data):
        with open(os.path.join(WORKDIR, name), "wb") as f:
            f.write(data)

    def make_films(self):
        self.run_tool("create", "--driver", "DBF", "films", "NU:N:10", "TN:C:45", "FE:D:8",
                      "OK:L:1", "PR:N:8:2", "ME:M:10")

    def test_create_and_info(self):
        self.make_films()
        info = self.out("info", "--driver", "DBF", "films").decode().splitlines()
        self.assertEqual(info[:3], ["driver: DBF", "version: 0x83", "records: 0"])
        self.assertIn("header length: 226", info)  # 32 + 6 * 32 + 2
        self.assertIn("record length: 83", info)   # 1 + 10 + 45 + 8 + 1 + 8 + 10
        self.assertIn("memo file: films.dbt", info)
        self.assertEqual(info[-6:], ["NU N 10 0", "TN C 45 0", "FE D 8 0", "OK L 1 0",
                                     "PR N 8 2", "ME M 10 0"])
        self.run_tool("create", "--driver", "DBF", "plain", "X:C:300")
        info = self.out("info", "--driver", "DBF", "plain").decode()
        self.assertIn("version: 0x03", info)
        self.assertIn("memo file: -", info)
        self.assertIn("X C 300 0", info)

    def test_append_put_get_and_dump(self):
        self.make_films()
        self.assertEqual(self.out("append", "--driver", "DBF", "films", "NU=7",
                                  "TN=Año de la ñu", "FE=20080303", "OK=T", "PR=3.5"), b"1\n")
        self.assertEqual(self.out("append", "--driver", "DBF", "films", "NU=8"), b"2\n")
        blob = bytes(range(0, 26)) + bytes(range(27, 256))  # a .dbt value ends at 0x1A
        self.write("blob.bin", blob)
        self.run_tool("put", "--driver", "DBF", "films", "2", "ME=@blob.bin", "TN=dos, \"tres\"")
        self.assertEqual(self.out("get", "--driver", "DBF", "films", "2", "ME"), blob)
        # Character fields come back with their blanks, in the file's own bytes.
        self.assertEqual(self.out("get", "--driver", "DBF", "films", "1", "TN"),
                         "Año de la ñu".encode("cp1252").ljust(45))
        rows = self.dump("--driver", "DBF", "films", "--memo", "sha256")
        self.assertEqual(list(rows[0].keys()),
                         ["_recno", "_deleted", "NU", "TN", "FE", "OK", "PR", "ME"])
        self.assertEqual(rows[0], {"_recno": "1", "_deleted": "F", "NU": "7", "TN": "Año de la ñu",
                                   "FE": "20080303", "OK": "T", "PR": "3.50",
                                   "ME": hashlib.sha256(b"").hexdigest()})
        self.assertEqual(rows[1]["TN"], 'dos, "tres"')
        self.assertEqual(rows[1]["FE"], "")
        self.assertEqual(rows[1]["OK"], "", "a logical never assigned holds no value")
        self.assertEqual(rows[1]["ME"], hashlib.sha256(blob).hexdigest())
        self.assertEqual(self.dump("--driver", "DBF", "films", "--memo", "len")[1]["ME"],
                         str(len(blob)))

    def test_import_counts_rows_in_one_open(self):
        self.make_films()
        self.write("in.csv", "\ufeffnu,TN,fe,ok\r\n1,Uno,20000101,T\r\n2,\"Dos, con coma\",,F\r\n"
                   "3,\"línea\nsegunda\",19991231,T\r\n".encode("utf-8"))
        self.assertEqual(self.out("import", "--driver", "DBF", "films", "in.csv"), b"3\n")
        rows = self.dump("--driver", "DBF", "films")
        self.assertEqual([r["TN"] for r in rows], ["Uno", "Dos, con coma", "línea\nsegunda"])
        self.assertEqual([r["FE"] for r in rows], ["20000101", "", "19991231"])

    def test_delete_recall_pack_zap(self):
        self.make_films()
        for n in range(1, 6):
            self.run_tool("append", "--driver", "DBF", "films", f"NU={n}")
        self.run_tool("delete", "--driver", "DBF", "films", "2")
        self.run_tool("delete", "--driver", "DBF", "films", "4")
        self.run_tool("delete", "--driver", "DBF", "films", "5")
        self.run_tool("recall", "--driver", "DBF", "films", "5")
        self.assertEqual([r["NU"] for r in self.dump("--driver", "DBF", "films")], ["1", "3", "5"])
        everything = self.dump("--driver", "DBF", "films", "--deleted")
        self.assertEqual([(r["NU"], r["_deleted"]) for r in everything],
                         [("1", "F"), ("2", "T"), ("3", "F"), ("4", "T"), ("5", "F")])
        self.run_tool("pack", "--driver", "DBF", "films")
        rows = self.dump("--driver", "DBF", "films", "--deleted")
        self.assertEqual([(r["_recno"], r["NU"]) for r in rows], [("1", "1"), ("2", "3"), ("3", "5")])
        self.run_tool("zap", "--driver", "DBF", "films")
        self.assertEqual(self.dump("--driver", "DBF", "films", "--deleted"), [])
        self.assertEqual(os.path.getsize(os.path.join(WORKDIR, "films.dbf")), 226 + 1)

    def test_shared_use(self):
        self.make_films()
        self.run_tool("append", "--shared", "--driver", "DBF", "films", "NU=1")
        self.run_tool("put", "--shared", "--driver", "DBF", "films", "1", "NU=2")
        self.assertEqual(self.dump("--shared", "--driver", "DBF", "films")[0]["NU"], "2")

    def test_failures_print_the_engines_message_and_exit_1(self):
        result = self.run_tool("dump", "--driver", "DBF", "missing", expect=1)
        self.assertIn(b"Error DBF/1001  Error de apertura: ", result.stderr)
        self.assertIn(b"missing.dbf (DOS Error 2)", result.stderr)
        self.make_films()
        for args in (["append", "--driver", "DBF", "films", "NADA=1"],
                     ["append", "--driver", "DBF", "films", "FE=20081301"],
                     ["put", "--driver", "DBF", "films", "9", "NU=1"],
                     ["create", "--driver", "DBF", "bad", "NU:N"],
                     ["append", "--driver", "NODRIVER", "films", "NU=1"]):
            result = self.run_tool(*args, expect=1)
            self.assertTrue(result.stderr, args)
        # A number too wide for its field is the engine's data-width failure.
        result = self.run_tool("append", "--driver", "DBF", "films", "PR=123456789", expect=1)
        self.assertIn(b"Error DBF/1021  Error de anchura de datos", result.stderr)
        self.run_tool("frobnicate", expect=2)



class OtherWritersTest(unittest.TestCase):
    """0x03 tables as other programs write them (other_writers.py), through dbfutil."""

    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)
        other_writers.write_fixtures(WORKDIR)

    def run_tool(self, *args, expect=0):
        result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True)
        self.assertEqual(result.returncode, expect,
                         f"dbfutil {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result.stdout

    def test_values_dump_and_get_in_full(self):
        for name, (fields, _, expected) in other_writers.FIXTURES.items():
            with self.subTest(name):
                rows = list(csv.DictReader(io.StringIO(
                    self.run_tool("dump", "--driver", "DBF", name).decode())))
                self.assertEqual([{f[0]: r[f[0]] for f in fields} for r in rows], expected)
                for n, want in enumerate(expected, 1):
                    for field, cell in want.items():
                        got = self.run_tool("get", "--driver", "DBF", name, str(n), field)
                        if fields[[f[0] for f in fields].index(field)][1] == "C":
                            continue  # character fields come back with their blanks
                        self.assertEqual(got.decode(), cell, (name, n, field))

    def test_float_fields_show_as_numeric_and_keep_their_letter(self):
        info = self.run_tool("info", "--driver", "DBF", "floats").decode().splitlines()
        self.assertIn("PR N 20 5", info)
        self.run_tool("put", "--driver", "DBF", "floats", "2", "PR=-0.5")
        with open(os.path.join(WORKDIR, "floats.dbf"), "rb") as f:
            data = f.read()
        self.assertEqual(data[32 + 11:32 + 12], b"F")
        second = 32 + 2 * 32 + 2 + 25
        self.assertEqual(data[second + 1:second + 21], b"-0.50000".rjust(20))

    def test_blank_values_stay_missing_through_import(self):
        # A blank cell appends nothing into its field, which stays blank in the file.
        self.write_csv("in.csv", "POP,FE,OK,NAME\n,,,xy\n5,20000101,T,zz\n")
        self.run_tool("import", "--driver", "DBF", "blanks", "in.csv")
        rows = list(csv.DictReader(io.StringIO(
            self.run_tool("dump", "--driver", "DBF", "blanks").decode())))
        self.assertEqual([(r["POP"], r["FE"], r["OK"], r["NAME"]) for r in rows[3:]],
                         [("", "", "", "xy"), ("5", "20000101", "T", "zz")])

    def write_csv(self, name, text):
        with open(os.path.join(WORKDIR, name), "w", encoding="utf-8") as f:
            f.write(text)

    def test_a_table_without_fields(self):
        info = self.run_tool("info", "--driver", "DBF", "nofields").decode().splitlines()
        self.assertIn("records: 3", info)
        self.assertIn("header length: 33", info)
        self.assertIn("record length: 1", info)
        self.assertEqual(self.run_tool("dump", "--driver", "DBF", "nofields", "--deleted"),
                         b"_recno,_deleted\n1,F\n2,T\n3,F\n")
        self.assertEqual(self.run_tool("append", "--driver", "DBF", "nofields"), b"4\n")
        self.run_tool("get", "--driver", "DBF", "nofields", "1", "X", expect=1)
        self.run_tool("put", "--driver", "DBF", "nofields", "1", "X=1", expect=1)
        self.run_tool("recall", "--driver", "DBF", "nofields", "2")
        self.run_tool("delete", "--driver", "DBF", "nofields", "3")
        self.run_tool("pack", "--driver", "DBF", "nofields")
        self.assertEqual(self.run_tool("dump", "--driver", "DBF", "nofields", "--deleted"),
                         b"_recno,_deleted\n1,F\n2,F\n3,F\n")
        self.run_tool("index", "nofields", "--tag", "R", "--key", "STR(RECNO(), 3)")
        self.assertEqual(self.run_tool("keys", "nofields", "--tag", "R"), b"1\n2\n3\n")
        self.assertEqual(self.run_tool("seek", "nofields", "--tag", "R", "  2"), b"found 2\n")
        self.run_tool("reindex", "nofields")
        self.assertEqual(self.run_tool("check", "nofields"), b"R\t3\n")
        self.run_tool("zap", "nofields")
        with open(os.path.join(WORKDIR, "nofields.dbf"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 34)
        self.assertEqual(data[-2:], b"\r\x1a")


if __name__ == "__main__":
    unittest.main(verbosity=2)
