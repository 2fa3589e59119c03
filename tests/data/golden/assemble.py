#!/usr/bin/env python3
"""Turns an annotated hex listing (NAME.txt) into the scene file NAME.tvx.

Listing lines:
  # ...                  comment
  @file / @inner         the part that follows: the file itself (the default)
                         or, for a packed file, the unpacked bytes it holds
  OFFS: BB BB*N ... | meaning = value
                         OFFS is the hex offset of the line's first byte in
                         its part; BB a byte in hex, BB*N the byte N times.

With --renumber the offsets are rewritten from the bytes (for editing); else
they must already be right. Only the @file part is written to NAME.tvx; the
@inner part is written to NAME.inner when --inner is given, as the input of
the packing step the listing names.
"""
import re
import sys

LINE = re.compile(r"^([0-9A-Fa-f?]{4}): ([^|]*)\|")


def parse(lines, renumber):
    parts = {"file": bytearray(), "inner": bytearray()}
    part = "file"
    out = []
    for number, line in enumerate(lines, 1):
        if line.startswith("@"):
            part = line.strip()[1:]
            out.append(line)
            continue
        m = LINE.match(line)
        if not m:
            out.append(line)
            continue
        data = parts[part]
        offset = len(data)
        for token in m.group(2).split():
            value, _, count = token.partition("*")
            data += bytes([int(value, 16)]) * (int(count) if count else 1)
        if renumber:
            line = "%04X" % offset + line[4:]
        elif m.group(1).upper() != "%04X" % offset:
            sys.exit("line %d: offset %s, bytes say %04X" % (number, m.group(1), offset))
        out.append(line)
    return parts, out


def main():
    args = sys.argv[1:]
    renumber = "--renumber" in args
    inner = "--inner" in args
    listing = [a for a in args if not a.startswith("--")][0]
    with open(listing) as f:
        lines = f.readlines()
    parts, out = parse(lines, renumber)
    if renumber:
        with open(listing, "w") as f:
            f.writelines(out)
    stem = listing[:-4]
    with open(stem + ".tvx", "wb") as f:
        f.write(parts["file"])
    if inner:
        with open(stem + ".inner", "wb") as f:
            f.write(parts["inner"])
    print("%s.tvx: %d bytes; inner %d bytes" % (stem, len(parts["file"]), len(parts["inner"])))


main()
