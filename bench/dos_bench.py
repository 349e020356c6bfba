#!/usr/bin/env python3
"""Measures brivel's split on the FreeDOS kernel against its floor on DOS (make bench-dos).

On DOS a split's cost is the directory: DOS reads the directory's entries at every lookup
and every create of a name, so each call that looks a name up costs as much as the
directory is long. The floor (bench/floor/dos_floor.asm, FLOOR.COM) makes exactly the files
of `brivel -gso` with one create, one write and one close each, from a plan made
beforehand from the Linux build's split of the same menu file: each file's name, size and
bytes.

One session of the FreeDOS kernel in qemu (tests/freedos.py) runs the floor and BRIVEL.EXE
in turns, each into a new directory of one FAT16 disk, the order reversed from one round to
the next. MARK.COM writes a byte to the first serial port before and after each run, and
the time of each run is taken here, on the host's clock, as those bytes arrive. Both must
make the same files, byte for byte, as the Linux build. The ratio is the median of the
rounds' ratios.
"""

import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import dos_runner  # noqa: E402  (tests/dos_runner.py)
import freedos  # noqa: E402  (tests/freedos.py)
from floor import structure_steps  # noqa: E402  (bench/floor.py)

GOAL = 1.10
NAME_SIZE = 13


def menu(pieces):
    """A menu file of one main menu and `pieces` submenus, each with its own 8-character
    name and a few lines, as a menu of many small submenus holds them."""
    lines = [b"***MAIN main menu\r\nmain line\r\n"]
    lines += [b"**P%07d piece %d\r\nitem one of %d\r\nitem two of %d\r\n" % (i, i, i, i)
              for i in range(pieces)]
    return b"".join(lines)


def split_on_linux(linux, menu_file, where):
    """The files of the Linux build's `-gso` split of `menu_file`, in the order of the
    plan (the pieces as the structure file names them, then the structure file): a list
    of (name, bytes)."""
    os.makedirs(os.path.join(where, "OUT"))
    with open(os.path.join(where, "MENU.TXT"), "wb") as f:
        f.write(menu_file)
    subprocess.run([linux, "-gso", "-f", "MENU.TXT", "-d", "OUT"], cwd=where, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    steps = structure_steps(os.path.join(where, "OUT", "MENU.str"))
    names = [name for kind, name in steps if kind == "piece"] + ["MENU.str"]
    made = []
    for name in names:
        with open(os.path.join(where, "OUT", name), "rb") as f:
            made.append((name, f.read()))
    return made


def plan_of(made):
    """FLOOR.COM's plan of the files `made`: each name NUL-padded, its size, its bytes."""
    plan = []
    for name, content in made:
        if len(name) >= NAME_SIZE:
            sys.exit("bench-dos: %s is no 8.3 name" % name)
        plan += [name.encode().ljust(NAME_SIZE, b"\0"), len(content).to_bytes(4, "little"),
                 content]
    return b"".join(plan)


class SerialClock:
    """Takes the time of each byte that arrives on qemu's first serial port (a Unix
    socket that qemu listens on)."""

    def __init__(self, path):
        self.path = path
        self.marks = []
        self.thread = None

    def start(self, _monitor):
        """Connects to the port and reads it until qemu ends; called as the session
        starts, long before DOS has booted."""
        deadline = time.monotonic() + 10
        while True:
            port = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                port.connect(self.path)
                break
            except OSError:
                port.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.thread = threading.Thread(target=self._read, args=(port,), daemon=True)
        self.thread.start()

    def _read(self, port):
        with port:
            while chunk := port.recv(64):
                now = time.monotonic()
                self.marks += [(chr(byte), now) for byte in chunk]

    def finish(self):
        if self.thread:
            self.thread.join(10)


def mark(number):
    """The byte of mark `number`: a letter, then the next one."""
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[number]


def session_runs(sides, rounds):
    """The runs of the session in their order: (round, side), the sides in turns."""
    runs = []
    for number in range(1, rounds + 1):
        order = sides if number % 2 else sides[::-1]
        runs += [(number, side) for side in order]
    return runs


def command_of(side, number):
    """The batch line of one run of `side` in round `number`, into its own directory."""
    directory = b"%s%d" % (side[:1].upper().encode(), number)
    if side == "floor":
        return directory, b"D:\\FLOOR.COM PLAN.BIN " + directory
    program = b"D:\\BRIVEL.EXE" if side == "brivel" else b"D:\\AGAINST.EXE"
    return directory, program + b" -gso -f MENU.TXT -d " + directory + b" > NUL"


def run_session(args, menu_file, plan, runs):
    """Boots FreeDOS once and runs `runs`; the time of each run and the files that each
    left, by its directory."""
    drive_c = tempfile.mkdtemp(prefix="brivel-bench-dos-")
    try:
        with open(os.path.join(drive_c, "MENU.TXT"), "wb") as f:
            f.write(menu_file)
        with open(os.path.join(drive_c, "PLAN.BIN"), "wb") as f:
            f.write(plan)
        lines = []
        for at, (number, side) in enumerate(runs):
            directory, command = command_of(side, number)
            os.makedirs(os.path.join(drive_c, directory.decode()))
            lines += [b"D:\\MARK.COM " + mark(2 * at).encode(), command,
                      # COMMAND.COM opens the redirect whatever the IF finds: a failure
                      # is a file that holds a line.
                      b"if errorlevel 1 echo %s >>D:\\FAILED.%d" % (side.encode(), at),
                      b"D:\\MARK.COM " + mark(2 * at + 1).encode()]
        drive_d = {}
        for name in ("BRIVEL.EXE", "FLOOR.COM", "MARK.COM", "QUIT.COM"):
            with open(os.path.join(args.bin, name), "rb") as f:
                drive_d[name] = f.read()
        if args.against:
            with open(args.against, "rb") as f:
                drive_d["AGAINST.EXE"] = f.read()
        clock = SerialClock(drive_c + ".serial")
        try:
            left = freedos.boot(drive_c, drive_d, dos_runner.batch_file(lines), args.timeout,
                                during=clock.start, serial=clock.path)
        finally:
            clock.finish()
            if os.path.exists(clock.path):
                os.remove(clock.path)
        failed = sorted(name for name in left if name.startswith("FAILED.") and left[name])
        if failed:
            sys.exit("bench-dos: a run failed: %s" % ", ".join(left[n].decode().strip()
                                                                for n in failed))
        times = [time_between(clock.marks, mark(2 * at), mark(2 * at + 1))
                 for at in range(len(runs))]
        directories = [command_of(side, number)[0].decode() for number, side in runs]
        files = {name: read_directory(os.path.join(drive_c, name)) for name in directories}
        return times, files
    finally:
        shutil.rmtree(drive_c, True)


def time_between(marks, first, second):
    """The seconds from the arrival of mark `first` to that of mark `second`."""
    moments = dict(marks)
    if first not in moments or second not in moments:
        sys.exit("bench-dos: the serial port never showed the marks %s and %s" % (first, second))
    return moments[second] - moments[first]


def read_directory(directory):
    """The files of `directory`, by their names in upper case."""
    files = {}
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as f:
            files[name.upper()] = f.read()
    return files


def report(args, made, runs, times, files):
    reference = {name.upper(): content for name, content in made}
    same = all(found == reference for found in files.values())
    sides = ["floor", "brivel"] + (["against"] if args.against else [])
    by_side = {side: [t for (_, s), t in zip(runs, times) if s == side] for side in sides}
    ratios = {side: statistics.median(a / b for a, b in zip(by_side[side], by_side["floor"]))
              for side in sides[1:]}
    print()
    print("| pieces | floor s | brivel s | brivel / floor | goal |%s same files |"
          % (" against s | against / floor |" if args.against else ""))
    print("|---:|---:|---:|---:|---:|%s:---:|" % ("---:|---:|" if args.against else ""))
    against = (" %.2f | %.2f |" % (statistics.median(by_side["against"]), ratios["against"])
               if args.against else "")
    print("| %d | %.2f | %.2f | %.2f | %.2f |%s %s |"
          % (args.pieces, statistics.median(by_side["floor"]),
             statistics.median(by_side["brivel"]), ratios["brivel"], GOAL, against,
             "yes" if same else "NO"))
    print()
    print("Medians of %d rounds in one session, the order reversed each round; each run's "
          "seconds:" % args.rounds)
    for side in sides:
        print("  %s: %s" % (side, " ".join("%.2f" % t for t in by_side[side])))
    met = ratios["brivel"] <= GOAL and same
    print("Goal: brivel's split at most %.2f x the floor, the same files: %s."
          % (GOAL, "met" if met else "NOT met"))
    return 0 if same else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the DOS build (BRIVEL.EXE, FLOOR.COM ...)")
    parser.add_argument("--linux", required=True, help="the Linux build's brivel")
    parser.add_argument("--pieces", type=int, default=1000, help="submenus of the menu (1000)")
    parser.add_argument("--rounds", type=int, default=2, choices=range(1, 11), metavar="N",
                        help="rounds of runs, 1 to 10 (2)")
    parser.add_argument("--against", metavar="BRIVEL.EXE",
                        help="another BRIVEL.EXE to measure in the same rounds (an older build)")
    parser.add_argument("--timeout", type=float, help="seconds for the whole session")
    args = parser.parse_args()
    lacking = freedos.missing()
    if lacking:
        print("bench-dos: skipped: %s" % lacking)
        return 0
    sides = ["floor", "brivel"] + (["against"] if args.against else [])
    runs = session_runs(sides, args.rounds)
    # Before any tuning a run took about 130 s for 1,000 pieces, and grew with their square.
    args.timeout = args.timeout or 120 + len(runs) * (30 + 2e-4 * args.pieces ** 2)
    menu_file = menu(args.pieces)
    where = tempfile.mkdtemp(prefix="brivel-bench-linux-")
    try:
        made = split_on_linux(os.path.abspath(args.linux), menu_file, where)
    finally:
        shutil.rmtree(where, True)
    start = time.monotonic()
    times, files = run_session(args, menu_file, plan_of(made), runs)
    status = report(args, made, runs, times, files)
    print("bench-dos: %d s on the FreeDOS kernel" % (time.monotonic() - start))
    return status


if __name__ == "__main__":
    sys.exit(main())
