"""BRIVEL.EXE on the FreeDOS kernel in qemu (make test-freedos), where DOSBox cannot show
it: a Ctrl-C that DOS delivers through int 23h in the middle of a split, a critical
error (an empty diskette drive) answered without DOS's question, the system file table
that tells which file a redirected standard stream has open, also with VERSION=3.30 in
CONFIG.SYS, and the manual's examples typed at COMMAND.COM. Each session batches many
runs; each run has a directory of its own on C:. Where the Linux build's program
(BRIVEL_LINUX) runs the same command, both must agree."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import dos_runner
from harness import (BANNER, BRIVEL, DOS, SOURCE, CaseBlindFiles, Result, ScratchTestCase,
                     as_text, exit_code, given_files, read_files, write_files)

FREEDOS = DOS and dos_runner.MACHINE == "freedos"
if FREEDOS:
    import freedos
LINUX = os.environ.get("BRIVEL_LINUX")
ZIP = os.environ.get("BRIVEL_DOS_ZIP")

TERMINATED = b"\n\nbrivel: Program terminated\n"
STRUCTURE = b"***MAIN main menu\r\n    A.mnu\r\n**SUB\r\n    SUB.mnu\r\n"
PIECES = {"S.STR": STRUCTURE, "A.MNU": b"a1\r\na2\r\n", "SUB.MNU": b"s1\r\n"}
MENU = b"***MAIN main menu\r\nm1\r\n**SUB a submenu\r\ns1\r\n**LOG the log\r\nl1\r\n"
OLD_SET = {"MENU.TXT": MENU, "MENU.STR": b"old structure\r\n", "MAIN.MNU": b"old main\r\n",
           "SUB.MNU": b"old sub\r\n"}


def many_pieces(count):
    """A menu file of one main menu and `count` submenus."""
    return b"".join([b"***MAIN main menu\r\nmain line\r\n"] +
                    [b"**P%07d piece %d\r\nline of %d\r\n" % (i, i, i) for i in range(count)])


def errorlevel_lines(name):
    """Batch lines that write the errorlevel of the last program into D:\\<name>:
    IF ERRORLEVEL N holds for N and above, so the file holds 0 and each number up to it.
    (COMMAND.COM opens the redirect of a FOR line whatever its IF finds: hence >>.)"""
    lines = [b"echo 0 >D:\\" + name]
    for first in range(1, 256, 12):
        numbers = b" ".join(b"%d" % n for n in range(first, min(first + 12, 256)))
        lines.append(b"for %%c in (" + numbers + b") do if errorlevel %%c echo %%c >>D:\\" + name)
    return lines


def recorded_errorlevel(left, name):
    return max(int(number) for number in left[name].split())


def all_but(files, name):
    """The files but the one of `name`, their names compared case-blind."""
    return CaseBlindFiles({other: content for other, content in files.items()
                           if other.upper() != name.upper()})


@unittest.skipUnless(FREEDOS, "BRIVEL.EXE on the FreeDOS kernel: make test-freedos")
class FreeDosTestCase(ScratchTestCase):
    def case_dirs(self, cases):
        """A directory of C: for each case, R1, R2 ..., with the case's files."""
        for number, files in enumerate(cases, 1):
            os.makedirs(os.path.join(self.dir, "R%d" % number))
            write_files(os.path.join(self.dir, "R%d" % number), files)

    def case_files(self, number):
        return read_files(os.path.join(self.dir, "R%d" % number))

    def boot(self, lines, timeout=120, inputs=(), **options):
        """One session of the batch `lines`, with MADE.COM and the files D:\\IN.1,
        D:\\IN.2 ... of `inputs` on D: besides; the files left on D:."""
        with open(os.path.join(dos_runner.TOOLS, "MADE.COM"), "rb") as f:
            drive_d = dict(dos_runner.drive_d(BRIVEL), **{"MADE.COM": f.read()})
        drive_d.update({"IN.%d" % number: text for number, text in enumerate(inputs, 1)})
        return freedos.boot(self.dir, drive_d, dos_runner.batch_file(lines), timeout, **options)

    def run_each(self, runs, inputs=(), before=None, **options):
        """Runs BRIVEL.EXE through RUN.COM once for each (words, files) of `runs`, all in one
        session, each in a directory of its own, with the standard input of the same place
        in `inputs` where given, after the batch line `before` where given; a Result for
        each."""
        self.case_dirs([files for _, files in runs])
        lines = []
        for number, (words, _) in enumerate(runs, 1):
            if inputs:
                lines.append(b"copy D:\\IN.%d D:\\IN >NUL" % number)
            lines += [b"cd \\R%d" % number] + ([before] if before else [])
            lines.append(dos_runner.run_line([w.encode() for w in words]))
            lines += dos_runner.kept_apart(number)
        left = self.boot(lines, inputs=inputs, **options)
        results = []
        for number, (words, _) in enumerate(runs, 1):
            done = dos_runner.finished(left, words, number)
            results.append(Result(as_text(done.stdout), as_text(done.stderr), done.code,
                                  self.case_files(number)))
        return results

    def run_linux(self, words, files, redirect=None, stdin=b""):
        """Runs the Linux build's program with `words` on `files` in a directory of its own,
        standard input `stdin`; with `redirect` ("> NAME" or ">> NAME") its standard output
        goes to that file there, as a shell sends it."""
        if not LINUX:
            self.skipTest("no Linux build to compare with (BRIVEL_LINUX)")
        where = tempfile.mkdtemp(prefix="brivel-linux-")
        self.addCleanup(shutil.rmtree, where, True)
        write_files(where, files)
        if redirect:
            mode, name = redirect.split()
            with open(os.path.join(where, name), "ab" if mode == ">>" else "wb") as output:
                done = subprocess.run([LINUX] + words, cwd=where, stdin=subprocess.DEVNULL,
                                      stdout=output, stderr=subprocess.PIPE, timeout=60)
            return Result(b"", done.stderr, done.returncode, read_files(where))
        done = subprocess.run([LINUX] + words, cwd=where, input=stdin, capture_output=True,
                              timeout=60)
        return Result(done.stdout, done.stderr, done.returncode, read_files(where))


class Interrupt(FreeDosTestCase):
    """A Ctrl-C or a Ctrl-Break typed while a split writes its pieces: DOS finds it as the
    program writes to the console (with BREAK=ON at any call) and calls int 23h; the run
    ends in order and the old set stays as it was."""

    def test_a_stop_in_the_middle_of_a_split_keeps_the_old_set(self):
        files = {"MENU.TXT": many_pieces(600), "OUT/MENU.STR": b"old structure\r\n",
                 "OUT/P0000100.MNU": b"old piece\r\n", "OUT/P0000500.MNU": b"old piece\r\n"}
        words = [b"-gso", b"-f", b"MENU.TXT", b"-d", b"OUT"]
        for key, setting in (("ctrl-c", "BREAK=OFF"), ("ctrl-pause", "BREAK=ON")):
            with self.subTest(key=key, setting=setting):
                shutil.rmtree(self.dir)
                os.makedirs(self.dir)
                write_files(self.dir, files)

                def stop(monitor):
                    # Standard output is the screen: the key goes once pieces are written.
                    monitor.wait_for_screen("P0000040", 120)
                    monitor.sendkey(key)

                left = self.boot([dos_runner.run_line(words, on_screen=True)], timeout=300,
                                 settings=[setting], during=stop)
                done = dos_runner.finished(left, words)
                errors = as_text(done.stderr)
                self.assertTrue(errors.startswith(BANNER) and errors.endswith(TERMINATED), errors)
                self.assertEqual(errors.count(b"brivel:"), 1, errors)
                self.assertEqual(done.code, exit_code(-902))
                self.assertEqual(read_files(self.dir), given_files(files))


class CriticalError(FreeDosTestCase):
    """An empty diskette drive B: read or written by a run: the program answers DOS's
    critical error itself, so no "Abort, Retry, Ignore, Fail?" waits for a key, and the
    run ends at that step with its status, its exit code and no temporary file left."""

    def test_an_empty_drive_fails_the_step_that_names_it(self):
        runs = [(["-bmo", "NEW.MNU", "-f", "S.STR"],
                 {"S.STR": b"***MAIN\r\n    A.MNU\r\n    B:\\X.MNU\r\n", "A.MNU": b"a\r\n",
                  "NEW.MNU": b"old\r\n"}),
                (["-bl", "-f", "B:\\S.STR"], {}),
                (["-gso", "-f", "MENU.TXT", "-d", "B:\\"], {"MENU.TXT": MENU}),
                (["-gso", "-f", "B:MENU.TXT"], {})]
        results = self.run_each(runs, timeout=60, empty_b=True)
        for (words, files), dos in zip(runs, results):
            with self.subTest(" ".join(words)):
                linux = self.run_linux(words, files)
                self.assertNotEqual(dos.code, 0)
                self.assertEqual((dos.stdout, dos.stderr, dos.code),
                                 (linux.stdout, linux.stderr, linux.code))
                self.assertEqual(dos.files, given_files(files))


class NamesThatStand(FreeDosTestCase):
    """A split into a directory that holds some of its names already, or into an empty one
    where a name comes twice: DOS reads the directory's entries once for the run, which
    knows its own files besides, and every name that stands is asked about as the Linux
    build asks, with option o and without: another spelling, a name cut to 8.3, a
    directory, a file that the run has made."""

    MENU = (b"***MAIN main menu\r\nm1\r\n**SUB a submenu\r\ns1\r\n**LONGNAMES long\r\nl1\r\n"
            b"**DIR a directory\r\nd1\r\n**SUB again\r\ns2\r\n**NEW new\r\nn1\r\n")
    STANDING = {"MENU.TXT": MENU, "OUT/main.mnu": b"old main\r\n", "OUT/LONGNAME.MNU": b"old\r\n",
                "OUT/DIR.MNU": None, "OUT/OTHER.MNU": b"other\r\n"}
    EMPTY = {"MENU.TXT": MENU, "OUT": None}
    # files, option, answers: to each question in turn (LONGNAMES is too long a name)
    CASES = [(STANDING, "-gs", b"y\nLONGNAME\ny\nn\nDIR2\ny\n"),
             (STANDING, "-gs", b"n\nOTHER\nn\nMAIN2\nlongname\nn\nLONG2\ny\n"),
             (STANDING, "-gso", b"LONGNAME\n"),
             (EMPTY, "-gso", b"LONGNAME\nn\nSUB2\n"),
             (EMPTY, "-gs", b"LONGNAME\ny\n")]

    def test_each_name_that_stands_is_asked_about_as_on_linux(self):
        runs = [([option, "-f", "MENU.TXT", "-d", "OUT"], files)
                for files, option, _ in self.CASES]
        results = self.run_each(runs, inputs=[answers for _, _, answers in self.CASES])
        for (words, files), (_, _, answers), dos in zip(runs, self.CASES, results):
            with self.subTest(words=words, answers=answers, empty=files is self.EMPTY):
                linux = self.run_linux(words, files, stdin=answers)
                self.assertEqual((dos.stdout, dos.stderr, dos.code),
                                 (linux.stdout, linux.stderr, linux.code))
                self.assertEqual(dos.files, linux.files)


class NameMadeMeanwhile(FreeDosTestCase):
    """Another program makes a piece's name while a split into an empty directory runs,
    after the run has read that directory (MADE.COM, resident, makes it just before the
    split's own create of that name): the create finds it standing, and the name is asked
    about as one that stood from the start (on Linux: the same name in the directory
    beforehand), or with option o replaced."""

    MENU = b"***MAIN main menu\r\nm1\r\n**TRAP a submenu\r\nt1\r\n**NEW new\r\nn1\r\n"
    # option, answers
    CASES = [("-gs", b"n\nTRAP2\n"), ("-gs", b"y\n"), ("-gso", b"")]

    def test_a_name_made_since_the_directory_was_read_is_asked_about(self):
        runs = [([option, "-f", "MENU.TXT", "-d", "OUT"], {"MENU.TXT": self.MENU, "OUT": None})
                for option, _ in self.CASES]
        results = self.run_each(runs, inputs=[answers for _, answers in self.CASES],
                                before=b"D:\\MADE.COM OUT\\TRAP.mnu")
        standing = {"MENU.TXT": self.MENU, "OUT/TRAP.MNU": b""}
        for (words, _), (_, answers), dos in zip(runs, self.CASES, results):
            with self.subTest(words=words, answers=answers):
                linux = self.run_linux(words, standing, stdin=answers)
                self.assertEqual((dos.stdout, dos.stderr, dos.code),
                                 (linux.stdout, linux.stderr, linux.code))
                self.assertEqual(dos.files, linux.files)


class StandardStreamThroughTheTable(FreeDosTestCase):
    """COMMAND.COM sends standard output to a file on C:, where the run also writes. FreeDOS
    tells from its system file table which file the stream has open: an output of the run
    under that name (in any spelling) is written through the stream, appended where the
    stream appends, and any other file is replaced as usual. With VERSION=3.30 in
    CONFIG.SYS DOS reports an older version than it is, and the table is the same."""

    # name, words, files, redirect
    CASES = [("re-build", ["-bmo", "NEW.MNU", "-f", "S.STR"],
              dict(PIECES, **{"NEW.MNU": b"old\r\n"}), "> LOG.TXT"),
             ("re-split", ["-gso", "-f", "MENU.TXT"], OLD_SET, "> LOG.TXT"),
             ("the output menu file", ["-bmo", "LOG.TXT", "-f", "S.STR"], PIECES, "> LOG.TXT"),
             ("another spelling", ["-bmo", ".\\log.txt", "-f", "S.STR"], PIECES, "> LOG.TXT"),
             ("appended", ["-bmo", "LOG.TXT", "-f", "S.STR"],
              dict(PIECES, **{"LOG.TXT": b"earlier\r\n"}), ">> LOG.TXT"),
             ("a piece", ["-gso", "-f", "MENU.TXT"], OLD_SET, "> LOG.MNU"),
             ("the structure file", ["-gso", "-f", "MENU.TXT"], OLD_SET, "> MENU.STR")]

    def run_redirected(self, settings=()):
        """Runs every case at COMMAND.COM in one session: standard input the null device,
        standard output the case's redirect; each case's errorlevel and files."""
        self.case_dirs([files for _, _, files, _ in self.CASES])
        lines = []
        for number, (_, words, _, redirect) in enumerate(self.CASES, 1):
            lines += [b"cd \\R%d" % number,
                      b"D:\\BRIVEL.EXE %s < NUL %s" % (" ".join(words).encode(), redirect.encode())]
            lines += errorlevel_lines(b"LEVEL.%d" % number)
        left = self.boot(lines, settings=settings)
        return [(recorded_errorlevel(left, "LEVEL.%d" % number), self.case_files(number))
                for number in range(1, len(self.CASES) + 1)]

    def assert_as_on_linux(self, results):
        for (name, words, files, redirect), (level, dos_files) in zip(self.CASES, results):
            with self.subTest(name):
                linux = self.run_linux(words, files, redirect)
                self.assertEqual(level, 0, dos_files)
                self.assertEqual(linux.code, 0, linux.stderr)
                # The stream's own lines end in CR LF on DOS, in LF on Linux.
                stream = redirect.split()[1]
                self.assertEqual(as_text(dos_files[stream]),
                                 linux.files[stream].replace(b"\r\n", b"\n"))
                self.assertEqual(all_but(dos_files, stream), all_but(linux.files, stream))

    def test_with_the_diskettes_configuration(self):
        self.assert_as_on_linux(self.run_redirected())

    def test_with_version_3_30_in_config_sys(self):
        self.assert_as_on_linux(self.run_redirected(["VERSION=3.30"]))


PROMPT = re.compile(rb"^ +C:\\MENUS>(brivel .*?)\s*$", re.MULTILINE)


@unittest.skipUnless(ZIP and os.path.exists(ZIP or ""), "no zip to take the manual from (make dos)")
class ManualExamples(FreeDosTestCase):
    """Every command of the EXAMPLES of the DOS manual (DOC\\BRIVEL\\BRIVEL.TXT of the zip),
    a line "    C:\\MENUS>brivel ...", typed in that order at COMMAND.COM in C:\\MENUS,
    which holds the example menu file MENU.TXT: each ends with errorlevel 0."""

    def examples(self):
        with zipfile.ZipFile(ZIP) as archive:
            manual = archive.read("DOC/BRIVEL/BRIVEL.TXT").replace(b"\r\n", b"\n")
        section = re.search(rb"^EXAMPLES\n(.*?)^\S", manual, re.MULTILINE | re.DOTALL)
        self.assertIsNotNone(section, "the DOS manual has no EXAMPLES section")
        commands = PROMPT.findall(section.group(1))
        self.assertTrue(commands, "no example in the DOS manual's EXAMPLES is a line "
                                  "\"    C:\\MENUS>brivel ...\"")
        return commands

    def test_every_example_ends_with_errorlevel_0(self):
        commands = self.examples()
        with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
            write_files(self.dir, {"MENUS/MENU.TXT": f.read()})
        lines = [b"PATH D:\\", b"cd \\MENUS"]
        for number, command in enumerate(commands, 1):
            lines.append(command.replace(b"%", b"%%") + b" < NUL > D:\\SHOWN.%d" % number)
            lines += errorlevel_lines(b"LEVEL.%d" % number)
        left = self.boot(lines)
        for number, command in enumerate(commands, 1):
            with self.subTest(command.decode()):
                self.assertIn("LEVEL.%d" % number, left, "the command never ran")
                self.assertEqual(recorded_errorlevel(left, "LEVEL.%d" % number), 0,
                                 left.get("SHOWN.%d" % number, b"").decode("cp437"))


if __name__ == "__main__":
    unittest.main()
