"""Small 0x03 tables as other programs write them, built byte by byte from the table layout:
numbers in exponent form, "F" (floating) fields, values with more or fewer decimals than their
field declares, blank (missing) numbers, dates and logicals, numbers marked with asterisks,
and a table with no fields.

Each fixture gives the dump that dbfutil must print for it: the field values of each record as
CSV cells, "" where the file holds no value.
"""
import struct


def table_image(fields, records, terminator=b"\r\x00"):
    """fields: (name, letter, length, decimals); records: the bytes of each record, deletion
    flag first. Header, descriptors, terminator, records and the end-of-file byte 0x1A."""
    header_length = 32 + 32 * len(fields) + len(terminator)
    record_length = 1 + sum(f[2] for f in fields)
    out = struct.pack("<BBBBIHH", 0x03, 124, 6, 30, len(records), header_length, record_length)
    out += bytes(20)
    for name, letter, length, decimals in fields:
        out += name.encode("ascii").ljust(11, b"\x00") + letter.encode("ascii") + bytes(4)
        out += bytes([length, decimals]) + bytes(14)
    out += terminator
    for record in records:
        assert len(record) == record_length, (record, record_length)
        out += record
    return out + b"\x1a"


def record(*values, deleted=False):
    return (b"*" if deleted else b" ") + b"".join(values)


def right(text, width):
    return text.encode("ascii").rjust(width)


# name: (fields, records, expected dump rows as {field: cell}, expected deletion flags)
FIXTURES = {
    "exponents": (
        [("X", "N", 12, 3), ("Y", "N", 10, 2)],
        [record(b"1.111049E-01", right("-2.5e+02", 10)),
         record(right("6.02E3", 12), right("-1.5e-2", 10)),
         record(right("7E+1", 12), right("4.0e0", 10))],
        [{"X": "0.1111049", "Y": "-250.00"}, {"X": "6020.000", "Y": "-0.015"},
         {"X": "70.000", "Y": "4.00"}],
    ),
    "floats": (
        [("PR", "F", 20, 5), ("NU", "N", 4, 0)],
        [record(right("-12.25000", 20), right("7", 4)),
         record(right("3.5", 20), right("8", 4)),
         record(right("1.23456789012E+05", 20), right("9", 4))],
        [{"PR": "-12.25000", "NU": "7"}, {"PR": "3.50000", "NU": "8"},
         {"PR": "123456.789012", "NU": "9"}],
    ),
    "decimals": (
        [("BIG", "N", 24, 15), ("FEW", "N", 8, 3)],
        [record(b"318622525.00000000000000", right("2.5", 8)),
         record(right("0.123456789012345678", 24), right("12", 8))],
        [{"BIG": "318622525.000000000000000", "FEW": "2.500"},
         {"BIG": "0.12345678901234568", "FEW": "12.000"}],
    ),
    "blanks": (
        [("POP", "N", 10, 0), ("FE", "D", 8, 0), ("OK", "L", 1, 0), ("NAME", "C", 4, 0)],
        [record(b" " * 10, b" " * 8, b" ", b"    "),
         record(right("0", 10), b"20080303", b"F", b"ab  "),
         record(b" " * 10, b" " * 8, b"?", b"cd  ")],
        [{"POP": "", "FE": "", "OK": "", "NAME": ""},
         {"POP": "0", "FE": "20080303", "OK": "F", "NAME": "ab"},
         {"POP": "", "FE": "", "OK": "", "NAME": "cd"}],
    ),
    # Asterisks fill a numeric field whose value did not fit (some programs write them for
    # no value too): no value, like blanks; other texts keep their numbers.
    "asterisks": (
        [("POP", "N", 6, 0), ("AREA", "N", 8, 2)],
        [record(b"******", b"********"),
         record(right("12", 6), b"  ******"),
         record(b"  ****", right("-3.50", 8))],
        [{"POP": "", "AREA": ""}, {"POP": "12", "AREA": ""}, {"POP": "", "AREA": "-3.50"}],
    ),
}

# Deletion flags only: header length 33 (the descriptors' 0x0D alone), record length 1.
NO_FIELDS = table_image([], [record(), record(deleted=True), record()], terminator=b"\r")


def write_fixtures(directory):
    """Writes every fixture as NAME.dbf, and the table without fields as nofields.dbf."""
    import os
    for name, (fields, records, _) in FIXTURES.items():
        with open(os.path.join(directory, name + ".dbf"), "wb") as f:
            f.write(table_image(fields, records))
    with open(os.path.join(directory, "nofields.dbf"), "wb") as f:
        f.write(NO_FIELDS)
