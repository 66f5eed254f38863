"""dbfutil ended by a kill -9 at seeded random moments, and by a file that cannot grow: the
table opens afterwards, every record that reached it is there exactly once, and the next
command keeps them all.

A full disk is made with the file-size limit of the child process (writes past it fail, as on
a full disk, and SIGXFSZ is ignored so that they fail instead of ending the process).

Run by CTest as: python3 dbfutil_crash_test.py DBFUTIL WORKDIR
"""
import csv
import io
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import time
import unittest

DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)

ROWS = 30000


def row(n):
    return [str(n), f"title {n}", f"notes of card {n} " + "x" * (n % 50)]


class DbfutilCrashTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)
        with open(os.path.join(WORKDIR, "in.csv"), "w", newline="") as f:
            out = csv.writer(f)
            out.writerow(["NU", "TN", "ME"])
            for n in range(1, ROWS + 1):
                out.writerow(row(n))

    def tool(self, *args, expect=0, **popen):
        result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True, **popen)
        if expect is not None:
            self.assertEqual(result.returncode, expect,
                             f"dbfutil {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result

    def create(self):
        self.tool("create", "--driver", "DBFCDX", "films", "NU:N:8", "TN:C:40", "ME:M:10")

    def cards(self, *extra):
        dump = self.tool("dump", "--driver", "DBFCDX", "films", "--deleted", *extra).stdout
        rows = list(csv.DictReader(io.StringIO(dump.decode("utf-8"))))
        return [(r["_deleted"], r["NU"], r["TN"], r["ME"]) for r in rows]

    def expect_prefix(self, cards, what):
        for i, card in enumerate(cards):
            self.assertEqual(card, ("F", *row(i + 1)), f"{what}: record {i + 1}")

    @staticmethod
    def files():
        out = {}
        for name in ("films.dbf", "films.fpt"):
            with open(os.path.join(WORKDIR, name), "rb") as f:
                out[name] = f.read()
        return out

    @staticmethod
    def restore(files):
        for name, data in files.items():
            with open(os.path.join(WORKDIR, name), "wb") as f:
                f.write(data)

    def start(self, *args):
        return subprocess.Popen([DBFUTIL, *args], cwd=WORKDIR, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def timed(self, *args):
        started = time.monotonic()
        self.tool(*args)
        return time.monotonic() - started

    def kill_at(self, seconds, *args):
        child = self.start(*args)
        time.sleep(seconds)
        child.send_signal(signal.SIGKILL)
        child.wait()

    def next_append_keeps(self, cards, what):
        self.tool("append", "--driver", "DBFCDX", "films", "NU=999999", "TN=last", "ME=end")
        after = self.cards()
        self.assertEqual(after[:-1], cards, what)
        self.assertEqual(after[-1], ("F", "999999", "last", "end"), what)

    def test_an_import_killed_at_any_moment_keeps_what_it_wrote(self):
        self.create()
        pristine = self.files()
        whole = self.timed("import", "--driver", "DBFCDX", "films", "in.csv")
        generator = random.Random(13)
        for moment in sorted(generator.uniform(0.05, 0.95) * whole for _ in range(5)):
            self.restore(pristine)
            self.kill_at(moment, "import", "--driver", "DBFCDX", "films", "in.csv")
            what = f"killed after {moment:.3f} s"
            cards = self.cards()
            self.expect_prefix(cards, what)
            info = self.tool("info", "--driver", "DBFCDX", "films").stdout.decode()
            self.assertIn(f"records: {len(cards)}", info, what)
            self.next_append_keeps(cards, what)

    def test_a_pack_killed_at_any_moment_leaves_the_old_table_or_the_packed_one(self):
        self.create()
        self.tool("import", "--driver", "DBFCDX", "films", "in.csv")
        for n in range(3, 300, 3):
            self.tool("delete", "--driver", "DBFCDX", "films", str(n))
        old = self.cards()
        packed = [("F", *card[1:]) for card in old if card[0] == "F"]
        saved = self.files()
        whole = self.timed("pack", "--driver", "DBFCDX", "films")
        self.assertEqual(self.cards(), packed)
        generator = random.Random(13)
        outcomes = set()
        for moment in sorted(generator.uniform(0.0, 1.2) * whole for _ in range(6)):
            self.restore(saved)
            self.kill_at(moment, "pack", "--driver", "DBFCDX", "films")
            what = f"killed after {moment:.3f} s"
            cards = self.cards()
            self.assertIn(cards, (old, packed), what)
            outcomes.add(cards == packed)
            self.next_append_keeps(cards, what)

    def test_a_full_disk_ends_the_import_with_the_write_error(self):
        def small_disk():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (600_000, 600_000))

        # The memo file fills first; then, with a long key and no memo field, the bag.
        with open(os.path.join(WORKDIR, "short.csv"), "w", newline="") as f:
            out = csv.writer(f)
            out.writerow(["NU", "TN"])
            for n in range(1, ROWS + 1):
                out.writerow(row(n)[:2])
        layouts = [(["NU:N:8", "TN:C:40", "ME:M:10"], "TN", "in.csv", "films.fpt"),
                   (["NU:N:8", "TN:C:40"], "TN+TN+TN+TN", "short.csv", "films.cdx")]
        for fields, key, rows, full in layouts:
            with self.subTest(full=full):
                for name in ("films.dbf", "films.fpt", "films.cdx"):
                    if os.path.exists(os.path.join(WORKDIR, name)):
                        os.remove(os.path.join(WORKDIR, name))
                self.tool("create", "--driver", "DBFCDX", "films", *fields)
                self.tool("index", "films", "--tag", "TITLE", "--key", key)
                result = self.tool("import", "films", rows, expect=1, preexec_fn=small_disk)
                message = result.stderr.decode(errors="replace")
                # A slow import shows its progress first ("\rN records...").
                first = message[message.find("Error "):].splitlines()[0]
                self.assertTrue(first.startswith("Error DBFCDX/1011  "), message)
                self.assertIn(full, first)
                self.assertNotIn("Aborted during termination", message)
                dump = self.tool("dump", "--driver", "DBFCDX", "films").stdout.decode("utf-8")
                cards = [(r["NU"], r["TN"]) for r in csv.DictReader(io.StringIO(dump))]
                self.assertGreater(len(cards), 0)
                self.assertEqual(cards, [tuple(row(n)[:2]) for n in range(1, len(cards) + 1)])
                info = self.tool("info", "--driver", "DBFCDX", "films").stdout.decode()
                # The row the disk filled on is taken back: it may stay as a deleted record
                # after the live ones, never as a live one.
                listed = self.tool("dump", "--driver", "DBFCDX", "--deleted", "films").stdout
                every = list(csv.DictReader(io.StringIO(listed.decode("utf-8"))))
                self.assertIn(f"records: {len(every)}\n", info)
                self.assertIn(len(every) - len(cards), (0, 1), info)
                # The bag is whole or named damaged, and a rebuild makes it whole.
                checked = self.tool("check", "films", expect=None)
                self.assertIn(checked.returncode, (0, 1), checked.stderr)
                self.tool("reindex", "films")
                self.assertEqual(self.tool("check", "films").stdout.decode(),
                                 f"TITLE\t{len(every)}\n")

if __name__ == "__main__":
    unittest.main()
