"""Tables with ".fpt" memo files against independent readers and writers: tables that dbf
(python3-dbf) writes with dbf_type "fp" and memo blocks of 64, 128 and 512 bytes read
identically through dbfutil with the FXDBF driver, and tables that FXDBF writes read
identically with dbfread and dbf, memo bytes included.

dbf decodes memo values with the table's code page; cp437 maps every byte to a character, so a
value of any bytes goes in and comes out through it unchanged.

Run by CTest as: python3 fpt_interop_test.py DBFUTIL WORKDIR
"""
import csv
import hashlib
import io
import os
import shutil
import struct
import subprocess
import sys
import unittest

import dbf
import dbfread

DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)

ALL_BYTES = bytes(range(256))


class MemoBytesParser(dbfread.FieldParser):
    """Gives memo values as the bytes the memo file holds."""

    def parseM(self, field, data):
        return bytes(self.get_memo(self._parse_memo_index(data)) or b"")


def run(*args):
    result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True)
    if result.returncode != 0:
        raise AssertionError(f"dbfutil {' '.join(args)}: {result.stderr.decode()}")
    return result.stdout


def fx(*args):
    """dbfutil SUBCOMMAND --driver FXDBF ARGUMENTS."""
    return run(args[0], "--driver", "FXDBF", *args[1:])


def dump(table, *options):
    return list(csv.DictReader(io.StringIO(fx("dump", table, *options).decode("utf-8"))))


def memo_values(block_size):
    """Values on both sides of the block boundaries, text with Spanish letters and bytes of
    every value (0x00 and 0x1A among them)."""
    return [
        b"",
        b"x",
        b"\x1a\x00",
        bytes(block_size - 8),
        b"\xff" * (block_size - 7),
        "Ñandú; línea uno\r\nlínea dos".encode("cp1252") * 150,
        ALL_BYTES * 40,
    ]


class Fresh(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)

    def path(self, name):
        return os.path.join(WORKDIR, name)

    def read_with_dbf(self, name, field):
        table = dbf.Table(self.path(name), codepage="cp437")
        table.open(dbf.READ_ONLY)
        try:
            return [r[field].encode("cp437") for r in table]
        finally:
            table.close()

    def read_with_dbfread(self, name, field):
        return [r[field] for r in dbfread.DBF(self.path(name), encoding="cp1252",
                                              parserclass=MemoBytesParser)]


class TheyWriteWeRead(Fresh):
    def write_fp(self, name, block_size, values):
        table = dbf.Table(self.path(name), "nu N(10,0); me M; pr F(10,2); tn C(20)",
                          dbf_type="fp", memo_size=block_size, codepage="cp437")
        table.open(dbf.READ_WRITE)
        for i, v in enumerate(values):
            table.append((i + 1, v.decode("cp437"), i * 1.25 - 2, f"fila {i}"))
        table.close()

    def test_fp_type_tables_of_each_block_size(self):
        for block_size in (64, 128, 512):
            with self.subTest(block_size=block_size):
                name = f"fp{block_size}"
                values = memo_values(block_size)
                self.write_fp(name + ".dbf", block_size, values)
                with open(self.path(name + ".fpt"), "rb") as f:
                    self.assertEqual(struct.unpack(">I", f.read(8)[4:])[0], block_size)
                info = fx("info", name).decode()
                self.assertIn("version: 0xF5", info)
                self.assertIn(f"records: {len(values)}", info)
                with open(self.path(name + ".dbf"), "rb") as f:
                    header_length = struct.unpack("<H", f.read(10)[8:])[0]
                # The descriptors end at the terminator; the area after it is counted.
                self.assertEqual(header_length, 32 + 4 * 32 + 1 + 263)
                self.assertIn(f"header length: {header_length}", info)
                for i, v in enumerate(values):
                    self.assertEqual(fx("get", name, str(i + 1), "ME"), v, f"record {i + 1}")
                got = dump(name, "--memo", "sha256")
                self.assertEqual([g["ME"] for g in got],
                                 [hashlib.sha256(v).hexdigest() for v in values])
                self.assertEqual([float(g["PR"]) for g in got],
                                 [i * 1.25 - 2 for i in range(len(values))])
                self.assertEqual([g["TN"] for g in got], [f"fila {i}" for i in range(len(values))])

    def test_values_we_rewrite_in_their_files_read_back_in_theirs(self):
        for block_size in (64, 512):
            with self.subTest(block_size=block_size):
                name = f"re{block_size}"
                values = memo_values(block_size)
                self.write_fp(name + ".dbf", block_size, values)
                larger = ALL_BYTES * 9 + b"\x1a"
                smaller = b"\x00\x1a corto"
                with open(self.path("larger.bin"), "wb") as f:
                    f.write(larger)
                with open(self.path("smaller.bin"), "wb") as f:
                    f.write(smaller)
                fx("put", name, "2", "ME=@larger.bin")
                fx("put", name, "7", "ME=@smaller.bin")
                fx("append", name, "NU=99", "ME=@larger.bin")
                expected = values[:]
                expected[1] = larger
                expected[6] = smaller
                expected.append(larger)
                self.assertEqual(self.read_with_dbf(name + ".dbf", "me"), expected)
                self.assertEqual(self.read_with_dbfread(name + ".dbf", "ME"), expected)


class WeWriteTheyRead(Fresh):
    def test_values_of_every_byte_and_size(self):
        values = memo_values(64) + [ALL_BYTES * 1200]
        fx("create", "t", "NU:N:10", "TN:C:45", "ME:M:10", "PIC:M:10")
        for i, v in enumerate(values):
            with open(self.path(f"v{i}.bin"), "wb") as f:
                f.write(v)
            fx("append", "t", f"NU={i + 1}", "TN=Año", f"PIC=@v{i}.bin", "ME=notas")
        with open(self.path("t.dbf"), "rb") as f:
            self.assertEqual(f.read(1), b"\xf5")
        with open(self.path("t.fpt"), "rb") as f:
            memo = f.read()
        # Values follow one another: the next free block is the one after the file's end.
        self.assertEqual(memo[:8], struct.pack(">II", -(-len(memo) // 64), 64))
        self.assertEqual(memo[512:521], b"FlexFile3")
        self.assertEqual(self.read_with_dbfread("t.dbf", "PIC"), values)
        self.assertEqual(self.read_with_dbf("t.dbf", "pic"), values)
        records = list(dbfread.DBF(self.path("t.dbf"), encoding="cp1252",
                                   char_decode_errors="replace"))
        self.assertEqual([r["TN"].rstrip() for r in records], ["Año"] * len(values))
        self.assertEqual([r["ME"] for r in records], ["notas"] * len(values))
        self.assertEqual([r["NU"] for r in records], list(range(1, len(values) + 1)))

    def test_rewritten_and_emptied_tables(self):
        fx("create", "t", "NU:N:10", "ME:M:10")
        with open(self.path("big.bin"), "wb") as f:
            f.write(ALL_BYTES * 100)
        fx("append", "t", "NU=1", "ME=@big.bin")
        fx("append", "t", "NU=2", "ME=segundo")
        fx("put", "t", "1", "ME=corto")
        fx("put", "t", "2", "ME=@big.bin")
        self.assertEqual(self.read_with_dbfread("t.dbf", "ME"), [b"corto", ALL_BYTES * 100])
        self.assertEqual(self.read_with_dbf("t.dbf", "me"), [b"corto", ALL_BYTES * 100])
        fx("zap", "t")
        with open(self.path("t.fpt"), "rb") as f:
            self.assertEqual(f.read(), struct.pack(">II", 8, 64) + bytes(504))
        fx("append", "t", "NU=3", "ME=tras vaciar")
        self.assertEqual(self.read_with_dbfread("t.dbf", "ME"), [b"tras vaciar"])
        self.assertEqual(self.read_with_dbf("t.dbf", "me"), [b"tras vaciar"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
