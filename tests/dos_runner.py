#!/usr/bin/env python3
"""Runs a DOS program on a DOS machine as if it ran here: the runner of the end-to-end
tests for BRIVEL.EXE (BRIVEL_RUNNER).

    dos_runner.py PROGRAM WORDS...

The machine is DOSBox, or the FreeDOS kernel in qemu (tests/freedos.py) where
BRIVEL_DOS_MACHINE is "freedos". The working directory is drive C:, the program's own
scratch drive D:, which holds the program, the test tools (dos/tools) and the batch file
that the machine runs; RUN.COM gives the program this runner's standard input and takes
its standard output, standard error and exit code into files of D:, which come back here
as the runner's own. DOSBox runs headless, without sound, as fast as it can, and is
stopped after a short timeout. The tests call `run` to type keys at the console
(KEYS.COM) and `run_batch` for a batch file of their own.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.environ.get("BRIVEL_DOS_TOOLS", os.path.join(os.path.dirname(__file__), "..", "build", "dos"))
TIMEOUT = float(os.environ.get("BRIVEL_DOS_TIMEOUT", "30"))
MOST_KEYS = 512
MACHINE = os.environ.get("BRIVEL_DOS_MACHINE", "dosbox")
# Thousands of files in one directory, which FreeDOS searches entry by entry at every
# create, take it many minutes under qemu.
THOUSANDS_OF_FILES = "thousands of files in one directory take minutes under qemu"


def dosbox_only(reason):
    """Skips a test on the FreeDOS kernel, for `reason`."""
    return unittest.skipIf(MACHINE == "freedos", "FreeDOS: " + reason)

CONFIGURATION = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
xms=true
ems=true
umb=true
[autoexec]
"""


def batch_word(word):
    """A word as the batch file holds it: a percent sign doubled."""
    return word.replace(b"%", b"%%")


class DosRun:
    def __init__(self, stdout, stderr, code):
        self.stdout = stdout
        self.stderr = stderr
        self.code = code


def drive_d(program, stdin=b"", keys=b""):
    """The files of drive D: `program` as BRIVEL.EXE, the test tools, `stdin` as IN and
    `keys` as KEYS."""
    files = {"BRIVEL.EXE": program, "RUN.COM": None, "KEYS.COM": None, "QUIT.COM": None}
    for name, path in files.items():
        with open(path or os.path.join(TOOLS, name), "rb") as f:
            files[name] = f.read()
    return dict(files, IN=stdin, KEYS=keys)


def batch_file(lines):
    """The batch file of `lines` (bytes), as DOS reads it."""
    return b"\r\n".join([b"@echo off"] + lines) + b"\r\n"


def run_batch(program, lines, cwd, stdin=b"", timeout=TIMEOUT, keys=b"", drives=None):
    """Runs the batch `lines` (bytes) on the DOS machine with `cwd` as drive C: and
    `program` as D:\\BRIVEL.EXE, `stdin` as D:\\IN and `keys` as D:\\KEYS, and each
    directory of `drives` (a letter from E on: a path) as its drive; the files that it
    leaves on D:."""
    if MACHINE == "freedos":
        import freedos  # beside this file
        return freedos.boot(cwd, drive_d(program, stdin, keys), batch_file(lines), timeout,
                            drives=drives or {})
    return run_dosbox(cwd, drive_d(program, stdin, keys), batch_file(lines + [b"exit"]),
                      timeout, drives or {})


def run_dosbox(cwd, files, batch, timeout, drives):
    """Runs DOSBox headless with `cwd` mounted as C:, a scratch directory of `files` and
    the batch file `batch` (T.BAT) as D:, where it starts, and the directories of `drives`
    as theirs; the files it leaves on D:."""
    scratch = tempfile.mkdtemp(prefix="brivel-dos-")
    try:
        for name, content in dict(files, **{"T.BAT": batch}).items():
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(content)
        configuration = os.path.join(scratch, "dosbox.conf")
        with open(configuration, "w") as f:
            f.write(CONFIGURATION)
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                           HOME=scratch)
        mounts = [("c", cwd), ("d", scratch)] + sorted((drives or {}).items())
        commands = [word for letter, path in mounts
                    for word in ("-c", "mount %s \"%s\"" % (letter, path))]
        subprocess.run(["dosbox", "-conf", configuration] + commands +
                       ["-c", "c:", "-c", "D:\\T.BAT"],
                       env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, check=False)
        left = {}
        for name in os.listdir(scratch):
            with open(os.path.join(scratch, name), "rb") as f:
                left[name] = f.read()
        return left
    finally:
        shutil.rmtree(scratch, True)


def run_line(words, typed=False, output_closed=False, on_screen=False):
    """The batch line that runs BRIVEL.EXE with `words` (bytes) through RUN.COM: standard
    input the console when `typed`, standard output closed or on the screen."""
    options = b"".join(option for option, wanted in (
        (b"/K ", typed), (b"/C ", output_closed), (b"/S ", on_screen)) if wanted)
    return b"D:\\RUN.COM " + options + b" ".join([b"D:\\BRIVEL.EXE"] +
                                                  [batch_word(w) for w in words])


def kept_apart(number):
    """The batch lines that keep what RUN.COM wrote in run `number` of a batch apart from
    the runs after it: OUT, ERR and CODE renamed OUT.<number> and so on."""
    return [b"ren D:\\%s %s.%d" % (name, name, number) for name in (b"OUT", b"ERR", b"CODE")]


def finished(left, words, number=None):
    """The DosRun of the run of `words` from the files `left` on D:, those of run `number`
    (kept_apart) where given."""
    suffix = "" if number is None else ".%d" % number
    code = left.get("CODE" + suffix)
    if code is None:
        raise RuntimeError("%s ran nothing (no D:\\CODE%s) for %r" % (MACHINE, suffix, words))
    if not code.isdigit():
        raise RuntimeError("RUN.COM: %r for %r" % (code, words))
    return DosRun(left.get("OUT" + suffix, b""), left.get("ERR" + suffix, b""), int(code))


def run(program, words, cwd, stdin=b"", keys=None, ahead=b"", timeout=TIMEOUT,
        output_closed=False):
    """Runs `program` with `words` (bytes) on the DOS machine, `cwd` as drive C:, through
    RUN.COM. With `keys` or `ahead` (bytes, a line feed for Enter) standard input is the
    console, where KEYS.COM types the keys of `ahead` before the run and those of `keys`
    one at a time as the program reads them; with `output_closed` the program starts
    without standard output. A DosRun."""
    typed = keys is not None or bool(ahead)
    if typed and len(ahead) + len(keys or b"") >= MOST_KEYS:
        raise ValueError("KEYS.COM types at most %d keys" % MOST_KEYS)
    lines = [b"D:\\KEYS.COM"] if typed else []
    lines.append(run_line(words, typed, output_closed))
    left = run_batch(program, lines, cwd, stdin, timeout, ahead + b"\0" + (keys or b""))
    return finished(left, words)


def main():
    program, words = sys.argv[1], [os.fsencode(w) for w in sys.argv[2:]]
    done = run(program, words, os.getcwd(), sys.stdin.buffer.read())
    sys.stdout.buffer.write(done.stdout)
    sys.stderr.buffer.write(done.stderr)
    sys.exit(done.code)


if __name__ == "__main__":
    main()
