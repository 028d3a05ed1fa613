#!/usr/bin/env python3
"""Times Quorvel against dd and unix2dos, after checking its output.

Usage: compare.py QUORVEL LARGE SMALL RUNS [UNIX2DOS]
LARGE holds the texts made by make_uutool_text.py MEGABYTES, SMALL the files
made by make_uutool_text.py --files.  UNIX2DOS is the unix2dos program, or
nothing when it is missing.  The commands run in turn, RUNS rounds of all of
them, so that a change in the machine's load falls on every command alike; each
figure is the median of the rounds with the spread (min..max) that shows the
noise, and each ratio the one of the medians with the spread of the rounds' own
ratios.  Every output goes to a fresh file, which is removed at the end.
"""

import os
import pathlib
import statistics
import subprocess
import sys
import time

BLOCK_SIZE = 24576


def wait_timed(process, start):
    """Waits for the process; its wall time, and its user and system time."""
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{process.args[0]} failed with status {process.returncode}")
    return wall, usage.ru_utime, usage.ru_stime


def timed(command, output):
    """The command with its standard output on /dev/null."""
    output.unlink(missing_ok=True)
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wait_timed(process, start)


def timed_through_pipe(command, output):
    """The command with its standard output on a pipe that cat drains."""
    output.unlink(missing_ok=True)
    start = time.perf_counter()
    producer = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
    producer.stdout.close()
    figures = wait_timed(producer, start)
    consumer.wait()
    return (time.perf_counter() - start,) + figures[1:]


def loop(program_line, files):
    """A shell loop that runs the program once for each file, as a user's script would."""
    script = f'for file in "$@"; do {program_line}; done'
    return ["bash", "-c", script, "loop"] + [str(file) for file in files]


def seconds(values):
    return f"{statistics.median(values):.3f} s ({min(values):.3f}..{max(values):.3f})"


class Comparison:
    def __init__(self, title, commands):
        self.title = title
        self.commands = commands  # name: (command, runner)
        self.times = {name: [] for name in commands}
        self.cpu = {name: [] for name in commands}

    def run_round(self, output):
        for name, (command, runner) in self.commands.items():
            wall, user, system = runner(command, output)
            self.times[name].append(wall)
            self.cpu[name].append((user, system))

    def ratio(self, numerator, denominator, target=None, note=""):
        top, bottom = self.times[numerator], self.times[denominator]
        value = statistics.median(top) / statistics.median(bottom)
        rounds = [a / b for a, b in zip(top, bottom)]
        verdict = ""
        if target is not None:
            verdict = f"  target at most {target}: {'met' if value <= target else 'NOT MET'}"
        print(f"  {numerator} / {denominator}: {value:.3f} (rounds {min(rounds):.3f}..{max(rounds):.3f}){verdict}{note}")

    def report(self):
        print(f"== {self.title}")
        for name in self.commands:
            user = statistics.median(u for u, _ in self.cpu[name])
            system = statistics.median(s for _, s in self.cpu[name])
            print(f"  {name:36} {seconds(self.times[name])}  user {user:.3f} s, system {system:.3f} s")


def check_output(quorvel, large, out):
    subprocess.run([quorvel, str(large / "uutool-cr.txt"), str(out)], stdout=subprocess.DEVNULL, check=True)
    if out.read_bytes() != (large / "expected.uue").read_bytes():
        sys.exit("Quorvel's output differs from the expected standard text")
    print(f"output checked: {out.stat().st_size:,} bytes, the same as expected.uue")


def main():
    quorvel, large, small, runs = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), int(sys.argv[4])
    unix2dos = sys.argv[5] if len(sys.argv) > 5 and sys.argv[5] else None
    cr_text, lf_text = large / "uutool-cr.txt", large / "uutool-lf.txt"
    out = large / "out.uue"
    small_files = sorted(small.glob("*.txt"))
    small_out = small / "out.uue"
    check_output(quorvel, large, out)

    dd = ["dd", f"if={cr_text}", f"of={out}", f"bs={BLOCK_SIZE}"]
    text = f"{cr_text.stat().st_size:,}-byte UUTool text"
    null = Comparison(f"{text}, console on /dev/null", {
        "dd bs=24576": (dd, timed),
        "dd bs=24576 to /dev/null (reading)": (["dd", f"if={cr_text}", "of=/dev/null", f"bs={BLOCK_SIZE}"], timed),
        "quorvel": ([quorvel, str(cr_text), str(out)], timed),
        "quorvel, no data lines (no dots)": ([quorvel, str(large / "no-data-lines.txt"), str(out)], timed),
    })
    pipe = Comparison(f"{text}, console on a pipe that cat drains", {
        "dd bs=24576": (dd, timed_through_pipe),
        "quorvel": ([quorvel, str(cr_text), str(out)], timed_through_pipe),
    })
    average = sum(file.stat().st_size for file in small_files) / len(small_files)
    files = Comparison(f"{len(small_files):,} files of about {average:,.0f} bytes, one process each, in a shell loop", {
        "loop of dd bs=24576": (loop(f'dd if="$file" of={small_out} bs={BLOCK_SIZE} 2>/dev/null',
                                     small_files), timed),
        "loop of quorvel": (loop(f'"{quorvel}" "$file" {small_out} >/dev/null', small_files), timed),
    })
    comparisons = [null, pipe, files]
    if unix2dos:
        lf = Comparison("unix2dos -n on the same text with LF line ends", {
            "unix2dos -n": ([unix2dos, "-q", "-n", str(lf_text), str(out)], timed),
            "quorvel": ([quorvel, str(cr_text), str(out)], timed),
        })
        comparisons.append(lf)

    for _ in range(runs):
        for comparison in comparisons:
            comparison.run_round(small_out if comparison is files else out)
    out.unlink(missing_ok=True)
    small_out.unlink(missing_ok=True)

    print(f"medians of {runs} alternated rounds (min..max); ratios of the medians")
    null.report()
    null.ratio("quorvel", "dd bs=24576", 1.15)
    null.ratio("quorvel, no data lines (no dots)", "dd bs=24576", note="  (not a target)")
    null.ratio("dd bs=24576 to /dev/null (reading)", "dd bs=24576", note="  (not a target: the reading alone)")
    pipe.report()
    pipe.ratio("quorvel", "dd bs=24576", 1.2)
    files.report()
    files.ratio("loop of quorvel", "loop of dd bs=24576", 0.8)
    if unix2dos:
        lf.report()
        lf.ratio("quorvel", "unix2dos -n", 0.15)


if __name__ == "__main__":
    main()
