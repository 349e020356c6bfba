"""A split stopped by Ctrl-C at many random moments, with standard output and standard
error in files: the ending writes every progress line that the run made before the stop,
once, on both streams. Each stopped run's output must be the start of an uninterrupted
run's, stream by stream, and every piece that the stopped run created must be named by a
progress line, but the one it was opening when the stop came. The pieces are seen as they
are made (inotify), so the test holds whatever the stop leaves of them on disk.

The menu file alternates main menus and submenus of one line each: a main menu's progress
line goes to standard error, after the submenu lines that standard output holds, so that
many stops come in the middle of those writes."""

import ctypes
import os
import random
import re
import signal
import struct
import subprocess
import tempfile
import time
import unittest

from harness import BANNER, PROGRAM, ScratchTestCase, posix_only, write_files

TERMINATED = b"\n\nbrivel: Program terminated\n"
TRIALS = 40
SEED = 2026
PIECE = re.compile(rb"(?:OUT\\)([^\\\s.]+\.mnu|[^\\\s.]+\.mnh)")
# inotify: a file made in the directory watched, or renamed into it.
IN_CREATE = 0x100
IN_MOVED_TO = 0x80
EVENT = struct.Struct("iIII")


def menu_file(pairs=400):
    lines = [b"; the menus\r\n", b"lead line\r\n"]
    for number in range(pairs):
        lines += [b"***M%04d main menu %d\r\n" % (number, number), b"main line\r\n",
                  b"**S%04d submenu %d\r\n" % (number, number), b"submenu line\r\n"]
    return b"".join(lines)


class MadeFiles:
    """The names of the files made in a directory while it is watched, in order."""

    def __init__(self, directory):
        libc = ctypes.CDLL(None, use_errno=True)
        self.descriptor = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.descriptor < 0 or libc.inotify_add_watch(
                self.descriptor, os.fsencode(directory), IN_CREATE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def names(self):
        made = []
        while True:
            try:
                events = os.read(self.descriptor, 65536)
            except BlockingIOError:
                break
            at = 0
            while at < len(events):
                _, _, _, size = EVENT.unpack_from(events, at)
                at += EVENT.size
                made.append(events[at:at + size].rstrip(b"\0"))
                at += size
        os.close(self.descriptor)
        return made


@posix_only("SIGINT to a process, and inotify")
class StoppedSplit(ScratchTestCase):
    def split(self, where, delay=None):
        """Runs the split in `where` with both output streams in files; with `delay`, sends
        SIGINT that many seconds after the banner, which follows the handler's installation.
        Returns the exit code, the two streams, the names of the files made in OUT and the
        seconds from the banner to the end."""
        write_files(where, {"MENU.TXT": self.menu, "OUT": None})
        made = MadeFiles(os.path.join(where, "OUT"))
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(PROGRAM + ["-gso", "-f", "MENU.TXT", "-d", "OUT"],
                                       cwd=where, stdin=subprocess.DEVNULL, stdout=out,
                                       stderr=err)
            while os.fstat(err.fileno()).st_size < len(BANNER) and process.poll() is None:
                time.sleep(0.001)
            banner = time.monotonic()
            if delay is not None:
                time.sleep(delay)
                process.send_signal(signal.SIGINT)
            code = process.wait(timeout=60)
            seconds = time.monotonic() - banner
            out.seek(0)
            err.seek(0)
            return code, out.read(), err.read(), made.names(), seconds

    def test_every_progress_line_made_is_written_once(self):
        try:
            MadeFiles(self.dir).names()
        except (OSError, AttributeError) as error:
            self.skipTest("no inotify: %s" % error)
        self.menu = menu_file()
        code, full_out, full_err, _, seconds = self.split(os.path.join(self.dir, "reference"))
        self.assertEqual(code, 0, full_err[-300:])
        # The completion message is no progress line.
        full_err = full_err[:full_err.rindex(b"\nSubmenu extraction completed")]
        rng = random.Random(SEED)
        stopped = 0
        for number in range(TRIALS):
            with self.subTest(trial=number):
                where = os.path.join(self.dir, "trial%02d" % number)
                code, out, err, made, _ = self.split(where, rng.uniform(0, 0.8 * seconds))
                if code == 0:
                    continue  # finished before the signal
                stopped += 1
                self.assertEqual(code, 122, err[-300:])
                self.assertTrue(err.endswith(TERMINATED), err[-300:])
                err = err[:-len(TERMINATED)]
                # Each stream the start of the full run's, so that no line is written twice
                # and none is missing before the last one written.
                self.assertTrue(full_out.startswith(out), out[-300:])
                self.assertTrue(full_err.startswith(err), err[-300:])
                named = set(PIECE.findall(out) + PIECE.findall(err))
                pieces = [name for name in made if PIECE.fullmatch(b"OUT\\" + name)]
                unnamed = [name for name in pieces[:-1] if name not in named]
                self.assertEqual(unnamed, [], "pieces made that no progress line names")
        self.assertGreater(stopped, TRIALS // 4, "too few runs were stopped")


if __name__ == "__main__":
    unittest.main()
