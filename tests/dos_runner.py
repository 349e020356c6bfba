#!/usr/bin/env python3
"""Runs a DOS program in DOSBox as if it ran here: the runner of the end-to-end tests for
BRIVEL.EXE (BRIVEL_RUNNER).

    dos_runner.py PROGRAM WORDS...

The working directory is drive C:, the program's own scratch folder drive D:, which holds
the program, RUN.COM (dos/tools/run.asm) and the batch file that DOSBox runs; RUN.COM
gives the program this runner's standard input and takes its standard output, standard
error and exit code into files of D:, which come back here as the runner's own. DOSBox
runs headless, without sound, as fast as it can, and is stopped after a short timeout.
The tests call `run` to type keys at the console (KEYS.COM) and `run_batch` for a batch
file of their own.
"""

import os
import shutil
import subprocess
import sys
import tempfile

TOOLS = os.environ.get("BRIVEL_DOS_TOOLS", os.path.join(os.path.dirname(__file__), "..", "build", "dos"))
TIMEOUT = float(os.environ.get("BRIVEL_DOS_TIMEOUT", "30"))
MOST_KEYS = 512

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


def run_batch(program, lines, cwd, stdin=b"", timeout=TIMEOUT, keys=b"", drives=None):
    """Runs the batch `lines` (bytes, without the `exit` that ends DOSBox) in DOSBox with
    `cwd` as drive C: and `program` as D:\\BRIVEL.EXE, `stdin` as D:\\IN and `keys` as
    D:\\KEYS, and each directory of `drives` (a letter from E on: a path) as its drive;
    the files that it leaves on D:."""
    scratch = tempfile.mkdtemp(prefix="brivel-dos-")
    try:
        with open(os.path.join(scratch, "KEYS"), "wb") as f:
            f.write(keys)
        shutil.copy(program, os.path.join(scratch, "BRIVEL.EXE"))
        shutil.copy(os.path.join(TOOLS, "RUN.COM"), scratch)
        shutil.copy(os.path.join(TOOLS, "KEYS.COM"), scratch)
        with open(os.path.join(scratch, "IN"), "wb") as f:
            f.write(stdin)
        with open(os.path.join(scratch, "T.BAT"), "wb") as f:
            f.write(b"\r\n".join([b"@echo off"] + lines + [b"exit"]) + b"\r\n")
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


def run(program, words, cwd, stdin=b"", keys=None, ahead=b"", timeout=TIMEOUT,
        output_closed=False):
    """Runs `program` with `words` (bytes) in DOSBox, `cwd` as drive C:, through RUN.COM.
    With `keys` or `ahead` (bytes, a line feed for Enter) standard input is the console,
    where KEYS.COM types the keys of `ahead` before the run and those of `keys` one at a
    time as the program reads them; with `output_closed` the program starts without
    standard output. A DosRun."""
    typed = keys is not None or ahead
    if typed and len(ahead) + len(keys or b"") >= MOST_KEYS:
        raise ValueError("KEYS.COM types at most %d keys" % MOST_KEYS)
    lines = [b"D:\\KEYS.COM"] if typed else []
    options = (b"/K " if typed else b"") + (b"/C " if output_closed else b"")
    lines.append(b"D:\\RUN.COM " + options +
                 b" ".join([b"D:\\BRIVEL.EXE"] + [batch_word(w) for w in words]))
    left = run_batch(program, lines, cwd, stdin, timeout, ahead + b"\0" + (keys or b""))
    code = left.get("CODE")
    if code is None:
        raise RuntimeError("DOSBox ran nothing (no D:\\CODE) for %r" % (words,))
    if not code.isdigit():
        raise RuntimeError("RUN.COM: %r for %r" % (code, words))
    return DosRun(left.get("OUT", b""), left.get("ERR", b""), int(code))


def main():
    program, words = sys.argv[1], [os.fsencode(w) for w in sys.argv[2:]]
    done = run(program, words, os.getcwd(), sys.stdin.buffer.read())
    sys.stdout.buffer.write(done.stdout)
    sys.stderr.buffer.write(done.stderr)
    sys.exit(done.code)


if __name__ == "__main__":
    main()
