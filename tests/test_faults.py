"""Faults of the machine and of the user's files, end to end: a full device under an
output, inputs that are sockets or directories, a source that goes away between a
listing and the build, a target directory that is a file, one file reached as both input
and output, and a piece name met twice. Each run must fail with its own status and
message, leave every input as it was, and write nothing it does not report. CI runs as
root, so no case relies on permissions."""

import os
import socket
import subprocess
import time
import unittest

from harness import BRIVEL, BANNER, ScratchTestCase, crlf, exit_code, exit_line, read_files, write_files

MENU = b"intro\n**SUBA first\na\n**SUBB second\nb\n"
STRUCTURE = (b"; Header file - MENU.mnh\n    MENU.mnh\n  **SUBA first\n    SUBA.mnu\n"
             b"  **SUBB second\n    SUBB.mnu\n")
SPLIT = {"MENU.TXT": MENU, "OUT/MENU.str": crlf(STRUCTURE), "OUT/MENU.mnh": crlf("intro\n"),
         "OUT/SUBA.mnu": crlf("a\n"), "OUT/SUBB.mnu": crlf("b\n")}


def failed(message, status):
    return BANNER + message + exit_line(status)


def without(files, name):
    return {k: v for k, v in files.items() if k != name}


class FaultTestCase(ScratchTestCase):
    def assert_failed(self, result, message, status, files):
        self.assertEqual(result.stderr, failed(message, status))
        self.assertEqual(result.code, exit_code(status))
        self.assertEqual(result.files, files)

    def path(self, name):
        return os.path.join(self.dir, name)

    def split(self):
        """Splits MENU into OUT, as a user would before editing the pieces."""
        os.mkdir(self.path("OUT"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"], {"MENU.TXT": MENU})
        self.assertEqual((done.code, done.files), (0, SPLIT))


class FullDevice(FaultTestCase):
    # A file of several write blocks, so that the failure shows while copying.
    BIG = b"".join(b"line %06d of a big piece\n" % n for n in range(200000))

    def test_build_onto_a_full_device(self):
        rows = [
            ("found at the close", {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n"},
             b"Adding A.mnu to menu file.\n"),
            # The failed write ends the build: the second source is never reached.
            ("found while copying", {"S.str": b"BIG.mnu\nA.mnu\n", "BIG.mnu": self.BIG,
                                     "A.mnu": b"a\n"}, b"Adding BIG.mnu to menu file.\n"),
        ]
        for name, files, adding in rows:
            with self.subTest(name):
                result = self.run_brivel(["-bmo", "/dev/full", "-f", "S.str"], files)
                self.assertEqual(result.stdout, b"\nCreating menu file: /dev/full\n\n" + adding)
                self.assert_failed(result, b"brivel: Write error on /dev/full.\n", -112, files)

    def test_split_onto_a_full_device(self):
        # name, the generated file that is a link to /dev/full, the files left on disk
        rows = [
            ("structure file", "MENU.str", without(SPLIT, "OUT/MENU.str")),
            # The header file's close fails when SUBA replaces it: nothing more is made.
            ("header file", "MENU.mnh",
             {"MENU.TXT": MENU, "OUT/MENU.str": crlf("; Header file - MENU.mnh\n    MENU.mnh\n")}),
            ("last piece", "SUBB.mnu", without(SPLIT, "OUT/SUBB.mnu")),
        ]
        for name, link, files in rows:
            with self.subTest(name):
                self.setUp()
                os.mkdir(self.path("OUT"))
                os.symlink("/dev/full", self.path("OUT/" + link))
                result = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"],
                                         {"MENU.TXT": MENU})
                self.assert_failed(result, b"brivel: Write error on OUT\\%s.\n" % link.encode(),
                                   -224, files)


class InputsThatAreNoFiles(FaultTestCase):
    def make(self, kind, name):
        if kind == "directory":
            os.mkdir(self.path(name))
            return
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        server.bind(self.path(name))

    def test_socket_or_directory_as_an_input(self):
        # arguments, message, status
        rows = [
            (["-bl", "-f", "IN"], b"brivel: Can not open structure file IN.\n", -103),
            (["-bmo", "NEW.MNU", "-f", "IN"], b"brivel: Can not open structure file IN.\n", -103),
            (["-gl", "-f", "IN"], b"brivel: Can not open menu file IN.\n", -203),
            (["-gso", "-f", "IN"], b"brivel: Can not open menu file IN.\n", -203),
        ]
        for kind in ("socket", "directory"):
            for args, message, status in rows:
                with self.subTest(kind=kind, args=args):
                    self.setUp()
                    self.make(kind, "IN")
                    self.assert_failed(self.run_brivel(args), message, status, {})

    def test_socket_or_directory_as_a_source(self):
        for kind in ("socket", "directory"):
            with self.subTest(kind):
                self.setUp()
                self.make(kind, "IN")
                files = {"S.str": b"***MAIN\nIN\nA.mnu\n", "A.mnu": b"a\n"}
                result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "S.str"], files)
                self.assertEqual(result.stdout, b"\nCreating menu file: NEW.MNU\n\n")
                self.assert_failed(result, b"brivel: Can not open menu read file IN.\n", -109,
                                   dict(files, **{"NEW.MNU": crlf("***MAIN\n")}))


class ChangesBetweenRuns(FaultTestCase):
    def test_source_removed_after_the_listing(self):
        self.split()
        listing = self.run_brivel(["-bl", "-f", "OUT\\MENU.str"])
        self.assertEqual(listing.code, 0)
        os.remove(self.path("OUT/SUBA.mnu"))
        result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
        left = without(SPLIT, "OUT/SUBA.mnu")
        # Everything before the missing piece stays in the output menu file.
        self.assert_failed(result, b"brivel: Menu source file OUT\\SUBA.mnu does not exist.\n",
                           -108, dict(left, **{"NEW.MNU": crlf("intro\n**SUBA\n")}))

    def test_target_directory_that_is_a_file(self):
        files = {"MENU.TXT": MENU, "OUT": b"a file\n"}
        result = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"], files)
        self.assertEqual(result.stdout, b"")
        self.assert_failed(result, b"brivel: OUT is not a directory.\n", -209, files)


class OneFileBothInputAndOutput(FaultTestCase):
    """The same file reached through another name (a hard link, a symbolic link, another
    spelling of its path) is still the same file, and is never emptied."""

    def test_output_menu_file_is_the_structure_file(self):
        structure = b"***MAIN\nA.mnu\n"
        for name, alias in [("hard link", os.link), ("symbolic link", os.symlink)]:
            with self.subTest(name):
                self.setUp()
                files = {"S.str": structure, "A.mnu": b"a\n"}
                write_files(self.dir, files)
                alias(self.path("S.str"), self.path("NEW.MNU"))
                result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "S.str"])
                self.assertEqual(result.stdout, b"")
                on_disk = dict(files, **({"NEW.MNU": structure} if name == "hard link" else {}))
                self.assert_failed(result, b"brivel: Output menu file NEW.MNU is the structure "
                                   b"file.\n", -113, on_disk)

    def test_a_source_is_the_output_menu_file(self):
        self.split()
        os.symlink("OUT/SUBB.mnu", self.path("NEW.MNU"))
        result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
        self.assertEqual(result.stderr, failed(b"brivel: Menu source file OUT\\SUBB.mnu is the "
                                               b"output menu file.\n", -114))
        self.assertEqual(result.code, exit_code(-114))

    @unittest.expectedFailure
    def test_a_source_that_is_the_output_keeps_its_lines(self):
        """Known fault: the output menu file is emptied when it is opened, before the
        source that it also is comes up in the structure file, so the piece's own lines
        are lost although the run fails with -114."""
        self.split()
        result = self.run_brivel(["-bmo", "OUT\\SUBB.mnu", "-f", "OUT\\MENU.str", "-d", "OUT"])
        self.assertEqual(result.code, exit_code(-114))
        self.assertEqual(result.files["OUT/SUBB.mnu"], SPLIT["OUT/SUBB.mnu"])

    def test_a_generated_file_is_the_menu_file(self):
        # the menu file's place, the message's path, the files that the run makes first
        rows = [
            ("OUT/MENU.str", b"OUT\\MENU.str", {}),
            ("OUT/MENU.mnh", b"OUT\\MENU.mnh", {"OUT/MENU.str": b""}),
            ("OUT/SUBA.mnu", b"OUT\\SUBA.mnu",
             {"OUT/SUBA.str": crlf("; Header file - SUBA.mnh\n    SUBA.mnh\n"),
              "OUT/SUBA.mnh": crlf("intro\n")}),
        ]
        for place, path, made in rows:
            with self.subTest(place):
                self.setUp()
                os.mkdir(self.path("OUT"))
                files = {place: MENU}
                result = self.run_brivel(["-gso", "-f", place, "-d", "OUT"], files)
                # The menu file is still whole: it was never opened for writing.
                self.assert_failed(result, b"brivel: %s is the menu file being split.\n" % path,
                                   -225, dict(files, **made))


class PieceNameMetTwice(FaultTestCase):
    QUESTION = b"\nOutput menu file OUT\\SUBA.mnu exists - overwrite <n>: "

    def test_asked_about_even_with_o_and_ctrl_c_keeps_the_first_piece(self):
        os.mkdir(self.path("OUT"))
        menu = b"**SUBA one\n1\n**SUBA two\n2\n"
        run = self.console(["-gso", "-f", "MENU.TXT", "-d", "OUT"], {"MENU.TXT": menu})
        run.expect(self.QUESTION)
        run.interrupt()
        self.assertEqual(run.finish(), exit_code(-902))
        self.assertTrue(run.errors.endswith(b"\n\nbrivel: Program terminated\n"))
        self.assertNotIn(b"Exit status", run.errors)
        # The first piece was not replaced, the second header never reached the structure.
        self.assertEqual(read_files(self.dir), {"MENU.TXT": menu, "OUT/SUBA.mnu": crlf("1\n"),
                                        "OUT/MENU.str": crlf("  **SUBA one\n    SUBA.mnu\n")})


class StandardStreams(FaultTestCase):
    def test_a_reader_of_standard_output_that_goes_away_does_not_end_the_run(self):
        # The body file's message goes to standard error, which flushes standard output
        # into the closed pipe first: the run must go on and write every file.
        menu = b"***MAIN main\nbody\n" + b"".join(b"**S%d x\n%d\n" % (i, i) for i in range(50))
        write_files(self.dir, {"MENU.TXT": menu})
        os.mkdir(self.path("OUT"))
        run = subprocess.Popen([BRIVEL, "-gso", "-f", "MENU.TXT", "-d", "OUT"], cwd=self.dir,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        run.stdout.close()
        self.assertEqual(run.wait(timeout=60), 0)
        files = read_files(self.dir)
        self.assertEqual(len([f for f in files if f.endswith(".mnu")]), 51)
        self.assertTrue(files["OUT/MENU.str"].endswith(b"    S49.mnu\r\n"))

    def test_a_cr_lf_pair_split_between_two_reads_is_one_line_end(self):
        # "n" CR, then the LF in a later read: one answer, not an empty second one that
        # would cancel the run at the name prompt.
        write_files(self.dir, {"S.str": b"A.mnu\n", "A.mnu": b"a\n", "NEW.MNU": b"old\n"})
        run = subprocess.Popen([BRIVEL, "-bm", "NEW.MNU", "-f", "S.str"], cwd=self.dir,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        run.stdin.write(b"n\r")
        run.stdin.flush()
        time.sleep(0.5)
        out, err = run.communicate(b"\nOTHER.MNU\r\n", timeout=60)
        self.assertEqual(run.returncode, 0, err)
        self.assertEqual(read_files(self.dir)["OTHER.MNU"], crlf("a\n"))
        self.assertTrue(err.endswith(b"\nMenu build completed for OTHER.MNU.\n\n"))


if __name__ == "__main__":
    unittest.main()
