"""Reads the film table of a folder with dbfread (an independent reader of these formats) and
prints it as JSON: {"records": [...], "deleted": N, "widths": {FIELD: LENGTH, ...}}. Character and notes values are decoded
as Latin-1, so that every byte comes through as one character; the picture bytes (DATOS) are
given as their length and SHA-256.

Run as: python3 read_catalogue.py FOLDER
"""
import hashlib
import json
import os
import sys

import dbfread


class MemoBytesParser(dbfread.FieldParser):
    """Gives memo values as the bytes the memo file holds."""

    def parseM(self, field, data):
        return bytes(self.get_memo(self._parse_memo_index(data)) or b"")


def main():
    path = os.path.join(sys.argv[1], "Peliculas.dbf")
    table = dbfread.DBF(path, encoding="latin-1", parserclass=MemoBytesParser,
                        char_decode_errors="strict")
    records = []
    for record in table:
        row = {}
        for name, value in record.items():
            if name == "DATOS":
                row["DATOS_SIZE"] = len(value)
                row["DATOS_SHA256"] = hashlib.sha256(value).hexdigest()
            elif isinstance(value, bytes):
                row[name] = value.decode("latin-1")
            else:
                row[name] = value
        records.append(row)
    deleted = sum(1 for _ in table.deleted)
    widths = {field.name: field.length for field in table.fields}
    print(json.dumps({"records": records, "deleted": deleted, "widths": widths}))


if __name__ == "__main__":
    main()
