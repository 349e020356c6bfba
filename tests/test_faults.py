"""Faults of the machine and of the user's files, end to end: a full device under an
output, the file size limit, inputs that are sockets or directories, a source that goes
away between a listing and the build, files that change while they are read, a target
directory that is a file, one file reached as both input and output (the temporary file
of the output too), and a piece name met twice. Each run must fail with its own status
and message, leave every input as it was, and write nothing it does not report. CI runs
as root, so no case relies on permissions."""

import glob
import os
import resource
import socket
import subprocess
import time
import unittest

from harness import (BRIVEL, ScratchTestCase, await_sleep, crlf, exit_code, exit_line, failed,
                     read_files, write_files)

MENU = b"intro\n**SUBA first\na\n**SUBB second\nb\n"
STRUCTURE = (b"; Header file - MENU.mnh\n    MENU.mnh\n  **SUBA first\n    SUBA.mnu\n"
             b"  **SUBB second\n    SUBB.mnu\n")
SPLIT = {"MENU.TXT": MENU, "OUT/MENU.str": crlf(STRUCTURE), "OUT/MENU.mnh": crlf("intro\n"),
         "OUT/SUBA.mnu": crlf("a\n"), "OUT/SUBB.mnu": crlf("b\n")}


def without(files, name):
    return {k: v for k, v in files.items() if k != name}


class FaultTestCase(ScratchTestCase):
    def assert_failed(self, result, message, status, files):
        self.assertEqual(result.stderr, failed(message, status))
        self.assertEqual(result.code, exit_code(status))
        self.assertEqual(result.files, files)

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
            # The header file's close fails when SUBA replaces it: nothing more is made, and
            # the failed split leaves no structure file.
            ("header file", "MENU.mnh", {"MENU.TXT": MENU}),
            # The pieces made before are removed with it.
            ("last piece", "SUBB.mnu", {"MENU.TXT": MENU}),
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


class FileSizeLimit(FaultTestCase):
    LIMIT = 256 * 1024

    def limited(self):
        resource.setrlimit(resource.RLIMIT_FSIZE, (self.LIMIT, self.LIMIT))

    def test_a_write_past_the_file_size_limit_fails_as_any_other(self):
        # arguments, files, message, status, the files that the run leaves
        big = FullDevice.BIG
        build = {"S.str": b"BIG.mnu\n", "BIG.mnu": big, "NEW.MNU": b"old\r\n"}
        split = {"MENU.TXT": b"**BIG one\n" + big, "OUT/MENU.str": b"old\r\n"}
        rows = [
            (["-bmo", "NEW.MNU", "-f", "S.str"], build, b"brivel: Write error on NEW.MNU.\n", -112,
             build),
            # The piece that the failed split made is removed; the old structure file stays.
            (["-gso", "-f", "MENU.TXT", "-d", "OUT"], split, b"brivel: Write error on OUT\\BIG.mnu.\n",
             -224, split),
        ]
        for args, files, message, status, left in rows:
            with self.subTest(args[0]):
                self.setUp()
                write_files(self.dir, files)
                done = subprocess.run([BRIVEL] + args, cwd=self.dir, capture_output=True,
                                      timeout=60, preexec_fn=self.limited)
                self.assertEqual(done.returncode, exit_code(status), done.stderr[-300:])
                self.assertTrue(done.stderr.endswith(message + exit_line(status)), done.stderr)
                self.assertEqual(read_files(self.dir), left)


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
                                   files)


class ChangesBetweenRuns(FaultTestCase):
    def test_source_removed_after_the_listing(self):
        self.split()
        listing = self.run_brivel(["-bl", "-f", "OUT\\MENU.str"])
        self.assertEqual(listing.code, 0)
        os.remove(self.path("OUT/SUBA.mnu"))
        result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
        # The failed build leaves no output menu file behind.
        self.assert_failed(result, b"brivel: Menu source file OUT\\SUBA.mnu does not exist.\n",
                           -108, without(SPLIT, "OUT/SUBA.mnu"))

    def test_target_directory_that_is_a_file(self):
        files = {"MENU.TXT": MENU, "OUT": b"a file\n"}
        result = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"], files)
        self.assertEqual(result.stdout, b"")
        self.assert_failed(result, b"brivel: OUT is not a directory.\n", -209, files)


class FilesThatChangeWhileTheyAreRead(FaultTestCase):
    @unittest.skipUnless(os.path.exists("/proc/kallsyms"), "a /proc file of size 0")
    def test_a_file_that_tells_size_0_is_read_whole(self):
        with open("/proc/kallsyms", "rb") as f:
            symbols = f.read()
        self.assertGreater(len(symbols), 65536)
        result = self.run_brivel(["-bmo", "K.OUT", "-f", "K.str"],
                                 {"K.str": b"    /proc/kallsyms\n"})
        self.assertEqual(result.code, 0, result.stderr)
        self.assertEqual(result.files["K.OUT"], crlf(symbols))

    def test_a_file_cut_short_while_it_is_read_is_a_read_failure(self):
        """The run writes into a FIFO that the test does not read until the file that the
        run reads is cut short; the run then finds the end of that file before the size
        it had at the open, and fails, replacing nothing."""
        big = b"".join(b"line %06d of a big file\n" % n for n in range(40000))
        headers = b"".join(b"**H%05d a header of a long structure file\n" % n for n in range(3000))
        # arguments, files, the FIFO written, the file cut short, message, status
        rows = [
            ("a source", ["-bmo", "OUT.FIFO", "-f", "S.str"],
             {"S.str": b"BIG.mnu\nA.mnu\n", "BIG.mnu": big, "A.mnu": b"a\n"}, "OUT.FIFO",
             "BIG.mnu", b"brivel: Read error in BIG.mnu at or near ", -110),
            ("the structure file", ["-bmo", "OUT.FIFO", "-f", "S.str"],
             {"S.str": b"BIG.mnu\n" + headers + b"A.mnu\n", "BIG.mnu": big, "A.mnu": b"a\n"},
             "OUT.FIFO", "S.str", b"brivel: Read error in S.str at or near ", -111),
            # The split's first piece is the FIFO; its old structure file stays.
            ("the menu file of a split", ["-gso", "-f", "MENU.TXT"],
             {"MENU.TXT": b"**FIRST one\n" + big + b"**SECOND two\nb\n",
              "MENU.str": b"old structure\r\n"}, "FIRST.mnu", "MENU.TXT",
             b"brivel: Read error in MENU.TXT at or near ", -220),
        ]
        for name, args, files, fifo, cut, message, status in rows:
            with self.subTest(name):
                self.setUp()
                write_files(self.dir, files)
                os.mkfifo(self.path(fifo))
                reader = os.open(self.path(fifo), os.O_RDONLY | os.O_NONBLOCK)
                run = subprocess.Popen([BRIVEL] + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                # Once the run waits for the FIFO to take more, the file is open and partly read.
                await_sleep(run.pid)
                os.truncate(self.path(cut), 10)
                os.set_blocking(reader, True)
                while os.read(reader, 65536):
                    pass
                os.close(reader)
                _, errors = run.communicate(timeout=60)
                self.assertEqual(run.returncode, exit_code(status), errors[-300:])
                self.assertIn(exit_line(status), errors)
                self.assertIn(message, errors)
                left = read_files(self.dir)
                self.assertEqual(left.pop(cut), files[cut][:10])
                self.assertEqual(left.get("MENU.str"), files.get("MENU.str"))
                self.assertEqual([n for n in left if "brivel-unfinished" in n], [])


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

    def test_a_source_that_is_the_output_keeps_its_lines(self):
        # Building into one of the pieces once emptied it before it came up as a source.
        self.split()
        result = self.run_brivel(["-bmo", "OUT\\SUBB.mnu", "-f", "OUT\\MENU.str", "-d", "OUT"])
        self.assert_failed(result, b"brivel: Menu source file OUT\\SUBB.mnu is the output menu "
                           b"file.\n", -114, SPLIT)

    def test_a_source_that_leads_to_the_temporary_output_file(self):
        """The build reads its structure file from a FIFO; once the temporary file of the
        output menu file is there, the next name line leads to it: through a symbolic
        link, a hard link or its own name. It fails before anything of it is copied."""
        for way in ("symbolic link", "hard link", "own name"):
            with self.subTest(way):
                self.setUp()
                write_files(self.dir, {"A.mnu": b"a\n", "NEW.MNU": b"old\r\n"})
                os.mkfifo(self.path("S.str"))
                structure = os.open(self.path("S.str"), os.O_RDWR)
                os.write(structure, b"***MAIN\r\n    A.mnu\r\n")
                # A copy of the file into itself would grow until the limit: it stops there.
                run = subprocess.Popen(
                    [BRIVEL, "-bmo", "NEW.MNU", "-f", "S.str"], cwd=self.dir,
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 24,) * 2))
                await_sleep(run.pid)
                [temporary] = glob.glob(self.path("NEW.MNU.brivel-unfinished-*"))
                source = os.path.basename(temporary)
                if way != "own name":
                    source = "LINK.mnu"
                    (os.symlink if way == "symbolic link" else os.link)(temporary, self.path(source))
                os.write(structure, b"    %s\r\n" % source.encode())
                os.close(structure)
                _, errors = run.communicate(timeout=60)
                self.assertEqual(errors, failed(b"brivel: Menu source file %s is the output menu "
                                                b"file.\n" % source.encode(), -114))
                self.assertEqual(run.returncode, exit_code(-114))
                left = read_files(self.dir)
                # The hard link keeps what had been written when the build failed: nothing.
                self.assertEqual(left, dict({"A.mnu": b"a\n", "NEW.MNU": b"old\r\n"},
                                            **({"LINK.mnu": b""} if way == "hard link" else {})))

    def test_a_generated_file_is_the_menu_file(self):
        # the menu file's place, the message's path (what the run made first is removed)
        rows = [
            ("OUT/MENU.str", b"OUT\\MENU.str"),
            ("OUT/MENU.mnh", b"OUT\\MENU.mnh"),
            ("OUT/SUBA.mnu", b"OUT\\SUBA.mnu"),
        ]
        for place, path in rows:
            with self.subTest(place):
                self.setUp()
                os.mkdir(self.path("OUT"))
                files = {place: MENU}
                result = self.run_brivel(["-gso", "-f", place, "-d", "OUT"], files)
                # The menu file is still whole: it was never opened for writing.
                self.assert_failed(result, b"brivel: %s is the menu file being split.\n" % path,
                                   -225, files)


class PieceNameMetTwice(FaultTestCase):
    QUESTION = b"\nOutput menu file OUT\\SUBA.mnu exists - overwrite <n>: "

    def test_asked_about_even_with_o_and_ctrl_c_leaves_nothing(self):
        os.mkdir(self.path("OUT"))
        menu = b"**SUBA one\n1\n**SUBA two\n2\n"
        run = self.console(["-gso", "-f", "MENU.TXT", "-d", "OUT"], {"MENU.TXT": menu})
        run.expect(self.QUESTION)
        run.interrupt()
        self.assertEqual(run.finish(), exit_code(-902))
        self.assertTrue(run.errors.endswith(b"\n\nbrivel: Program terminated\n"))
        self.assertNotIn(b"Exit status", run.errors)
        # The first piece, made by the run, and the unfinished structure file are gone.
        self.assertEqual(read_files(self.dir), {"MENU.TXT": menu})


class StandardStreams(FaultTestCase):
    # Enough output to fill a pipe, so that a reader that takes one byte and goes away
    # leaves most of it unwritten.
    MANY = b"".join(b"**S%04d %s\n%d\n" % (n, b"t" * 60, n) for n in range(3000))

    def run_with_output(self, args, output):
        """Runs brivel with standard output on `output`: "full" (/dev/full), "closed" (a
        pipe whose reader is gone) or "one byte" (a reader that takes one byte and ends)."""
        if output == "full":
            with open("/dev/full", "wb") as full:
                return subprocess.run([BRIVEL] + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                                      stdout=full, stderr=subprocess.PIPE, timeout=60)
        run = subprocess.Popen([BRIVEL] + args, cwd=self.dir, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if output == "closed":
            run.stdout.close()
        else:
            head = subprocess.Popen(["head", "-c1"], stdin=run.stdout, stdout=subprocess.DEVNULL)
            run.stdout.close()
            head.wait(timeout=60)
        run.stdout = None
        _, errors = run.communicate(timeout=60)
        return subprocess.CompletedProcess(args, run.returncode, None, errors)

    def test_standard_output_that_takes_nothing_is_a_failure(self):
        write_files(self.dir, {"MENU.TXT": self.MANY})
        os.mkdir(self.path("OUT"))
        self.assertEqual(self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"]).code, 0)
        made = read_files(self.dir)
        # arguments, status
        commands = [(["-gl", "-f", "MENU.TXT"], -226), (["-bl", "-f", "OUT\\MENU.str"], -115),
                    (["-gso", "-f", "MENU.TXT", "-d", "OUT"], -226)]
        for args, status in commands:
            for output in ("full", "closed", "one byte"):
                with self.subTest(args=args[0], output=output):
                    done = self.run_with_output(args, output)
                    self.assertEqual(done.returncode, exit_code(status), done.stderr[-200:])
                    self.assertTrue(done.stderr.endswith(
                        b"brivel: Write error on standard output.\n" + exit_line(status)))
                    # The split still made every file, the same as before.
                    self.assertEqual(read_files(self.dir), made)

    def test_no_file_is_replaced_after_standard_output_failed(self):
        old = b"the user's own\r\n"
        write_files(self.dir, {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n", "NEW.MNU": old,
                               "MENU.TXT": MENU, "OUT/MENU.str": old})
        # arguments, the file that the command would replace, status
        commands = [(["-bmo", "NEW.MNU", "-f", "S.str"], -115),
                    (["-gso", "-f", "MENU.TXT", "-d", "OUT"], -226)]
        for args, status in commands:
            for output in ("full", "closed"):
                with self.subTest(args=args[0], output=output):
                    done = self.run_with_output(args, output)
                    self.assertEqual(done.returncode, exit_code(status), done.stderr[-200:])
                    self.assertTrue(done.stderr.endswith(
                        b"brivel: Write error on standard output.\n" + exit_line(status)))
                    files = read_files(self.dir)
                    self.assertEqual((files["NEW.MNU"], files["OUT/MENU.str"]), (old, old))
                    self.assertEqual([n for n in files if "brivel-unfinished" in n], [])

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
