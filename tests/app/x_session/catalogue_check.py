"""The X session test's helpers around the catalogue's files.

  catalogue_check.py picture FILE
      writes a small 24-bit bitmap (4 x 2 pixels), byte by byte from the bitmap format, to FILE.
  catalogue_check.py snapshot --folder FOLDER FILE
      keeps the last card of FOLDER's film table in FILE (JSON), for --unchanged-from.
  catalogue_check.py expect --folder FOLDER [--count N] [--picture FILE] [--blank-rest]
                            [--unchanged-from SNAPSHOT] FIELD=VALUE... FIELD+=SUFFIX...
      reads FOLDER's film table with dbfread (through read_catalogue.py beside this folder) and
      checks its last card: each FIELD holds exactly VALUE (character fields as dbfread gives
      them, trailing spaces removed; NU as a number), or the snapshot's value followed by
      SUFFIX; the table holds N cards; the stored picture is FILE's content byte for byte;
      with --blank-rest every other character field is empty; with --unchanged-from every
      field not named (the picture included) is as in the snapshot. Prints each difference and
      exits with 1 when there is one.
"""
import argparse
import hashlib
import importlib.util
import json
import os
import struct
import sys

# The values of a card, the picture's name and the notes: the fields --blank-rest covers.
TEXT_FIELDS = ["TN", "TO", "AN", "NA", "TE", "CL", "DU", "A1", "A2", "A3", "A4", "DS", "PR",
               "GI", "FO", "MU", "DI", "NOM", "ME"]


def read_catalogue(folder):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                        "read_catalogue.py")
    loader_source = importlib.util.spec_from_file_location("read_catalogue", path)
    module = importlib.util.module_from_spec(loader_source)
    loader_source.loader.exec_module(module)
    import dbfread
    table = dbfread.DBF(os.path.join(folder, "Peliculas.dbf"), encoding="cp1252",
                        parserclass=module.MemoBytesParser, char_decode_errors="strict")
    return list(table)


def write_picture(path):
    width, height = 4, 2
    row = bytes([0x20, 0x40, 0xC0] * width)
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835,
                       0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def card_texts(card):
    """The card's fields as texts: character fields as given, memo fields decoded, the
    picture as hexadecimal digits, the number as a number."""
    texts = {}
    for name, value in card.items():
        if name == "DATOS":
            texts[name] = bytes(value or b"").hex()
        elif isinstance(value, bytes):
            texts[name] = value.decode("cp1252")
        else:
            texts[name] = value if value is not None else ""
    return texts


def expect(args):
    problems = []
    records = read_catalogue(args.folder)
    if args.count is not None and len(records) != args.count:
        problems.append(f"{len(records)} cards stored, expected {args.count}")
    if not records:
        problems.append("no card stored")
        return problems
    card = card_texts(records[-1])
    before = None
    if args.unchanged_from:
        with open(args.unchanged_from, encoding="utf-8") as source:
            before = json.load(source)
    named = set()
    for assignment in args.values:
        name, _, wanted = assignment.partition("=")
        if name.endswith("+"):
            name = name[:-1]
            wanted = (before or {}).get(name, "").rstrip(" ") + wanted
        named.add(name)
        value = card.get(name)
        if name == "NU":
            if value != int(wanted):
                problems.append(f"NU is {value!r}, expected {wanted}")
        elif value is None:
            problems.append(f"no field {name}")
        elif value.rstrip(" ") != wanted:
            problems.append(f"{name} is {value.rstrip(' ')!r}, expected {wanted!r}")
    if args.blank_rest:
        for name in TEXT_FIELDS:
            if name not in named and card.get(name, "").strip(" "):
                problems.append(f"{name} is {card[name]!r}, expected it empty")
    if before is not None:
        for name, value in before.items():
            if name not in named and card.get(name) != value:
                shown = "the picture" if name == "DATOS" else f"{name} {card.get(name)!r}"
                problems.append(f"{shown} changed, it was {value!r:.60}")
    if args.picture:
        with open(args.picture, "rb") as source:
            wanted = source.read()
        stored = bytes.fromhex(card.get("DATOS", ""))
        if stored != wanted:
            problems.append(f"the stored picture has {len(stored)} bytes (SHA-256 "
                            f"{hashlib.sha256(stored).hexdigest()[:12]}), the file "
                            f"{len(wanted)} ({hashlib.sha256(wanted).hexdigest()[:12]})")
    return problems


def snapshot(args):
    records = read_catalogue(args.folder)
    if not records:
        print("no card stored")
        return 1
    with open(args.file, "w", encoding="utf-8") as out:
        json.dump(card_texts(records[-1]), out)
    return 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    picture = commands.add_parser("picture")
    picture.add_argument("file")
    keep = commands.add_parser("snapshot")
    keep.add_argument("--folder", required=True)
    keep.add_argument("file")
    check = commands.add_parser("expect")
    check.add_argument("--folder", required=True)
    check.add_argument("--count", type=int)
    check.add_argument("--picture")
    check.add_argument("--blank-rest", action="store_true")
    check.add_argument("--unchanged-from")
    check.add_argument("values", nargs="*")
    args = parser.parse_args()
    if args.command == "picture":
        write_picture(args.file)
        return 0
    if args.command == "snapshot":
        return snapshot(args)
    problems = expect(args)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
