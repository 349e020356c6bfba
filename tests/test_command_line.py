"""The command line of the real binary: every refused command line writes the banner,
its one message and the exit status line to standard error, nothing to standard output,
touches no file, and ends with the status's low 8 bits as its exit code. --help and
--version (and /? on Windows and DOS) alone answer on standard output, without the
banner."""

import os
import subprocess
import unittest

from harness import (BANNER, DOS, PROGRAM, WINDOWS, ScratchTestCase, as_text, exit_code,
                     exit_line, failed, not_on_dos, read_files)

USAGE = (
    b" Usage: brivel -f <filename> <-g<options] | -b[options]> [-d <dir>] \n"
    b"   -f <filename>  - Source file name. (structure or menu file - required)\n"
    b"   -b<l|m>[o]     - Menu build option.\n"
    b"                     l - list filtered structure file on stdout.\n"
    b"                     m <filename> - build filename from structure file.\n"
    b"                     o - overwrite existing menu file without warning.\n"
    b"   -g<l|s|m>[iop] - Structure and menu file generate option.\n"
    b"                     l - list menu headers in source file to stdout.\n"
    b"                     s - generate files for main and submenus.\n"
    b"                     m - generate files for main menus only.\n"
    b"                     i - include menu headers in generated files.\n"
    b"                     p - include path in generated menu file names.\n"
    b"                     o - overwrite existing menu files without warning.\n"
    b"   -d <pathname>  - Directory where generated files will be put (-g option).\n"
    b"                    or where source menus are to be found. (-b option).\n"
)

LONG_NAME = "n" * 260

MANUAL = (b"brivel.txt, beside brivel.exe" if WINDOWS else b"BRIVEL.TXT, in DOC\\BRIVEL" if DOS
          else b"man brivel")
HELP = USAGE + b"Full documentation: " + MANUAL + b"\n"
VERSION = (b"brivel 1.0\n"
           b"Copyright (C) 2026 brivel developers\n"
           b"License MIT: free software, free to change and redistribute; NO WARRANTY.\n")

# name, arguments, standard output: each alone on the command line, status 0
INQUIRIES = [
    ("--help", ["--help"], HELP),
    ("--version", ["--version"], VERSION),
] + ([("/? on Windows and DOS", ["/?"], HELP)] if WINDOWS or DOS else [])

# name, arguments, message on standard error, status
REFUSED = [
    ("file name first", ["MENU.TXT"], b"brivel: Check command syntax at or near MENU.TXT.\n", -2),
    ("word after word", ["-f", "a", "b", "-bl"], b"brivel: Check command syntax at or near b.\n", -2),
    ("build and generate", ["-B", "-G", "-f", "a"],
     b"brivel: Illegal combination of -g and -b options.\n", -3),
    ("unknown option alone", ["-x"], b"brivel: Missing -g or -b option.\n", -4),
    ("no command", ["-f", "a"], b"brivel: Missing -g or -b option.\n", -4),
    ("option after -f", ["-bl", "-fx", "-d", "d"], b"brivel: Missing filename after -f.\n", -5),
    ("-f last", ["-bl", "-F"], b"brivel: Missing filename after -f.\n", -6),
    ("-g without letters", ["-g", "-f", "a"], b"brivel: Missing -g<?> option.\n", -7),
    ("word after -g", ["-gl", "word", "-f", "a"],
     b"brivel: Check command syntax at or near word.\n", -8),
    ("option after -bm", ["-bm", "-f", "a"], b"brivel: Missing filename after -bm.\n", -9),
    ("-bm last", ["-f", "a", "-bm"], b"brivel: Missing filename after -bm\n", -10),
    ("-b without letters", ["-b", "-f", "a"], b"brivel: Missing -b<?> option.\n", -11),
    ("option after -d", ["-bl", "-f", "a", "-d", "-x"],
     b"brivel: Missing directory name after -d.\n", -12),
    ("-d last", ["-bl", "-f", "a", "-D"], b"brivel: Missing directory name after -d.\n", -13),
    ("unknown option", ["-bl", "-f", "a", "-xyz"], b"brivel: Unknown option: -xyz\n", -14),
    ("hyphen alone", ["-bl", "-f", "a", "-"], b"brivel: Unknown option: -\n", -14),
    ("no source name", ["-bl"], b"brivel: Missing -f option.\n", -15),
    ("empty source name", ["-bl", "-f", ""], b"brivel: Missing -f option.\n", -15),
    ("unknown -b letter", ["-bLx", "-f", "a"], b"brivel: Unknown -b<?> option: x\n", -16),
    ("unknown -g letter first", ["-gQl", "-f", "a"], b"brivel: Unknown -g<?> option: Q\n", -16),
    ("no mode in first -g", ["-gi", "-gl", "-f", "a"],
     b'brivel: Missing "l","s" or "m" -g option', -17),
    ("second mode", ["-gs", "-f", "a", "-GM"],
     b'brivel: Conflicting "l","s" or "m" -g options.\n', -18),
    ("long source name", ["-bl", "-f", LONG_NAME, "-x"],
     b"brivel: Name too long: " + LONG_NAME.encode() + b"\n", -19),
    ("long directory", ["-gs", "-f", "a", "-d", LONG_NAME],
     b"brivel: Name too long: " + LONG_NAME.encode() + b"\n", -19),
    # --help, --version and /? are answered only alone; -h is no option of its own.
    ("-h", ["-h"], b"brivel: Missing -g or -b option.\n", -4),
    ("--help upper case", ["--HELP"], b"brivel: Missing -g or -b option.\n", -4),
    ("--help with a command", ["--help", "-bl", "-f", "a"], b"brivel: Unknown option: --help\n",
     -14),
    ("--version with a command", ["-gl", "-f", "a", "--version"],
     b"brivel: Unknown option: --version\n", -14),
    ("/? with a word", ["/?", "-bl"], b"brivel: Check command syntax at or near /?.\n", -2),
] + ([] if WINDOWS or DOS else [
    ("/? on POSIX", ["/?"], b"brivel: Check command syntax at or near /?.\n", -2)])


class RefusedCommandLines(ScratchTestCase):
    def test_each_refusal(self):
        for name, args, message, status in REFUSED:
            with self.subTest(name):
                done = self.run_brivel(args)
                self.assertEqual(done.stderr, failed(message, status))
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.code, exit_code(status))
                self.assertEqual(done.files, {})

    def test_no_arguments_writes_the_usage_text(self):
        done = self.run_brivel([])
        self.assertEqual(USAGE.count(b"\n"), 15)
        self.assertEqual(done.stderr, BANNER + USAGE + b"\nExit status:  -1\n\n")
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.code, 255)


class Inquiries(ScratchTestCase):
    def test_each_answers_on_standard_output_without_the_banner(self):
        for name, args, answer in INQUIRIES:
            with self.subTest(name):
                done = self.run_brivel(args)
                self.assertEqual((done.stdout, done.stderr, done.code), (answer, b"", 0))
                self.assertEqual(done.files, {})

    @not_on_dos("the runner of DOSBox gives no full device")
    def test_an_answer_that_cannot_be_written_is_reported(self):
        # A full device, and a closed standard output (the null device, opened to read).
        ways = [("closed", lambda: os.close(1))]
        if not WINDOWS:
            ways.append(("full", lambda: os.dup2(os.open("/dev/full", os.O_WRONLY), 1)))
        for name, args, _ in INQUIRIES:
            for way, start in ways:
                with self.subTest(name, output=way):
                    done = subprocess.run(PROGRAM + args, cwd=self.dir, stderr=subprocess.PIPE,
                                          timeout=60, preexec_fn=start)
                    self.assertEqual((as_text(done.stderr), done.returncode),
                                     (b"brivel: Write error on standard output.\n", 1))


class Dispatch(ScratchTestCase):
    def test_a_failing_command_ends_with_its_own_status(self):
        for args, status in [(["-bl", "-f", "MISSING.str"], -102),
                             (["-gl", "-f", "MISSING.TXT"], -202)]:
            with self.subTest(args[0]):
                done = self.run_brivel(args)
                self.assertTrue(done.stderr.startswith(BANNER), done.stderr)
                self.assertTrue(done.stderr.endswith(exit_line(status)), done.stderr)
                self.assertEqual(done.code, exit_code(status))

    def test_completion_names_the_menu_file_typed_in_the_dialogue(self):
        # The build may replace the output menu file name: the driver reads it back.
        files = {"S.str": "***MAIN Main menu\n", "NEW.MNU": "old\n"}
        run = self.console(["-bm", "NEW.MNU", "-f", "S.str"], files)
        run.expect("\nOutput menu file NEW.MNU exists - overwrite <n>: ")
        run.type("n\n")
        run.expect("   Filename (<CR> to quit) : ")
        run.type("OTHER.MNU\n")
        self.assertEqual(run.finish(), 0)
        self.assertTrue(run.errors.endswith(b"\nMenu build completed for OTHER.MNU.\n\n"),
                        run.errors)


class Interrupt(ScratchTestCase):
    def test_ctrl_c_at_a_question_ends_the_run_without_exit_status_line(self):
        files = {"S.str": "***MAIN Main menu\n", "NEW.MNU": "old\n"}
        run = self.console(["-bm", "NEW.MNU", "-f", "S.str"], files)
        run.expect("\nOutput menu file NEW.MNU exists - overwrite <n>: ")
        # A second Ctrl-C while the run ends changes nothing.
        run.interrupt()
        run.interrupt()
        self.assertEqual(run.finish(), exit_code(-902))
        self.assertEqual(run.errors, BANNER + b"\n\nbrivel: Program terminated\n")
        self.assertEqual(read_files(self.dir), {"S.str": b"***MAIN Main menu\n", "NEW.MNU": b"old\n"})


if __name__ == "__main__":
    unittest.main()
