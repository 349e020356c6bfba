"""A failed or stopped run never costs a file. The built menu file and the structure file
replace the file of their name only when their command succeeds: a run that fails, is
cancelled at a question, or is stopped by Ctrl-C, SIGTERM or SIGHUP leaves that file byte
for byte as it was, and leaves no partial or temporary file behind. A replaced file keeps
its permission bits, a symbolic link keeps pointing where it did, and a device is written
as it is."""

import os
import signal
import stat
import subprocess
import unittest

from harness import (BANNER, NULL_DEVICE, PROGRAM, STOPPING_SIGNALS, ScratchTestCase, crlf,
                     exit_code, exit_line, posix_only, read_files, run_program, write_files)

MENU = b"intro\n***MAIN front\n**APPS programs\napps\n**UTILS tools\nutils\n"
STRUCTURE = crlf("; Header file - MENU.mnh\n    MENU.mnh\n***MAIN front\n  **APPS programs\n"
                 "    APPS.mnu\n  **UTILS tools\n    UTILS.mnu\n")
PIECES = {"P/MENU.str": STRUCTURE, "P/MENU.mnh": crlf("intro\n"), "P/APPS.mnu": crlf("apps\n"),
          "P/UTILS.mnu": crlf("utils\n")}
LIVE = b"".join(b"live menu line %03d of the menu in use\r\n" % n for n in range(20))
TERMINATED = b"\n\nbrivel: Program terminated\n"
QUESTION = b"\nOutput menu file LIVE.MNU exists - overwrite <n>: "


class NothingLost(ScratchTestCase):
    def split(self):
        """The pieces of MENU in P, as a user has them after a split."""
        os.mkdir(self.path("P"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "P"], {"MENU.TXT": MENU})
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files, dict(PIECES, **{"MENU.TXT": MENU}))
        return done.files

    def test_a_failed_build_keeps_the_menu_file_it_would_replace(self):
        # name, the output menu file, the target directory, a piece removed first, message,
        # status
        rows = [
            ("mistyped directory", "LIVE.MNU", "OUTX", None,
             b"brivel: Menu source file OUTX\\MENU.mnh does not exist.\n", -108),
            ("missing piece", "LIVE.MNU", "P", "P/UTILS.mnu",
             b"brivel: Menu source file P\\UTILS.mnu does not exist.\n", -108),
            ("the output is one of the pieces", "P\\APPS.mnu", "P", None,
             b"brivel: Menu source file P\\APPS.mnu is the output menu file.\n", -114),
        ]
        for name, output, directory, removed, message, status in rows:
            with self.subTest(name):
                self.setUp()
                self.split()
                write_files(self.dir, {"LIVE.MNU": LIVE})
                if removed:
                    os.remove(self.path(removed))
                before = read_files(self.dir)
                done = self.run_brivel(["-bmo", output, "-f", "P\\MENU.str", "-d", directory])
                self.assertEqual(done.stderr[len(BANNER):], message + exit_line(status))
                self.assertEqual(done.code, exit_code(status))
                self.assertEqual(done.files, before)

    def test_a_cancelled_split_keeps_the_structure_file_it_replaced(self):
        files = self.split()
        write_files(self.dir, {"P/UTILS.mnu": b"edited by hand\r\n"})
        files["P/UTILS.mnu"] = b"edited by hand\r\n"
        run = self.console(["-gs", "-f", "MENU.TXT", "-d", "P"])
        run.expect(b"\nStructure file P\\MENU.str exists - overwrite <n>: ")
        run.type("y\n")
        run.expect(b"\nHeader file P\\MENU.mnh exists - overwrite <n>: ")
        run.type("y\n")
        run.expect(b"\nOutput menu file P\\APPS.mnu exists - overwrite <n>: ")
        run.type("y\n")
        run.expect(b"\nOutput menu file P\\UTILS.mnu exists - overwrite <n>: ")
        run.type("n\n")
        run.expect(b"Filename (<CR> to quit) : ")
        run.type("\n")
        self.assertEqual(run.finish(), exit_code(-901))
        self.assertTrue(run.errors.endswith(b"Program terminated; Cancelled by user.\n"))
        # The old structure file is whole, so a build from it is the old build.
        self.assertEqual(read_files(self.dir), files)
        done = self.run_brivel(["-bm", "NEW.MNU", "-f", "P\\MENU.str", "-d", "P"])
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files["NEW.MNU"],
                         crlf("intro\n***MAIN\n**APPS\napps\n**UTILS\n") + b"edited by hand\r\n")

    def test_a_stopped_build_keeps_the_menu_file_it_would_replace(self):
        self.split()
        write_files(self.dir, {"LIVE.MNU": LIVE})
        before = read_files(self.dir)
        for name in STOPPING_SIGNALS:
            with self.subTest(name):
                run = self.console(["-bm", "LIVE.MNU", "-f", "P\\MENU.str", "-d", "P"])
                run.expect(QUESTION)
                os.kill(run.pid, getattr(signal, name))
                self.assertEqual(run.finish(), exit_code(-902))
                self.assertTrue(run.errors.endswith(TERMINATED))
                self.assertNotIn(b"Exit status", run.errors)
                self.assertEqual(read_files(self.dir), before)

    def test_a_stopped_split_leaves_no_structure_file(self):
        # A second header named like the first brings a question, at which the run waits.
        menu = b"intro\n**APPS one\napps\n**APPS two\nmore\n"
        for name in STOPPING_SIGNALS:
            for old in (None, b"the old structure\r\n"):
                with self.subTest(name, old=old is not None):
                    self.setUp()
                    files = {"MENU.TXT": menu}
                    if old:
                        files["MENU.str"] = old
                    run = self.console(["-gso", "-f", "MENU.TXT"], files)
                    run.expect(b"\nOutput menu file APPS.mnu exists - overwrite <n>: ")
                    os.kill(run.pid, getattr(signal, name))
                    self.assertEqual(run.finish(), exit_code(-902))
                    self.assertTrue(run.errors.endswith(TERMINATED))
                    # The pieces made so far stay; the structure file is the old one or none.
                    self.assertEqual(read_files(self.dir), dict(
                        files, **{"MENU.mnh": crlf("intro\n"), "APPS.mnu": crlf("apps\n")}))


class HowAFileIsReplaced(ScratchTestCase):
    STRUCTURE = {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n"}
    BUILT = crlf("***MAIN\na\n")

    def build(self, output, umask=None):
        done = run_program(["-bmo", output, "-f", "S.str"], self.dir,
                           preexec_fn=None if umask is None else lambda: os.umask(umask))
        self.assertEqual(done.code, 0, done.stderr)
        return done

    @posix_only("permission bits")
    def test_a_replaced_file_keeps_its_permission_bits(self):
        write_files(self.dir, dict(self.STRUCTURE, **{"NEW.MNU": b"old\n"}))
        os.chmod(self.path("NEW.MNU"), 0o600)
        self.build("NEW.MNU", umask=0o022)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("NEW.MNU")).st_mode), 0o600)
        self.assertEqual(read_files(self.dir), dict(self.STRUCTURE, **{"NEW.MNU": self.BUILT}))

    @posix_only("the umask")
    def test_a_new_file_takes_the_bits_of_the_umask(self):
        write_files(self.dir, self.STRUCTURE)
        self.build("NEW.MNU", umask=0o027)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("NEW.MNU")).st_mode), 0o640)

    @posix_only("symbolic links")
    def test_a_symbolic_link_keeps_pointing_at_the_file_it_replaces(self):
        # the link's target as written, where the target lies
        for target, place in [("real/MENU.MNU", "real/MENU.MNU"), ("../up.MNU", None),
                              ("missing.MNU", "missing.MNU")]:
            with self.subTest(target):
                self.setUp()
                os.makedirs(self.path("real"))
                os.makedirs(self.path("links"))
                write_files(self.dir, {"S.str": b"***MAIN\nreal/A.mnu\n", "real/A.mnu": b"a\n"})
                if place == "real/MENU.MNU":
                    write_files(self.dir, {place: b"old\n"})
                link = self.path("LINK.MNU")
                if place is None:
                    # A relative link is read from the directory that holds it.
                    link = self.path("links/LINK.MNU")
                    place = "up.MNU"
                    write_files(self.dir, {place: b"old\n"})
                os.symlink(target, link)
                done = subprocess.run(PROGRAM + ["-bmo", os.path.relpath(link, self.dir), "-f",
                                       "S.str"], cwd=self.dir, capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(os.path.islink(link))
                self.assertEqual(os.readlink(link), target)
                self.assertEqual(read_files(self.dir),
                                 {"S.str": b"***MAIN\nreal/A.mnu\n", "real/A.mnu": b"a\n",
                                  place: self.BUILT})

    @posix_only("symbolic links")
    def test_a_structure_file_behind_a_link_is_replaced_through_it(self):
        write_files(self.dir, {"MENU.TXT": b"**S\ns\n", "real/M.str": b"old\n", "OUT": None})
        os.symlink("../real/M.str", self.path("OUT/MENU.str"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"])
        self.assertEqual(done.code, 0, done.stderr)
        self.assertTrue(os.path.islink(self.path("OUT/MENU.str")))
        self.assertEqual(done.files, {"MENU.TXT": b"**S\ns\n", "OUT/S.mnu": crlf("s\n"),
                                      "real/M.str": crlf("  **S\n    S.mnu\n")})

    def test_a_device_is_written_as_it_is(self):
        write_files(self.dir, self.STRUCTURE)
        done = self.build(NULL_DEVICE)
        self.assertTrue(done.stderr.endswith(
            b"\nMenu build completed for %s.\n\n" % NULL_DEVICE.encode()))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(read_files(self.dir), self.STRUCTURE)


if __name__ == "__main__":
    unittest.main()
