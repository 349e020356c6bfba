"""Every failure of a split (-gs, -gm) that a run can provoke without the console: its
message on standard error, the exit status line and code, what standard output showed,
and what stayed on disk. -213 (a header without a leading asterisk) cannot arise: the
reader hands over as headers only lines that begin with asterisks."""

import os
import resource
import subprocess
import threading
import unittest

from harness import (PROGRAM, WINDOWS, Result, exit_code, full_path, plain_linux_program,
                     posix_only, read_files, run_program, write_files, written_files)
from test_generate import GenerateTestCase

CREATING = b"\nCreating structure file: M.str\n\n"

# name, letters, menu file M, other files, stdout, message, status, generated files (a
# failed split removes the pieces that it made and leaves no structure file)
FAILURES = [
    ("no submenu header in mode 2, checked before the directory", ["-gs", "-d", "NOPE"],
     b"***A\na\n", {}, b"", b"brivel: Submenu menu headers not found in M\n", -205, {}),
    ("no main menu header in mode 3", ["-gm"], b"**S\ns\n", {}, b"",
     b"brivel: Main menu headers not found in M\n", -205, {}),
    ("read failure in the header search", ["-gs"], b"\0\n" * 49 + b"**S\n", {}, b"",
     b"brivel: Read error in M at or near \n", -206, {}),
    ("missing target directory, shown without its separator", ["-gs", "-d", "NOPE/"],
     b"**S\n", {}, b"", b"brivel: Directory NOPE does not exist.\n", -208, {}),
    ("target directory that is a file, without p", ["-gm", "-d", "FILE"], b"***A\n",
     {"FILE": b"x"}, b"", b"brivel: FILE is not a directory.\n", -209, {}),
    ("a menu file name of a dot first proposes nothing", ["-gs"], b"**S\n", {}, b"",
     b"brivel: Can not make structure filename.\n", -211, {}),
    ("structure file that cannot be created", ["-gso"], b"**S\n", {"M.str": None}, b"",
     b"brivel: Can not open structure file M.str for writing.\n", -212, {}),
    ("a wanted header of asterisks only", ["-gs"], b"lead\n**\nx\n", {},
     CREATING + b"Writing header file: M.mnh\n",
     b"brivel: Can not make output menu filename.\n", -214, {}),
    ("a wanted menu file that cannot replace the open one", ["-gso"], b"**A\na\n**B\nb\n",
     {"B.mnu": None}, CREATING + b"Writing submenu file: A.mnu.\n",
     b"brivel: Can not open menu file B.mnu for writing.\n", -215, {}),
    ("a wanted menu file that cannot be opened", ["-gmo"], b"***A\na\n", {"A.mnu": None},
     CREATING, b"brivel: Can not open menu file A.mnu for writing.\n", -216, {}),
    ("a main header of asterisks only before a body", ["-gs"], b"***\nbody\n**S\n", {},
     CREATING + b"Writing main menu header to structure file: ***\n",
     b"brivel: Can not make output menu filename.\n", -217, {}),
    ("a header file that cannot be opened", ["-gso"], b"lead\n**S\n", {"M.mnh": None},
     CREATING, b"brivel: Can not open M.mnh file for writing.\n", -218, {}),
    ("a body file that cannot be opened, an old structure file kept", ["-gso"],
     b"***A\na\n**S\n", {"A.mnu": None, "M.str": b"the old structure\r\n"},
     CREATING + b"Writing main menu header to structure file: ***A\n",
     b"brivel: Can not open A.mnu file for writing.\n", -218, {}),
    ("read failure in the pass", ["-gs"], b"**S\n" + b"\0\n" * 49, {},
     CREATING + b"Writing submenu file: S.mnu.\n",
     b"brivel: Read error in M at or near \n", -220, {}),
    ("the structure file is the menu file", ["-gso"], b"**S\n", {}, b"",
     b"brivel: M.str is the menu file being split.\n", -225, {}),
    ("the header file is the menu file", ["-gso"], b"lead\n**S\n", {}, CREATING,
     b"brivel: M.mnh is the menu file being split.\n", -225, {}),
    ("a wanted menu file is the menu file", ["-gso"], b"**M\nm\n", {}, CREATING,
     b"brivel: M.mnu is the menu file being split.\n", -225, {}),
]

# The menu file of a row is named so that the row's failure can happen.
MENU_NAMES = {
    "a menu file name of a dot first proposes nothing": "dir/.M",
    "the structure file is the menu file": "./M.str",
    "the header file is the menu file": "M.mnh",
    "a wanted menu file is the menu file": "M.mnu",
}

# name, letters, menu file M, the piece linked to /dev/full, stdout, progress on stderr,
# generated files (a structure file written to a device is no set: its pieces stay)
WRITE_ERRORS = [
    ("a piece replaced by the next wanted header", "-gso", b"**S\ns\n**T\nt\n", "S.mnu",
     CREATING + b"Writing submenu file: S.mnu.\n", b"", {}),
    ("the last piece, closed at the end", "-gso", b"**S\ns\n**T\nt\n", "T.mnu",
     CREATING + b"Writing submenu file: S.mnu.\nWriting submenu file: T.mnu.\n", b"", {}),
    ("a body file closed by a main header", "-gso", b"***A\na\n***B\n**S\n", "A.mnu",
     CREATING + b"Writing main menu header to structure file: ***A\n",
     b"Writing main menu file: A.mnu\n", {}),
    ("the structure file", "-gmo", b"lead\n***A\na\n", "M.str",
     CREATING + b"Writing header file: M.mnh\nWriting main menu file: A.mnu.\n", b"",
     {"M.mnh": b"lead\n", "A.mnu": b"a\n"}),
]


class SplitFailures(GenerateTestCase):
    def test_each_failure(self):
        for name, letters, menu, others, stdout, message, status, generated in FAILURES:
            with self.subTest(name):
                self.reset_scratch()
                menu_name = MENU_NAMES.get(name, "M")
                inputs = dict(others, **{os.path.normpath(menu_name): menu})
                done = self.run_brivel(letters[:1] + ["-f", menu_name] + letters[1:], inputs)
                expected = dict(written_files(generated), **{os.path.normpath(menu_name): menu})
                expected.update({k: v for k, v in others.items() if v is not None})
                self.check_failure(done, stdout, message, status, expected)

    def test_write_errors(self):
        for name, letters, menu, piece, stdout, progress, generated in WRITE_ERRORS:
            with self.subTest(name):
                self.reset_scratch()
                os.symlink("/dev/full", os.path.join(self.dir, piece))
                done = self.run_brivel([letters, "-f", "M"], {"M": menu})
                self.check_failure(done, stdout, b"brivel: Write error on %s.\n" % piece.encode(),
                                   -224, dict(written_files(generated), M=menu), progress)

    @posix_only("a FIFO")
    def test_fifo_menu_file_cannot_be_rewound(self):
        fifo = os.path.join(self.dir, "M")
        os.mkfifo(fifo)

        def fill():
            with open(fifo, "wb") as writer:
                writer.write(b"**S\ns\n")

        # A daemon, so that a run that never opens the FIFO cannot hang the test.
        filler = threading.Thread(target=fill, daemon=True)
        filler.start()
        done = self.run_brivel(["-gs", "-f", "M"])
        self.check_failure(done, b"", b"brivel: Can not reset M\n", -207, {})

    def run_elsewhere(self, args, cwd, **options):
        done = subprocess.run(PROGRAM + args, cwd=cwd, capture_output=True, timeout=60,
                              **options)
        return Result(done.stdout, done.stderr, done.returncode, read_files(self.dir))

    @posix_only("a working directory removed under a running program")
    def test_working_directory_that_is_gone(self):
        gone = os.path.join(self.dir, "gone")
        os.mkdir(gone)
        menu = os.path.join(self.dir, "M")
        with open(menu, "wb") as f:
            f.write(b"**S\n")
        # The run starts in a directory that no longer exists, so its path is unknown.
        done = self.run_elsewhere(["-gsp", "-f", menu], gone, preexec_fn=lambda: os.rmdir(gone))
        self.check_failure(done, b"", b"brivel: Can not get current working directory .\n", -221,
                           {"M": b"**S\n"})

    def test_no_descriptor_left_for_the_way_back(self):
        # Open at the set-up: the three standard streams and the menu file. With no
        # descriptor more, the working directory cannot be held for the way back, and the
        # run ends before it changes directory.
        program = plain_linux_program()
        if program is None:
            self.skipTest("no plain Linux build (BRIVEL_LINUX): the sanitizers' runtime "
                          "needs descriptors of its own")
        write_files(self.dir, {"M": b"**S\n", "OUT": None})
        limit = 4
        done = subprocess.run(
            [program, "-gspo", "-f", "M", "-d", "OUT"], cwd=self.dir, capture_output=True,
            timeout=60, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                               (limit, limit)))
        self.check_failure(Result(done.stdout, done.stderr, done.returncode,
                                  read_files(self.dir)),
                           b"", b"brivel: Can not get current working directory .\n", -221,
                           {"M": b"**S\n"})

    @posix_only("permission bits and another user")
    def test_target_directory_that_cannot_be_entered(self):
        write_files(self.dir, {"M": b"**S\n", "OUT": None})
        os.chmod(self.dir, 0o777)
        os.chmod(os.path.join(self.dir, "OUT"), 0o600)
        # Root enters any directory: the run drops to another user to be refused.
        options = {"user": 65534, "group": 65534} if os.geteuid() == 0 else {}
        try:
            done = self.run_elsewhere(["-gsp", "-f", "M", "-d", "OUT"], self.dir, **options)
        except OSError as error:
            self.skipTest("brivel cannot run as another user here: %s" % error)
        self.check_failure(done, b"", b"brivel: Can not change directory to OUT.\n", -222,
                           {"M": b"**S\n"})


def shown_path(path):
    """The full path of a directory as the host shows it: Unix's own on POSIX, the DOS
    form of drive Z: under wine."""
    return full_path(path) if WINDOWS else os.path.realpath(path).encode()


def make_directory_of_length(base, length):
    """Makes directories below `base` until the full path in DOS form has `length`
    characters; returns the path."""
    path = base
    while len(full_path(path)) < length:
        left = length - len(full_path(path)) - 1
        # No name longer than a file system takes, and none left of a single character.
        part = min(left, 200) if left <= 200 or left - 200 > 1 else left - 2
        path = os.path.join(path, "d" * part)
        os.mkdir(path)
    return path


class FullPathsOfOptionP(GenerateTestCase):
    """With p every name line holds the full path, one word of one read: a path that
    cannot be such a word is refused before any file is written."""

    # name, working directory below the scratch directory, target directory
    REFUSED = [
        ("a blank in the target directory", "my menus", "OUT"),
        ("a blank in the working directory", "my menus", None),
        ("a blank below the target directory's own name", ".", "my menus/OUT"),
    ]
    POSIX_REFUSED = [
        ("a tab in the working directory", "tab\there", None),
        # A structure file gives back neither: a line feed ends the name line, a Ctrl-Z the
        # file.
        ("a line feed in the target directory", ".", "line\nfeed"),
        ("a Ctrl-Z in the working directory", "ctrl\x1az", None),
        # Once written as x/y/OUT, another directory, and the split went back there.
        ("a backslash in a directory name", "x\\y", "OUT"),
    ]

    def check_refused(self, where, directory, shown, **options):
        write_files(self.dir, {os.path.join(where, "M"): b"**S\ns\n"})
        if directory:
            os.makedirs(os.path.join(self.dir, where, directory), exist_ok=True)
        into = ["-d", directory] if directory else []
        before = read_files(self.dir)
        done = run_program(["-gspo", "-f", "M"] + into, os.path.join(self.dir, where),
                           files_below=self.dir, **options)
        self.check_failure(done, b"", b"brivel: Full path %s can not be written in a structure "
                           b"file.\n" % shown, -227, before)

    def test_paths_that_a_name_line_cannot_hold(self):
        rows = self.REFUSED + ([] if WINDOWS else self.POSIX_REFUSED)
        for name, where, directory in rows:
            with self.subTest(name):
                self.reset_scratch()
                target = os.path.join(self.dir, where, directory or "")
                self.check_refused(where, directory, shown_path(target.rstrip(os.sep)))

    @unittest.skipUnless(WINDOWS, "the OEM code page of Windows")
    def test_a_path_that_the_code_page_cannot_hold(self):
        # Once written with the look-alike Lodz, another directory.
        target = os.path.join(self.dir, "\u0141\u00f3d\u017a", "OUT")
        shown = ("Z:" + os.path.realpath(target).replace("/", "\\")).encode("cp437", "replace")
        # File names reach wine as UTF-8.
        self.check_refused("\u0141\u00f3d\u017a", "OUT", shown,
                           env=dict(os.environ, LC_ALL="C.UTF-8"))

    @posix_only("wine starts no program in a working directory of more than 259 characters")
    def test_the_longest_path_that_a_name_line_holds(self):
        # Four blanks, the path, "\" and an 8.3 name: 510 characters, one read's.
        for length, status in [(493, 0), (494, -227)]:
            with self.subTest(length):
                self.reset_scratch()
                target = make_directory_of_length(self.dir, length)
                # Named from its parent: a name on the command line has at most 259 characters.
                parent, name = os.path.split(os.path.relpath(target, self.dir))
                menu = os.path.relpath(self.path("M"), os.path.join(self.dir, parent))
                write_files(self.dir, {"M": b"**LONGNAME x\nitem\n"})
                done = self.run_brivel(["-gspo", "-f", menu, "-d", name], cwd=parent)
                self.assertEqual(done.code, exit_code(status), done.stderr)
                if status:
                    self.assertEqual(done.files, {"M": b"**LONGNAME x\nitem\n"})
                    continue
                line = b"    " + full_path(target) + b"\\LONGNAME.mnu"
                self.assertEqual(len(line), 510)
                structure = os.path.join(os.path.relpath(target, self.dir), "M.str")
                self.assertIn(line + b"\r\n", done.files[structure])
                built = self.run_brivel(["-bmo", "NEW.MNU", "-f", "M.str"], cwd=target)
                self.assertEqual(built.code, 0, built.stderr)
                self.assertEqual(built.files[os.path.join(os.path.dirname(structure), "NEW.MNU")],
                                 b"**LONGNAME\r\nitem\r\n")

    @posix_only("a directory name that holds a backslash")
    def test_the_split_goes_back_to_the_directory_it_started_in(self):
        # The way back once went by the path text, which led from x\y to x/y, so that
        # ../OUT was x/OUT.
        write_files(self.dir, {"x\\y/M": b"**S\ns\n", "x/y": None, "x/OUT": None, "OUT": None})
        done = self.run_brivel(["-gspo", "-f", "M", "-d", "../OUT"], cwd="x\\y")
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(sorted(done.files), ["OUT/M.str", "OUT/S.mnu", "x\\y/M"])


if __name__ == "__main__":
    unittest.main()
