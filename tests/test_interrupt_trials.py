"""Ctrl-C or SIGTERM at many moments of a large split (-gso) and a large build (-bmo),
and Ctrl-C at a console question. Each trial must end in order: "\\n\\nbrivel: Program
terminated\\n" last on standard error, no exit status line, exit code 122, no piece,
structure file or built menu file of the unfinished run and no temporary file (the split
removes what it made), and the menu file and the pieces that the build reads unchanged.

The moments are seeded random delays after the banner, spread over the length of the
reference run. So that no trial can finish before its signal, each run is held at its end
by something that only the signal releases: the split's last header repeats the first
one's name, so the run asks about it on a standard input that never answers; the build
reads its structure file from a FIFO that is never closed.

Stops near the end of a build of a large file, where nothing holds the run, find the
replacement either not yet made or made: exit code 122 with the old menu file byte for
byte, or 0 with the new one whole, and never "Program terminated" about a replaced file."""

import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (BANNER, PROGRAM, STOPPING_SIGNALS, ScratchTestCase, as_text, posix_only,
                     read_files, write_files)

TERMINATED = b"\n\nbrivel: Program terminated\n"
TRIALS = 30
SEED = 1994
OLD_MENU = {"NEW.MNU": b"the user's own menu\r\n"}


def menu_file(rng, submenus=250):
    """A menu file of a few MB: a header file, main menus with bodies, submenus with
    lines of every length (some longer than one read), CR LF and LF line ends, and a last
    submenu whose name repeats the first one's."""
    lines = [b"; the front office menus\n", b"\n"]
    for number in range(submenus):
        if number % 25 == 0:
            lines.append(b"***M%03d main menu %d\r\n" % (number // 25, number))
            lines += [b"body line %d\n" % n for n in range(rng.randrange(0, 4))]
        lines.append(b"**S%04d submenu %d\n" % (number, number))
        for n in range(rng.randrange(40, 120)):
            end = b"\r\n" if n % 3 else b"\n"
            lines.append(b"item %d " % n + b"x" * rng.choice([10, 60, 300, 700]) + end)
    lines.append(b"**S0000 the first name again\n")
    lines += [b"last %d\n" % n for n in range(100)]
    return b"".join(lines)


def stopping(number):
    """The signal that stops trial `number`: Ctrl-C and SIGTERM by turns, where SIGTERM
    stops a run."""
    return signal.SIGTERM if number % 2 and "SIGTERM" in STOPPING_SIGNALS else signal.SIGINT


class Trial:
    """One run of brivel in `cwd`, its standard input a pipe that the trial holds open
    and never writes, stopped by a signal `delay` seconds after its banner."""

    def __init__(self, args, cwd):
        self.input_read, self.input_write = os.pipe()
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(PROGRAM + args, cwd=cwd, stdin=self.input_read,
                                        stdout=self.output, stderr=subprocess.PIPE)
        self.errors = b""

    def wait_for_banner(self):
        # The banner follows the installation of the interrupt handler.
        while not as_text(self.errors).startswith(BANNER):
            chunk = os.read(self.process.stderr.fileno(), 4096)
            if not chunk:
                break
            self.errors += chunk

    def interrupt_after(self, delay, signal_number=signal.SIGINT, timeout=60):
        self.wait_for_banner()
        time.sleep(delay)
        self.process.send_signal(signal_number)
        return self.finish(timeout)

    def finish(self, timeout=60):
        """Waits for the end of the run; returns its exit code."""
        _, rest = self.process.communicate(timeout=timeout)
        self.errors = as_text(self.errors + rest)
        os.close(self.input_read)
        os.close(self.input_write)
        self.output.seek(0)
        self.stdout = self.output.read()
        self.output.close()
        return self.process.returncode


class InterruptTrials(ScratchTestCase):
    @classmethod
    def setUpClass(cls):
        cls.menu = menu_file(random.Random(SEED))

    def place(self, name):
        path = os.path.join(self.dir, name)
        os.makedirs(path)
        return path

    def reference_split(self):
        """The uninterrupted split, which answers the question about the repeated name
        with a new one; returns the files it wrote and the seconds it took."""
        where = self.place("reference")
        write_files(where, {"MENU.TXT": self.menu, "OUT": None})
        started = time.monotonic()
        done = subprocess.run(PROGRAM + ["-gso", "-f", "MENU.TXT", "-d", "OUT"], cwd=where,
                              input=b"n\nSLAST\n", capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr[-300:])
        return where, read_files(where), time.monotonic() - started

    def assert_interrupted(self, code, errors):
        self.assertEqual(code, 122, errors[-300:])
        self.assertTrue(errors.endswith(TERMINATED), errors[-300:])
        self.assertNotIn(b"Exit status", errors)

    def test_split_interrupted_at_random_moments(self):
        _, _, seconds = self.reference_split()
        rng = random.Random(SEED + 1)
        for number in range(TRIALS):
            with self.subTest(trial=number):
                where = self.place("split%02d" % number)
                write_files(where, {"MENU.TXT": self.menu, "OUT": None})
                trial = Trial(["-gso", "-f", "MENU.TXT", "-d", "OUT"], where)
                code = trial.interrupt_after(rng.uniform(0, 0.8 * seconds), stopping(number))
                self.assert_interrupted(code, trial.errors)
                # The split removes every piece that it made.
                self.assertEqual(read_files(where), {"MENU.TXT": self.menu})

    @posix_only("a FIFO")
    def test_build_interrupted_at_random_moments(self):
        split_at, split, _ = self.reference_split()
        started = time.monotonic()
        done = subprocess.run(PROGRAM + ["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"],
                              cwd=split_at, capture_output=True, timeout=120)
        seconds = time.monotonic() - started
        self.assertEqual(done.returncode, 0, done.stderr[-300:])
        pieces = {name: content for name, content in split.items() if name.startswith("OUT/")}
        structure = pieces.pop("OUT/MENU.str")
        # The structure file waits whole in the FIFO's buffer.
        self.assertLess(len(structure), 65536)
        rng = random.Random(SEED + 2)
        for number in range(TRIALS):
            with self.subTest(trial=number):
                where = self.place("build%02d" % number)
                # The menu file in use, which the build would replace.
                write_files(where, dict(pieces, **OLD_MENU))
                fifo = os.path.join(where, "OUT", "MENU.str")
                os.mkfifo(fifo)
                held = os.open(fifo, os.O_RDWR)
                os.write(held, structure)
                trial = Trial(["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"], where)
                code = trial.interrupt_after(rng.uniform(0, 0.8 * seconds), stopping(number))
                os.close(held)
                self.assert_interrupted(code, trial.errors)
                # Nothing but the pieces and the old menu file, as they were: no built
                # file, no temporary file.
                self.assertEqual(read_files(where), dict(pieces, **OLD_MENU))

    def test_ctrl_c_at_a_console_question(self):
        # arguments, files, the question awaited
        rows = [
            ("split", ["-gso", "-f", "MENU.TXT", "-d", "OUT"],
             b"\nOutput menu file OUT\\S0000.mnu exists - overwrite <n>: "),
            ("build", ["-bm", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"],
             b"\nOutput menu file NEW.MNU exists - overwrite <n>: "),
        ]
        _, reference, _ = self.reference_split()
        pieces = {name: content for name, content in reference.items() if name.startswith("OUT/")}
        for name, args, question in rows:
            with self.subTest(name):
                self.setUp()
                old = OLD_MENU if name == "build" else {}
                files = dict(pieces if name == "build" else {"OUT": None},
                             **{"MENU.TXT": self.menu}, **old)
                run = self.console(args, files)
                run.expect(question, timeout=60)
                run.interrupt()
                self.assert_interrupted(run.finish(timeout=60), run.errors)
                found = read_files(self.dir)
                self.assertEqual(found.pop("MENU.TXT"), self.menu)
                # The build's old menu file and pieces stay; the split removes its own.
                self.assertEqual(found, dict(pieces, **old) if name == "build" else {})


class StopsNearTheEndOfABuild(ScratchTestCase):
    def test_a_stop_near_the_end_finds_the_old_file_or_the_new_one_whole(self):
        rng = random.Random(SEED + 3)
        big = b"".join(b"item %d %s\r\n" % (n, b"x" * rng.choice([10, 60, 300]))
                       for n in range(120000))
        files = dict({"S.str": b"***MAIN\nBIG.mnu\nEND.mnu\n", "BIG.mnu": big, "END.mnu": b"end\n"},
                     **OLD_MENU)
        args = ["-bmo", "NEW.MNU", "-f", "S.str"]
        write_files(self.dir, files)
        # The reference run, timed from its banner as the trials are.
        reference = Trial(args, self.dir)
        reference.wait_for_banner()
        started = time.monotonic()
        self.assertEqual(reference.finish(timeout=120), 0, reference.errors[-300:])
        seconds = time.monotonic() - started
        built = read_files(self.dir)["NEW.MNU"]
        for number in range(TRIALS):
            name = STOPPING_SIGNALS[number % len(STOPPING_SIGNALS)]
            with self.subTest(trial=number, signal=name):
                where = os.path.join(self.dir, "trial%02d" % number)
                write_files(where, files)
                trial = Trial(args, where)
                # Around the end of the reference run, which another run may take longer or
                # shorter to reach.
                code = trial.interrupt_after(rng.uniform(0.5, 1.5) * seconds,
                                             getattr(signal, name))
                found = read_files(where)
                if code == 0:
                    self.assertTrue(trial.errors.endswith(b"\nMenu build completed for NEW.MNU.\n\n"),
                                    trial.errors[-300:])
                    self.assertEqual(found, dict(files, **{"NEW.MNU": built}))
                else:
                    self.assertEqual(code, 122, trial.errors[-300:])
                    self.assertTrue(trial.errors.endswith(TERMINATED), trial.errors[-300:])
                    self.assertEqual(found, files)
                shutil.rmtree(where)


class InterruptWhileAWriteWaits(ScratchTestCase):
    @posix_only("a FIFO")
    def test_ctrl_c_ends_a_build_into_a_fifo_that_nobody_reads(self):
        """The ending flushes the output menu file without waiting for a FIFO that will
        never take the rest: what it cannot take is dropped and the run ends."""
        write_files(self.dir, {"S.str": b"BIG.mnu\n", "BIG.mnu": (b"y" * 60 + b"\n") * 20000})
        fifo = os.path.join(self.dir, "NEW.MNU")
        os.mkfifo(fifo)
        held = os.open(fifo, os.O_RDWR)
        self.addCleanup(os.close, held)
        trial = Trial(["-bmo", "NEW.MNU", "-f", "S.str"], self.dir)
        try:
            code = trial.interrupt_after(0.5, timeout=5)
        except subprocess.TimeoutExpired:
            trial.process.kill()
            trial.process.communicate()
            self.fail("the run did not end after Ctrl-C")
        self.assertEqual(code, 122)


if __name__ == "__main__":
    unittest.main()
