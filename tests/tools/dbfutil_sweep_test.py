"""Every change of dbfutil whole or absent: each command on a small table of one driver is run
under the fault-injecting environment (dbfutil_under_faults), once killed before each of its
file-changing calls in turn, once with each of its writes failing, once with the disk full
from each of its writes on. After every run the files must check clean at once (dbfutil
check, no repair), Debian's python3-dbfread must read every record, and each record must be
the old one or the new one (an import: every row whole or absent, in order), with its memo
value. A run that reports a failure must leave every file exactly as it was; one that
reports success must leave the whole change.

Run by CTest as: python3 dbfutil_sweep_test.py FAULTY DBFUTIL WORKDIR DRIVER
"""
import csv
import os
import shutil
import struct
import subprocess
import sys
import unittest

import dbfread

from fault_runs import fresh_copy, run_under_faults

FAULTY = sys.argv.pop(1)
DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)
DRIVER = sys.argv.pop(1)

FIELDS = ["NU:N:6", "TN:C:12", "ME:M:10"]

# What each driver keeps beside the table: the memo file, and the order files with the
# options that open them. A bag of two tags, two single-order files, or no orders.
DRIVERS = {
    "DBF": {"memo": "t.dbt", "open": ["--driver", "DBF"], "orders": []},
    "FXDBF": {"memo": "t.fpt", "open": ["--driver", "FXDBF"], "orders": []},
    "DBFCDX": {"memo": "t.fpt", "open": ["--driver", "DBFCDX"],
               "orders": [["--tag", "NU", "--key", "NU"], ["--tag", "TN", "--key", "TN"]]},
    "DBFNTX": {"memo": "t.dbt", "open": ["--driver", "DBFNTX", "--bag", "nu.ntx", "--bag", "tn.ntx"],
               "orders": [["--bag", "nu", "--tag", "NU", "--key", "NU"],
                          ["--bag", "tn", "--tag", "TN", "--key", "TN"]]},
}
SETUP = DRIVERS[DRIVER]


def memo(n, length):
    """A memo value of `length` bytes that differs from every other one."""
    text = f"card {n}: " + "".join(chr(ord("a") + (n * 7 + i) % 26) for i in range(length))
    return text[:length]


# The table every command starts from: memo values of several KB among short ones, and a
# deleted record for recall and pack.
RECORDS = [(1, "ROMA", memo(1, 4000)), (2, "BRAZIL", memo(2, 30)), (3, "ALIEN", memo(3, 5200)),
           (4, "METROPOLIS", memo(4, 12)), (5, "NOSFERATU", "")]
DELETED = [4]
IMPORTED = [(6, "VERTIGO", memo(6, 20)), (7, "PSICOSIS", memo(7, 6000)), (8, "OLVIDADOS", "")]

# name, arguments after the table (files named here live in the inputs folder), and whether
# its rows are changes of their own (an import: each row whole or absent, in order).
COMMANDS = [
    ("append", ["append", "NU=9", "TN=NUEVA", "ME=corta"], False),
    ("append a memo of several KB", ["append", "NU=10", "TN=GRANDE", "ME=@big.txt"], False),
    ("put keys and memo", ["put", "2", "NU=0", "TN=ZZZ", "ME=otra"], False),
    ("put a memo that fits in place", ["put", "1", "ME=@fits.txt"], False),
    ("put a memo that grows", ["put", "3", "ME=@big.txt", "TN=AAA"], False),
    ("delete", ["delete", "3"], False),
    ("recall", ["recall", "4"], False),
    ("zap", ["zap"], False),
    ("pack", ["pack"], False),
    ("import", ["import", "@rows.csv"], True),
]
INPUTS = {"big.txt": memo(10, 7000), "fits.txt": memo(11, 3900)}


def records_of(folder):
    """Every record in file order as (deleted, NU, TN, ME), read by python3-dbfread, which
    reads up to the end marker or the end of the file whatever the header counts: a half-made
    record beyond the count is seen as the other programs see it."""
    path = os.path.join(folder, "t.dbf")
    with open(path, "rb") as f:
        data = f.read()
    header_length, record_length = struct.unpack_from("<HH", data, 8)
    flags = []
    at = header_length
    while at < len(data) and data[at:at + 1] != b"\x1a":
        flags.append(data[at:at + 1] == b"*")
        at += record_length
    table = dbfread.DBF(path, load=True, encoding="cp1252")
    live, deleted = iter(table.records), iter(table.deleted)
    out = []
    for gone in flags:
        r = next(deleted if gone else live)
        out.append((gone, r["NU"], r["TN"], r["ME"] or ""))
    return out


def files_of(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    return out


def differing(before, after):
    """The names of the files that are not as they were, or not there any more, or new."""
    return sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        cls.inputs = os.path.join(WORKDIR, "inputs")
        cls.start = os.path.join(WORKDIR, "start")
        cls.run_dir = os.path.join(WORKDIR, "run")
        for folder in (cls.inputs, cls.start):
            os.makedirs(folder)
        for name, text in INPUTS.items():
            with open(os.path.join(cls.inputs, name), "w") as f:
                f.write(text)
        with open(os.path.join(cls.inputs, "rows.csv"), "w", newline="") as f:
            out = csv.writer(f)
            out.writerow(["NU", "TN", "ME"])
            out.writerows(IMPORTED)
        cls.tool(cls.start, "create", *SETUP["open"][:2], "t", *FIELDS)
        for options in SETUP["orders"]:
            cls.tool(cls.start, "index", "t", *SETUP["open"][:2], *options)
        for nu, tn, me in RECORDS:
            with open(os.path.join(cls.inputs, "value.txt"), "w") as f:
                f.write(me)
            cls.tool(cls.start, "append", "t", *SETUP["open"], f"NU={nu}", f"TN={tn}",
                     "ME=@" + os.path.join(cls.inputs, "value.txt"))
        for n in DELETED:
            cls.tool(cls.start, "delete", "t", *SETUP["open"], str(n))
        cls.files = files_of(cls.start)
        cls.old = records_of(cls.start)

    @staticmethod
    def tool(folder, *args, expect=0):
        result = subprocess.run([DBFUTIL, *args], cwd=folder, capture_output=True)
        if result.returncode != expect:
            raise AssertionError(f"dbfutil {' '.join(args)}: exit {result.returncode}: "
                                 f"{result.stderr.decode(errors='replace')}")
        return result

    def arguments(self, args):
        """The command line of a command: its subcommand, the table, the driver's options,
        and the rest with @NAME of an input file made a path."""
        resolved = [os.path.join(self.inputs, a[1:]) if a.startswith("@") and a[1:] in
                    os.listdir(self.inputs) else a for a in args[1:]]
        resolved = [a.split("=@", 1)[0] + "=@" + os.path.join(self.inputs, a.split("=@", 1)[1])
                    if "=@" in a else a for a in resolved]
        return [args[0], "t", *SETUP["open"], *resolved]

    def fresh(self):
        fresh_copy(self.start, self.run_dir)

    def under_faults(self, args, *faults):
        return run_under_faults(FAULTY, WORKDIR, self.run_dir, args, *faults)

    def check_clean(self, what):
        checked = subprocess.run([DBFUTIL, "check", "t", *SETUP["open"]], cwd=self.run_dir,
                                 capture_output=True)
        # The faults, without the warnings that come before them.
        faults = [line for line in checked.stderr.decode(errors="replace").splitlines()
                  if "warning:" not in line]
        self.assertEqual(checked.returncode, 0, f"{what}: check: {' | '.join(faults)}")
        try:
            return records_of(self.run_dir)
        except Exception as e:  # any failure of the independent reader is a finding
            self.fail(f"{what}: python3-dbfread: {e!r}")


# Known open faults, swept again once they are mended.
SHARED_WRITERS_STILL_OPEN = (
    "a killed shared writer's change is put back byte for byte, over what a second writer "
    "wrote after it (a record's deletion flag, an order page's keys): changes must hold "
    "their locks until they are whole")


class SweepCase(Fixture):
    def sweep(self, name, args, rows_are_changes):
        args = self.arguments(args)
        self.fresh()
        whole, changes, writes = self.under_faults(args)
        self.assertEqual(whole.returncode, 0, whole.stderr)
        new = self.check_clean(f"{name} without faults")
        self.assertNotEqual(new, self.old, f"{name} changes the records")
        # Whole-or-absent states: the old records or the new ones; for an import, each prefix
        # of the new records that keeps the old ones.
        if rows_are_changes:
            self.assertEqual(new[:len(self.old)], self.old)
            states = [new[:m] for m in range(len(self.old), len(new) + 1)]
        else:
            states = [self.old, new]
        findings = []

        def look(what, predicate):
            try:
                predicate()
            except AssertionError as e:
                findings.append(str(e).splitlines()[0][:300])

        for n in range(1, changes + 1):
            self.fresh()
            result, _, _ = self.under_faults(args, "--end-before", str(n))
            what = f"{name}: killed before change {n} of {changes}"

            def killed():
                self.assertEqual(result.returncode, -9, f"{what}: not killed")
                self.assertTrue(self.check_clean(what) in states,
                                f"{what}: records neither old nor new")
            look(what, killed)
        for fault in ("--fail-write", "--fill-disk"):
            for n in range(1, writes + 1):
                self.fresh()
                result, _, _ = self.under_faults(args, fault, str(n))
                what = f"{name}: {fault} {n} of {writes}"

                def failed():
                    message = result.stderr.decode(errors="replace")
                    self.assertIn(result.returncode, (0, 1), f"{what}: exit {message}")
                    self.assertNotIn("Aborted during termination", message, what)
                    found = self.check_clean(what)
                    if result.returncode == 0:
                        self.assertTrue(found == new, f"{what}: reported success, not whole")
                    elif rows_are_changes:
                        self.assertTrue(found in states, f"{what}: records neither old nor new")
                        self.assertEqual(len(message.strip().splitlines()), 1,
                                         f"{what}: more than one message: {message}")
                        self.assertIn(f"{len(found) - len(self.old)} of {len(new) - len(self.old)}"
                                      " rows were stored", message, what)
                        if found == self.old:
                            self.assertEqual(differing(self.files, files_of(self.run_dir)), [],
                                             f"{what}: no row stored, files changed")
                    else:
                        self.assertEqual(differing(self.files, files_of(self.run_dir)), [],
                                         f"{what}: reported failure, files changed")
                look(what, failed)
        self.assertEqual(findings, [], f"{len(findings)} findings:\n" + "\n".join(findings))


class SharedCase(Fixture):
    """A shared writer killed in the middle of a change beside a second one that goes on: the
    second one's change gets through (tried again while the first holds a lock it needs),
    the files check clean, and the killed change is whole or absent, nothing of it half made."""

    def test_a_killed_shared_writer_beside_one_that_goes_on(self):
        second = self.arguments(["append", "NU=77", "TN=SEGUNDA", "ME=@fits.txt"])
        second[second.index("t") + 1:second.index("t") + 1] = ["--shared"]
        findings = []
        for name, args in [("put", ["put", "2", "NU=0", "TN=ZZZ", "ME=@big.txt"]),
                           ("append", ["append", "NU=9", "TN=NUEVA", "ME=@big.txt"])]:
            first = self.arguments(args)
            first[first.index("t") + 1:first.index("t") + 1] = ["--shared"]
            self.fresh()
            whole, changes, _ = self.under_faults(first)
            self.assertEqual(whole.returncode, 0, whole.stderr)
            changed = records_of(self.run_dir)
            for n in range(1, changes + 1):
                what = f"shared {name} killed before change {n} of {changes}"
                self.fresh()
                killed = subprocess.Popen([FAULTY, "--end-before", str(n), "--", *first],
                                          cwd=self.run_dir, stderr=subprocess.DEVNULL)
                for _ in range(200):
                    result = subprocess.run([DBFUTIL, *second], cwd=self.run_dir,
                                            capture_output=True)
                    if b"locked" not in result.stderr:
                        break
                killed.wait()
                try:
                    # Alone, the writer's last call removes the journal; beside a second
                    # writer that still uses the table it leaves the journal, and that call.
                    self.assertIn(killed.returncode, (-9, 0) if n == changes else (-9,),
                                  f"{what}: not killed")
                    self.assertEqual(result.returncode, 0, f"{what}: second writer: "
                                     f"{result.stderr.decode(errors='replace')}")
                    found = self.check_clean(what)
                    added = (False, 77, "SEGUNDA", INPUTS["fits.txt"])
                    self.assertEqual(found.count(added), 1, f"{what}: the second change")
                    rest = [r for r in found if r != added]
                    # Other programs see a shared append's blank record at once, so its number
                    # is spent: an append that is absent leaves that record deleted and blank.
                    blank = [r for r in rest[len(self.old):] if r[0] and not any(r[1:])]
                    absent = (self.old, self.old + blank[:1]) if name == "append" else (self.old,)
                    self.assertTrue(rest in (*absent, changed), f"{what}: the killed change "
                                    "is neither whole nor absent")
                except AssertionError as e:
                    findings.append(str(e).splitlines()[0][:300])
        self.assertEqual(findings, [], f"{len(findings)} findings:\n" + "\n".join(findings))


def make_test(name, args, rows_are_changes):
    def test(self):
        self.sweep(name, args, rows_are_changes)
    return test


for command in COMMANDS:
    setattr(SweepCase, "test_" + command[0].replace(" ", "_"), make_test(*command))

if __name__ == "__main__":
    unittest.main()
