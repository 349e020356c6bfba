#!/usr/bin/env python3
"""Runs a DOS program in DOSBox as if it ran here: the runner of the end-to-end tests for
BRIVEL.EXE (BRIVEL_RUNNER).

    dos_runner.py PROGRAM WORDS...

The working directory is drive C:, the program's own scratch folder drive D:, which holds
the program, RUN.COM (dos/tools/run.asm) and the batch file that DOSBox runs; RUN.COM
gives the program this runner's standard input and takes its standard output, standard
error and exit code into files of D:, which come back here as the runner's own. DOSBox
runs headless, without sound, as fast as it can, and is stopped after a short timeout.
With BRIVEL_DOS_KEYS set, its keys (dos/tools/keys.asm says how they are written) are put
into the keyboard buffer first and standard input is the console.
"""

import os
import shutil
import subprocess
import sys
import tempfile

TOOLS = os.environ.get("BRIVEL_DOS_TOOLS", os.path.join(os.path.dirname(__file__), "..", "build", "dos"))
TIMEOUT = float(os.environ.get("BRIVEL_DOS_TIMEOUT", "30"))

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


def run(program, words, cwd, stdin=b"", keys=None, timeout=TIMEOUT):
    """Runs `program` with `words` (bytes) in DOSBox, `cwd` as drive C:; a DosRun."""
    scratch = tempfile.mkdtemp(prefix="brivel-dos-")
    try:
        shutil.copy(program, os.path.join(scratch, "BRIVEL.EXE"))
        shutil.copy(os.path.join(TOOLS, "RUN.COM"), scratch)
        shutil.copy(os.path.join(TOOLS, "KEYS.COM"), scratch)
        with open(os.path.join(scratch, "IN"), "wb") as f:
            f.write(stdin)
        lines = [b"@echo off"]
        if keys is not None:
            lines.append(b"D:\\KEYS.COM " + keys)
        lines.append(b"D:\\RUN.COM " + (b"/K " if keys is not None else b"") +
                     b" ".join([b"D:\\BRIVEL.EXE"] + [batch_word(w) for w in words]))
        lines.append(b"exit")
        with open(os.path.join(scratch, "T.BAT"), "wb") as f:
            f.write(b"\r\n".join(lines) + b"\r\n")
        configuration = os.path.join(scratch, "dosbox.conf")
        with open(configuration, "w") as f:
            f.write(CONFIGURATION)
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                           HOME=scratch)
        subprocess.run(["dosbox", "-conf", configuration, "-c", "mount c \"%s\"" % cwd,
                        "-c", "mount d \"%s\"" % scratch, "-c", "c:", "-c", "D:\\T.BAT"],
                       env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, check=False)
        found = {}
        for name in ("OUT", "ERR", "CODE"):
            path = os.path.join(scratch, name)
            found[name] = open(path, "rb").read() if os.path.exists(path) else None
        if found["CODE"] is None:
            raise RuntimeError("DOSBox ran nothing (no D:\\CODE) for %r" % (words,))
        if not found["CODE"].isdigit():
            raise RuntimeError("RUN.COM: %r for %r" % (found["CODE"], words))
        return DosRun(found["OUT"] or b"", found["ERR"] or b"", int(found["CODE"]))
    finally:
        shutil.rmtree(scratch, True)


def main():
    program, words = sys.argv[1], [os.fsencode(w) for w in sys.argv[2:]]
    keys = os.environ.get("BRIVEL_DOS_KEYS")
    done = run(program, words, os.getcwd(), sys.stdin.buffer.read() if keys is None else b"",
               keys.encode() if keys is not None else None)
    sys.stdout.buffer.write(done.stdout)
    sys.stderr.buffer.write(done.stderr)
    sys.exit(done.code)


if __name__ == "__main__":
    main()
