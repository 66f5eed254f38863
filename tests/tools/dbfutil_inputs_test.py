"""dbfutil's inputs and odd files: tables reached through symbolic links, a creation over an
existing table, @FILE values, malformed CSV files.

Run by CTest as: python3 dbfutil_inputs_test.py DBFUTIL WORKDIR
"""
import csv
import io
import os
import re
import subprocess
import unittest

from dbfutil_case import DBFUTIL, WORKDIR, DbfutilCase

NOBODY = 65534


def path(*names):
    return os.path.join(WORKDIR, *names)


def contents(*names):
    """The bytes of every file named, by name; None for a missing one."""
    out = {}
    for name in names:
        try:
            with open(path(name), "rb") as f:
                out[name] = f.read()
        except FileNotFoundError:
            out[name] = None
    return out


class InputsCase(DbfutilCase):
    def write(self, name, data):
        with open(path(name), "wb") as f:
            f.write(data)

    def dump(self, *args):
        return list(csv.DictReader(io.StringIO(self.run_tool("dump", *args).stdout.decode())))

    def numbers(self, table):
        return [r["NU"] for r in self.dump(table, "--deleted")]

    def make_table(self, table, numbers=(1, 2, 3, 4)):
        """A table with memo values and a production bag of two tags."""
        self.run_tool("create", "--driver", "FXDBF", table, "NU:N:4", "TN:C:10", "ME:M:10")
        for n in numbers:
            self.run_tool("append", table, f"NU={n}", f"TN=t{n}", f"ME=nota {n}")
        self.run_tool("index", table, "--tag", "NU", "--key", "NU")
        self.run_tool("index", table, "--tag", "TN", "--key", "TN")

    def stray_files(self, folder=""):
        """Copies that a rewrite would leave behind: a table's name and six more characters."""
        return sorted(n for n in os.listdir(path(folder))
                      if re.search(r"\.dbf\.[A-Za-z0-9]{6}$", n))


class PackThroughLinksTest(InputsCase):
    def test_pack_rewrites_the_file_a_link_points_to_and_keeps_its_owner(self):
        # The link as given, and the file it leads to: a relative link, an absolute one, and
        # a link to a link in another folder.
        os.makedirs(path("real"))
        os.makedirs(path("other"))
        cases = [
            ("relative", [("t.dbf", "real/t.dbf")]),
            ("absolute", [("t.dbf", path("real", "t.dbf"))]),
            ("chain", [("t.dbf", "other/t.dbf"), ("other/t.dbf", "../real/t.dbf")]),
        ]
        for name, links in cases:
            with self.subTest(name):
                for folder in ("", "real", "other"):
                    for entry in os.listdir(path(folder)):
                        if os.path.islink(path(folder, entry)) or os.path.isfile(
                                path(folder, entry)):
                            os.remove(path(folder, entry))
                self.make_table("real/t")
                for link, target in links:
                    os.symlink(target, path(link))
                # The memo file and the bag are reached through links of their own.
                for extension in (".fpt", ".cdx"):
                    os.symlink("real/t" + extension, path("t" + extension))
                if os.geteuid() == 0:
                    os.chown(path("real", "t.dbf"), NOBODY, NOBODY)
                os.chmod(path("real", "t.dbf"), 0o640)
                before = os.stat(path("real", "t.dbf"))
                self.run_tool("delete", "t", "2")
                self.run_tool("pack", "t")
                self.assertTrue(os.path.islink(path("t.dbf")))
                self.assertEqual(os.readlink(path("t.dbf")), links[0][1])
                # The real table holds the packed records, and its bag follows them.
                self.assertEqual(self.numbers("real/t"), ["1", "3", "4"])
                self.assertEqual([r["ME"] for r in self.dump("real/t")],
                                 ["nota 1", "nota 3", "nota 4"])
                self.assertEqual(self.run_tool("check", "real/t").stdout, b"NU\t3\nTN\t3\n")
                self.assertEqual(self.run_tool("keys", "t", "--tag", "NU").stdout,
                                 b"1\n2\n3\n")
                after = os.stat(path("real", "t.dbf"))
                self.assertEqual((after.st_uid, after.st_gid, after.st_mode),
                                 (before.st_uid, before.st_gid, before.st_mode))
                self.assertNotEqual(after.st_ino, before.st_ino, "the copy took the place")
                for folder in ("", "real", "other"):
                    self.assertEqual(self.stray_files(folder), [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to play another user")
    def test_a_pack_that_would_take_the_table_from_its_owner_is_refused(self):
        # Another user may write the table and its folder, but cannot give the copy the
        # table's owner: the table is left as it was, with its owner.
        self.make_table("t")
        self.run_tool("delete", "t", "2")
        for name in ("t.dbf", "t.fpt", "t.cdx"):
            os.chmod(path(name), 0o666)
        os.chmod(WORKDIR, 0o777)
        before = contents("t.dbf", "t.fpt", "t.cdx")

        def as_nobody():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        try:
            result = subprocess.run([DBFUTIL, "pack", "t"], cwd=WORKDIR, capture_output=True,
                                    preexec_fn=as_nobody)
        finally:
            os.chmod(WORKDIR, 0o755)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"(DOS Error 5)", result.stderr)
        self.assertEqual(contents("t.dbf", "t.fpt", "t.cdx"), before)
        self.assertEqual(os.stat(path("t.dbf")).st_uid, 0)
        self.assertEqual(self.stray_files(), [])
        # Its owner packs it.
        self.run_tool("pack", "t")
        self.assertEqual(self.numbers("t"), ["1", "3", "4"])


class CreateOverATableTest(InputsCase):
    def test_an_existing_table_is_replaced_only_on_request_and_with_its_files(self):
        # The old table's files, the new table's fields, and the files left afterwards.
        cases = [
            ("memo and bag, new without memo", "FXDBF", ["X:C:3"], [".dbf"]),
            ("memo and bag, new with memo", "FXDBF", ["X:C:3", "NOTAS:M:10"], [".dbf", ".fpt"]),
            (".dbt memo, new with .fpt", "DBF", ["X:C:3", "NOTAS:M:10"], [".dbf", ".fpt"]),
        ]
        for name, old_driver, fields, kept in cases:
            with self.subTest(name):
                for entry in os.listdir(WORKDIR):
                    os.remove(path(entry))
                self.run_tool("create", "--driver", old_driver, "t", "NU:N:4", "ME:M:10")
                self.run_tool("append", "t", "NU=1", "ME=nota")
                if old_driver == "FXDBF":  # the compound index driver reads no 0x83 table
                    self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
                old_files = sorted(os.listdir(WORKDIR))
                before = contents(*old_files)
                result = self.run_tool("create", "--driver", "FXDBF", "t", *fields, expect=1)
                self.assertIn(b"t.dbf exists; --replace replaces it", result.stderr)
                self.assertEqual(contents(*old_files), before)
                self.run_tool("create", "--driver", "FXDBF", "--replace", "t", *fields)
                self.assertEqual(sorted(os.listdir(WORKDIR)), sorted("t" + e for e in kept))
                # A new memo file of the old one's name is a fresh one.
                if ".fpt" in kept:
                    self.assertEqual(os.path.getsize(path("t.fpt")), 1024)
                # Every command works on the new table.
                self.assertEqual(self.run_tool("append", "t", "X=abc").stdout, b"1\n")
                self.assertEqual(self.dump("t")[0]["X"], "abc")
                self.assertEqual(self.run_tool("check", "t").stderr, b"")

    def test_a_refused_replacement_leaves_every_file(self):
        # The new fields are checked before anything is removed.
        self.make_table("t")
        before = contents("t.dbf", "t.fpt", "t.cdx")
        result = self.run_tool("create", "--replace", "t", "A:N:300", expect=1)
        self.assertIn(b"1 to 255 wide", result.stderr)
        self.assertEqual(contents("t.dbf", "t.fpt", "t.cdx"), before)


class FileValuesTest(InputsCase):
    def test_a_file_is_measured_before_it_is_read(self):
        self.make_table("t", numbers=(1,))
        before = contents("t.dbf", "t.fpt", "t.cdx")
        # Sparse files: their size costs no disk, and reading them would cost the memory.
        for size, field, message in [
            (5 * 2 ** 30, "ME", b"it is 5368709120 bytes long, and a memo value holds at most "
                                b"4294967295"),
            (2 ** 32, "ME", b"it is 4294967296 bytes long, and a memo value holds at most "
                            b"4294967295"),
            (11, "TN", b"it is 11 bytes long, and the field holds at most 10"),
        ]:
            with self.subTest(size=size, field=field):
                with open(path("big.bin"), "wb") as f:
                    f.truncate(size)
                for command in (["append", "t"], ["put", "t", "1"]):
                    result = self.run_tool(*command, f"{field}=@big.bin", expect=1)
                    self.assertIn(b"cannot store big.bin in " + field.encode() + b": " + message,
                                  result.stderr)
                    self.assertEqual(contents("t.dbf", "t.fpt", "t.cdx"), before)

    def test_values_read_in_pieces_come_back_whole(self):
        self.make_table("t", numbers=())
        # Around the size of the pieces a file is read in, and one of several pieces.
        sizes = [0, 1, 65535, 65536, 65537, 200001]
        for n, size in enumerate(sizes, 1):
            value = bytes((i * 7 + n) % 256 for i in range(size))
            self.write("v.bin", value)
            self.assertEqual(self.run_tool("append", "t", f"NU={n}", "ME=@v.bin").stdout,
                             f"{n}\n".encode())
            self.assertEqual(self.run_tool("get", "t", str(n), "ME").stdout, value)
        self.write("ten.bin", b"0123456789")
        self.run_tool("put", "t", "1", "TN=@ten.bin")
        self.assertEqual(self.run_tool("get", "t", "1", "TN").stdout, b"0123456789")
        self.assertEqual(self.run_tool("check", "t").stderr, b"")


class MalformedCsvTest(InputsCase):
    def test_malformed_files_are_refused_naming_the_line_and_column(self):
        self.run_tool("create", "--driver", "FXDBF", "t", "NU:N:7:2", "N0:N:7:0", "TN:C:20")
        self.run_tool("append", "t", "NU=1", "N0=1", "TN=uno")
        self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
        before = contents("t.dbf", "t.cdx")
        cases = [
            ("unclosed quote", b'NU,TN\n1,"uno\n2,dos\n3,tres\n',
             b"line 2, column 2: the quote opened here is never closed"),
            ("text after a closing quote", b'NU,TN\n1,"uno"x\n',
             b"line 2, column 2: text after the closing quote"),
            ("a quote closed rows later", b'NU,TN\n1,"uno\n2,"dos"\n',
             b"line 3, column 2: text after the closing quote of the quote opened on line 2"),
            ("a cell beyond the header", b"NU,TN\n1,uno\n2,dos,tres\n",
             b"line 3, column 3: a cell beyond the header's 2 columns"),
            ("a column named twice", b"NU,TN,nu\n1,uno,2\n",
             b"line 1, column 3: the field NU is named again (column 1)"),
            ("more decimals than the field", b"NU,TN\n1.005,uno\n",
             b"line 2, column 1: 1.005 needs 3 decimals; NU holds 2"),
            ("decimals in a field without", b"N0\r\n5.6\r\n",
             b"line 2, column 1: 5.6 needs 1 decimal; N0 holds 0"),
            ("an exponent leaving decimals", b"N0\n125e-1\n",
             b"line 2, column 1: 125e-1 needs 1 decimal; N0 holds 0"),
            # Lines are counted in the file, a line break inside quotes among them.
            ("after a quoted line break", b'TN,N0\r\n"uno\r\ndos",1\r\n\r\ntres,0.5\r\n',
             b"line 5, column 2: 0.5 needs 1 decimal"),
            ("an unknown field", b"NU,NADA\n1,2\n", b"line 1, column 2: no field NADA"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                self.write("in.csv", data)
                result = self.run_tool("import", "t", "in.csv", expect=1)
                self.assertIn(b"the CSV file, " + message, result.stderr)
                self.assertEqual(contents("t.dbf", "t.cdx"), before)

    def test_well_formed_values_are_stored_exactly(self):
        self.run_tool("create", "--driver", "FXDBF", "t", "NU:N:7:2", "N0:N:7:0", "TN:C:20")
        # Zeros after the decimals, exponents that leave none over, short rows, doubled
        # quotes and a comma inside quotes.
        self.write("in.csv", b'NU,N0,TN\n1.500,2e1,"a ""b"", c"\n125e-2,,\n-0.10,-7\n')
        self.assertEqual(self.run_tool("import", "t", "in.csv").stdout, b"3\n")
        self.assertEqual([(r["NU"], r["N0"], r["TN"]) for r in self.dump("t")],
                         [("1.50", "20", 'a "b", c'), ("1.25", "", ""), ("-0.10", "-7", "")])

    def test_values_on_the_command_line_are_not_rounded_either(self):
        self.run_tool("create", "--driver", "FXDBF", "t", "NU:N:7:2", "N0:N:7:0")
        self.run_tool("append", "t", "NU=1", "N0=1")
        before = contents("t.dbf")
        for command in (["append", "t"], ["put", "t", "1"]):
            for value, message in [("NU=1.005", b"1.005 needs 3 decimals; NU holds 2"),
                                   ("N0=0.5", b"0.5 needs 1 decimal; N0 holds 0")]:
                with self.subTest(command=command[0], value=value):
                    result = self.run_tool(*command, value, expect=1)
                    self.assertIn(message, result.stderr)
                    self.assertEqual(contents("t.dbf"), before)
        self.run_tool("put", "t", "1", "NU=2.250", "N0=3.0")
        self.assertEqual([(r["NU"], r["N0"]) for r in self.dump("t")], [("2.25", "3")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
