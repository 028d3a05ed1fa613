#!/usr/bin/env python3
"""Writes the sample UUTool text and the standard uuencode text it must become.

UUTool writes the uuencode characters "!" .. ":" as "a" .. "z" and ends its
lines with CR.  The standard text is what binascii makes of the same bytes,
with CR LF line ends.  Run from anywhere; the files land beside this script.
"""

import binascii
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
BYTES_PER_LINE = 45


def sample_bytes():
    text = b"Quorvel turns UUTool text into standard uuencode.\n" * 5
    return text + bytes(range(256)) * 2


def standard_lines(name, data, mode="644"):
    lines = [f"begin {mode} {name}".encode()]
    for start in range(0, len(data), BYTES_PER_LINE):
        chunk = data[start:start + BYTES_PER_LINE]
        lines.append(binascii.b2a_uu(chunk, backtick=True).rstrip(b"\n"))
    lines += [b"`", b"end"]
    return lines


def uutool_line(line):
    if line.startswith(b"begin ") or line == b"end":
        return line
    return bytes(byte + 64 if ord("!") <= byte <= ord(":") else byte for byte in line)


def main():
    data = sample_bytes()
    lines = standard_lines("sample.bin", data)
    (HERE / "sample.bin").write_bytes(data)
    (HERE / "sample.txt").write_bytes(b"".join(uutool_line(line) + b"\r" for line in lines))
    (HERE / "sample.uue").write_bytes(b"".join(line + b"\r\n" for line in lines))


if __name__ == "__main__":
    main()
