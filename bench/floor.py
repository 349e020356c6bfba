#!/usr/bin/env python3
"""Measures brivel's split and build against their floors on four shapes of menu file.

The floor of a split (bench/floor/split_floor.cpp) makes exactly the files of the split
and parses nothing; the floor of a build (bench/floor/build_floor.cpp) copies the pieces
with one open, one read and one close each, or with the kernel's copy_file_range(), the
faster of the two being the floor. csplit and cat are measured beside them.

Two more floors tell what brivel's rules cost before it parses anything: the split's
read floor reads the menu file's bytes block by block instead of mapping them (a split
must look at every byte, and a mapped file that is cut short under the run ends it by a
signal instead of a read failure); the build's checked floor adds the two calls a piece
that a build needs to know a piece's identity and size at its open and to read a file
that grows to its end (fstat, and a last read that delivers nothing).

Each round runs every command once, in turns: the order of the commands is reversed
from one round to the next, so that a slow spell of the machine falls on both sides, and
the first command of each phase (the splits, the builds) runs once more untimed before
it, as the kernel is still at work on the files of the phase before. A
split goes into a directory made anew before each run, and each build first removes the
output of the one before; both then wait for the disk (sync), so that the dirty pages of
one run are not written back in the next. The ratios are the medians of the ratios of
each round; the peak memory is that of one more run of each side.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

MIB = 1024 * 1024
# The four shapes: name, submenus, line ends (each 50 MiB unless --size says otherwise).
SHAPES = (
    ("5,000 submenus, CR LF", 5000, "crlf"),
    ("12,000 submenus, LF", 12000, "lf"),
    ("5,000 submenus, mixed line ends", 5000, "mixed"),
    ("500 submenus", 500, "lf"),
)
# The goals: each side at most this many times its floor; memory at most the base plus
# so many bytes a piece.
FLOOR_GOAL = 1.10
MEMORY_BASE = 2 * MIB
MEMORY_PER_PIECE = 16


def run(command, stdout=subprocess.DEVNULL):
    """Runs `command` (a list) with no input; its wall time in seconds."""
    start = time.perf_counter()
    code = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if code != 0:
        sys.exit("floor: %s failed (%d)" % (command[0], code))
    return elapsed


def peak_rss(command):
    """The peak resident set size of `command` in bytes. It is measured through GNU time,
    as a process forked from this one would count the pages of this one until its exec."""
    report = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=True).stderr
    return int(report.split()[-1]) * 1024


def settle():
    """Waits until what the last runs wrote is on the disk."""
    subprocess.run(["sync", "-f", "."], check=True)


def fresh_directory(name):
    shutil.rmtree(name, ignore_errors=True)
    os.mkdir(name)


def removed(name):
    if os.path.exists(name):
        os.remove(name)


def structure_steps(structure):
    """The significant lines of a structure file as ("header", first word) or ("piece",
    name), in order."""
    steps = []
    with open(structure, "rb") as lines:
        for raw in lines:
            line = raw.decode("latin-1").rstrip("\r\n")
            if line.startswith(";") or not line.split():
                continue
            word = line.split()[0]
            steps.append(("header" if word.startswith("*") else "piece", word))
    return steps


def make_plans(tools, reference):
    """Splits and builds MENU.TXT once with brivel, into `reference`, and writes the plans
    of the floors from what it made; the pieces that the build reads."""
    fresh_directory(reference)
    rss = {"split": peak_rss(split_command(tools.brivel, reference))}
    steps = structure_steps(reference + "/MENU.str")
    made = [name for kind, name in steps if kind == "piece"] + ["MENU.str"]
    with open("split.plan", "w") as plan, open("split.data", "wb") as data:
        for name in made:
            with open(os.path.join(reference, name), "rb") as piece:
                content = piece.read()
            data.write(content)
            plan.write("%d %s\n" % (len(content), name))
    pieces = [os.path.join(reference, name) for kind, name in steps if kind == "piece"]
    with open("build.plan", "w") as plan:
        for kind, word in steps:
            plan.write(("=" + word if kind == "header" else os.path.join(reference, word)) + "\n")
    rss["build"] = peak_rss(build_command(tools.brivel, reference))
    return pieces, rss


def split_command(brivel, directory):
    return [brivel, "-gso", "-f", "MENU.TXT", "-d", directory]


def build_command(brivel, reference, output="B.MNU"):
    return [brivel, "-bmo", output, "-f", reference + "\\MENU.str", "-d", reference]


def split_commands(tools):
    """The split's side by side: name, directory made anew, command."""
    floor = [tools.split_floor, "map", "split.plan", "split.data", "F"]
    read_floor = [tools.split_floor, "read", "split.plan", "split.data", "R"]
    csplit = ["csplit", "-s", "-z", "-n", "6", "-f", "C/x", "MENU.TXT", r"/^\*\*[^*]/", "{*}"]
    commands = [("brivel", "S", split_command(tools.brivel, "S")), ("floor", "F", floor),
                ("read floor", "R", read_floor), ("csplit", "C", csplit)]
    if tools.against:
        commands.append(("against", "A", split_command(tools.against, "A")))
    return commands


def build_commands(tools, reference, pieces):
    """The build's side by side: name, output removed first, command, standard output."""
    commands = [
        ("brivel", "B.MNU", build_command(tools.brivel, reference), None),
        ("floor read", "FR.MNU", [tools.build_floor, "read", "build.plan", "FR.MNU"], None),
        ("floor copy", "FC.MNU", [tools.build_floor, "copy", "build.plan", "FC.MNU"], None),
        ("checked floor", "FK.MNU", [tools.build_floor, "checked", "build.plan", "FK.MNU"],
         None),
        ("cat", "CAT.MNU", ["cat"] + pieces, "CAT.MNU")]
    if tools.against:
        commands.append(("against", "A.MNU", build_command(tools.against, reference, "A.MNU"),
                         None))
    return commands


def one_split(directory, command):
    fresh_directory(directory)
    settle()
    return run(command)


def one_build(output, command, stdout_name):
    removed(output)
    settle()
    if stdout_name is None:
        return run(command)
    with open(stdout_name, "wb") as stdout:
        return run(command, stdout)


def measure(tools, pairs, reference, pieces):
    """Runs the rounds; each command's times."""
    splits, builds = split_commands(tools), build_commands(tools, reference, pieces)
    times = {("split", name): [] for name, _, _ in splits}
    times.update({("build", name): [] for name, _, _, _ in builds})
    for round_number in range(pairs):
        turn = 1 if round_number % 2 == 0 else -1
        # The kernel is still at work on the files of the phase before when a phase begins:
        # its first command runs once untimed, so that no timed command pays for them.
        _, directory, command = splits[::turn][0]
        one_split(directory, command)
        for name, directory, command in splits[::turn]:
            times[("split", name)].append(one_split(directory, command))
        _, output, command, stdout_name = builds[::turn][0]
        one_build(output, command, stdout_name)
        for name, output, command, stdout_name in builds[::turn]:
            times[("build", name)].append(one_build(output, command, stdout_name))
    return times


def round_ratios(times, side, over, who="brivel"):
    """`who`'s time over `over`'s in the same round, for each round."""
    return [a / b for a, b in zip(times[(side, who)], times[(side, over)])]


def round_ratio(times, side, over, who="brivel"):
    """The median over the rounds of `who`'s time over `over`'s in the same round."""
    return statistics.median(round_ratios(times, side, over, who))


def spread(times, side, over):
    """The middle half of the ratios of the rounds, as "low-high"."""
    ratios = round_ratios(times, side, over)
    quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else ratios * 3
    return "%.2f-%.2f" % (quartiles[0], quartiles[2])


def without_headers(path):
    """The lines of a menu file but its headers, without carriage returns."""
    with open(path, "rb") as lines:
        return [line.replace(b"\r", b"") for line in lines if not line.startswith(b"**")]


def same_files(directory, reference):
    """True when `directory` holds exactly the files of `reference`, byte for byte."""
    names = sorted(os.listdir(reference))
    if sorted(os.listdir(directory)) != names:
        return False
    return all(open(os.path.join(directory, name), "rb").read() ==
               open(os.path.join(reference, name), "rb").read() for name in names)


def round_trip(tools, reference):
    """ok when the build holds every line of the menu file (headers aside), and the floors
    of the split and of the build made the same bytes as brivel."""
    run(build_command(tools.brivel, reference))
    same_lines = without_headers("MENU.TXT") == without_headers("B.MNU")
    same_floor = open("B.MNU", "rb").read() == open("FR.MNU", "rb").read() == \
        open("FC.MNU", "rb").read() == open("FK.MNU", "rb").read()
    same_split = all(same_files(directory, reference) for directory in ("S", "F", "R"))
    return "ok" if same_lines and same_floor and same_split else "FAILED"


def bench_shape(tools, args, shape):
    name, submenus, line_ends = shape
    directory = os.path.join(args.work, "%s-%d" % (line_ends, submenus))
    os.makedirs(directory, exist_ok=True)
    os.chdir(directory)
    subprocess.run([sys.executable, tools.generator, str(args.size), "MENU.TXT", "--seed",
                    str(args.seed), "--submenus", str(submenus), "--line-ends", line_ends],
                   check=True)
    pieces, rss = make_plans(tools, "REF")
    times = measure(tools, args.pairs, "REF", pieces)
    build_floor = min(("floor read", "floor copy"),
                      key=lambda side: statistics.median(times[("build", side)]))
    row = {
        "shape": name,
        "pieces": len(pieces),
        "split/floor": round_ratio(times, "split", "floor"),
        "build/floor": round_ratio(times, "build", build_floor),
        "build floor": build_floor.split()[1],
        "split/read floor": round_ratio(times, "split", "read floor"),
        "build/checked floor": round_ratio(times, "build", "checked floor"),
        "split/csplit": round_ratio(times, "split", "csplit"),
        "build/cat": round_ratio(times, "build", "cat"),
        "rss split": rss["split"],
        "rss build": rss["build"],
        "rss goal": MEMORY_BASE + MEMORY_PER_PIECE * len(pieces),
        "round trip": round_trip(tools, "REF"),
        "spread": "split / floor %s, build / floor %s" % (
            spread(times, "split", "floor"), spread(times, "build", build_floor)),
        "against": tools.against and (
            "split / floor %.2f, build / floor %.2f, split / read floor %.2f, build / checked "
            "floor %.2f" % (round_ratio(times, "split", "floor", "against"),
                            round_ratio(times, "build", build_floor, "against"),
                            round_ratio(times, "split", "read floor", "against"),
                            round_ratio(times, "build", "checked floor", "against"))),
        "medians": {"%s %s" % key: statistics.median(value) for key, value in times.items()},
    }
    os.chdir(args.work)
    if not args.keep:
        shutil.rmtree(directory)
    return row


def mib(size):
    return "%.2f" % (size / MIB)


def report(rows, args, load_before):
    print()
    print("| shape (%g MiB) | pieces | split / floor | build / floor | split / read floor "
          "| build / checked floor | split / csplit | build / cat | peak RSS split "
          "| peak RSS build | 2 MiB + 16 B a piece | round trip |" % args.size)
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|")
    for row in rows:
        print("| %s | %d | %.2f | %.2f (%s) | %.2f | %.2f | %.2f | %.2f | %s MiB | %s MiB | %s MiB "
              "| %s |" % (row["shape"], row["pieces"], row["split/floor"], row["build/floor"],
                          row["build floor"], row["split/read floor"],
                          row["build/checked floor"], row["split/csplit"], row["build/cat"],
                          mib(row["rss split"]), mib(row["rss build"]), mib(row["rss goal"]),
                          row["round trip"]))
    print()
    print("Medians of %d paired, alternating rounds; load average %s before, %s after."
          % (args.pairs, load_before, load_average()))
    print("Median times in seconds, and the middle half of the ratios of the rounds:")
    for row in rows:
        print("  %s: %s; %s" % (row["shape"], ", ".join(
            "%s %.3f" % item for item in row["medians"].items()), row["spread"]))
    if args.against:
        print("In the same rounds, %s:" % args.against)
        for row in rows:
            print("  %s: %s" % (row["shape"], row["against"]))
    # The yardsticks are the floors that keep the rules: the split's read floor and the
    # build's checked floor.
    speed = all(max(r["split/read floor"], r["build/checked floor"]) <= FLOOR_GOAL for r in rows)
    memory = all(max(r["rss split"], r["rss build"]) <= r["rss goal"] for r in rows)
    print("Goals: split and build at most %.2f x their floor that keeps the rules (read, "
          "checked): %s; peak memory at most 2 MiB + 16 bytes a piece: %s."
          % (FLOOR_GOAL, "met" if speed else "NOT met", "met" if memory else "NOT met"))


def load_average():
    with open("/proc/loadavg") as load:
        return " ".join(load.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="directory of brivel and the floors")
    parser.add_argument("--work", required=True, help="scratch directory on a disk")
    parser.add_argument("--pairs", type=int, default=15, choices=range(1, 1000), metavar="N",
                        help="rounds of runs, 1 to 999 (15)")
    parser.add_argument("--size", type=float, default=50, help="size of each menu file, MiB")
    parser.add_argument("--seed", type=int, default=1, help="seed of the menu files (1)")
    parser.add_argument("--shapes", default="1234", help="which of the four shapes (1234)")
    parser.add_argument("--keep", action="store_true", help="keep the files of each shape")
    parser.add_argument("--against", metavar="BRIVEL",
                        help="another brivel to measure in the same rounds (an older build)")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    args.bin = os.path.abspath(args.bin)
    tools = argparse.Namespace(
        brivel=os.path.join(args.bin, "brivel"),
        against=args.against and os.path.abspath(args.against),
        split_floor=os.path.join(args.bin, "split_floor"),
        build_floor=os.path.join(args.bin, "build_floor"),
        generator=os.path.join(os.path.dirname(os.path.abspath(__file__)), "generate_menu.py"))
    load_before = load_average()
    rows = [bench_shape(tools, args, SHAPES[int(n) - 1]) for n in args.shapes]
    report(rows, args, load_before)


if __name__ == "__main__":
    main()
