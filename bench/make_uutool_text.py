#!/usr/bin/env python3
"""Makes UUTool texts of random data and the standard texts they must become.

Usage: make_uutool_text.py MEGABYTES DIRECTORY
         one large text of MEGABYTES of data (the text is about 1.4 times that)
       make_uutool_text.py --files COUNT BYTES DIRECTORY
         COUNT small texts of about BYTES bytes each, DIRECTORY/0000.txt and on,
         the same with LF line ends as DIRECTORY/lf/0000.txt and on, and the
         standard texts they must become as DIRECTORY/expected/0000.uue and on

The large text: DIRECTORY/uutool-cr.txt (CR line ends, as UUTool writes),
uutool-lf.txt (the same text with LF line ends), expected.uue (standard
uuencode, CR LF), and no-data-lines.txt: the CR text with every "M" that leads a
line made "N", so that no line is recoded and no progress dot shown, which
tells the cost of the dots from the rest.
"""

import binascii
import pathlib
import random
import sys

BYTES_PER_LINE = 45
# UUTool writes "!" .. ":" as "a" .. "z".
TO_UUTOOL = bytes.maketrans(bytes(range(ord("!"), ord(":") + 1)), bytes(range(ord("a"), ord("z") + 1)))
# A uuencoded line of 45 bytes is 61 characters and its line end.
TEXT_PER_DATA_BYTE = 62 / 45


def texts(data, name):
    """The UUTool text of the data with CR line ends, and the standard text."""
    body = [binascii.b2a_uu(data[start:start + BYTES_PER_LINE], backtick=True)[:-1]
            for start in range(0, len(data), BYTES_PER_LINE)]
    header, trailer = b"begin 644 " + name, [b"`", b"end"]
    standard = [header] + body + trailer
    uutool = [header] + [line.translate(TO_UUTOOL) for line in body] + trailer
    return uutool, standard


def write(path, lines, line_end):
    path.write_bytes(line_end.join(lines) + line_end)


def make_large(megabytes, directory):
    directory.mkdir(parents=True, exist_ok=True)
    data = random.Random(1).randbytes(int(megabytes * 1_000_000))
    uutool, standard = texts(data, b"random.bin")
    write(directory / "uutool-cr.txt", uutool, b"\r")
    write(directory / "uutool-lf.txt", uutool, b"\n")
    write(directory / "expected.uue", standard, b"\r\n")
    undotted = [b"N" + line[1:] if line.startswith(b"M") else line for line in uutool]
    write(directory / "no-data-lines.txt", undotted, b"\r")


def make_small(count, size, directory):
    lf, expected = directory / "lf", directory / "expected"
    for folder in directory, lf, expected:
        folder.mkdir(parents=True, exist_ok=True)
    generator = random.Random(2)
    for index in range(count):
        data = generator.randbytes(int(size / TEXT_PER_DATA_BYTE))
        uutool, standard = texts(data, b"part%04d.bin" % index)
        write(directory / f"{index:04d}.txt", uutool, b"\r")
        write(lf / f"{index:04d}.txt", uutool, b"\n")
        write(expected / f"{index:04d}.uue", standard, b"\r\n")


def main():
    if sys.argv[1] == "--files":
        make_small(int(sys.argv[2]), int(sys.argv[3]), pathlib.Path(sys.argv[4]))
    else:
        make_large(float(sys.argv[1]), pathlib.Path(sys.argv[2]))


if __name__ == "__main__":
    main()
