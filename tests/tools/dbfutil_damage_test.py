"""dbfutil over damaged files, each damage made byte by byte from the format tables: a change
that would write over pages in use elsewhere is refused and changes no byte of any file; a
header length that its descriptors do not agree with is not recounted; a production bag that
the header announces but that is missing or empty is reported, and changes wait until it is
given up.

Run by CTest as: python3 dbfutil_damage_test.py DBFUTIL WORKDIR
"""
import hashlib
import os
import struct
import unittest

from dbfutil_case import DBFUTIL, WORKDIR, DbfutilCase

NTX = ["--driver", "DBFNTX"]
ROWS = 300


def title(n):
    return f"titulo {(n * 7919) % 1009:04}"


class DamageCase(DbfutilCase):
    def path(self, name):
        return os.path.join(WORKDIR, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def snapshot(self):
        # Digests, not the bytes: a failing comparison then names the files that changed at
        # once instead of diffing their bytes. The table's journal is among the files: a
        # refused change that wrote nothing leaves none behind once its writer closed.
        return {
            name: hashlib.sha256(self.read(name)).hexdigest()
            for name in sorted(os.listdir(WORKDIR))
        }

    def make_table(self, *driver):
        self.run_tool("create", *driver, "t", "NU:N:5", "TN:C:20")
        with open(self.path("rows.csv"), "w") as f:
            f.write("NU,TN\n")
            for n in range(1, ROWS + 1):
                f.write(f"{n},{title(n)}\n")
        self.run_tool("import", *driver, "t", "rows.csv")

    def tag_headers(self, bag):
        """Each tag's header offset by its key text (the expression area after the header)."""
        found = {}
        for at in range(1024, len(bag) - 1024 + 1, 512):
            key = bag[at + 512:at + 515]
            if key in (b"NU\0", b"TN\0") and struct.unpack_from("<H", bag, at + 510)[0] == 3:
                found[key[:2].decode()] = at
        return found

    def assert_refused_and_unchanged(self, *command):
        before = self.snapshot()
        result = self.run_tool(*command, expect=1)
        self.assertIn(b"corrup", result.stderr.lower() + result.stdout.lower())
        self.assertEqual(self.snapshot(), before, f"dbfutil {' '.join(command)} changed a file")


class DamagedBagTest(DamageCase):
    """Bags whose pointers lead a change onto pages that something else uses."""

    def test_changes_that_would_write_over_pages_in_use_elsewhere_are_refused(self):
        self.make_table()
        self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
        self.run_tool("index", "t", "--tag", "TN", "--key", "TN")
        good = self.read("t.cdx")
        heads = self.tag_headers(good)
        self.assertEqual(sorted(heads), ["NU", "TN"])
        directory_root = struct.unpack_from("<I", good, 0)[0]
        nu_root = struct.unpack_from("<I", good, heads["NU"])[0]

        def root_of_tn(offset):
            bag = bytearray(good)
            struct.pack_into("<I", bag, heads["TN"], offset)
            return bytes(bag)

        damages = [
            ("a root at the directory's page", root_of_tn(directory_root)),
            ("a root at another tag's header", root_of_tn(heads["NU"])),
            ("a root at another tag's root", root_of_tn(nu_root)),
            ("a root in the file header", root_of_tn(512)),
            ("a root past the end", root_of_tn(len(good) + 4096)),
        ]
        for name, bag in damages:
            with self.subTest(name):
                self.write("t.cdx", bag)
                self.run_tool("check", "t", expect=1)
                # The key of a new card, a changed title, a card given up: each would write
                # into the page that TN's damaged root names.
                self.assert_refused_and_unchanged("append", "t", "NU=999", "TN=zzz")
                self.assert_refused_and_unchanged("put", "t", "5", "TN=cambiado")
                # The other tag and the directory are as they were: a rebuild mends the bag.
                self.run_tool("repair", "t")
                self.assertEqual(self.lines("check", "t"), [f"NU\t{ROWS}", f"TN\t{ROWS}"])
                self.run_tool("append", "t", "NU=999", "TN=zzz")
                self.assertEqual(self.lines("check", "t"),
                                 [f"NU\t{ROWS + 1}", f"TN\t{ROWS + 1}"])
                self.setUp()
                self.make_table()
                self.write("t.cdx", good)

    def test_a_tag_is_not_added_to_a_bag_cut_short(self):
        self.make_table()
        self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
        self.run_tool("index", "t", "--tag", "TN", "--key", "TN")
        good = self.read("t.cdx")
        # The last page still belongs to a tag: the new tag's pages would go there.
        self.write("t.cdx", good[:-512])
        self.assert_refused_and_unchanged("index", "t", "--tag", "X", "--key", "NU")
        self.assert_refused_and_unchanged("index", "t", "--tag", "X", "--key", "NU",
                                          "--additive")
        self.run_tool("repair", "t")
        self.run_tool("index", "t", "--tag", "X", "--key", "NU")
        self.assertEqual(self.lines("check", "t"), [f"NU\t{ROWS}", f"TN\t{ROWS}", f"X\t{ROWS}"])


class DamagedOrderFileTest(DamageCase):
    """Single-order files whose pages a change would read or write past their end."""

    def test_changes_of_an_order_cut_short_or_with_a_child_past_its_end_are_refused(self):
        self.make_table(*NTX)
        order = [*NTX, "--bag", "n.ntx"]
        self.run_tool("index", "t", *order, "--tag", "N", "--key", "NU")
        good = self.read("n.ntx")
        root = struct.unpack_from("<I", good, 4)[0]
        count = struct.unpack_from("<H", good, root)[0]
        self.assertGreater(count, 0, "the order has more than one page")

        def child_past_end(item):
            ntx = bytearray(good)
            slot = struct.unpack_from("<H", ntx, root + 2 + 2 * item)[0]
            struct.pack_into("<I", ntx, root + slot, len(good) + 1024 * 16)
            return bytes(ntx)

        damages = [
            ("cut to 4 KB", good[:4096]),
            ("the first child past the end", child_past_end(0)),
            ("the last child past the end", child_past_end(count)),
        ]
        table = self.read("t.dbf")
        for name, ntx in damages:
            with self.subTest(name):
                self.write("n.ntx", ntx)
                self.write("t.dbf", table)
                self.run_tool("check", "t", *order, expect=1)
                self.assert_refused_and_unchanged("append", "t", *order, "NU=99999", "TN=z")
                self.assert_refused_and_unchanged("append", "t", *order, "NU=0", "TN=a")
                self.assert_refused_and_unchanged("put", "t", *order, "3", "NU=77777")
        self.run_tool("repair", "t", *order)
        self.run_tool("append", "t", *order, "NU=99999", "TN=z")
        self.assertEqual(self.lines("check", "t", *order), [f"N\t{ROWS + 1}"])

    def test_a_damaged_order_file_takes_back_the_keys_the_orders_before_it_moved(self):
        # The sound order on TN is kept up to date first; the damaged one on NU then refuses
        # the change, and the key that moved in the first goes back with it.
        self.make_table(*NTX)
        orders = [*NTX, "--bag", "tn.ntx", "--bag", "nu.ntx"]
        self.run_tool("index", "t", *NTX, "--bag", "tn.ntx", "--tag", "TN", "--key", "TN")
        self.run_tool("index", "t", *NTX, "--bag", "nu.ntx", "--tag", "NU", "--key", "NU")
        ntx = bytearray(self.read("nu.ntx"))
        root = struct.unpack_from("<I", ntx, 4)[0]
        self.assertGreater(struct.unpack_from("<H", ntx, root)[0], 0, "more than one page")
        # The first child, where the key of record 3 lies, past the end of the file.
        slot = struct.unpack_from("<H", ntx, root + 2)[0]
        struct.pack_into("<I", ntx, root + slot, len(ntx) + 1024 * 16)
        self.write("nu.ntx", bytes(ntx))
        self.assert_refused_and_unchanged("put", "t", *orders, "3", "TN=cambiado", "NU=77777")
        self.run_tool("repair", "t", *orders)
        self.assertEqual(self.lines("check", "t", *orders), [f"TN\t{ROWS}", f"NU\t{ROWS}"])


    def test_a_change_refused_by_a_damaged_order_leaves_the_sound_orders_before_it(self):
        # The sound order is named first: each change writes its key there before it meets
        # the damage of the second, and must take it back.
        self.make_table(*NTX)
        orders = [*NTX, "--bag", "s.ntx", "--bag", "n.ntx"]
        self.run_tool("index", "t", *NTX, "--bag", "s.ntx", "--tag", "S", "--key", "TN")
        self.run_tool("index", "t", *NTX, "--bag", "n.ntx", "--tag", "N", "--key", "NU")
        good = self.read("n.ntx")
        root = struct.unpack_from("<I", good, 4)[0]
        last = struct.unpack_from("<H", good, root)[0]
        ntx = bytearray(good)
        slot = struct.unpack_from("<H", ntx, root + 2 + 2 * last)[0]
        struct.pack_into("<I", ntx, root + slot, len(good) + 1024 * 16)
        self.write("n.ntx", bytes(ntx))
        result = self.run_tool("check", "t", *orders, expect=1)
        self.assertIn(b"n.ntx", result.stderr)
        self.assertNotIn(b"s.ntx", result.stderr)
        for shared in ([], ["--shared"]):
            with self.subTest(shared=shared):
                self.assert_refused_and_unchanged("append", "t", *shared, *orders, "NU=99999",
                                                  "TN=zzz")
                self.assert_refused_and_unchanged("put", "t", *shared, *orders, "3",
                                                  "NU=77777", "TN=zzz")
        self.run_tool("repair", "t", *orders)
        self.assertEqual(self.lines("check", "t", *orders), [f"S\t{ROWS}", f"N\t{ROWS}"])


class DamagedFreeListTest(DamageCase):
    """A bag whose free-page list leads into a page that a tag still uses."""

    def first_leaf(self, bag, header):
        """A tag's first leaf: down the first children (an interior entry holds the key, then
        the record number and the child, big-endian)."""
        page = struct.unpack_from("<I", bag, header)[0]
        key_length = struct.unpack_from("<H", bag, header + 12)[0]
        while struct.unpack_from("<H", bag, page)[0] & 2 == 0:
            page = struct.unpack_from(">I", bag, page + 12 + key_length + 4)[0]
        return page

    def test_a_page_taken_from_a_list_into_a_live_leaf_is_refused(self):
        self.make_table()
        self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
        self.run_tool("index", "t", "--tag", "TN", "--key", "TN")
        good = self.read("t.cdx")
        table = self.read("t.dbf")
        nu = self.tag_headers(good)["NU"]
        second = struct.unpack_from("<I", good, self.first_leaf(good, nu) + 8)[0]
        self.assertNotEqual(second, 0xFFFFFFFF, "the numbers have more than one leaf")

        def move_first(n):
            # The n-th card from the end gets a number that sorts first: its key goes into the
            # numbers' first leaf, which splits once full and takes a page from the list.
            return ("put", "t", str(ROWS + 1 - n), f"NU=-{n}")

        # How many such changes the sound bag takes before one takes a page from the list.
        taking = None
        for n in range(1, 101):
            head = struct.unpack_from("<I", self.read("t.cdx"), 4)[0]
            self.run_tool(*move_first(n))
            if struct.unpack_from("<I", self.read("t.cdx"), 4)[0] != head:
                taking = n
                break
        self.assertIsNotNone(taking, "no change took a page")
        bag = bytearray(good)
        struct.pack_into("<I", bag, 4, second)  # the list's head: the leaf beside the first
        self.write("t.cdx", bytes(bag))
        self.write("t.dbf", table)
        result = self.run_tool("check", "t", expect=1)
        self.assertIn(b"free page", result.stderr)
        for n in range(1, taking):
            self.run_tool(*move_first(n))
        self.assert_refused_and_unchanged(*move_first(taking))
        self.run_tool("repair", "t")
        self.run_tool(*move_first(taking))
        self.assertEqual(self.lines("check", "t"), [f"NU\t{ROWS}", f"TN\t{ROWS}"])


class DamagedHeaderTest(DamageCase):
    def test_a_header_length_its_descriptors_do_not_agree_with_is_not_recounted(self):
        self.run_tool("create", "t", "NU:N:10", "TN:C:45", "DATOS:M:10")
        for n in range(1, 41):
            self.run_tool("append", "t", f"NU={n}", f"TN=t{n}")
        table = bytearray(self.read("t.dbf"))
        self.assertEqual(struct.unpack_from("<HH", table, 8), (130, 66))
        struct.pack_into("<H", table, 8, 1024)  # 130 read as 1024
        self.write("t.dbf", bytes(table))
        result = self.run_tool("check", "t", expect=1)
        whole = (len(table) - 1024) // 66
        self.assertIn(f"the header counts 40 records, the file holds {whole} whole ones".encode(),
                      result.stderr)
        self.assertIn(b"the header length 1024 does not agree with its 3 field descriptors "
                      b"and their 0x0D (130 bytes)", result.stderr)
        before = self.snapshot()
        for args in ([], ["--recount"]):
            with self.subTest(args=args):
                result = self.run_tool("repair", "t", *args, expect=1)
                self.assertIn(b"the header is damaged", result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(self.snapshot(), before)
        # A length that agrees (the zero byte after the 0x0D left out) is recounted as ever.
        struct.pack_into("<HI", table, 8, 129, 0)
        struct.pack_into("<I", table, 4, 50)
        self.write("t.dbf", bytes(table))
        self.assertNotIn(b"does not agree", self.run_tool("check", "t", expect=1).stderr)


class MissingProductionBagTest(DamageCase):
    def test_a_missing_or_empty_production_bag_is_reported_and_stops_changes(self):
        for state in ("missing", "empty"):
            with self.subTest(state):
                self.setUp()
                self.make_table()
                self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
                self.assertEqual(self.read("t.dbf")[28], 1)
                if state == "missing":
                    os.remove(self.path("t.cdx"))
                else:
                    self.write("t.cdx", b"")
                result = self.run_tool("check", "t", expect=1)
                self.assertIn(f"t.cdx, which is {state}".encode(), result.stderr)
                self.assertIn(b"repair --drop-bag", result.stderr)
                # Reads go on; every change is refused and changes nothing.
                self.assertIn(title(ROWS), self.run_tool("dump", "t").stdout.decode())
                before = self.snapshot()
                table_before = self.read("t.dbf")
                for change in (["append", "t", "NU=1"], ["put", "t", "2", "NU=5"],
                               ["delete", "t", "3"], ["pack", "t"], ["zap", "t"],
                               ["index", "t", "--tag", "NU", "--key", "NU"],
                               ["append", "--shared", "t", "NU=1"]):
                    result = self.run_tool(*change, expect=1)
                    self.assertIn(f"which is {state}".encode(), result.stderr, change)
                    self.assertEqual(self.snapshot(), before, change)
                result = self.run_tool("repair", "t", expect=1)
                self.assertIn(b"--drop-bag", result.stderr)
                self.assertEqual(self.snapshot(), before)
                # Given up: the header's flag is cleared and nothing else changes.
                self.assertIn(b"given up", self.run_tool("repair", "t", "--drop-bag").stdout)
                after = self.read("t.dbf")
                self.assertEqual(after[28], 0)
                self.assertEqual(after[:28] + after[29:], table_before[:28] + table_before[29:])
                self.run_tool("check", "t")
                self.run_tool("append", "t", "NU=1")
                self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
                self.assertEqual(self.lines("check", "t"), [f"NU\t{ROWS + 1}"])
                self.assertEqual(self.read("t.dbf")[28], 1)


if __name__ == "__main__":
    unittest.main()
