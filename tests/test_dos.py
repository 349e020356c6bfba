"""BRIVEL.EXE on DOS, in DOSBox (make test-dos) or on the FreeDOS kernel (make
test-freedos): answers typed at the console and a Ctrl-C there, a split of thousands of
pieces and its build in the small model, the exit codes as a batch file sees them, and
the zip.
Where the Linux build's program (BRIVEL_LINUX) runs the same command, both must agree on
every stream and every file; a console answer on DOS is the same line piped to it."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import dos_runner
from harness import (BANNER, BRIVEL, DOS, SOURCE, Result, ScratchTestCase, as_text, crlf,
                     exit_code, exit_line, given_files, read_files, write_files)

LINUX = os.environ.get("BRIVEL_LINUX")
ZIP = os.environ.get("BRIVEL_DOS_ZIP")

QUESTION = b"\nOutput menu file NEW.MNU exists - overwrite <n>: "
NEW_NAME = (b"Please enter a new filename - (include path and extension)\n"
            b"   Filename (<CR> to quit) : ")
TERMINATED = b"\n\nbrivel: Program terminated\n"


def many_pieces(count):
    """A menu file of one main menu and `count` submenus, each with its own 8-character
    name and a line."""
    lines = [b"***MAIN main menu\r\nmain line\r\n"]
    lines += [b"**P%07d piece %d\r\nline of %d\r\n" % (i, i, i) for i in range(count)]
    return b"".join(lines)


@unittest.skipUnless(DOS, "BRIVEL.EXE on DOS: make test-dos, make test-freedos")
class DosTestCase(ScratchTestCase):
    def run_dos(self, args, files=None, keys=None, ahead=b"", timeout=dos_runner.TIMEOUT,
                output_closed=False):
        """Runs BRIVEL.EXE in the scratch directory; with `keys` typed at the console as it
        reads them, `ahead` typed before it starts."""
        write_files(self.dir, files or {})
        done = dos_runner.run(BRIVEL, [os.fsencode(a) for a in args], self.dir, b"", keys,
                              ahead, timeout, output_closed)
        return Result(as_text(done.stdout), as_text(done.stderr), done.code, read_files(self.dir))

    def run_linux(self, args, files, stdin=b"", output_closed=False):
        """Runs the Linux build's program with `files` in a scratch directory of its own,
        the same for every run of a test."""
        if not LINUX:
            self.skipTest("no Linux build to compare with (BRIVEL_LINUX)")
        if not getattr(self, "linux_dir", None):
            self.linux_dir = tempfile.mkdtemp(prefix="brivel-linux-")
            self.addCleanup(shutil.rmtree, self.linux_dir, True)
        where = self.linux_dir
        write_files(where, files)
        if output_closed:
            done = subprocess.run([LINUX] + list(args), cwd=where, input=stdin,
                                  stderr=subprocess.PIPE, timeout=120,
                                  preexec_fn=lambda: os.close(1))
        else:
            done = subprocess.run([LINUX] + list(args), cwd=where, input=stdin,
                                  capture_output=True, timeout=120)
        return Result(done.stdout or b"", done.stderr, done.returncode, read_files(where))

    def assert_same(self, dos, linux):
        self.assertEqual(dos.stdout, linux.stdout)
        self.assertEqual(dos.stderr, linux.stderr)
        self.assertEqual(dos.code, linux.code)
        self.assertEqual(dos.files, linux.files)


class TypedAnswers(DosTestCase):
    """Keys typed ahead wait for each question; the program edits the line itself and
    echoes on the console, never into standard output."""

    FILES = {"S.str": b"***MAIN\r\n    A.mnu\r\n", "A.mnu": b"a1\r\n", "NEW.MNU": b"old\r\n"}

    def test_answers_agree_with_the_same_lines_piped_on_linux(self):
        # keys typed (a line feed is Enter), the same answer as lines
        rows = [("yes", b"y\n", b"y\n"),
                ("no, then a new free name", b"n\nFREE.MNU\n", b"n\nFREE.MNU\n"),
                ("a key taken back", b"n\by\n", b"y\n"),
                ("Ctrl-Z then Enter: the end of input", b"\x1a\n", b"\x1a\n")]
        for name, keys, lines in rows:
            with self.subTest(name):
                self.reset_scratch()
                args = ["-bm", "NEW.MNU", "-f", "S.str"]
                self.assert_same(self.run_dos(args, self.FILES, keys=keys),
                                 self.run_linux(args, self.FILES, lines))

    def test_ctrl_c_at_a_question_ends_the_run_and_keeps_the_file(self):
        # A Ctrl-C typed ahead is taken at the first look: here after the first answer,
        # at the prompt for a new name, alone or after a part of the name.
        for keys in (b"n\n\x03", b"n\nFR\x03"):
            with self.subTest(keys):
                self.reset_scratch()
                done = self.run_dos(["-bm", "NEW.MNU", "-f", "S.str"], self.FILES, keys=keys)
                self.assertEqual(done.stdout, QUESTION + NEW_NAME)
                self.assertEqual(done.stderr, BANNER + TERMINATED)
                self.assertEqual(done.code, exit_code(-902))
                self.assertEqual(done.files, given_files(self.FILES))

    def test_ctrl_c_typed_ahead_ends_a_split_before_its_files(self):
        files = {"MENU.TXT": many_pieces(3)}
        done = self.run_dos(["-gs", "-f", "MENU.TXT"], files, ahead=b"\x03")
        self.assertEqual(done.stderr, BANNER + TERMINATED)
        self.assertEqual(done.code, exit_code(-902))
        self.assertEqual(done.files, given_files(files))

    def reset_scratch(self):
        for where in (self.dir, getattr(self, "linux_dir", None)):
            if where:
                shutil.rmtree(where, True)
                os.makedirs(where)


@dos_runner.dosbox_only(dos_runner.THOUSANDS_OF_FILES)
class SmallModel(DosTestCase):
    """A split of 4,000 pieces with 8-character names fits, with option o and without,
    and builds again (test_memory: one that needs more than the heap)."""

    def test_a_split_of_4000_pieces_and_its_build_agree_with_linux(self):
        files = {"MENU.TXT": many_pieces(4000), "OUT": None}
        steps = [["-gs", "-f", "MENU.TXT", "-d", "OUT"],
                 ["-gso", "-f", "MENU.TXT", "-d", "OUT"],
                 ["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"]]
        for args in steps:
            with self.subTest(" ".join(args)):
                # DOSBox reads a directory again after each rename: a re-split, which puts
                # each of its 4,000 pieces in place by a rename, takes minutes there.
                dos = self.run_dos(args, files, timeout=900)
                linux = self.run_linux(args, files)
                self.assertEqual(dos.code, 0, dos.stderr[-300:])
                self.assert_same(dos, linux)
                files = {}
        # The menu file again, each header with its first word only.
        self.assertEqual(dos.files["NEW.MNU"],
                         re.sub(rb"(\*+\w+) [^\r]*", rb"\1", many_pieces(4000)))


@dos_runner.dosbox_only("the EMS driver's device EMMXXXX0 is DOSBox's")
class DeviceName(DosTestCase):
    def test_a_piece_named_as_a_device_is_asked_about_as_a_name_that_stands(self):
        # A device is no entry of the directory that the split reads once: its name is
        # found as the piece is made, and asked about as on Linux a file of that name is.
        menu = b"***MAIN main menu\r\nm1\r\n**EMMXXXX0 a submenu\r\ns1\r\n"
        args = ["-gs", "-f", "MENU.TXT", "-d", "OUT"]
        dos = self.run_dos(args, {"MENU.TXT": menu, "OUT": None}, keys=b"n\nEMM2\n")
        linux = self.run_linux(args, {"MENU.TXT": menu, "OUT/EMMXXXX0.MNU": b""}, b"n\nEMM2\n")
        self.assertEqual((dos.stdout, dos.stderr, dos.code),
                         (linux.stdout, linux.stderr, linux.code))
        self.assertEqual(sorted(dos.files),
                         ["MENU.TXT", "OUT/EMM2.MNU", "OUT/MAIN.MNU", "OUT/MENU.STR"])


class SameFile(DosTestCase):
    def test_every_name_of_the_structure_file_is_the_structure_file(self):
        # DOS's canonical name tells one file by any of its names.
        files = {"S.str": b"***MAIN\r\n    A.mnu\r\n", "A.mnu": b"a\r\n", "SUB": None}
        names = ("s.STR", ".\\S.str", "C:S.str", "C:\\S.STR", "SUB\\..\\S.str", "SUB/../s.str")
        for name in names:
            with self.subTest(name):
                done = self.run_dos(["-bmo", name, "-f", "S.str"], files)
                self.assertEqual(done.code, exit_code(-113), done.stderr)
                self.assertTrue(done.stderr.endswith(
                    b"brivel: Output menu file %s is the structure file.\n" % name.encode()
                    + exit_line(-113)), done.stderr)
                self.assertEqual(done.files, given_files(files))


class OtherDrive(DosTestCase):
    def test_option_p_gives_the_other_drive_its_working_directory_back(self):
        # E: has its working directory at \WORK; the split goes into E:OUT below it, and
        # afterwards both drives are where they were: a file written to E: alone lands
        # in \WORK, one written to no drive in C:'s own directory.
        drive_e = tempfile.mkdtemp(prefix="brivel-e-")
        self.addCleanup(shutil.rmtree, drive_e, True)
        write_files(drive_e, {"WORK/OUT": None})
        write_files(self.dir, {"MENU.TXT": many_pieces(1)})
        left = dos_runner.run_batch(
            BRIVEL, [b"cd E:\\WORK", b"D:\\RUN.COM D:\\BRIVEL.EXE -gsop -f MENU.TXT -d E:OUT",
                     b"echo e> E:MARK", b"echo c> MARK"], self.dir, drives={"e": drive_e})
        self.assertEqual(left["CODE"], b"0", as_text(left["ERR"]))
        on_e = read_files(drive_e)
        self.assertEqual(on_e["WORK/OUT/MENU.str"],
                         b"***MAIN main menu\r\n    E:\\WORK\\OUT\\MAIN.mnu\r\n"
                         b"  **P0000000 piece 0\r\n    E:\\WORK\\OUT\\P0000000.mnu\r\n")
        self.assertIn("WORK/MARK", on_e)
        self.assertIn("MARK", read_files(self.dir))


class DirectoryNamed(DosTestCase):
    def test_a_name_line_that_is_a_directory_fails_at_its_open_as_on_linux(self):
        # The existence test finds the directory by each of its names; only the open fails.
        for name in ("sub", "sub\\.", "sub\\"):
            with self.subTest(name):
                files = {"S.str": b"***MAIN\r\n    %s\r\n" % name.encode(), "sub": None}
                args = ["-bmo", "NEW.MNU", "-f", "S.str"]
                dos = self.run_dos(args, files)
                self.assertEqual(dos.code, exit_code(-109), dos.stderr)
                self.assert_same(dos, self.run_linux(args, files))


class StandardStreamName(DosTestCase):
    FILES = {"S.str": b"***MAIN\r\n    A.mnu\r\n", "A.mnu": b"a1\r\n", "NEW.MNU": b"old\r\n",
             "MENU.TXT": many_pieces(2)}

    @dos_runner.dosbox_only("its kernel tells the file of a handle (test_freedos)")
    def test_the_file_of_a_standard_stream_is_never_replaced(self):
        # RUN.COM has standard output in D:\OUT and standard error in D:\ERR. DOSBox's
        # own kernel does not tell which file a handle has open, and says the same of the
        # stream and of the file of that name, so the build fails before its output is
        # opened, names the redirect, and the stream's file holds what the run wrote to
        # it and nothing else.
        for name, stream in (("D:\\OUT", b"output"), ("D:\\ERR", b"error"),
                             ("d:\\err", b"error")):
            with self.subTest(name):
                done = self.run_dos(["-bmo", name, "-f", "S.str"], self.FILES)
                self.assertEqual(done.code, exit_code(-106), done.stderr)
                message = (b"brivel: Can not open menu file %s for writing.\n"
                           b"brivel: Standard %s is redirected to a file that can not be told "
                           b"apart from %s.\n" % (name.encode(), stream, name.encode())
                           + exit_line(-106))
                self.assertEqual(done.stderr, BANNER + message)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.files, given_files(self.FILES))

    def test_a_log_on_the_same_drive_leaves_re_builds_and_re_splits_alone(self):
        # `> LOG.TXT` in the working directory: another size or time than each file that
        # the run replaces, so every one of them is replaced as usual.
        old = {"MENU.str": b"old\r\n", "P0000001.mnu": b"old\r\n"}  # and NEW.MNU
        for words, replaced in (("-bmo NEW.MNU -f S.str", ["NEW.MNU"]),
                                ("-gso -f MENU.TXT", ["MENU.str", "P0000001.mnu"])):
            with self.subTest(words):
                write_files(self.dir, dict(self.FILES, **old))
                dos_runner.run_batch(BRIVEL, [b"D:\\BRIVEL.EXE %s > LOG.TXT" % words.encode()],
                                     self.dir)
                files = read_files(self.dir)
                for name in replaced:
                    self.assertNotEqual(files[name], b"old\r\n", name)
                self.assertIn(b"menu file", files["LOG.TXT"])


@dos_runner.dosbox_only("no FAT disk holds two names that differ in case alone")
class KeptCopy(DosTestCase):
    def test_a_rename_that_fails_after_the_delete_keeps_the_new_text_and_names_it(self):
        # DOS renames onto no existing name, so the old file goes first. Two files that
        # only the case of their names tells apart on the host stand for one DOS name:
        # the delete takes one, and the rename then fails on the other. The run is in a
        # directory below the root, where the temporary file must stand beside its file.
        write_files(self.dir, {"SUB/S.str": b"***MAIN\r\n    A.mnu\r\n", "SUB/A.mnu": b"a1\r\n",
                               "SUB/NEW.MNU": b"old\r\n"})
        with open(os.path.join(self.dir, "SUB", "new.mnu"), "wb") as f:
            f.write(b"old\r\n")
        left = dos_runner.run_batch(
            BRIVEL, [b"cd SUB", b"D:\\RUN.COM D:\\BRIVEL.EXE -bmo NEW.MNU -f S.str"], self.dir)
        errors = as_text(left["ERR"])
        self.assertEqual(left["CODE"], b"%d" % exit_code(-112), errors)
        kept = re.search(rb"brivel: Write error on NEW.MNU.\n"
                         rb"brivel: The old NEW.MNU is deleted; its new text is kept in \.\\(\w+)"
                         rb"\.\n" + re.escape(exit_line(-112)) + rb"$", errors)
        self.assertTrue(kept, errors)
        files = read_files(self.dir)
        self.assertEqual(files["SUB/" + kept.group(1).decode()], b"***MAIN\r\na1\r\n")


class ClosedStandardOutput(DosTestCase):
    def test_a_run_without_standard_output_fails_as_on_linux(self):
        # The missing handle gets the null device, to which every write fails.
        files = {"MENU.TXT": many_pieces(2), "OLD.MNU": b"old\r\n",
                 "S.str": b"***MAIN\r\n    A.mnu\r\n", "A.mnu": b"a\r\n"}
        for args in (["-gl", "-f", "MENU.TXT"], ["-gso", "-f", "MENU.TXT"],
                     ["-bmo", "OLD.MNU", "-f", "S.str"]):
            with self.subTest(" ".join(args)):
                self.reset_scratch()
                self.assert_same(self.run_dos(args, files, output_closed=True),
                                 self.run_linux(args, files, output_closed=True))

    reset_scratch = TypedAnswers.reset_scratch


class ExitCodes(DosTestCase):
    def test_a_batch_file_sees_each_status_in_errorlevel(self):
        # words, status
        runs = [("", -1), ("-gl -f MENU.TXT", 0), ("-x", -4), ("-gs -f NONE.TXT", -202),
                ("-gl -f MENU.TXT -b", -3)]
        lines = []
        for words, status in runs:
            code = exit_code(status)
            lines.append(b"D:\\BRIVEL.EXE %s > NUL" % words.encode())
            # IF ERRORLEVEL N holds for N and above.
            exactly = b"if errorlevel %d " % code
            if code < 255:
                exactly += b"if not errorlevel %d " % (code + 1)
            lines.append(exactly + b"echo %d>>D:\\SEEN" % code)
        write_files(self.dir, {"MENU.TXT": many_pieces(1)})
        left = dos_runner.run_batch(BRIVEL, lines, self.dir)
        seen = [int(line) for line in left.get("SEEN", b"").split()]
        self.assertEqual(seen, [exit_code(status) for _, status in runs])


@unittest.skipUnless(ZIP and os.path.exists(ZIP or ""), "no zip to look into (make dos)")
class Package(unittest.TestCase):
    """The zip in the layout of a FreeDOS package."""

    NAMES = ["APPINFO/BRIVEL.LSM", "BIN/BRIVEL.EXE", "DOC/BRIVEL/BRIVEL.TXT",
             "DOC/BRIVEL/LICENSE.TXT", "DOC/BRIVEL/MENU.TXT", "DOC/BRIVEL/README.TXT"]

    def setUp(self):
        with zipfile.ZipFile(ZIP) as archive:
            self.files = {info.filename: archive.read(info) for info in archive.infolist()
                          if not info.is_dir()}

    def test_holds_the_program_and_its_documents_in_8_3_names(self):
        self.assertEqual(sorted(self.files), self.NAMES)
        with open(BRIVEL, "rb") as f:
            self.assertEqual(self.files["BIN/BRIVEL.EXE"], f.read())
        with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
            self.assertEqual(self.files["DOC/BRIVEL/MENU.TXT"], f.read())

    def test_the_texts_are_plain_ascii_with_cr_lf(self):
        for name in self.NAMES:
            if name.endswith(".EXE"):
                continue
            with self.subTest(name):
                text = self.files[name]
                self.assertTrue(text.endswith(b"\r\n"))
                self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
                self.assertTrue(all(32 <= byte < 127 for byte in text.replace(b"\r\n", b"")),
                                "a byte that is no plain ASCII (or an overstrike)")

    def test_the_description_has_the_fields_of_an_lsm(self):
        lines = self.files["APPINFO/BRIVEL.LSM"].decode("ascii").split("\r\n")
        self.assertEqual(lines[0], "Begin3")
        self.assertEqual([line for line in lines if line][-1], "End")
        fields = {line.split(":", 1)[0] for line in lines if re.match(r"^[A-Z][\w-]*:", line)}
        for field in ("Title", "Version", "Entered-date", "Description", "Keywords", "Author",
                      "Maintained-by", "Platforms", "Copying-policy"):
            self.assertIn(field, fields)
        self.assertIn("Version:        1.0", lines)

    def test_the_manual_is_the_dos_manual(self):
        manual = self.files["DOC/BRIVEL/BRIVEL.TXT"]
        self.assertIn(b"\r\nON DOS\r\n", manual)
        self.assertNotIn(b"ON WINDOWS", manual)
        self.assertNotIn(b"DOS PATHS ON THE HOST", manual)
        self.assertIn(b"\r\n    C:\\MENUS>brivel -gl -f MENU.TXT\r\n", manual)

    @unittest.skipUnless(DOS, "BRIVEL.EXE in DOSBox: make test-dos")
    def test_the_manual_examples_end_with_errorlevel_0(self):
        # Each command of the EXAMPLES, in order, beside the example menu file.
        prompt = "    C:\\MENUS>brivel"
        commands = [line[len(prompt):] for line in
                    self.files["DOC/BRIVEL/BRIVEL.TXT"].decode("ascii").split("\r\n")
                    if line.startswith(prompt)]
        self.assertGreaterEqual(len(commands), 6)
        lines = []
        for number, words in enumerate(commands):
            lines.append(("D:\\BRIVEL.EXE%s > NUL" % words).encode())
            lines.append(b"if errorlevel 1 echo %d>>D:\\FAILED" % number)
        scratch = tempfile.mkdtemp(prefix="brivel-examples-")
        self.addCleanup(shutil.rmtree, scratch, True)
        write_files(scratch, {"MENU.TXT": self.files["DOC/BRIVEL/MENU.TXT"]})
        left = dos_runner.run_batch(BRIVEL, lines, scratch)
        # (DOSBox makes the file of a redirection even where the IF does not hold.)
        self.assertEqual([commands[int(n)] for n in left.get("FAILED", b"").split()], [])
        # The build after -gmio gave the menu file back byte for byte.
        self.assertEqual(read_files(scratch)["NEW.MNU"], self.files["DOC/BRIVEL/MENU.TXT"])

    def test_the_quick_start_names_the_place_of_the_program_and_the_path_step(self):
        readme = self.files["DOC/BRIVEL/README.TXT"]
        for step in (b"C:\\BRIVEL\\BIN\\BRIVEL.EXE", b"SET PATH=%PATH%;C:\\BRIVEL\\BIN",
                     b"C:\\MENUS>brivel -bm NEW.MNU -f OUT\\MENU.STR -d OUT"):
            self.assertIn(step, readme)


if __name__ == "__main__":
    unittest.main()
