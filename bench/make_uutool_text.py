#!/usr/bin/env python3
"""Makes a large UUTool text of random data and the standard text it must become.

Usage: make_uutool_text.py MEGABYTES DIRECTORY  (megabytes of data; the text is about 1.4 times that)
Writes DIRECTORY/uutool-cr.txt (CR line ends, as UUTool writes), uutool-lf.txt
(the same text with LF line ends), expected.uue (standard uuencode, CR LF), and
no-data-lines.txt: the CR text with every "M" that leads a line made "N", so
that no line is recoded and no progress dot shown, which tells the cost of the
dots from the rest.
"""

import binascii
import pathlib
import random
import sys

BYTES_PER_LINE = 45
# UUTool writes "!" .. ":" as "a" .. "z".
TO_UUTOOL = bytes.maketrans(bytes(range(ord("!"), ord(":") + 1)), bytes(range(ord("a"), ord("z") + 1)))


def main():
    megabytes = float(sys.argv[1])
    directory = pathlib.Path(sys.argv[2])
    directory.mkdir(parents=True, exist_ok=True)
    data_size = int(megabytes * 1_000_000)
    data = random.Random(1).randbytes(data_size)
    body = [binascii.b2a_uu(data[start:start + BYTES_PER_LINE], backtick=True)[:-1]
            for start in range(0, len(data), BYTES_PER_LINE)]
    header, trailer = b"begin 644 random.bin", [b"`", b"end"]
    standard = [header] + body + trailer
    uutool = [header] + [line.translate(TO_UUTOOL) for line in body] + trailer
    (directory / "uutool-cr.txt").write_bytes(b"\r".join(uutool) + b"\r")
    (directory / "uutool-lf.txt").write_bytes(b"\n".join(uutool) + b"\n")
    (directory / "expected.uue").write_bytes(b"\r\n".join(standard) + b"\r\n")
    undotted = [b"N" + line[1:] if line.startswith(b"M") else line for line in uutool]
    (directory / "no-data-lines.txt").write_bytes(b"\r".join(undotted) + b"\r")


if __name__ == "__main__":
    main()
