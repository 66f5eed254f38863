"""dbfutil's order subcommands from a shell: tags built over a table, their key orders, scopes
and seeks checked against orderings computed here from the same records, the bag kept up to
date by the subcommands that change records, and check on bags damaged byte by byte.

Character keys use upper-case letters and digits only: for them the collated order of the
bag is the plain byte order that Python sorts by.

Run by CTest as: python3 dbfutil_index_test.py DBFUTIL WORKDIR
"""
import csv
import io
import os
import random
import struct
import subprocess
import unittest

from dbfutil_case import DBFUTIL, WORKDIR, DbfutilCase

TN_LENGTH = 8
FIELDS = ["NU:N:6", f"TN:C:{TN_LENGTH}", "FE:D:8", "OK:L:1"]


def make_records(count, seed):
    rng = random.Random(seed)
    records = []
    for i in range(count):
        title = "".join(rng.choice("ABCD12") for _ in range(rng.randint(1, 4)))
        date = "" if i % 13 == 5 else f"{rng.randint(1998, 2003)}{rng.randint(1, 12):02}{rng.randint(1, 28):02}"
        records.append({"NU": rng.randint(-30, 60), "TN": title, "FE": date,
                        "OK": rng.choice("TF"), "deleted": False})
    return records


# The tags built over the table: name, key text, FOR text, unique, descending, and the key a
# record gives (None: the record has no key in the tag), as Python orders it.
TAGS = [
    ("NU", "NU", "", False, False, lambda r: r["NU"]),
    ("TN", "TN", "", False, False, lambda r: r["TN"].ljust(TN_LENGTH)),
    ("FE", "FE", "", False, False, lambda r: r["FE"]),  # the empty date first
    ("OK", "OK", "", False, False, lambda r: r["OK"]),
    ("TNFE", "TN+DTOS(FE)", "", False, False,
     lambda r: r["TN"].ljust(TN_LENGTH) + (r["FE"] or " " * 8)),
    ("UTN", "TN", "", True, False, lambda r: r["TN"].ljust(TN_LENGTH)),
    ("DNU", "NU", "", False, True, lambda r: r["NU"]),
    ("BIG", "NU", "NU > 20", False, False, lambda r: r["NU"] if r["NU"] > 20 else None),
]
TAG = {t[0]: t for t in TAGS}


def ordered(records, tag):
    """(key, record number) in the tag's order: ascending keys, equal keys by record number;
    a unique tag keeps the first record of equal keys; a descending tag runs backwards."""
    _, _, _, unique, descending, key_of = TAG[tag]
    entries = sorted((key_of(r), n) for n, r in enumerate(records, 1) if key_of(r) is not None)
    if unique:
        kept = []
        for key, n in entries:
            if not kept or kept[-1][0] != key:
                kept.append((key, n))
        entries = kept
    return entries[::-1] if descending else entries


def leading(key, value):
    """The key over the length a value compares on: a shorter text compares its own length."""
    return key[:len(value)] if isinstance(value, str) else key


def seek_model(records, tag, value, soft, last):
    entries = ordered(records, tag)
    at = next((i for i, (k, _) in enumerate(entries) if leading(k, value) >= value), None)
    if at is None:
        return "notfound 0"
    found = leading(entries[at][0], value) == value
    if found and last:
        while at + 1 < len(entries) and leading(entries[at + 1][0], value) == value:
            at += 1
    if found:
        return f"found {entries[at][1]}"
    return f"notfound {entries[at][1] if soft else 0}"


def in_scope(key, top, bottom):
    return ((top is None or leading(key, top) >= top) and
            (bottom is None or leading(key, bottom) <= bottom))


class DbfutilIndexTest(DbfutilCase):
    def setUp(self):
        super().setUp()
        self.records = make_records(40, seed=11)

    def path(self, name):
        return os.path.join(WORKDIR, name)

    def make_table(self):
        self.run_tool("create", "films", *FIELDS)
        for r in self.records:
            self.run_tool("append", "films", f"NU={r['NU']}", f"TN={r['TN']}", f"FE={r['FE']}",
                          f"OK={r['OK']}")

    def make_tags(self, *names):
        for name in names or TAG:
            _, key, condition, unique, descending, _ = TAG[name]
            args = ["index", "films", "--tag", name, "--key", key]
            if condition:
                args += ["--for", condition]
            if unique:
                args.append("--unique")
            if descending:
                args.append("--descending")
            self.run_tool(*args)

    def keys(self, tag, *args):
        return [int(n) for n in self.lines("keys", "films", "--tag", tag, *args)]

    def expected_keys(self, tag):
        return [n for _, n in ordered(self.records, tag)]

    def assert_bag_follows_records(self):
        check = self.lines("check", "films")
        self.assertEqual(check, [f"{name}\t{len(ordered(self.records, name))}"
                                 for name in sorted(TAG)])
        for name in TAG:
            self.assertEqual(self.keys(name), self.expected_keys(name), name)

    def dump(self, *args):
        text = self.run_tool("dump", "films", *args).stdout.decode()
        return list(csv.DictReader(io.StringIO(text)))

    def test_tags_list_every_tag_and_its_key_count(self):
        self.make_table()
        self.make_tags()
        self.assertEqual(self.lines("tags", "films"), [
            f"{name}\t{key}\t{condition}\t{'T' if unique else 'F'}\t{'T' if descending else 'F'}"
            f"\t{len(ordered(self.records, name))}"
            for name, key, condition, unique, descending, _ in TAGS])
        # Index building is by record, so the data holds the cases each tag is about.
        self.assertLess(len(ordered(self.records, "UTN")), len(self.records))
        self.assertLess(len(ordered(self.records, "BIG")), len(self.records))
        self.assertIn("", [r["FE"] for r in self.records])

    def test_keys_walk_each_tag_in_its_order(self):
        self.make_table()
        self.make_tags()
        for name in TAG:
            self.assertEqual(self.keys(name), self.expected_keys(name), name)
        self.assertEqual([int(r["_recno"]) for r in self.dump("--tag", "tnfe")],
                         self.expected_keys("TNFE"))
        # Without --tag, dump keeps to record numbers even with the bag open.
        self.assertEqual([int(r["_recno"]) for r in self.dump()],
                         list(range(1, len(self.records) + 1)))

    def test_keys_within_scopes(self):
        self.make_table()
        self.make_tags()
        cases = [  # tag, top, bottom (None: no such scope)
            ("NU", -5, 20), ("NU", 10, None), ("NU", None, 0), ("NU", 61, None),
            ("NU", 20, -5),  # top above bottom: nothing
            ("TN", "B", "C"), ("TN", "A1", None), ("TN", None, "2"), ("TN", "D", "D"),
            ("FE", "20000101", "20011231"), ("FE", None, "19990630"),
            ("OK", "T", "T"), ("OK", None, "F"),
            ("TNFE", "B", "B"), ("BIG", 30, 50),
        ]
        for tag, top, bottom in cases:
            args = []
            if top is not None:
                args += ["--top", str(top)]
            if bottom is not None:
                args += ["--bottom", str(bottom)]
            want = [n for k, n in ordered(self.records, tag) if in_scope(k, top, bottom)]
            self.assertEqual(self.keys(tag, *args), want, (tag, top, bottom))
        self.assertEqual(self.keys("NU", "--top", "20", "--bottom", "-5"), [])
        # A descending tag runs from its top scope down to its bottom scope.
        self.assertEqual(self.keys("DNU", "--top", "40", "--bottom", "0"),
                         [n for k, n in ordered(self.records, "DNU") if 0 <= k <= 40])

    def test_seek_found_notfound_soft_and_last(self):
        self.make_table()
        self.make_tags()
        numbers = [r["NU"] for r in self.records]
        repeated = max(set(numbers), key=numbers.count)
        missing = next(v for v in range(0, 61) if v not in numbers and v + 1 in numbers)
        titles = sorted(r["TN"] for r in self.records)
        dates = sorted(r["FE"] for r in self.records if r["FE"])
        cases = [  # tag, value, soft, last
            ("NU", repeated, False, False), ("NU", repeated, False, True),
            ("NU", missing, False, False), ("NU", missing, True, False),
            ("NU", 1000, True, False), ("NU", -1000, True, False), ("NU", -1000, False, False),
            ("TN", titles[0][0], False, False), ("TN", titles[0][0], False, True),
            ("TN", titles[-1], False, True), ("TN", "ZZ", True, False), ("TN", "0", True, False),
            ("TN", titles[3] + "Z", True, False), ("TN", titles[3] + "Z", False, False),
            ("FE", dates[0], False, False), ("FE", "19970101", True, False),
            ("FE", dates[-1], False, True), ("FE", "20991231", True, False),
            ("OK", "T", False, False), ("OK", "T", False, True), ("OK", "F", False, True),
            ("TNFE", titles[5], False, False), ("TNFE", titles[5], False, True),
        ]
        self.assertGreater(numbers.count(repeated), 1)
        for tag, value, soft, last in cases:
            args = ["seek", "films", "--tag", tag] + (["--soft"] if soft else []) + (
                ["--last"] if last else []) + [str(value)]
            self.assertEqual(self.lines(*args), [seek_model(self.records, tag, value, soft, last)],
                             (tag, value, soft, last))

    def test_changes_keep_the_production_bag_up_to_date(self):
        self.make_table()
        self.make_tags()
        self.run_tool("put", "films", "3", "NU=59", "TN=AAAA", "FE=")
        self.records[2].update(NU=59, TN="AAAA", FE="")
        self.run_tool("put", "--shared", "films", "7", "OK=T", "NU=25")
        self.records[6].update(OK="T", NU=25)
        self.assert_bag_follows_records()
        for r in ({"NU": 0, "TN": "C1", "FE": "20000229", "OK": "F"},
                  {"NU": 60, "TN": self.records[0]["TN"], "FE": "", "OK": "T"}):
            self.run_tool("append", "films", *(f"{k}={v}" for k, v in r.items()))
            self.records.append(dict(r, deleted=False))
        self.assert_bag_follows_records()
        for n in (2, 5, 41):
            self.run_tool("delete", "films", str(n))
            self.records[n - 1]["deleted"] = True
        self.run_tool("recall", "films", "5")
        self.records[4]["deleted"] = False
        # Deleted records keep their keys; dump in a tag's order leaves them out.
        self.assert_bag_follows_records()
        self.assertEqual([int(r["_recno"]) for r in self.dump("--tag", "NU")],
                         [n for n in self.expected_keys("NU") if not self.records[n - 1]["deleted"]])
        self.run_tool("pack", "films")
        self.records = [r for r in self.records if not r["deleted"]]
        self.assert_bag_follows_records()
        self.assertEqual([(int(r["_recno"]), int(r["NU"])) for r in self.dump()],
                         [(n, r["NU"]) for n, r in enumerate(self.records, 1)])
        self.run_tool("zap", "films")
        self.records = []
        self.assert_bag_follows_records()
        self.assertEqual(self.lines("seek", "films", "--tag", "TN", "--soft", "A"), ["notfound 0"])

    def test_a_named_bag_and_an_upper_case_production_bag(self):
        self.make_table()
        self.run_tool("index", "films", "--bag", "extra", "--tag", "TN", "--key", "TN")
        self.assertFalse(os.path.exists(self.path("films.cdx")))
        self.assertEqual(self.lines("tags", "films", "--bag", "extra.cdx"),
                         [f"TN\tTN\t\tF\tF\t{len(self.records)}"])
        self.run_tool("put", "films", "4", "TN=ZZZ", "--bag", "extra")
        self.records[3]["TN"] = "ZZZ"
        self.lines("check", "films", "--bag", "extra")
        self.assertEqual(self.keys("TN", "--bag", "extra"), self.expected_keys("TN"))
        # Without a production bag the order subcommands have nothing to work on; check
        # checks the table alone.
        for args in (["tags", "films"], ["reindex", "films"]):
            self.assertIn(b"no production bag", self.run_tool(*args, expect=1).stderr)
        self.assertEqual(self.lines("check", "films"), [])

        self.make_tags("NU")
        os.rename(self.path("films.cdx"), self.path("films.CDX"))
        self.run_tool("append", "films", "NU=-99", "TN=A")
        self.records.append({"NU": -99, "TN": "A", "FE": "", "OK": "F", "deleted": False})
        self.assertEqual(self.keys("NU"), self.expected_keys("NU"))
        self.assertEqual(self.lines("check", "films"), [f"NU\t{len(self.records)}"])

    def test_a_rebuilt_bag_opens_with_the_same_tags_and_keys(self):
        self.make_table()
        self.make_tags()
        tags = self.lines("tags", "films")
        keys = {name: self.keys(name) for name in TAG}
        self.run_tool("reindex", "films")
        self.assertEqual(self.lines("tags", "films"), tags)
        self.assertEqual({name: self.keys(name) for name in TAG}, keys)
        self.assert_bag_follows_records()
        self.run_tool("put", "films", "1", "NU=-1", "TN=D")
        self.records[0].update(NU=-1, TN="D")
        self.assert_bag_follows_records()
        # Replacing one tag keeps the others, and its own place among them.
        tags = self.lines("tags", "films")
        self.run_tool("index", "films", "--tag", "NU", "--key", "NU")
        self.assertEqual(self.lines("tags", "films"), tags)
        self.assert_bag_follows_records()

    def test_spare_pages_on_the_free_list_are_zero_pages_but_for_their_link(self):
        self.make_table()
        spares = 0
        for step in (["index", "films", "--tag", "NU", "--key", "NU"],
                     ["index", "films", "--tag", "TN", "--key", "TN"],
                     ["reindex", "films"]):
            self.run_tool(*step)
            with open(self.path("films.cdx"), "rb") as f:
                bag = f.read()
            at = struct.unpack_from("<I", bag, 4)[0]
            seen = set()
            while at != 0:
                self.assertNotIn(at, seen, step)
                seen.add(at)
                page = bag[at:at + 512]
                self.assertEqual(page[:4] + page[8:], bytes(508), (step, at))
                at = struct.unpack_from("<I", page, 4)[0]
            spares += len(seen)
        self.assertGreater(spares, 0)

    def test_check_finds_a_bag_damaged_byte_by_byte(self):
        self.make_table()
        self.make_tags("NU", "TN")
        with open(self.path("films.cdx"), "rb") as f:
            good = f.read()
        # A new bag holds its first tag's header at 1536; with 40 records that tag (NU) is
        # one root leaf.
        root = struct.unpack_from("<I", good, 1536)[0]
        self.assertEqual(struct.unpack_from("<H", good, root)[0], 3)
        count = struct.unpack_from("<H", good, root + 2)[0]
        self.assertEqual(count, len(self.records))

        def u16(offset, value):
            return lambda b: struct.pack_into("<H", b, offset, value)

        def u32(offset, value):
            return lambda b: struct.pack_into("<I", b, offset, value)

        def flip(offset):
            return lambda b: b.__setitem__(offset, b[offset] ^ 0x40)

        damages = {
            "key count one more": u16(root + 2, count + 1),
            "key count one less": u16(root + 2, count - 1),
            "no keys": u16(root + 2, 0),
            "free bytes": u16(root + 12, struct.unpack_from("<H", good, root + 12)[0] + 3),
            "a stored key byte": flip(root + 511),
            "a record number": flip(root + 24),
            "root off the pages": u32(1536, 0x7FFFFF00),
            "root on the header": u32(1536, 1536),
            "right sibling": u32(root + 8, root),
            "directory root": u32(0, 0x10000),
            "cut short": lambda b: b.__delitem__(slice(2048, None)),
        }
        for name, damage in damages.items():
            bag = bytearray(good)
            damage(bag)
            with open(self.path("films.cdx"), "wb") as f:
                f.write(bag)
            result = self.run_tool("check", "films", expect=1)
            self.assertTrue(result.stderr.startswith(b"dbfutil: films.cdx: "), name)
            self.assertEqual(result.stdout, b"", name)
            # Reading through the damage ends in a message at worst, never in a crash.
            for args in (["keys", "films", "--tag", "NU"], ["seek", "films", "--tag", "NU", "5"],
                         ["tags", "films"]):
                run = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True)
                self.assertIn(run.returncode, (0, 1), (name, args, run.stderr))
                # A sanitizer's report also ends in exit code 1.
                self.assertNotIn(b"Sanitizer", run.stderr, (name, args))
                self.assertNotIn(b"runtime error", run.stderr, (name, args))

        # The bag sound, the table changed behind its back.
        with open(self.path("films.cdx"), "wb") as f:
            f.write(good)
        self.lines("check", "films")
        with open(self.path("films.dbf"), "r+b") as f:
            header = f.read(12)
            header_length, record_length = struct.unpack_from("<HH", header, 8)
            f.seek(header_length + 4 * record_length + 1)  # record 5, field NU
            f.write(b"   777")
        result = self.run_tool("check", "films", expect=1)
        self.assertIn(b"record 5 has a key other than its record gives", result.stderr)

    def test_failures_end_with_a_message(self):
        self.make_table()
        self.make_tags("NU", "FE")
        for args in (["keys", "films", "--tag", "NOPE"],
                     ["keys", "films"],
                     ["seek", "films", "--tag", "NU", "many"],
                     ["seek", "films", "--tag", "FE", "20011340"],
                     ["keys", "films", "--tag", "NU", "--top", "x"],
                     ["index", "films", "--tag", "X"],
                     ["index", "films", "--tag", "X", "--key", "NOFIELD"],
                     ["check", "films", "--driver", "DBF"],
                     ["tags", "films", "--bag", "missing"]):
            result = self.run_tool(*args, expect=1)
            self.assertTrue(result.stderr, args)
        self.assertEqual(len(self.lines("tags", "films")), 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
