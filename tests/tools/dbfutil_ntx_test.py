"""dbfutil with --driver DBFNTX from a shell: one order file per --bag, built over a table,
walked, scoped and sought against orderings computed here from the same records; every order
named kept up to date by the subcommands that change records; check on files damaged byte by
byte.

Character keys use upper-case letters and digits only: for them the collated order is the
plain byte order that Python sorts by. Equal keys may come in any record order once records
change, so walks are compared as their keys plus the set of records.

Run by CTest as: python3 dbfutil_ntx_test.py DBFUTIL WORKDIR
"""
import os
import random
import struct
import subprocess
import unittest

from dbfutil_case import DBFUTIL, WORKDIR, DbfutilCase

FIELDS = ["NU:N:6", "TN:C:8", "FE:D:8"]
NTX = ["--driver", "DBFNTX"]

# name, key text, FOR text, unique, descending, the key of a record (None: not in the order)
ORDERS = [
    ("NU", "NU", "", False, False, lambda r: r["NU"]),
    ("TN", "TN", "", False, False, lambda r: r["TN"].ljust(8)),
    ("FE", "FE", "", False, True, lambda r: r["FE"]),
    ("UTN", "TN", "", True, False, lambda r: r["TN"].ljust(8)),
    ("BIG", "NU", "NU > 20", False, False, lambda r: r["NU"] if r["NU"] > 20 else None),
]
ORDER = {o[0]: o for o in ORDERS}


def bags(*names):
    args = []
    for name in names or ORDER:
        args += ["--bag", name.lower() + ".ntx"]
    return args


class DbfutilNtxTest(DbfutilCase):
    def setUp(self):
        super().setUp()
        self.rng = random.Random(16)
        self.records = [self.random_record() for _ in range(60)]

    def random_record(self):
        rng = self.rng
        return {"NU": rng.randint(-30, 60),
                "TN": "".join(rng.choice("ABCD12") for _ in range(rng.randint(1, 4))),
                "FE": f"{rng.randint(1998, 2003)}{rng.randint(1, 12):02}{rng.randint(1, 28):02}"}

    def make(self):
        self.run_tool("create", "films", *FIELDS)
        for r in self.records:
            self.run_tool("append", "films", *(f"{k}={v}" for k, v in r.items()))
        for name, key, condition, unique, descending, _ in ORDERS:
            args = ["index", "films", *NTX, "--bag", name.lower(), "--tag", name, "--key", key]
            args += ["--for", condition] if condition else []
            args += ["--unique"] if unique else []
            args += ["--descending"] if descending else []
            self.run_tool(*args)

    def entries(self, name):
        _, _, _, unique, descending, key_of = ORDER[name]
        entries = sorted((key_of(r), n) for n, r in enumerate(self.records, 1)
                         if key_of(r) is not None)
        if unique:
            entries = [e for i, e in enumerate(entries) if i == 0 or entries[i - 1][0] != e[0]]
        return entries[::-1] if descending else entries

    def walk(self, name, *args):
        return [int(n) for n in self.lines("keys", "films", *NTX, *bags(name), "--tag", name,
                                           *args)]

    def assert_order(self, name, walked=None):
        walked = self.walk(name) if walked is None else walked
        key_of = ORDER[name][5]
        want = self.entries(name)
        self.assertEqual([key_of(self.records[n - 1]) for n in walked], [k for k, _ in want],
                         name)
        if not ORDER[name][3]:
            self.assertEqual(sorted(walked), sorted(n for _, n in want), name)

    def assert_all(self):
        self.assertEqual(self.lines("check", "films", *NTX, *bags()),
                         [f"{name}\t{len(self.entries(name))}" for name in ORDER])
        for name in ORDER:
            self.assert_order(name)

    def test_orders_are_built_listed_and_walked(self):
        self.make()
        self.assertEqual(self.lines("tags", "films", *NTX, *bags()), [
            f"{name}\t{key}\t{condition}\t{'T' if unique else 'F'}\t{'T' if descending else 'F'}"
            f"\t{len(self.entries(name))}" for name, key, condition, unique, descending, _ in ORDERS])
        self.assert_all()
        self.assertLess(len(self.entries("UTN")), len(self.records))
        with open(os.path.join(WORKDIR, "tn.ntx"), "rb") as f:
            header = f.read(24)
        self.assertEqual(header[12:22], bytes([16, 0, 8, 0, 0, 0, 54, 0, 27, 0]))

    def test_scopes_and_seeks(self):
        self.make()
        for name, top, bottom in [("NU", "-5", "20"), ("TN", "B", "C"), ("NU", "20", "-5")]:
            walked = self.walk(name, "--top", top, "--bottom", bottom)
            key_of = ORDER[name][5]
            lo, hi = (int(top), int(bottom)) if name == "NU" else (top, bottom)
            want = [k for k, _ in self.entries(name)
                    if (k >= lo and k <= hi if name == "NU" else lo <= k[:len(lo)] <= hi)]
            self.assertEqual([key_of(self.records[n - 1]) for n in walked], want, (name, top))
        titles = sorted(r["TN"] for r in self.records)
        for value, soft, last in [(titles[5], False, False), (titles[5][:1], False, True),
                                  ("ZZ", True, False), ("0", True, False)]:
            args = ["seek", "films", *NTX, *bags("TN"), "--tag", "TN"]
            args += ["--soft"] if soft else []
            args += ["--last"] if last else []
            status, recno = self.lines(*args, value)[0].split()
            matching = [n for k, n in self.entries("TN") if k.startswith(value)]
            if matching:
                self.assertEqual(status, "found")
                self.assertEqual(self.records[int(recno) - 1]["TN"].ljust(8).startswith(value),
                                 True)
            else:
                self.assertEqual(status, "notfound")
                after = [n for k, n in self.entries("TN") if k >= value]
                self.assertEqual(int(recno), after[0] if soft and after else 0)

    def test_changes_keep_every_order_named(self):
        self.make()
        for step in range(30):
            if step % 3 == 0:
                r = self.random_record()
                self.run_tool("append", "films", *NTX, *bags(), *(f"{k}={v}" for k, v in r.items()))
                self.records.append(r)
            else:
                n = self.rng.randint(1, len(self.records))
                r = self.random_record()
                self.run_tool("put", "films", str(n), *NTX, *bags(),
                              *(f"{k}={v}" for k, v in r.items()))
                self.records[n - 1] = r
        self.assert_all()
        for n in (3, 9, 10):
            self.run_tool("delete", "films", str(n), *NTX, *bags())
        self.run_tool("pack", "films", *NTX, *bags())
        for n in (10, 9, 3):
            del self.records[n - 1]
        self.assert_all()
        self.run_tool("reindex", "films", *NTX, *bags())
        self.assert_all()
        self.run_tool("zap", "films", *NTX, *bags())
        self.records = []
        self.assert_all()

    def test_an_order_left_behind_is_named_by_check(self):
        self.make()
        # Changed without the TN order: its keys no longer follow the records.
        self.run_tool("put", "films", "1", "TN=ZZZZ", *NTX, *bags("NU"))
        result = self.run_tool("check", "films", *NTX, *bags("TN"), expect=1)
        self.assertIn("tn.ntx", result.stderr.decode())

    def test_damaged_files_are_reported_not_crashed_on(self):
        self.make()
        path = os.path.join(WORKDIR, "tn.ntx")
        with open(path, "rb") as f:
            good = f.read()
        # Bytes whose damage the checker must name (flags, key length, page capacity, the
        # root's count and first slot), then bytes anywhere in the pages.
        named = [0, 14, 18, 1024, 1026]
        for at in named + [1, 4, 20, 1030, 2050, len(good) - 1020, len(good) - 7]:
            damaged = bytearray(good)
            damaged[at] ^= 0x06 if at == 0 else 0xFF
            with open(path, "wb") as f:
                f.write(damaged)
            for args in (["check", "films"], ["keys", "films", "--tag", "TN"],
                         ["seek", "films", "--tag", "TN", "B"], ["put", "films", "2", "TN=A"]):
                result = subprocess.run([DBFUTIL, *args, *NTX, "--bag", "tn.ntx"], cwd=WORKDIR,
                                        capture_output=True, timeout=60)
                self.assertIn(result.returncode, (0, 1), (at, args, result.stderr))
            if at in named:
                self.run_tool("check", "films", *NTX, "--bag", "tn.ntx", expect=1)


# How each driver names a unique order over T in dbfutil's arguments.
UNIQUE_ORDER = {"DBFNTX": ["--driver", "DBFNTX", "--bag", "u.ntx"], "DBFCDX": []}


class KeyFormsTest(DbfutilCase):
    """Values that the collated comparison calls equal, and numeric fields holding no value."""

    # T's values: accented vowels weigh as the plain ones, a trailing blank pads away; "U" (a
    # capital) and "n"/"\u00f1" are values of their own.
    TEXTS = ["u", "\u00fa", "u", "\u00fc ", "a", "\u00e1", "U", "n", "\u00f1", "u "]
    # The first record of each value class, in key order (capitals first): U, a, n, \u00f1, u.
    FIRSTS = ["7", "5", "8", "9", "1"]

    def test_a_unique_order_keeps_one_key_per_collated_value(self):
        for driver, order in UNIQUE_ORDER.items():
            with self.subTest(driver):
                self.setUp()
                self.run_tool("create", "--driver", "DBF", "t", "T:C:3", "N:N:4")
                for i, text in enumerate(self.TEXTS, 1):
                    self.run_tool("append", "--driver", "DBF", "t", f"T={text}", f"N={i}")
                self.run_tool("index", "t", *order, "--tag", "U", "--key", "T", "--unique")
                self.assertEqual(self.lines("keys", "t", *order, "--tag", "U"), self.FIRSTS)
                self.assertEqual(self.lines("check", "t", *order)[-1], "U\t5")
                # The record that holds u's key leaves it: the next record with an equal
                # value (its own bytes) takes its place, and check agrees.
                self.run_tool("put", "t", *order, "1", "T=b")
                self.assertEqual(self.lines("keys", "t", *order, "--tag", "U"),
                                 ["7", "5", "1", "8", "9", "2"])
                self.assertEqual(self.lines("check", "t", *order)[-1], "U\t6")
                # A new record of an existing value adds no key.
                self.run_tool("append", "t", *order, "T=\u00f9")
                self.assertEqual(self.lines("check", "t", *order)[-1], "U\t6")

    def test_blank_numbers_have_one_key_form(self):
        # N 5,2 holding blanks, numbers and zero: the order's keys are the values' keys in
        # the build, in the changes and in check.
        self.run_tool("create", "--driver", "DBF", "t", "N:N:5:2")
        values = ["", "1.5", "", "0", "-2", ""]
        for v in values:
            self.run_tool("append", "--driver", "DBF", "t", f"N={v}")
        with open(os.path.join(WORKDIR, "t.dbf"), "rb") as f:
            self.assertEqual(f.read()[32 + 32 + 2 + 1:][:5], b" " * 5)  # record 1 is blank
        order = NTX + ["--bag", "n.ntx"]
        self.run_tool("index", "t", *order, "--tag", "N", "--key", "N")
        self.assertEqual(self.lines("check", "t", *order), ["N\t6"])
        by_value = sorted(range(1, 7), key=lambda r: (float(values[r - 1] or 0), r))
        self.assertEqual(self.lines("keys", "t", *order, "--tag", "N"), [str(r) for r in by_value])
        self.run_tool("put", "t", *order, "3", "N=3")
        self.run_tool("put", "t", *order, "1", "N=-5")
        self.assertEqual(self.lines("keys", "t", *order, "--tag", "N"),
                         ["1", "5", "4", "6", "2", "3"])
        self.assertEqual(self.lines("check", "t", *order), ["N\t6"])


class OrderFileRepairTest(DbfutilCase):
    """repair over order files that check fails: each is made anew from its header."""

    def make(self):
        self.run_tool("create", "--driver", "DBF", "t", "N:N:5", "T:C:4")
        for i, n in enumerate([5, 3, 9, 1, 7, 3]):
            self.run_tool("append", "--driver", "DBF", "t", f"N={n}", f"T=x{i}")
        self.run_tool("index", "t", *NTX, "--bag", "n.ntx", "--tag", "N", "--key", "N",
                      "--for", "N > 2", "--descending")
        self.run_tool("index", "t", *NTX, "--bag", "u.ntx", "--tag", "U", "--key", "N",
                      "--unique")

    def patch(self, name, change):
        path = os.path.join(WORKDIR, name)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        with open(path, "wb") as f:
            f.write(change(data))

    def test_damaged_orders_are_rebuilt_with_their_keys_and_flags(self):
        def keys_out_of_order(d):
            first = 1024 + struct.unpack_from("<H", d, 1024 + 2)[0]
            d[first + 8:first + 13] = b"00000"
            return d

        def child_past_the_end(d):
            first = 1024 + struct.unpack_from("<H", d, 1024 + 2)[0]
            struct.pack_into("<I", d, first, 50 * 1024)
            return d

        damages = [
            ("keys out of order", keys_out_of_order),
            ("a child past the end", child_past_the_end),
            ("the root outside the file", lambda d: d[:4] + struct.pack("<I", 99 * 1024) + d[8:]),
            ("cut inside a page", lambda d: d[:1536]),
        ]
        for what, damage in damages:
            with self.subTest(what):
                self.setUp()
                self.make()
                args = ["t", *NTX, "--bag", "n.ntx", "--bag", "u.ntx"]
                tags = self.lines("tags", *args)
                keys = {t: self.lines("keys", *args, "--tag", t) for t in ("N", "U")}
                self.patch("n.ntx", damage)
                self.run_tool("check", *args, expect=1)
                self.assertEqual(self.lines("repair", *args), ["n.ntx: rebuilt from the table"])
                self.assertEqual(self.lines("check", *args), ["N\t5", "U\t5"])
                self.assertEqual(self.lines("tags", *args), tags)
                self.assertEqual({t: self.lines("keys", *args, "--tag", t) for t in ("N", "U")},
                                 keys)
                self.assertEqual(self.lines("repair", *args),
                                 ["n.ntx: no damage found", "u.ntx: no damage found"])

    def test_an_order_whose_header_is_unreadable_is_left_as_it_is(self):
        self.make()
        self.patch("n.ntx", lambda d: b"\0\0" + d[2:])
        def contents():
            with open(os.path.join(WORKDIR, "n.ntx"), "rb") as f:
                return f.read()
        before = contents()
        result = self.run_tool("repair", "t", *NTX, "--bag", "n.ntx", expect=1)
        self.assertIn(b"n.ntx: its header is damaged, so its key cannot be told", result.stderr)
        self.assertEqual(contents(), before)

    def test_numeric_fields_of_odd_bytes_give_orders_that_check_passes(self):
        self.run_tool("create", "--driver", "DBF", "t", "N:N:5")
        for n in range(1, 6):
            self.run_tool("append", "--driver", "DBF", "t", f"N={n}")
        # N's bytes as other programs leave them: NULs, an exponent, letters, a tab.
        odd = [b"\0" * 5, b"  1e2", b"  1a2", b"\t   4", b"  -0 "]
        values = [0, 100, 1, 4, 0]
        def put_bytes(d):
            for i, b in enumerate(odd):
                at = 32 + 32 + 2 + i * 6 + 1
                d[at:at + 5] = b
            return d
        self.patch("t.dbf", put_bytes)
        order = [*NTX, "--bag", "n.ntx"]
        self.run_tool("index", "t", *order, "--tag", "N", "--key", "N")
        self.assertEqual(self.lines("check", "t", *order), ["N\t5"])
        self.run_tool("reindex", "t", *order)
        self.assertEqual(self.lines("check", "t", *order), ["N\t5"])
        by_value = sorted(range(1, 6), key=lambda r: (values[r - 1], r))
        self.assertEqual(self.lines("keys", "t", *order, "--tag", "N"), [str(r) for r in by_value])
        self.run_tool("put", "t", *order, "1", "N=50")
        self.assertEqual(self.lines("check", "t", *order), ["N\t5"])


if __name__ == "__main__":
    unittest.main()
