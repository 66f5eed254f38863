"""dbfutil on a full disk and with failing writes, through the fault-injecting environment
(dbfutil_under_faults): a pack or an order build that fails leaves no copy of its own behind,
even when the failure ends the program; an import that the disk stops ends with one message
that says how many rows the table holds, and the files check clean.

Run by CTest as: python3 dbfutil_full_disk_test.py FAULTY DBFUTIL WORKDIR
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import unittest

import dbfread

from fault_runs import fresh_copy, run_under_faults

FAULTY = sys.argv.pop(1)
DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)

NTX = ["--driver", "DBFNTX"]


def row(n):
    return [str(n), f"TITLE {n}", f"notes of card {n} " + "x" * (n * 37 % 900)]


class FullDiskTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        self.start = os.path.join(WORKDIR, "start")
        self.run_dir = os.path.join(WORKDIR, "run")
        os.makedirs(self.start)

    def tool(self, *args, folder=None, expect=0):
        result = subprocess.run([DBFUTIL, *args], cwd=folder or self.start, capture_output=True)
        if expect is not None:
            self.assertEqual(result.returncode, expect,
                             f"dbfutil {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result

    def fresh(self):
        fresh_copy(self.start, self.run_dir)

    def under_faults(self, args, *faults):
        result, _, writes = run_under_faults(FAULTY, WORKDIR, self.run_dir, args, *faults)
        return result, writes

    def make_table(self, driver, rows, name="t"):
        self.tool("create", "--driver", driver, name, "NU:N:6", "TN:C:20", "ME:M:10")
        with open(os.path.join(self.start, "rows.csv"), "w", newline="") as f:
            out = csv.writer(f)
            out.writerow(["NU", "TN", "ME"])
            out.writerows(row(n) for n in range(1, rows + 1))

    def test_a_failed_pack_or_order_build_leaves_no_copy_behind(self):
        self.make_table("DBFCDX", 30)
        self.make_table("DBFNTX", 30, "n")
        self.tool("index", "n", *NTX, "--bag", "nu", "--tag", "NU", "--key", "NU")
        self.tool("import", "t", "rows.csv")
        self.tool("import", "n", *NTX, "--bag", "nu.ntx", "rows.csv")
        self.tool("index", "t", "--tag", "TN", "--key", "TN")
        for n in range(2, 30, 3):
            self.tool("delete", "t", str(n))
            self.tool("delete", "n", *NTX, "--bag", "nu.ntx", str(n))
        before = sorted(os.listdir(self.start))
        # The command, and the file it may add when it succeeds.
        commands = [
            (["pack", "t"], None),
            (["pack", "n", *NTX, "--bag", "nu.ntx"], None),
            (["index", "n", *NTX, "--bag", "nu", "--tag", "NU", "--key", "NU+1"], None),
            (["index", "n", *NTX, "--bag", "tn", "--tag", "TN", "--key", "TN"], "tn.ntx"),
            (["reindex", "t"], None),
        ]
        for args, added in commands:
            self.fresh()
            _, writes = self.under_faults(args)
            self.assertGreater(writes, 2, args)
            for fault in ("--fill-disk", "--fail-write"):
                for n in range(1, writes + 1):
                    with self.subTest(command=" ".join(args), fault=fault, n=n):
                        self.fresh()
                        result, _ = self.under_faults(args, fault, str(n))
                        self.assertIn(result.returncode, (0, 1), result.stderr)
                        left = sorted(os.listdir(self.run_dir))
                        allowed = sorted(before + ([added] if added and result.returncode == 0
                                                   else []))
                        self.assertEqual(left, allowed, result.stderr.decode(errors="replace"))

    def test_an_import_stopped_by_a_full_disk_says_how_many_rows_were_stored(self):
        rows = 40
        for driver, orders, check in [
                ("DBFCDX", [["--tag", "TN", "--key", "TN"]], []),
                ("DBFNTX", [[*NTX, "--bag", "tn", "--tag", "TN", "--key", "TN"]],
                 [*NTX, "--bag", "tn.ntx"]),
                ("DBF", [], ["--driver", "DBF"])]:
            shutil.rmtree(self.start)
            os.makedirs(self.start)
            self.make_table(driver, rows)
            for options in orders:
                self.tool("index", "t", *options)
            self.tool("append", "t", *check, "NU=0", "TN=FIRST", "ME=kept")
            args = ["import", "t", *check, os.path.join(self.start, "rows.csv")]
            self.fresh()
            _, writes = self.under_faults(args)
            for n in sorted({1, 2, 3, writes // 4, writes // 2, writes - 3, writes - 1}):
                with self.subTest(driver=driver, n=n):
                    self.fresh()
                    result, _ = self.under_faults(args, "--fill-disk", str(n))
                    message = result.stderr.decode(errors="replace")
                    if result.returncode == 0:
                        continue  # the disk filled after the last write that grows a file
                    self.assertEqual(result.returncode, 1, message)
                    lines = message.strip().splitlines()
                    self.assertEqual(len(lines), 1, message)
                    said = re.fullmatch(rf"dbfutil: Error {driver}/1011  Error de escritura:?"
                                        rf"(.* )?\(DOS Error 112\)(; .*)?; (\d+) of {rows} rows "
                                        r"were stored", lines[0])
                    self.assertIsNotNone(said, lines[0])
                    checked = self.tool("check", "t", *check, folder=self.run_dir, expect=None)
                    self.assertEqual(checked.returncode, 0, checked.stderr)
                    table = dbfread.DBF(os.path.join(self.run_dir, "t.dbf"), encoding="cp1252")
                    found = [[str(int(r["NU"])), r["TN"], r["ME"]] for r in table.records]
                    stored = int(said.group(3))
                    self.assertEqual(found, [["0", "FIRST", "kept"]] +
                                     [row(k) for k in range(1, stored + 1)])


if __name__ == "__main__":
    unittest.main()
