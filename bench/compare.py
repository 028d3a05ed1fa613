#!/usr/bin/env python3
"""Times Quorvel against a plain copy and against unix2dos, and checks its output.

Usage: compare.py QUORVEL DIRECTORY [RUNS]
DIRECTORY holds the texts made by make_uutool_text.py.  The commands run in
turn, RUNS rounds of each, every output written to a fresh file; the figures
are medians with the spread (min..max) that shows the machine's noise.
"""

import os
import pathlib
import statistics
import subprocess
import sys
import time

BLOCK_SIZE = 24576


def timed(command, output, console=subprocess.DEVNULL):
    if output.exists():
        output.unlink()
    start = time.perf_counter()
    subprocess.run(command, stdout=console, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def timed_through_pipe(command, output):
    """Quorvel with its console going to a pipe that another process drains."""
    if output.exists():
        output.unlink()
    start = time.perf_counter()
    producer = subprocess.Popen(command, stdout=subprocess.PIPE)
    consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
    producer.stdout.close()
    producer.wait()
    consumer.wait()
    return time.perf_counter() - start


def spread(values):
    return f"{statistics.median(values):.3f} s (min {min(values):.3f}, max {max(values):.3f})"


def main():
    quorvel = sys.argv[1]
    directory = pathlib.Path(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    cr_text, lf_text = directory / "uutool-cr.txt", directory / "uutool-lf.txt"
    out = directory / "out.uue"

    subprocess.run([quorvel, str(cr_text), str(out)], stdout=subprocess.DEVNULL, check=True)
    if out.read_bytes() != (directory / "expected.uue").read_bytes():
        sys.exit("Quorvel's output differs from the expected standard text")
    print(f"output checked: {out.stat().st_size} bytes, same as expected.uue")

    commands = {
        "dd": (["dd", f"if={cr_text}", f"of={out}", f"bs={BLOCK_SIZE}"], timed),
        "quorvel": ([quorvel, str(cr_text), str(out)], timed),
        "unix2dos": (["unix2dos", "-q", "-n", str(lf_text), str(out)], timed),
        "quorvel, console to a pipe": ([quorvel, str(cr_text), str(out)], timed_through_pipe),
        "quorvel, no data lines": ([quorvel, str(directory / "no-data-lines.txt"), str(out)], timed),
    }
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, (command, runner) in commands.items():
            times[name].append(runner(command, out))
    out.unlink()

    for name, values in times.items():
        print(f"{name:28} {spread(values)}")
    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"quorvel / dd                 {median['quorvel'] / median['dd']:.2f}  (target at most 1.5)")
    print(f"quorvel / unix2dos           {median['quorvel'] / median['unix2dos']:.3f}  (target at most 0.2)")
    print(f"quorvel, pipe / dd           {median['quorvel, console to a pipe'] / median['dd']:.2f}  (not a target)")
    print(f"quorvel, no data lines / dd  {median['quorvel, no data lines'] / median['dd']:.2f}"
          "  (the same text with nothing to recode: no dots)")


if __name__ == "__main__":
    main()
