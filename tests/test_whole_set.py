"""A split replaces its set whole or not at all. A re-split over an existing set that fails
half-way, is stopped or is cancelled at a question leaves every piece, header file and
structure file of the old set byte for byte, and removes every file that it made; one
that succeeds leaves the new set and nothing else. A run killed outright leaves only
temporary files beside the old set, which still builds."""

import os
import random
import shutil
import signal
import subprocess
import time
import unittest

from harness import (PROGRAM, STOPPING_SIGNALS, WINDOWS, ScratchTestCase, crlf, exit_code,
                     not_on_dos, posix_only, read_files)

MENU = b"intro\n***MAIN front\n**APPS programs\napps\n**UTILS tools\nutils\n"
# The menu after an edit: a submenu changed, one added, one named as the menu file below.
EDITED = (b"intro, edited\n***MAIN front\n**APPS programs\napps, edited\n**NEWS added\nnews\n"
          b"**UTILS tools\nutils\n")
TERMINATED = b"\n\nbrivel: Program terminated\n"


def temporary_files(files):
    """The temporary files of replacements among `files`."""
    return [name for name in files if ".brivel-unfinished-" in name]


def many_submenus(count, lines):
    """A menu of `count` submenus of `lines` lines each."""
    return b"".join(b"**S%05d sub\n" % n + b"line of submenu %05d\n" % n * lines
                    for n in range(count))


class WholeSet(ScratchTestCase):
    def split(self, menu, directory="P", letters="-gso"):
        """Splits `menu` as MENU.TXT into `directory`; returns every file then."""
        os.makedirs(self.path(directory), exist_ok=True)
        done = self.run_brivel([letters, "-f", "MENU.TXT", "-d", directory], {"MENU.TXT": menu})
        self.assertEqual(done.code, 0, done.stderr)
        return done.files

    def build(self, directory="P"):
        done = self.run_brivel(["-bmo", "NEW.MNU", "-f", directory + "\\MENU.str", "-d",
                                directory])
        self.assertEqual(done.code, 0, done.stderr)
        os.remove(self.path("NEW.MNU"))
        return done.files["NEW.MNU"]

    def test_a_resplit_that_succeeds_leaves_the_new_set_and_nothing_else(self):
        self.split(MENU)
        self.assertFalse(temporary_files(self.split(EDITED)))
        fresh = self.split(EDITED, "FRESH")
        self.assertEqual({k: v for k, v in read_files(self.dir).items() if k.startswith("P/")},
                         {"P/" + k[6:]: v for k, v in fresh.items() if k.startswith("FRESH/")})

    def test_a_resplit_that_fails_half_way_leaves_the_old_set(self):
        # name, what is made in P before the re-split, menu file name, message, status
        rows = [
            ("a later piece's name is a directory", lambda: os.mkdir(self.path("P/NEWS.mnu")),
             "MENU.TXT", b"brivel: Can not open menu file P\\NEWS.mnu for writing.\n", -215),
            ("a later piece cannot be written", lambda: os.symlink("/dev/full",
                                                                   self.path("P/NEWS.mnu")),
             "MENU.TXT", b"brivel: Write error on P\\NEWS.mnu.\n", -224),
            ("a later piece is the menu file", None, "P/NEWS.mnu",
             b"brivel: P\\NEWS.mnu is the menu file being split.\n", -225),
        ]
        for name, prepare, menu_name, message, status in rows:
            with self.subTest(name):
                self.setUp()
                self.split(MENU)
                if prepare:
                    prepare()
                self.run_brivel([], {menu_name: EDITED})
                before = read_files(self.dir)
                done = self.run_brivel(["-gso", "-f", menu_name, "-d", "P"])
                self.assertTrue(done.stderr.endswith(message + b"\nExit status: %d\n\n" % status),
                                done.stderr)
                self.assertEqual(done.code, exit_code(status))
                self.assertEqual(read_files(self.dir), before)
                self.assertEqual(self.build(), crlf("intro\n***MAIN\n**APPS\napps\n**UTILS\nutils\n"))

    def test_a_resplit_stopped_or_cancelled_at_a_question_leaves_the_old_set(self):
        # The pieces that the user agreed to replace stay as they were too.
        for ending in ["cancelled"] + list(STOPPING_SIGNALS):
            with self.subTest(ending):
                self.setUp()
                self.split(MENU)
                self.run_brivel([], {"MENU.TXT": EDITED})
                before = read_files(self.dir)
                run = self.console(["-gs", "-f", "MENU.TXT", "-d", "P"])
                for asked in (b"Structure file P\\MENU.str", b"Header file P\\MENU.mnh",
                              b"Output menu file P\\APPS.mnu"):
                    run.expect(b"\n" + asked + b" exists - overwrite <n>: ")
                    run.type("y\n")
                run.expect(b"\nOutput menu file P\\UTILS.mnu exists - overwrite <n>: ")
                if ending == "cancelled":
                    run.type("n\n")
                    run.expect(b"Filename (<CR> to quit) : ")
                    run.type("\n")
                    self.assertEqual(run.finish(), exit_code(-901))
                else:
                    os.kill(run.pid, getattr(signal, ending))
                    self.assertEqual(run.finish(), exit_code(-902))
                    self.assertTrue(run.errors.endswith(TERMINATED))
                self.assertEqual(read_files(self.dir), before)

    def test_a_second_header_of_a_replaced_piece_is_asked_about_even_with_o(self):
        self.split(MENU)
        twice = MENU + b"**APPS again\nagain\n"
        run = self.console(["-gso", "-f", "MENU.TXT", "-d", "P"], {"MENU.TXT": twice})
        run.expect(b"\nOutput menu file P\\APPS.mnu exists - overwrite <n>: ")
        run.type("y\n")
        self.assertEqual(run.finish(), 0, run.errors)
        files = read_files(self.dir)
        self.assertFalse(temporary_files(files))
        self.assertEqual(files["P/APPS.mnu"], crlf("again\n"))

    @not_on_dos("a standard output of the program's own")
    def test_a_piece_that_is_standard_output_is_written_through_the_stream(self):
        self.split(MENU)
        args = ["-gso", "-f", "MENU.TXT", "-d", "P"]
        if WINDOWS:
            # The Command Prompt makes the redirection, as a user's would.
            line = " ".join([PROGRAM[-1]] + args) + " > P\\APPS.mnu"
            done = subprocess.run([PROGRAM[0], "cmd", "/c", line], cwd=self.dir,
                                  capture_output=True, timeout=60)
        else:
            with open(self.path("P/APPS.mnu"), "wb") as output:
                done = subprocess.run(PROGRAM + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                                      stdout=output, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("P/APPS.mnu"), "rb") as written:
            text = written.read()
        # The piece follows what the run wrote before it, and the later lines follow it.
        before, piece, after = text.partition(b"apps\r\n")
        self.assertIn(b"Writing submenu file: P\\APPS.mnu.", before, text)
        self.assertEqual(piece, b"apps\r\n")
        self.assertIn(b"UTILS.mnu", after)
        self.assertNotIn(b"\0", text)
        self.assertFalse(temporary_files(read_files(self.dir)))

    def pieces(self, directory):
        """The files in `directory`, named as if they were in P."""
        prefix = directory + "/"
        return {"P/" + k[len(prefix):]: v for k, v in read_files(self.dir).items()
                if k.startswith(prefix)}

    @posix_only("signals at random times")
    def test_a_resplit_stopped_at_any_time_leaves_one_whole_set(self):
        old_menu, new_menu = many_submenus(1500, 40), many_submenus(1600, 41)
        self.split(old_menu)
        old = self.pieces("P")
        started = time.monotonic()
        self.split(new_menu, "FRESH")
        whole = time.monotonic() - started
        new = self.pieces("FRESH")
        rng = random.Random(23)
        for trial in range(6):
            with self.subTest(trial=trial):
                run = subprocess.Popen(PROGRAM + ["-gso", "-f", "MENU.TXT", "-d", "P"],
                                       cwd=self.dir, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                time.sleep(rng.uniform(0, whole))
                run.send_signal(signal.SIGINT if trial % 2 else signal.SIGTERM)
                _, errors = run.communicate(timeout=120)
                self.assertIn(run.returncode, (0, exit_code(-902)), errors[-200:])
                # Stopped before the commit, the old set; once the commit began, the new one.
                files = self.pieces("P")
                expected = new if run.returncode == 0 else old
                self.assertEqual(sorted(files), sorted(expected), run.returncode)
                self.assertTrue(files == expected)
                if run.returncode == 0:
                    shutil.rmtree(self.path("P"))
                    self.split(old_menu)
                    self.run_brivel([], {"MENU.TXT": new_menu})

    @posix_only("a run killed outright")
    def test_a_killed_resplit_leaves_only_temporary_files_beside_the_old_set(self):
        old = self.split(many_submenus(800, 40))
        self.run_brivel([], {"MENU.TXT": many_submenus(900, 41)})
        run = subprocess.Popen(PROGRAM + ["-gso", "-f", "MENU.TXT", "-d", "P"], cwd=self.dir,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        # Killed once it has written a good part of the pieces, before its commit.
        while run.poll() is None and len(temporary_files(os.listdir(self.path("P")))) < 300:
            time.sleep(0.001)
        run.kill()
        run.wait(timeout=60)
        files = read_files(self.dir)
        left = temporary_files(files)
        self.assertTrue(left)
        for name in left:
            del files[name]
        del files["MENU.TXT"], old["MENU.TXT"]
        self.assertEqual(files, old)
        self.assertEqual(self.build(), crlf(many_submenus(800, 40).replace(b" sub\n", b"\n")))


if __name__ == "__main__":
    unittest.main()
