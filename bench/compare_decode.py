#!/usr/bin/env python3
"""Times quorvel -d on the large UUTool text against dd and GNU uudecode.

Usage: compare_decode.py [--uudecode PROGRAM] QUORVEL LARGE RUNS
LARGE holds the texts made by make_uutool_text.py MEGABYTES: quorvel -d
decodes uutool-cr.txt, as UUTool writes it; dd copies the same text; GNU
uudecode (left out without --uudecode) decodes expected.uue, the same data in
the standard alphabet, which it needs.  Each writes a new file: its output is
removed before each run.  The commands run in turn, RUNS rounds of all of
them, so that a change in the machine's load falls on each alike; each figure
is the median with the spread (min..max), each ratio that of the medians with
the spread of the rounds' own.  The decoded bytes are checked first against
the data the text carries, as uudecode gives it, or as Python's binascii
decodes the standard text.
"""

import argparse
import binascii
import pathlib
import sys

from compare import Comparison, Run, removing, timed

BLOCK_SIZE = 24576


def carried_bytes(standard_text):
    """What the standard text carries, by binascii, line by line."""
    lines = standard_text.read_bytes().split(b"\r\n")
    start = next(index for index, line in enumerate(lines) if line.startswith(b"begin "))
    end = lines.index(b"end", start)
    return b"".join(binascii.a2b_uu(line) for line in lines[start + 1:end])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--uudecode")
    parser.add_argument("quorvel")
    parser.add_argument("large", type=pathlib.Path)
    parser.add_argument("runs", type=int)
    arguments = parser.parse_args()
    quorvel, large = arguments.quorvel, arguments.large
    cr_text, standard = large / "uutool-cr.txt", large / "expected.uue"
    decoded, copied, theirs = large / "decoded.bin", large / "copied.txt", large / "uudecoded.bin"

    decode = [quorvel, "-q", "-d", str(cr_text), str(decoded)]
    removing(decoded)()
    subprocess_run(decode)
    want = carried_bytes(standard)
    if decoded.read_bytes() != want:
        sys.exit("quorvel -d decoded other bytes than the text carries")
    print(f"decoded bytes checked: {len(want):,}, as binascii decodes the standard text")

    commands = {
        "quorvel -d": Run(decode, timed, removing(decoded)),
        "quorvel -d to /dev/null": Run([quorvel, "-q", "-d", str(cr_text), "/dev/null"], timed, lambda: None),
        "dd bs=24576": Run(["dd", f"if={cr_text}", f"of={copied}", f"bs={BLOCK_SIZE}"], timed, removing(copied)),
    }
    if arguments.uudecode:
        commands["GNU uudecode"] = Run([arguments.uudecode, "-o", str(theirs), str(standard)], timed,
                                       removing(theirs))
    comparison = Comparison("decoding the 150 MB text into a new file", commands)
    for _ in range(arguments.runs):
        comparison.run_round()
    comparison.report()
    comparison.ratio("quorvel -d", "dd bs=24576", 1.0)
    if arguments.uudecode:
        comparison.ratio("quorvel -d", "GNU uudecode", note="  (well under 1 is the aim)")
    removing(decoded, copied, theirs)()


def subprocess_run(command):
    import subprocess
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
