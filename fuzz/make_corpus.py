#!/usr/bin/env python3
"""Writes the seed corpus: a few small UUTool texts and awkward inputs.

Each file starts with four bytes that choose the sizes of the blocks the
reads deliver (a byte b gives b + 1 bytes, 0xFF a whole block); the rest is
the input text.
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent
SAMPLE = (HERE.parent / "examples" / "sample.txt").read_bytes()
WHOLE = b"\xff\xff\xff\xff"
FULL = b"M" + bytes(range(ord(";"), ord(";") + 60))

SEEDS = {
    "sample-whole-blocks": WHOLE + SAMPLE,
    "sample-tiny-blocks": b"\x00\x01\x02\x06" + SAMPLE,
    "sample-crlf": b"\x07\x3c\x00\xff" + SAMPLE.replace(b"\r", b"\r\n"),
    "sample-lf": b"\x3c\x3d\x3e\x3f" + SAMPLE.replace(b"\r", b"\n"),
    "several-whole-blocks": WHOLE + SAMPLE * 70,
    "empty": WHOLE,
    "only-line-ends": b"\x00\x00\x00\x00" + b"\r\n\n\r\r\n",
    "final-one-byte-line": b"\x02\x02\x02\x02" + b"first\rz",
    "long-runs": b"\x10\xfe\x01\x80" + b"x" * 300 + b"\r" + b"y" * 255 + b"\r\n" + b"z" * 256,
    "terminator-first": WHOLE + b"`\r" + FULL + b"\r`\r",
    "short-line-after-header": WHOLE + b"begin 644 x\r`\rbegin\r`\rKaz\r`\rend\r",
    "control-and-high-bytes": b"\x05\x05\x05\x05" + bytes([0, 26, 128, 255, 13, 9, 12, 10, 96, 13]),
}


def main():
    corpus = HERE / "corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (corpus / name).write_bytes(data)


if __name__ == "__main__":
    main()
