"""dbfutil as people use it from a shell: every subcommand, its output and its failures.

Run by CTest as: python3 dbfutil_test.py DBFUTIL WORKDIR DBFUTIL_UNDER_FAULTS
"""
import csv
import hashlib
import io
import os
import resource
import signal
import subprocess
import struct
import sys
import time
import unittest

from dbfutil_case import DBFUTIL, WORKDIR, DbfutilCase
import other_writers

# dbfutil in the fault-injecting environment, which can stop before its first memo write.
FAULTY = sys.argv.pop(1)



class DbfutilTest(DbfutilCase):
    def setUp(self):
        super().setUp()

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
        # A number too wide for its field is refused before anything is written.
        result = self.run_tool("append", "--driver", "DBF", "films", "PR=123456789", expect=1)
        self.assertIn(b"123456789 does not fit PR", result.stderr)
        self.assertIn(b"records: 0", self.out("info", "--driver", "DBF", "films"))
        self.run_tool("frobnicate", expect=2)



def windows1252_text(data):
    """Bytes as dbfutil prints them: Windows-1252, its five unassigned bytes as the control
    characters of the same number."""
    out = []
    for b in data:
        try:
            out.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append(chr(b))
    return "".join(out)


def as_nobody():
    """Drops root's right to write everywhere, so that file modes apply to dbfutil."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


class CarefulTest(DbfutilTest):
    """Commands that fail change nothing, and what is stored reads back."""

    def files(self, *names):
        contents = {}
        for name in names:
            with open(os.path.join(WORKDIR, name), "rb") as f:
                contents[name] = f.read()
        return contents

    def test_bad_creations_are_refused_and_write_nothing(self):
        cases = [
            (["A:N:256"], b"1 to 255 wide"),
            (["A:N:300:2"], b"1 to 255 wide"),
            (["A:N:0"], b"1 to 255 wide"),
            (["A:F:20:5"], b"unknown type F"),
            (["A:N:5:4"], b"4 decimals leave no room"),
            (["A:N:2:1"], b"1 decimals leave no room"),
            (["A:C:0"], b"1 to 65534 long"),
            (["A:C:70000"], b"1 to 65534 long"),
            (["A:Q:5"], b"unknown type Q"),
            (["A:D:5"], b"is 8 wide"),
            (["A:C:4:1"], b"only numeric fields have decimals"),
            (["NU:N:3", "nu:C:2"], b"two fields are named NU"),
            ([":C:3"], b"needs a name"),
            (["NOMBRELARGO:C:3"], b"longer than 10 characters"),
            (["\u65e5\u672c:C:3"], b"Windows-1252 cannot hold"),
            (["A:C:40000", "B:C:40000"], b"more than 65535"),
            (["A:C"], b"NAME:TYPE:LEN"),
        ]
        for fields, message in cases:
            with self.subTest(fields):
                result = self.run_tool("create", "--driver", "DBF", "bad", *fields, expect=1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(WORKDIR, "bad.dbf")))
        # The largest of each still works, and a name in Windows-1252 is written in its bytes.
        self.run_tool("create", "--driver", "DBF", "good", "A:N:255:253", "B:C:65000",
                      "A\u00d1O:N:4")
        info = self.out("info", "good").decode().splitlines()
        self.assertEqual(info[-3:], ["A N 255 253", "B C 65000 0", "A\u00d1O N 4 0"])
        self.assertEqual(self.files("good.dbf")["good.dbf"][96:100], b"A\xd1O\x00")
        self.assertEqual(self.out("append", "good", "A\u00d1O=12"), b"1\n")
        self.assertEqual(self.dump("good")[0]["A\u00d1O"], "12")

    def test_bad_values_change_nothing(self):
        self.make_films()
        self.out("append", "films", "NU=1", "TN=uno", "PR=2.5", "ME=notas")
        os.mkdir(os.path.join(WORKDIR, "dir"))
        self.write("eof.bin", b"ab\x1acd")
        before = self.files("films.dbf", "films.dbt")
        for values, message in [
            (["NOSUCH=1"], b"no field NOSUCH"),
            (["NU=abc"], b'"abc" is no value for NU'),
            (["NU=1e"], b'"1e" is no value for NU'),
            (["PR=999999"], b"999999 does not fit PR (8 wide with 2 decimals)"),
            (["NU=12345678901"], b"does not fit NU"),
            (["TN=" + "x" * 46], b"is 46 bytes long; the field holds 45"),
            (["TN=\u65e5\u672c"], b"which Windows-1252 cannot hold"),
            (["ME=\U0001f3ac"], b"which Windows-1252 cannot hold"),
            (["FE=20081301"], b"a date is YYYYMMDD"),
            (["OK=X"], b"a logical is T or F"),
            (["ME=@dir"], b"not a regular file"),
            (["ME=@missing.bin"], b"no such file"),
            (["NU=@eof.bin"], b"neither"),
            (["ME=@eof.bin"], b"the byte 0x1A"),
            (["TN=@eof.bin", "NU=x"], b'"x" is no value for NU'),
        ]:
            for command in (["append", "films"], ["put", "films", "1", "TN=cambiado"]):
                with self.subTest(command=command[0], values=values):
                    result = self.run_tool(*command, *values, expect=1)
                    self.assertIn(message, result.stderr)
                    self.assertEqual(self.files("films.dbf", "films.dbt"), before)
        # --replace lets "?" stand for what Windows-1252 cannot hold.
        self.run_tool("put", "--replace", "films", "1", "TN=\u65e5\u672c y \u00f1")
        self.assertEqual(self.dump("films")[0]["TN"], "?? y \u00f1")

    def test_numbers_the_field_would_hold_only_rounded_are_refused(self):
        self.run_tool("create", "--driver", "DBF", "t", "BIG:N:20", "DEC:N:21:2")
        self.out("append", "t", "BIG=1")
        # (field, text, the number it would become, or None where it is stored as given)
        cases = [
            ("BIG", "9007199254740993", "9007199254740992"),
            ("BIG", "-9007199254740993", "-9007199254740992"),
            ("BIG", "123456789012345678", "123456789012345680"),
            ("DEC", "90071992547409.93", "90071992547409.94"),
            ("BIG", "9.007199254740993e15", "9007199254740992"),
            ("BIG", "9007199254740992", None),
            ("DEC", "1234567890123456.78", "1234567890123456.75"),
            ("DEC", "1234567890123.25", None),
            ("DEC", "1.5e3", None),
            ("BIG", "-000123", None),
        ]
        for field, text, becomes in cases:
            for command in (["append", "t"], ["put", "t", "1"]):
                with self.subTest(command=command[0], text=text):
                    before = self.files("t.dbf")
                    if becomes is None:
                        printed = self.out(*command, f"{field}={text}").decode().strip()
                        got = self.out("get", "t", printed or "1", field)
                        self.assertEqual(float(got), float(text))
                    else:
                        result = self.run_tool(*command, f"{field}={text}", expect=1)
                        self.assertIn(f"{text} cannot be stored exactly in {field}: it would "
                                      f"become {becomes}".encode(), result.stderr)
                        self.assertEqual(self.files("t.dbf"), before)
        # An import is refused before it writes anything.
        with open(os.path.join(WORKDIR, "in.csv"), "w") as f:
            f.write("BIG\n1\n9007199254740993\n")
        before = self.files("t.dbf")
        self.assertIn(b"it would become 9007199254740992",
                      self.run_tool("import", "t", "in.csv", expect=1).stderr)
        self.assertEqual(self.files("t.dbf"), before)

    def test_misleading_inputs_say_what_is_wrong(self):
        self.make_films()
        self.out("append", "films", "NU=1")
        os.mkdir(os.path.join(WORKDIR, "dir.dbf"))
        os.mkfifo(os.path.join(WORKDIR, "fifo.dbf"))
        not_a_table = "is a directory or a special file (a FIFO, socket or device), not a table"
        cases = [
            (["dump", "films.dbf", "--bogus"], 2, "--bogus: no such option"),
            (["dump", "films", "--tag"], 2, "--tag: needs a value"),
            (["info", "dir"], 1, "dir.dbf " + not_a_table),
            (["info", "fifo"], 1, "fifo.dbf " + not_a_table),
            (["dump", "fifo"], 1, "fifo.dbf " + not_a_table),
            (["get", "films", "18446744073709551617", "NU"], 1, "no record 18446744073709551617"),
            (["put", "films", "99999999999999999999", "NU=2"], 1, "no record 99999999999999999999"),
            (["get", "films", "2", "NU"], 1, "no record 2"),
            (["get", "films", "0", "NU"], 1, "no record 0"),
            (["delete", "films", "-1"], 1, "no record -1"),
            (["get", "films", "1x", "NU"], 1, "not a record number: 1x"),
            (["create", "new", "A B:N:3"], 1, 'the field name "A B" holds a blank'),
        ]
        before = self.files("films.dbf", "films.dbt")
        for args, code, message in cases:
            with self.subTest(args=args):
                # A FIFO must not make the program wait for a writer.
                result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True,
                                        timeout=120)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(message.encode(), result.stderr)
                self.assertEqual(self.files("films.dbf", "films.dbt"), before)
        self.assertFalse(os.path.exists(os.path.join(WORKDIR, "new.dbf")))
        self.assertEqual(self.out("get", "films", "0001", "NU"), b"1")

    def test_a_write_that_fails_on_the_file_leaves_the_record_as_it_was(self):
        self.run_tool("create", "--driver", "FXDBF", "t", "NU:N:4", "TN:C:8", "ME:M:10")
        self.out("append", "t", "NU=1", "TN=uno", "ME=corta")
        self.write("big.bin", bytes(range(256)) * 80)

        def small_files():
            # Writes past 8 KiB fail (EFBIG) instead of ending the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))

        def tool(*args):
            return subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True,
                                  preexec_fn=small_files)
        result = tool("put", "t", "1", "TN=cambio", "ME=@big.bin")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Error FXDBF/1011", result.stderr)
        self.assertIn(b"the record is left as it was", result.stderr)
        self.assertEqual(self.dump("t", "--deleted"),
                         [{"_recno": "1", "_deleted": "F", "NU": "1", "TN": "uno", "ME": "corta"}])
        self.assertEqual(self.run_tool("check", "t").stderr, b"")

    def test_a_failed_write_leaves_the_table_and_its_orders_as_they_were(self):
        # Without the byte 0x1A, which a .dbt value cannot hold.
        self.write("big.bin", bytes(range(32, 127)) * 220)
        self.write("rows.csv", b"NU,ME\n7,corta\n8," + b"m" * 9000 + b"\n")

        def small_files():
            # Writes past 8 KiB fail (EFBIG) instead of ending the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))

        def failing(*args):
            result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True,
                                    preexec_fn=small_files)
            self.assertEqual(result.returncode, 1, result.stderr)
            return result.stderr

        # The table of records NU=1 and NU=3, and an order on -NU whose keys give the
        # records in the reverse order of their numbers.
        for name, table_driver, driver, orders in [
            ("plain", "FXDBF", ["--driver", "FXDBF"], []),
            ("bag", "FXDBF", [], ["--tag", "NU"]),
            ("single", "DBF", ["--driver", "DBFNTX"], ["--bag", "single.ntx", "--tag", "NU"]),
        ]:
            self.run_tool("create", "--driver", table_driver, name, "NU:N:4", "ME:M:10")
            for n in (1, 3):
                self.out("append", "--driver", table_driver, name, f"NU={n}", "ME=corta")
            if orders:
                self.run_tool("index", *driver, name, *orders, "--key", "-NU")
            table = name + ".dbf"
            memo = name + (".dbt" if table_driver == "DBF" else ".fpt")

            def keys():
                return self.out("keys", *driver, name, *orders).split() if orders else None

            def numbers():
                return [(r["NU"], r["_deleted"]) for r in self.dump(*driver, name, "--deleted")]

            def checked():
                self.assertEqual(self.run_tool("check", *driver, *orders, name).stderr, b"")

            with self.subTest(name=name, command="put"):
                before, memo_before = self.files(table, memo).values()
                keys_before = keys()
                message = failing("put", *driver, *orders, name, "1", "NU=5", "ME=@big.bin")
                # One line: the closing writes run as usual, the key of the record too.
                self.assertRegex(message, rb"^dbfutil: [^\n]*; the record is left as it was\n$")
                after = self.files(table)[table]
                self.assertEqual(after[:1] + after[4:], before[:1] + before[4:])
                self.assertEqual(keys(), keys_before)
                checked()
                self.write(memo, memo_before)
            with self.subTest(name=name, command="append"):
                before, memo_before = self.files(table, memo).values()
                keys_before = keys()
                message = failing("append", *driver, *orders, name, "NU=2", "ME=@big.bin")
                self.assertRegex(message, rb"^dbfutil: [^\n]*; the appended record 3 is taken back\n$")
                after = self.files(table)[table]
                # The same bytes but for the header's date (bytes 1 to 3).
                self.assertEqual(after[:1] + after[4:], before[:1] + before[4:])
                self.assertEqual(numbers(), [("1", "F"), ("3", "F")])
                self.assertEqual(keys(), keys_before)
                checked()
                # The part of the value that reached the memo file before it was full is
                # unreachable; the memo file is put back so that the next values fit.
                self.write(memo, memo_before)
            with self.subTest(name=name, command="import"):
                # The rows before the failing one stay; its own record is taken back.
                message = failing("import", *driver, *orders, name, "rows.csv")
                self.assertIn(b"the appended record 4 is taken back", message)
                after = self.files(table)[table]
                record_length = struct.unpack_from("<H", before, 10)[0]
                self.assertEqual(struct.unpack_from("<I", after, 4)[0], 3)
                self.assertEqual(len(after), len(before) + record_length)
                self.assertEqual(after[8:len(before) - 1], before[8:-1])
                self.assertEqual(after[-1:], b"\x1a")
                self.assertEqual(numbers(), [("1", "F"), ("3", "F"), ("7", "F")])
                if orders:
                    self.assertEqual(keys(), [b"3", b"2", b"1"])
                checked()
            with self.subTest(name=name, command="shared append"):
                # Nobody appended after it: the record is taken back whole, its keys too.
                before, memo_before = self.files(table, memo).values()
                keys_before = keys()
                message = failing("append", "--shared", *driver, *orders, name, "NU=2",
                                  "ME=@big.bin")
                self.assertRegex(message,
                                 rb"^dbfutil: [^\n]*; the appended record 4 is taken back\n$")
                after = self.files(table)[table]
                self.assertEqual(after[:1] + after[4:], before[:1] + before[4:])
                self.assertEqual(numbers(), [("1", "F"), ("3", "F"), ("7", "F")])
                self.assertEqual(keys(), keys_before)
                checked()
                self.write(memo, memo_before)
            with self.subTest(name=name, command="shared import"):
                message = failing("import", "--shared", *driver, *orders, name, "rows.csv")
                self.assertIn(b"the appended record 5 is taken back; 1 of 2 rows were stored",
                              message)
                self.assertEqual(numbers(), [("1", "F"), ("3", "F"), ("7", "F"), ("7", "F")])
                if orders:
                    self.assertEqual(keys(), [b"3", b"4", b"2", b"1"])
                checked()
            with self.subTest(name=name, command="shared append, another after it"):
                # Another program appends while the fill waits before its memo value: the
                # record can no longer be cut off, and stays blank and deleted, with the key
                # its blank value gives.
                pause = os.path.join(WORKDIR, "pause")
                waiting = subprocess.Popen(
                    [FAULTY, "--pause-at-memo", pause, "--", "append", "--shared", *driver,
                     *orders, name, "NU=2", "ME=@big.bin"],
                    cwd=WORKDIR, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    preexec_fn=small_files)
                try:
                    while not os.path.exists(pause + ".paused") and waiting.poll() is None:
                        time.sleep(0.01)
                    appended = self.out("append", "--shared", *driver, *orders, name, "NU=9")
                finally:
                    # The paused program goes on whatever happened, and ends.
                    self.write("pause.go", b"")
                    _, message = waiting.communicate()
                self.assertEqual(appended, b"6\n")
                os.remove(pause + ".paused")
                os.remove(pause + ".go")
                self.assertEqual(waiting.returncode, 1, message)
                self.assertRegex(message,
                                 rb"^dbfutil: [^\n]*; the appended record 5 is marked deleted\n$")
                self.assertEqual(numbers(), [("1", "F"), ("3", "F"), ("7", "F"), ("7", "F"),
                                             ("", "T"), ("9", "F")])
                if orders:
                    self.assertEqual(keys(), [b"6", b"3", b"4", b"2", b"1", b"5"])
                checked()

    def test_records_the_table_cannot_hold_take_their_keys_back(self):
        # The order files have room; the table's records fill 8 KiB after 31 of them. The
        # import fails at the row that does not fit; each row before it is whole (its record
        # counted by the header, its key in the order), and no order keeps a key of the row
        # that the table gave up.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
        for driver, bag in [("DBFCDX", []), ("DBFNTX", ["--bag", "n.ntx"])]:
            with self.subTest(driver=driver):
                for name in os.listdir(WORKDIR):
                    os.remove(os.path.join(WORKDIR, name))
                self.write("rows.csv",
                           b"NU,TN\n" + b"".join(b"%d,x\n" % n for n in range(2, 60)))
                self.run_tool("create", "--driver", "DBF", "n", "NU:N:6", "TN:C:250")
                self.out("append", "--driver", "DBF", "n", "NU=1")
                self.run_tool("index", "--driver", driver, "n", *(["--bag", "n"] if bag else []),
                              "--tag", "NU", "--key", "NU")
                before = self.files("n.dbf")["n.dbf"]
                result = subprocess.run([DBFUTIL, "import", "--driver", driver, *bag, "n",
                                         "rows.csv"], cwd=WORKDIR, capture_output=True,
                                        preexec_fn=small_files)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"1011", result.stderr)
                after = self.files("n.dbf")["n.dbf"]
                header, length = struct.unpack_from("<HH", before, 8)
                self.assertEqual(after[:1] + after[8:header], before[:1] + before[8:header])
                self.assertEqual(struct.unpack_from("<I", after, 4)[0], 31)
                self.assertEqual(after[header:header + length], before[header:header + length])
                self.assertEqual(len(after), header + 31 * length + 1)
                self.assertEqual(self.run_tool("check", "--driver", driver, *bag, "n").stderr,
                                 b"")
                self.assertEqual(self.out("keys", "--driver", driver, *bag, "--tag", "NU", "n"),
                                 b"".join(b"%d\n" % n for n in range(1, 32)))

    def test_binary_memos_round_trip_through_python_csv(self):
        self.run_tool("create", "--driver", "FXDBF", "pics", "NU:N:4", "PIC:M:10", "TN:C:10")
        every = bytes(range(256))
        values = [every, b"\x00", b'a,"b"\r\nc\rd\n', every[::-1] * 3, b""]
        for n, value in enumerate(values, 1):
            self.write("v.bin", value)
            self.out("append", "pics", f"NU={n}", "PIC=@v.bin", f"TN=fila {n}")
        result = self.run_tool("dump", "pics")
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode("utf-8"), newline="")))
        self.assertEqual([r["NU"] for r in rows], ["1", "2", "3", "4", "5"])
        self.assertEqual([r["PIC"] for r in rows], [windows1252_text(v) for v in values])
        self.assertEqual([r["TN"] for r in rows], [f"fila {n}" for n in range(1, 6)])
        # Read back into a table of the same fields, the values are the same bytes.
        self.run_tool("create", "--driver", "FXDBF", "back", "NU:N:4", "PIC:M:10", "TN:C:10")
        with open(os.path.join(WORKDIR, "back.csv"), "w", encoding="utf-8", newline="") as f:
            writer = csv.writer(f)
            writer.writerow(["NU", "PIC", "TN"])
            for r in rows:
                writer.writerow([r["NU"], r["PIC"], r["TN"]])
        self.assertEqual(self.out("import", "back", "back.csv"), b"5\n")
        for n, value in enumerate(values, 1):
            self.assertEqual(self.out("get", "back", str(n), "PIC"), value)

    def test_reading_subcommands_open_read_only_files(self):
        self.run_tool("create", "--driver", "FXDBF", "ro", "NU:N:4", "ME:M:10")
        self.out("append", "ro", "NU=7", "ME=notas")
        self.run_tool("index", "ro", "--tag", "NU", "--key", "NU")
        names = ["ro.dbf", "ro.fpt", "ro.cdx"]
        before = self.files(*names)
        for name in names:
            os.chmod(os.path.join(WORKDIR, name), 0o444)
        os.chmod(WORKDIR, 0o555)
        try:
            def tool(*args):
                return subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True,
                                      preexec_fn=as_nobody)
            for args in (["info", "ro"], ["dump", "ro"], ["get", "ro", "1", "ME"],
                         ["tags", "ro"], ["keys", "ro", "--tag", "NU"],
                         ["seek", "ro", "--tag", "NU", "7"], ["check", "ro"],
                         ["dump", "ro", "--tag", "NU"]):
                with self.subTest(args[0]):
                    result = tool(*args)
                    self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(tool("get", "ro", "1", "ME").stdout, b"notas")
            self.assertEqual(tool("seek", "ro", "--tag", "NU", "7").stdout, b"found 1\n")
            self.assertEqual(tool("append", "ro", "NU=8").returncode, 1)
        finally:
            os.chmod(WORKDIR, 0o755)
        self.assertEqual(self.files(*names), before)

    def test_the_driver_follows_the_version_byte(self):
        self.run_tool("create", "--driver", "DBF", "p03", "NU:N:4")
        self.run_tool("create", "--driver", "DBF", "p83", "NU:N:4", "ME:M:10")
        self.run_tool("create", "--driver", "FXDBF", "pf5", "NU:N:4", "ME:M:10")
        self.run_tool("create", "--driver", "FXDBF", "pcdx", "NU:N:4", "ME:M:10")
        self.run_tool("index", "pcdx", "--tag", "NU", "--key", "NU")
        for table, version, driver in [("p03", "0x03", "DBF"), ("p83", "0x83", "DBF"),
                                       ("pf5", "0xF5", "FXDBF"), ("pcdx", "0xF5", "DBFCDX")]:
            with self.subTest(table):
                self.assertEqual(self.out("append", table, "NU=5"), b"1\n")
                info = self.out("info", table).decode().splitlines()
                self.assertEqual(info[:2], [f"driver: {driver}", f"version: {version}"])
                self.assertEqual(self.out("get", table, "1", "NU"), b"5")
                self.assertEqual(self.dump(table)[0]["NU"], "5")
        # --driver still decides; a driver that does not read the table's kind says so, and
        # so does a name that is no driver.
        for driver, table, message in [
            ("DBF", "pf5", "pf5.dbf is a 0xF5 table (.fpt memo file); the DBF driver reads "
                           "0x03 and 0x83 tables (.dbt memo files): use FXDBF or DBFCDX"),
            ("dbfntx", "pf5", "pf5.dbf is a 0xF5 table (.fpt memo file); the DBFNTX driver "
                              "reads 0x03 and 0x83 tables"),
            ("DBFCDX", "p83", "p83.dbf is a 0x83 table (.dbt memo file); the DBFCDX driver "
                              "reads 0x03 and 0xF5 tables (.fpt memo files): use DBF or DBFNTX"),
            ("NOPE", "p03", "there is no driver NOPE: DBF, DBFNTX, FXDBF or DBFCDX"),
        ]:
            with self.subTest(driver=driver, table=table):
                before = self.files(table + ".dbf")
                for command in (["info", table], ["append", table, "NU=6"]):
                    result = self.run_tool(command[0], "--driver", driver, *command[1:], expect=1)
                    self.assertIn(message.encode(), result.stderr)
                    self.assertEqual(self.files(table + ".dbf"), before)
        self.assertIn(b"there is no driver NOPE",
                      self.run_tool("create", "--driver", "NOPE", "px", "NU:N:4", expect=1).stderr)
        self.assertFalse(os.path.exists(os.path.join(WORKDIR, "px.dbf")))
        # The drivers that read them open them.
        self.assertEqual(self.out("get", "--driver", "dbfntx", "p83", "1", "NU"), b"5")
        self.assertEqual(self.out("get", "--driver", "FXDBF", "p03", "1", "NU"), b"5")

    def test_index_names_what_is_wrong_with_an_expression(self):
        self.run_tool("create", "--driver", "FXDBF", "t", "NU:N:4", "TN:C:10")
        self.out("append", "t", "NU=1", "TN=uno")
        for key, condition, message in [
            ("NOSUCH", None, b"the key expression NOSUCH: unknown field NOSUCH, at character 1"),
            ("NU + ", None, b"syntax error near the end, at character 6"),
            ("UPPER(TN", None, b"syntax error near the end, at character 9"),
            ("TN + @", None, b'syntax error near "@", at character 6'),
            ("NOFUNC(TN)", None, b"unknown function NOFUNC, at character 1"),
            ("+".join(["TN"] * 90), None, b"longer than 256 characters"),
            ("TN", "NU >", b"the FOR condition NU >: syntax error near the end"),
            ("TN", "TN", b"the FOR condition TN is not a logical value"),
            ("TN + NU", None, b"cannot be evaluated"),
        ]:
            with self.subTest(key=key, condition=condition):
                extra = ["--for", condition] if condition else []
                result = self.run_tool("index", "t", "--tag", "T1", "--key", key, *extra,
                                       expect=1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(WORKDIR, "t.cdx")))

    def make_checked(self, driver="FXDBF"):
        self.run_tool("create", "--driver", driver, "t", "NU:N:4", "ME:M:10")
        for n in (1, 2, 3):
            self.out("append", "t", f"NU={n}", f"ME=nota {n}")
        with open(os.path.join(WORKDIR, "t.dbf"), "rb") as f:
            data = f.read()
        return data, struct.unpack_from("<H", data, 8)[0], struct.unpack_from("<H", data, 10)[0]

    def test_check_finds_what_breaks_the_table_or_its_memo_file(self):
        def at(offset, data):
            return lambda b, m: b.__setitem__(slice(offset, offset + len(data)), data)
        good, hl, rl = self.make_checked()
        memo_field = lambda n: hl + (n - 1) * rl + 1 + 4  # record n, field ME
        damages = [
            ("version byte", at(0, b"\x30"), None, b"unknown version byte 0x30"),
            ("header length", at(8, struct.pack("<H", 60000)), None, b"passes the end of the file"),
            ("descriptors' 0x0D", at(32 + 64, b"\x00"), None, b"not ended by 0x0D"),
            ("deletion flag", at(hl + rl, b"X"), None, b"record 2: the deletion flag is 0x58"),
            ("memo past the end", at(memo_field(1), b"      9999"), None,
             b"record 1, field ME: memo block 9999 lies past the end of the memo file"),
            ("memo in the header", at(memo_field(2), b"         1"), None,
             b"record 2, field ME: memo block 1 lies in the memo file's header"),
            ("memo length", None, lambda m: m.__setitem__(slice(len(m) - 10, len(m) - 6),
                                                          struct.pack(">I", 10 ** 6)),
             b"record 3, field ME: the value of 1000000 bytes passes the end of the memo file"),
        ]
        memo_good = self.files("t.fpt")["t.fpt"]
        for name, table_damage, memo_damage, message in damages:
            with self.subTest(name):
                table, memo = bytearray(good), bytearray(memo_good)
                if table_damage:
                    table_damage(table, memo)
                if memo_damage:
                    memo_damage(memo)
                self.write("t.dbf", bytes(table))
                self.write("t.fpt", bytes(memo))
                result = self.run_tool("check", "t", expect=1)
                self.assertIn(message, result.stderr)
                # repair mends none of these, and changes nothing.
                self.run_tool("repair", "t", "--recount", expect=1)
                self.assertEqual(self.files("t.dbf", "t.fpt"), {"t.dbf": bytes(table),
                                                                  "t.fpt": bytes(memo)})
        # A count beyond the whole records: repair --recount takes the count from the file.
        table = bytearray(good)
        struct.pack_into("<I", table, 4, 5)
        self.write("t.dbf", bytes(table))
        self.write("t.fpt", memo_good)
        result = self.run_tool("check", "t", expect=1)
        self.assertIn(b"the header counts 5 records, the file holds 3 whole ones", result.stderr)
        self.assertIn(b"--recount", self.run_tool("repair", "t", expect=1).stderr)
        self.assertEqual(self.out("repair", "t", "--recount"), b"t.dbf: record count 5 -> 3\n")
        self.assertEqual(self.files("t.dbf")["t.dbf"], good)
        # A ".dbt" value must end at a 0x1A before the end of the file.
        os.remove(os.path.join(WORKDIR, "t.dbf"))
        good, hl, rl = self.make_checked("DBF")
        self.assertEqual(self.run_tool("check", "t").stderr, b"")
        dbt = self.files("t.dbt")["t.dbt"]
        self.write("t.dbt", dbt[:-1])
        result = self.run_tool("check", "t", expect=1)
        self.assertIn(b"record 3, field ME: the value has no end byte 0x1A", result.stderr)

    def test_a_memo_next_free_block_that_does_not_fit_is_reported_and_mended(self):
        # Values of 100 and 7 bytes at blocks 16 and 18 (of 64 bytes): the file's values end
        # at block 19, where the next free block belongs.
        inside, past = "lies inside the file's values, which end", "lies far past the file's end"
        for damaged, place in [(17, inside), (16, inside), (0, inside), (0xFFFFFFF0, past)]:
            with self.subTest(next_free=damaged):
                self.setUp()
                self.run_tool("create", "--driver", "DBFCDX", "t", "NU:N:3", "ME:M:10")
                self.out("append", "t", "NU=1", "ME=" + "a" * 100)
                self.out("append", "t", "NU=2", "ME=segundo")
                with open(os.path.join(WORKDIR, "t.fpt"), "r+b") as f:
                    self.assertEqual(f.read(4), struct.pack(">I", 19))
                    f.seek(0)
                    f.write(struct.pack(">I", damaged))
                result = self.run_tool("check", "t", expect=1)
                self.assertIn(f"next free block {damaged} {place} at block 19 (repair sets it "
                              "there)", result.stderr.decode())
                # Its values read; writes are refused and change nothing.
                self.assertEqual([r["ME"] for r in self.dump("t")], ["a" * 100, "segundo"])
                before = self.files("t.dbf", "t.fpt")
                self.run_tool("put", "t", "2", "ME=" + "b" * 300, expect=1)
                self.assertEqual(self.files("t.dbf", "t.fpt"), before)
                self.assertEqual(self.out("repair", "t"),
                                 f"t.fpt: next free block {damaged} -> 19\n".encode())
                self.run_tool("check", "t")
                self.run_tool("put", "t", "2", "ME=" + "b" * 300)
                self.assertEqual([r["ME"] for r in self.dump("t")], ["a" * 100, "b" * 300])
                with open(os.path.join(WORKDIR, "t.fpt"), "rb") as f:
                    self.assertEqual(struct.unpack(">I", f.read(4))[0], 19 + 5)

    def test_records_beyond_the_count_are_reported_and_recounted_on_request(self):
        good, hl, rl = self.make_checked()
        self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
        table = bytearray(good)
        struct.pack_into("<I", table, 4, 1)  # a crash before the count followed the appends
        self.write("t.dbf", bytes(table))
        # Whole records beyond the count are no records of the table (every append is counted
        # in its own change): check reports them, and the bag's keys of records 2 and 3 as
        # keys of records the table does not have.
        result = self.run_tool("check", "t", expect=1)
        self.assertIn(b"warning: t.dbf: 2 whole records beyond the header's count of 1",
                      result.stderr)
        self.assertIn(b"key of record 3, which should have none", result.stderr)
        result = self.run_tool("repair", "t", "--recount")
        self.assertEqual(result.stdout, b"t.dbf: record count 1 -> 3\nt.cdx: no damage found\n")
        self.assertEqual(self.files("t.dbf")["t.dbf"], good)
        self.assertEqual(self.out("check", "t"), b"NU\t3\n")
        self.assertEqual([r["ME"] for r in self.dump("t")], ["nota 1", "nota 2", "nota 3"])
        # Without the end-of-file byte the table is still sound: a warning.
        self.write("t.dbf", good[:-1])
        result = self.run_tool("check", "t")
        self.assertIn(b"warning: t.dbf: no end-of-file byte", result.stderr)

    def test_repair_rebuilds_a_damaged_bag_from_the_table(self):
        self.make_checked()
        self.run_tool("index", "t", "--tag", "NU", "--key", "NU")
        self.run_tool("index", "t", "--tag", "TX", "--key", "STR(NU, 4)")
        tags = self.out("tags", "t")
        bag = bytearray(self.files("t.cdx")["t.cdx"])
        # A record number in the first leaf's entries: the keys no longer match the records.
        leaf = next(at for at in range(1024, len(bag), 512)
                    if struct.unpack_from("<H", bag, at)[0] & 2 and
                    struct.unpack_from("<H", bag, at + 2)[0] == 3 and at > 1536)
        bag[leaf + 24] ^= 0x03
        self.write("t.cdx", bytes(bag))
        self.run_tool("check", "t", expect=1)
        result = self.run_tool("repair", "t")
        self.assertEqual(result.stdout, b"t.cdx: rebuilt 2 tags from the table\n")
        self.assertEqual(self.out("check", "t"), b"NU\t3\nTX\t3\n")
        self.assertEqual(self.out("tags", "t"), tags)
        self.assertEqual(self.out("seek", "t", "--tag", "NU", "2"), b"found 2\n")
        # A tag directory that cannot be read names no tags to rebuild: left as it is.
        bag = bytearray(self.files("t.cdx")["t.cdx"])
        struct.pack_into("<I", bag, 0, 0x7FFFFE00)
        self.write("t.cdx", bytes(bag))
        result = self.run_tool("repair", "t", expect=1)
        self.assertIn(b"its tag directory is damaged", result.stderr)
        self.assertEqual(self.files("t.cdx")["t.cdx"], bytes(bag))
        # A tag name is written in Windows-1252 too.
        result = self.run_tool("index", "t", "--tag", "\u65e5", "--key", "NU", expect=1)
        self.assertIn(b"Windows-1252", result.stderr)


class OtherWritersTest(DbfutilCase):
    """0x03 tables as other programs write them (other_writers.py), through dbfutil."""

    def setUp(self):
        super().setUp()
        other_writers.write_fixtures(WORKDIR)

    def run_tool(self, *args, expect=0):
        return super().run_tool(*args, expect=expect).stdout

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
