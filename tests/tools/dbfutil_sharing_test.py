"""dbfutil's bag beside other programs and through kills: readers walking a tag while other
processes change, delete, recall and append cards; check beside shared writers of the bag and
of single-order files, which it reads under their locks; tags created and rebuilt on a shared table
while another process appends; and commands on the bag killed with SIGKILL at seeded moments,
after which the bag opens, holds the old tags or the new ones, and check passes (a run of
appends killed half-way may leave keys missing, which reindex mends).

Run by CTest as: python3 dbfutil_sharing_test.py DBFUTIL WORKDIR
"""
import fcntl
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)

FIELDS = ["NU:N:6", "TN:C:10"]
# The table's orders in single-order files: titles, and numbers above 100.
ORDER_FILES = ["--driver", "DBFNTX", "--bag", "tn.ntx", "--bag", "nu.ntx"]
# Where the single-order driver locks an order file (a file without the new-locks flag).
ORDER_LOCK = 1_000_000_000


def title(n):
    return f"T{(n * 7919) % 100003:06}"


class SharedBag(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)

    def tool(self, *args):
        return subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True)

    def run_tool(self, *args):
        result = self.tool(*args)
        self.assertEqual(result.returncode, 0,
                         f"dbfutil {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result

    def make_table(self, count):
        self.run_tool("create", "films", *FIELDS)
        with open(os.path.join(WORKDIR, "in.csv"), "w") as f:
            f.write("NU,TN\n")
            for n in range(1, count + 1):
                f.write(f"{n},{title(n)}\n")
        self.run_tool("import", "films", "in.csv")

    def tags(self):
        return sorted(line.split("\t")[0] + "=" + line.split("\t")[1]
                      for line in self.run_tool("tags", "films").stdout.decode().splitlines())

    def keep_running(self, stop, work):
        """Runs work(rng) again and again in a thread until stop is set."""
        def loop(seed):
            rng = random.Random(seed)
            while not stop.is_set():
                work(rng)
        return loop

    def test_a_walk_beside_four_writers_lists_every_card_whose_key_stays(self):
        count = 300
        self.make_table(count)
        self.run_tool("index", "films", "--tag", "TN", "--key", "TN")
        stop = threading.Event()

        def change(rng):
            n = rng.randint(21, count)
            op = rng.choice(["put", "delete", "recall"])
            if op == "put":
                self.tool("put", "--shared", "films", str(n), f"NU={rng.randint(1, 999)}")
            else:
                self.tool(op, "--shared", "films", str(n))

        def move_key(rng):
            # Records 1 to 20 change their keys, and new cards come: their places move.
            if rng.random() < 0.5:
                self.tool("put", "--shared", "films", str(rng.randint(1, 20)),
                          f"TN={title(rng.randint(1, 10**6))}")
            else:
                self.tool("append", "--shared", "films", f"NU={rng.randint(1, 999)}",
                          f"TN={title(rng.randint(1, 10**6))}")

        writers = [threading.Thread(target=self.keep_running(stop, w), args=(seed,))
                   for seed, w in enumerate([change, change, change, move_key])]
        for w in writers:
            w.start()
        try:
            for _ in range(25):
                result = self.tool("keys", "--shared", "films", "--tag", "TN")
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                listed = [int(line) for line in result.stdout.decode().split()]
                steady = [n for n in listed if n > 20 and n <= count]
                self.assertEqual(sorted(steady), list(range(21, count + 1)),
                                 "every card whose key stays is listed once")
        finally:
            stop.set()
            for w in writers:
                w.join()
        self.run_tool("check", "films")

    def check_beside_shared_writers(self, count, *orders):
        """check --shared, again and again beside four shared writers, finds no damage."""
        stop = threading.Event()

        def change(rng):
            # Keys move within both orders, records enter and leave the FOR condition, new
            # cards come, and pages are freed and taken again.
            n = rng.randint(1, count)
            op = rng.random()
            if op < 0.5:
                self.tool("put", "--shared", "films", str(n), *orders,
                          f"NU={rng.randint(1, 300)}", f"TN={title(rng.randint(1, 10**6))}")
            elif op < 0.8:
                self.tool("append", "--shared", "films", *orders,
                          f"NU={rng.randint(1, 300)}", f"TN={title(rng.randint(1, 10**6))}")
            else:
                self.tool("delete", "--shared", "films", str(n), *orders)

        writers = [threading.Thread(target=self.keep_running(stop, change), args=(seed,))
                   for seed in range(4)]
        for w in writers:
            w.start()
        try:
            for _ in range(30):
                result = self.tool("check", "--shared", "films", *orders)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertEqual(sorted(line.split("\t")[0]
                                        for line in result.stdout.decode().splitlines()),
                                 ["NU", "TN"])
        finally:
            stop.set()
            for w in writers:
                w.join()
        self.run_tool("check", "films", *orders)

    def real_damage_report(self, *orders):
        """What check --shared says of damage that is there, which stays in every look: record
        1, left out by the FOR condition, gets a number it takes in behind the orders' back,
        so that its key is missing."""
        self.run_tool("put", "films", "1", "NU=1", *orders)
        with open(os.path.join(WORKDIR, "films.dbf"), "r+b") as f:
            header = f.read(12)
            first = int.from_bytes(header[8:10], "little")
            f.seek(first + 1)
            f.write(b"   150")
        result = self.tool("check", "--shared", "films", *orders)
        self.assertEqual(result.returncode, 1)
        return result.stderr

    def test_check_beside_shared_writers_finds_no_damage_that_is_not_there(self):
        count = 200
        self.make_table(count)
        self.run_tool("index", "films", "--tag", "TN", "--key", "TN")
        self.run_tool("index", "films", "--tag", "NU", "--key", "NU", "--for", "NU > 100")
        self.check_beside_shared_writers(count)
        self.assertIn(b"record 1", self.real_damage_report())

    def test_check_of_order_files_beside_shared_writers_takes_their_locks(self):
        count = 200
        self.make_table(count)
        ntx = ["--driver", "DBFNTX"]
        self.run_tool("index", "films", *ntx, "--bag", "tn", "--tag", "TN", "--key", "TN")
        self.run_tool("index", "films", *ntx, "--bag", "nu", "--tag", "NU", "--key", "NU",
                      "--for", "NU > 100")
        self.check_beside_shared_writers(count, *ORDER_FILES)

        # A writer that holds the order lock for longer than check looks again (about ten
        # seconds) with its change half made: check waits for the lock instead of reporting
        # the half-made change as damage.
        path = os.path.join(WORKDIR, "tn.ntx")
        holding = threading.Event()

        def half_made_change():
            with open(path, "r+b") as f:
                fcntl.lockf(f, fcntl.LOCK_EX, 1, ORDER_LOCK, os.SEEK_SET)
                whole = f.read()
                root = int.from_bytes(whole[4:8], "little")
                f.seek(root)
                f.write(b"\xff\xff")  # the root's key count, as no page can hold
                f.flush()
                holding.set()
                time.sleep(15)
                f.seek(0)
                f.write(whole)
                f.flush()
                fcntl.lockf(f, fcntl.LOCK_UN, 1, ORDER_LOCK, os.SEEK_SET)

        holder = threading.Thread(target=half_made_change)
        holder.start()
        try:
            holding.wait()
            self.assertNotEqual(self.tool("check", "films", *ORDER_FILES).returncode, 0,
                                "a look without the lock sees the half-made change")
            result = self.tool("check", "--shared", "films", *ORDER_FILES)
        finally:
            holder.join()
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertIn(b"nu.ntx", self.real_damage_report(*ORDER_FILES))

    def test_tags_made_and_rebuilt_on_a_shared_table_hold_every_appended_card(self):
        base = 40000  # enough records for a build to take a while
        self.make_table(base)
        self.run_tool("index", "films", "--tag", "NU", "--key", "NU")
        stop = threading.Event()
        appended = []
        failures = []

        def append(rng):
            n = 100000 + rng.randint(0, 10**6)
            result = self.tool("append", "--shared", "films", f"NU={n}", f"TN={title(n)}")
            if result.returncode == 0:
                appended.append(n)
            else:
                failures.append(result.stderr.decode(errors="replace"))

        appenders = [threading.Thread(target=self.keep_running(stop, append), args=(seed,))
                     for seed in (7, 8)]
        for appender in appenders:
            appender.start()
        try:
            for round in range(3):
                self.run_tool("index", "--shared", "films", "--tag", "TN", "--key", "TN")
                self.run_tool("index", "--shared", "films", "--tag", f"X{round}",
                              "--key", "LEFT(TN,4)")
                self.run_tool("reindex", "--shared", "films")
        finally:
            stop.set()
            for appender in appenders:
                appender.join()
        self.assertGreater(len(appended), 0)
        # check compares every tag with the records: each holds every card, appended or not.
        lines = self.run_tool("check", "films").stdout.decode().splitlines()
        keys = dict(line.split("\t") for line in lines)
        for tag in ("TN", "X2", "NU"):
            self.assertGreaterEqual(int(keys[tag]), base + len(appended), failures)


class KilledCommands(unittest.TestCase):
    """Each command runs once to see how long it takes, then is killed at seeded moments
    within that time, every time on a fresh copy of the same files."""

    COMMANDS = [
        ("reindex", ["reindex", "films"], False),
        ("index replacing a tag", ["index", "films", "--tag", "TN", "--key", "SUBSTR(TN,2)"],
         False),
        ("index adding a tag", ["index", "films", "--tag", "TI", "--key", "LEFT(TN,3)"], False),
        ("import", ["import", "films", "more.csv"], True),
    ]

    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)
        self.base = os.path.join(WORKDIR, "base")
        os.makedirs(self.base)
        run = lambda *a: subprocess.run([DBFUTIL, *a], cwd=self.base, check=True,
                                        capture_output=True)
        run("create", "films", *FIELDS)
        with open(os.path.join(self.base, "in.csv"), "w") as f:
            f.write("NU,TN\n" + "".join(f"{n},{title(n)}\n" for n in range(1, 30001)))
        with open(os.path.join(self.base, "more.csv"), "w") as f:
            f.write("NU,TN\n" + "".join(f"{n},{title(n)}\n" for n in range(30001, 60001)))
        run("import", "films", "in.csv")
        run("index", "films", "--tag", "TN", "--key", "TN")
        run("index", "films", "--tag", "NU", "--key", "NU")

    def fresh(self, name):
        work = os.path.join(WORKDIR, name)
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(self.base, work)
        return work

    def tool(self, cwd, *args):
        return subprocess.run([DBFUTIL, *args], cwd=cwd, capture_output=True)

    def tags(self, cwd):
        result = self.tool(cwd, "tags", "films")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return sorted(line.split("\t")[0] + "=" + line.split("\t")[1]
                      for line in result.stdout.decode().splitlines())

    def test_a_kill_at_any_moment_leaves_a_bag_that_check_passes(self):
        rng = random.Random(13)
        for name, args, mends in self.COMMANDS:
            work = self.fresh("timing")
            before = self.tags(work)
            started = time.monotonic()
            self.assertEqual(self.tool(work, *args).returncode, 0)
            took = time.monotonic() - started
            after = self.tags(work)
            for attempt in range(4):
                with self.subTest(command=name, attempt=attempt):
                    work = self.fresh("killed")
                    child = subprocess.Popen([DBFUTIL, *args], cwd=work,
                                             stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
                    time.sleep(rng.uniform(0.1, 0.95) * took)
                    child.send_signal(signal.SIGKILL)
                    child.wait()
                    self.assertIn(self.tags(work), (before, after))
                    check = self.tool(work, "check", "films")
                    if mends and check.returncode != 0:
                        self.assertEqual(self.tool(work, "reindex", "films").returncode, 0)
                        check = self.tool(work, "check", "films")
                    self.assertEqual(check.returncode, 0, check.stderr.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
