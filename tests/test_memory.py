"""Running out of memory ends a run in order on every host: "brivel: Not enough memory."
and the exit status line, status -20 (exit code 236), the files closed, a file that the
run was replacing as it was, and no temporary file left.

On Linux the program's data are limited (RLIMIT_DATA in its own process) to each of a
range of sizes, from too small to start to large enough to succeed: every run that
started either succeeds or ends so. This needs the plain Linux build (BRIVEL_LINUX, which
make test gives, or BRIVEL when it is not built with AddressSanitizer, whose allocator
never gives way to the program). On DOS (make test-dos) a split of more pieces than the
heap can remember runs out of the small model's heap.
"""

import os
import re
import resource
import subprocess
import unittest

import dos_runner
from harness import (BANNER, BRIVEL, DOS, ScratchTestCase, as_text, exit_line,
                     plain_linux_program, read_files, write_files)

NOT_ENOUGH_MEMORY = b"brivel: Not enough memory.\n" + exit_line(-20)
OLD_STRUCTURE = b"; the structure file of before\r\n"
# A file that the split may leave: the menu file, the structure file and the pieces.
LEFT = re.compile(r"MENU\.TXT|OUT/(MENU\.STR|MENU\.MNH|MAIN|P\d{7})(\.MNU)?", re.IGNORECASE)


def menu(pieces):
    """A menu file of one main menu and `pieces` submenus, each with its own 8-character
    name and a line."""
    lines = [b"; menu\r\n*** MAIN main menu\r\nmain line\r\n"]
    lines += [b"** P%07d piece %d\r\nline of %d\r\n" % (i, i, i) for i in range(pieces)]
    return b"".join(lines)


class MemoryTestCase(ScratchTestCase):
    def assert_in_order(self, stderr, code, files):
        """The run ended for lack of memory, its files as D8 wants them."""
        self.assertTrue(stderr.endswith(NOT_ENOUGH_MEMORY), stderr[-300:])
        self.assertEqual(code, 236)
        self.assertEqual(files["OUT/MENU.str"], OLD_STRUCTURE)
        self.assert_no_other_file(files)

    def assert_no_other_file(self, files):
        others = [name for name in files if not LEFT.fullmatch(name.replace(os.sep, "/"))]
        self.assertEqual(others, [], "a file that the split does not make (a temporary file)")


class LimitedData(MemoryTestCase):
    def test_every_limit_ends_in_success_or_in_order(self):
        program = plain_linux_program()
        if program is None:
            self.skipTest("no plain Linux build (BRIVEL_LINUX): AddressSanitizer's allocator")
        outcomes = set()
        for kib in range(64, 1025, 32):
            with self.subTest(kib=kib):
                limit = kib * 1024
                write_files(self.dir, {"MENU.TXT": menu(20), "OUT/MENU.str": OLD_STRUCTURE})
                done = subprocess.run(
                    [program, "-gso", "-f", "MENU.TXT", "-d", "OUT"], cwd=self.dir,
                    capture_output=True, timeout=60,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_DATA, (limit, limit)))
                files = read_files(self.dir)
                for name in list(files):
                    if name != "MENU.TXT":
                        os.remove(os.path.join(self.dir, name))
                if done.returncode == 127 and not done.stderr.startswith(BANNER):
                    continue  # too little even for the loader: the program never ran
                outcomes.add(done.returncode)
                if done.returncode == 0:
                    self.assertNotEqual(files["OUT/MENU.str"], OLD_STRUCTURE)
                    self.assert_no_other_file(files)
                else:
                    self.assert_in_order(done.stderr, done.returncode, files)
        self.assertEqual(outcomes, {0, 236})


@unittest.skipUnless(DOS, "BRIVEL.EXE on DOS: make test-dos")
@dos_runner.dosbox_only(dos_runner.THOUSANDS_OF_FILES)
class SmallModelHeap(MemoryTestCase):
    def test_a_split_that_needs_more_than_the_heap_ends_in_order(self):
        write_files(self.dir, {"MENU.TXT": menu(12000), "OUT/MENU.str": OLD_STRUCTURE})
        # Every piece is a temporary file beside the old structure file, and DOSBox takes
        # its time to remove thousands of them again.
        done = dos_runner.run(BRIVEL, [b"-gso", b"-f", b"MENU.TXT", b"-d", b"OUT"], self.dir,
                              timeout=600)
        self.assert_in_order(as_text(done.stderr), done.code, read_files(self.dir))


if __name__ == "__main__":
    unittest.main()
