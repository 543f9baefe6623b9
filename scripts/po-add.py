#!/usr/bin/env python3
"""Adds English texts to locale/en/quorvel.po, each in its place in the file's order
(by built-in text), so that branches adding texts rarely touch the same lines.

    scripts/po-add.py 'built-in text' 'English text' [...pairs]

A text already there is left as it is. Quotes and backslashes are escaped here."""
import pathlib
import sys

PO = pathlib.Path(__file__).resolve().parent.parent / "locale" / "en" / "quorvel.po"


def escape(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')


def main(args):
    if len(args) % 2 or not args:
        sys.exit(__doc__)
    blocks = PO.read_text(encoding="utf-8").rstrip("\n").split("\n\n")
    header, entries = blocks[0], blocks[1:]

    def key(block):
        for line in block.splitlines():
            if line.startswith("msgid "):
                return line[len("msgid "):]
        return ""

    for builtin, english in zip(args[::2], args[1::2]):
        msgid = '"' + escape(builtin) + '"'
        if any(key(e) == msgid and "msgctxt" not in e for e in entries):
            continue
        block = "msgid " + msgid + "\nmsgstr \"" + escape(english) + '"'
        at = next((i for i, e in enumerate(entries) if "msgctxt" not in e and key(e) > msgid), len(entries))
        entries.insert(at, block)
    PO.write_text("\n\n".join([header] + entries) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
