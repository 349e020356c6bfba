"""The build command of the real binary: the filtered listing of a structure file (-bl)
and the build of a menu file from it (-bm), with the overwrite dialogue typed at a
pseudo-terminal. Standard output, standard error, the exit code and every file of the
scratch directory afterwards are compared exactly."""

import unittest

from harness import (BANNER, DOS, WINDOWS, ScratchTestCase, crlf, exit_code, failed,
                     given_files, read_files)

QUESTION = b"\nOutput menu file %s exists - overwrite <n>: "
AGAIN = b"\nEntered menu file %s exists - overwrite <n>: "
NEW_NAME = (b"Please enter a new filename - (include path and extension)\n"
            b"   Filename (<CR> to quit) : ")
CANCELLED = BANNER + b"\n\nbrivel: Program terminated; Cancelled by user.\n"
INVALID = BANNER + b"\n\nbrivel: Program terminated; Invalid character entered.\n"


def built(name):
    return BANNER + b"\nMenu build completed for %s.\n\n" % name


def listed(name):
    return BANNER + b"\nFilterd listing completed for %s.\n\n" % name


def creating(name):
    return b"\nCreating menu file: %s\n\n" % name


def adding(*paths):
    return b"".join(b"Adding %s to menu file.\n" % path for path in paths)


def comments(count):
    return b"".join(b"; comment %d\n" % number for number in range(1, count + 1))


class BuildTestCase(ScratchTestCase):
    def assert_run(self, result, stdout, stderr, code, files):
        self.assertEqual(result.stdout, stdout)
        self.assertEqual(result.stderr, stderr)
        self.assertEqual(result.code, code)
        self.assertEqual(result.files, given_files(files))


LONG_WORD = b"x" * 600

# name, structure file, listing after the heading
LISTINGS = [
    ("generated with -gs and -gsi",
     b"; Header file - MENU.mnh\r\n    MENU.mnh\r\n***MAIN1 First main menu\r\n"
     b"    MAIN1.mnu\r\n  **SUBA First submenu\r\n    SUBA.mnu\r\n"
     b";  **SUBB Second submenu\r\n    SUBB.mnu\r\n",
     b"    MENU.mnh\n***MAIN1\n    MAIN1.mnu\n  **SUBA\n    SUBA.mnu\n    SUBB.mnu\n"),
    ("odd lines",
     b"\n   \t \n\r\n\t**TAB indented\n**** four\n*** spaced title\n*ONE.mnu\n"
     b"  ;semi.mnu more\nA\x00B.mnu\n\x00HIDDEN.mnu\n  \rCR.mnu\nsub/dir/X.mnu\n"
     b"C:\\Y.mnu\n" + LONG_WORD + b"\nLAST.mnu",
     b"  **TAB\n****\n***\n    *ONE.mnu\n    ;semi.mnu\n    A\x00B.mnu\n"
     b"    sub/dir/X.mnu\n    C:\\Y.mnu\n    " + b"x" * 511 + b"\n    " + b"x" * 89 +
     b"\n    LAST.mnu\n"),
    ("Ctrl-Z ends the file", b"A.mnu\n\x1aB.mnu\n", b"    A.mnu\n"),
    ("comments and blank lines only", b"; one\n\n; two\n", b""),
    ("empty file", b"", b""),
    ("48 comments in a row", b"A.mnu\n" + comments(48) + b"B.mnu\n", b"    A.mnu\n    B.mnu\n"),
]


class FilteredListingTest(BuildTestCase):
    def test_listings(self):
        for name, structure, listing in LISTINGS:
            with self.subTest(name):
                result = self.run_brivel(["-bl", "-f", "S.str"], {"S.str": structure})
                self.assert_run(result, b"\nFiltered listing of S.str\n\n" + listing,
                                listed(b"S.str"), 0, {"S.str": structure})

    def test_listing_wins_over_build(self):
        files = {"S.str": b"A.mnu\n"}
        result = self.run_brivel(["-blm", "NEW.MNU", "-f", "S.str"], files)
        self.assert_run(result, b"\nFiltered listing of S.str\n\n    A.mnu\n", listed(b"S.str"),
                        0, files)

    def test_read_budget_ends_the_listing(self):
        rows = [
            # The 49th comment in a row stands in the message, its line end included.
            ("after a name line", b"A.mnu\n" + comments(49) + b"B.mnu\n", b"    A.mnu\n",
             b"; comment 49\n"),
            # A blank line has become empty when it is skipped.
            ("before any line", b"\n" * 49 + b"A.mnu\n", b"", b""),
        ]
        for name, structure, listing, near in rows:
            with self.subTest(name):
                result = self.run_brivel(["-bl", "-f", "S.str"], {"S.str": structure})
                self.assert_run(
                    result, b"\nFiltered listing of S.str\n\n" + listing,
                    failed(b"brivel: Read error in S.str at or near " + near + b"\n", -104),
                    exit_code(-104), {"S.str": structure})


class MenuBuildTest(BuildTestCase):
    def test_builds_a_split_menu_again(self):
        files = {
            "S.str": b"; Header file - MENU.mnh\r\n    MENU.mnh\r\n***MAIN1 First main menu\r\n"
                     b"    MAIN1.mnu\r\n;  **SUBA First submenu\r\n    SUBA.mnu\r\n"
                     b"***MAIN2 Second\r\n  **SUBC Third\r\n    EMPTY.mnu\r\n",
            "OUT/MENU.mnh": b"Intro text\r\n",
            "OUT/MAIN1.mnu": b"main one body\n",
            # A header line inside a menu source file is copied whole.
            "OUT/SUBA.mnu": b"**SUBA First submenu\r\nsub a body\r\n",
            "OUT/EMPTY.mnu": b"",
        }
        result = self.run_brivel(["-bm", "NEW.MNU", "-f", "S.str", "-d", "OUT"], files)
        self.assert_run(
            result,
            creating(b"NEW.MNU") + adding(b"OUT\\MENU.mnh", b"OUT\\MAIN1.mnu", b"OUT\\SUBA.mnu",
                                          b"OUT\\EMPTY.mnu"),
            built(b"NEW.MNU"), 0,
            dict(files, **{"NEW.MNU": crlf("Intro text\n***MAIN1\nmain one body\n"
                                           "**SUBA First submenu\nsub a body\n***MAIN2\n**SUBC\n")}))

    def test_source_paths(self):
        # name line, the file it names, its text; on POSIX a drive prefix is part of a name
        # (on Windows and DOS it is a drive: test_windows)
        sources = [(b"PLAIN.mnu", "OUT/PLAIN.mnu", b"plain\n"),
                   (b"sub/P.mnu", "sub/P.mnu", b"slash\n"),
                   (b"sub\\R.mnu", "sub/R.mnu", b"backslash\n")]
        if not (WINDOWS or DOS):
            sources += [(b"C:Q.mnu", "C:Q.mnu", b"drive\n"),
                        (b"C:sub/D.mnu", "C:sub/D.mnu", b"drive and slash\n")]
        files = {name: text for _, name, text in sources}
        files["S.str"] = b"".join(line + b"\n" for line, _, _ in sources)
        # The target directory is used as given: its trailing backslash is doubled.
        result = self.run_brivel(["-bm", "NEW.MNU", "-f", "S.str", "-d", "OUT\\"], files)
        shown = [b"OUT\\\\" + line if name.startswith("OUT/") else line.replace(b"/", b"\\")
                 for line, name, _ in sources]
        self.assert_run(result, creating(b"NEW.MNU") + adding(*shown), built(b"NEW.MNU"), 0,
                        dict(files, **{"NEW.MNU": crlf(b"".join(t for *_, t in sources))}))

    def test_line_ends_between_sources(self):
        # A source that ends without a line end has one added before more output follows;
        # the pieces of an over-long line join up again; the last line stays as it was.
        files = {
            "S.str": b"A.mnu\n**SUB menu\nB.mnu\nE.mnu\nC.mnu\nZ.mnu\nL.mnu\n",
            "A.mnu": b"a1\na2",
            "B.mnu": b"b1\x00mid\r\n\x00skipped\r\nb2",
            "E.mnu": b"",
            "C.mnu": b"c1\n",
            "Z.mnu": b"z1\x1aafter Ctrl-Z\n",
            "L.mnu": LONG_WORD + b"\nlast",
        }
        result = self.run_brivel(["-bm", "NEW.MNU", "-f", "S.str"], files)
        self.assert_run(
            result,
            creating(b"NEW.MNU") + adding(b"A.mnu", b"B.mnu", b"E.mnu", b"C.mnu", b"Z.mnu",
                                          b"L.mnu"),
            built(b"NEW.MNU"), 0,
            dict(files, **{"NEW.MNU": crlf(b"a1\na2\n**SUB\nb1\x00mid\nb2\nc1\nz1\n" +
                                           LONG_WORD + b"\nlast")}))

    def test_overwrite_flag_replaces_without_a_question(self):
        files = {"S.str": b"***MAIN one\n  **SUB two\n; comment\n", "NEW.MNU": b"old\r\n"}
        result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "S.str"], files)
        self.assert_run(result, creating(b"NEW.MNU"), built(b"NEW.MNU"), 0,
                        dict(files, **{"NEW.MNU": crlf("***MAIN\n**SUB\n")}))

    def test_end_of_input_at_the_question(self):
        files = {"S.str": b"A.mnu\n", "A.mnu": b"a\n", "NEW.MNU": b"old\r\n"}
        result = self.run_brivel(["-bm", "NEW.MNU", "-f", "S.str"], files)
        self.assert_run(result, QUESTION % b"NEW.MNU", INVALID, exit_code(-901), files)


BIG = b"".join(b"line %06d of a big menu source file\n" % n for n in range(8000))

# name, arguments, files, standard output, message, status; a failed build leaves every file
# as it was and adds none, an output menu file included
FAILURES = [
    ("structure file missing", ["-bm", "NEW.MNU", "-f", "NONE.str"], {}, b"",
     b"brivel: Can not find structure file name: NONE.str\n", -102),
    ("structure file a directory, listing", ["-bl", "-f", "DIR.str"], {"DIR.str": None}, b"",
     b"brivel: Can not open structure file DIR.str.\n", -103),
    ("structure file a directory, build", ["-bm", "NEW.MNU", "-f", "DIR.str"],
     {"DIR.str": None}, b"", b"brivel: Can not open structure file DIR.str.\n", -103),
    ("output in a missing directory", ["-bm", "NODIR\\NEW.MNU", "-f", "S.str"],
     {"S.str": b"A.mnu\n"}, b"", b"brivel: Can not open menu file NODIR\\NEW.MNU for writing.\n",
     -106),
    ("output name empty", ["-bo", "-f", "S.str"], {"S.str": b"A.mnu\n"}, b"",
     b"brivel: Can not open menu file  for writing.\n", -106),
    ("source missing after some copying", ["-bmo", "NEW.MNU", "-f", "S.str", "-d", "OUT"],
     {"S.str": b"***MAIN\n  A.mnu\n  MISSING.mnu\n  B.mnu\n", "OUT/A.mnu": b"a1\n",
      "OUT/B.mnu": b"b1\n", "NEW.MNU": b"the user's own menu\r\n"},
     creating(b"NEW.MNU") + adding(b"OUT\\A.mnu"),
     b"brivel: Menu source file OUT\\MISSING.mnu does not exist.\n", -108),
    # The name is not cut at its NUL byte, so the file A is not taken for it.
    ("source name with a NUL", ["-bm", "NEW.MNU", "-f", "S.str"],
     {"S.str": b"A\x00B.mnu\n", "A": b"a\n"}, creating(b"NEW.MNU"),
     b"brivel: Menu source file A\x00B.mnu does not exist.\n", -108),
    ("source name too long for the host", ["-bm", "NEW.MNU", "-f", "S.str", "-d", "OUT"],
     {"S.str": b"L" * 300 + b"\n", "OUT": None}, creating(b"NEW.MNU"),
     b"brivel: Menu source file OUT\\" + b"L" * 300 + b" does not exist.\n", -108),
    ("source a directory", ["-bm", "NEW.MNU", "-f", "S.str"],
     {"S.str": b"**SUB\nSUBDIR.mnu\n", "SUBDIR.mnu": None}, creating(b"NEW.MNU"),
     b"brivel: Can not open menu read file SUBDIR.mnu.\n", -109),
    ("source read error", ["-bm", "NEW.MNU", "-f", "S.str"],
     {"S.str": b"BAD.mnu\n", "BAD.mnu": b"good\n" + b"\x00\n" * 49 + b"more\n"},
     creating(b"NEW.MNU") + adding(b"BAD.mnu"),
     b"brivel: Read error in BAD.mnu at or near \n", -110),
    ("structure read error", ["-bm", "NEW.MNU", "-f", "S.str"],
     {"S.str": b"A.mnu\n" + comments(49) + b"B.mnu\n", "A.mnu": b"a1\n", "B.mnu": b"b1\n"},
     creating(b"NEW.MNU") + adding(b"A.mnu"),
     b"brivel: Read error in S.str at or near ; comment 49\n\n", -111),
    ("write error found at the close", ["-bmo", "/dev/full", "-f", "S.str"],
     {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a1\n"},
     creating(b"/dev/full") + adding(b"A.mnu"), b"brivel: Write error on /dev/full.\n", -112),
    # The failed write ends the build before the missing source is reached.
    ("write error while copying", ["-bmo", "/dev/full", "-f", "S.str"],
     {"S.str": b"BIG.mnu\nMISSING.mnu\n", "BIG.mnu": BIG},
     creating(b"/dev/full") + adding(b"BIG.mnu"), b"brivel: Write error on /dev/full.\n",
     -112),
    # The close of the output menu file fails too, but the first failure decides.
    ("source missing, output on a full device", ["-bmo", "/dev/full", "-f", "S.str"],
     {"S.str": b"A.mnu\nMISSING.mnu\n", "A.mnu": b"a1\n"},
     creating(b"/dev/full") + adding(b"A.mnu"),
     b"brivel: Menu source file MISSING.mnu does not exist.\n", -108),
    ("output is the structure file", ["-bmo", ".\\S.str", "-f", "S.str"],
     {"S.str": b"***MAIN\n"}, b"", b"brivel: Output menu file .\\S.str is the structure file.\n",
     -113),
    # The output menu file replaces NEW.MNU only at the end, so the source is still whole.
    ("source is the output", ["-bmo", "NEW.MNU", "-f", "S.str", "-d", "."],
     {"S.str": b"***MAIN\nNEW.MNU\n", "NEW.MNU": b"old\n"}, creating(b"NEW.MNU"),
     b"brivel: Menu source file .\\NEW.MNU is the output menu file.\n", -114),
    ("source named like the output that is not there yet", ["-bm", "NEW.MNU", "-f", "S.str"],
     {"S.str": b"***MAIN\nNEW.MNU\n"}, creating(b"NEW.MNU"),
     b"brivel: Menu source file NEW.MNU does not exist.\n", -108),
]


class BuildFailureTest(BuildTestCase):
    def test_failures(self):
        for name, args, files, stdout, message, status in FAILURES:
            with self.subTest(name):
                self.setUp()
                result = self.run_brivel(args, files)
                self.assert_run(result, stdout, failed(message, status), exit_code(status), files)


class OverwriteDialogueTest(BuildTestCase):
    FILES = {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a1\n", "NEW.MNU": b"old\r\n"}
    BUILT = crlf("***MAIN\na1\n")

    def dialogue(self, files, steps, args=("-bm", "NEW.MNU", "-f", "S.str")):
        """Runs a build at the console: each step is a prompt awaited and the answer typed."""
        console = self.console(list(args), files)
        for prompt, answer in steps:
            console.expect(prompt)
            console.type(answer + "\n")
        console.finish()
        return console

    def assert_console(self, console, output, errors, code, files):
        self.assertEqual(console.output, output)
        self.assertEqual(console.errors, errors)
        self.assertEqual(console.code, code)
        self.assertEqual(read_files(self.dir), given_files(files))

    def test_yes_replaces(self):
        for answer in ("y", "Y", "yes"):
            with self.subTest(answer):
                self.setUp()
                console = self.dialogue(self.FILES, [(QUESTION % b"NEW.MNU", answer)])
                self.assert_console(console, QUESTION % b"NEW.MNU" + creating(b"NEW.MNU") +
                                    adding(b"A.mnu"), built(b"NEW.MNU"), 0,
                                    dict(self.FILES, **{"NEW.MNU": self.BUILT}))

    def test_declined_names_until_one_is_free(self):
        files = dict(self.FILES, **{"OTHER.MNU": b"other\r\n"})
        steps = [(QUESTION % b"NEW.MNU", "n"), (NEW_NAME, "OTHER.MNU"),
                 (AGAIN % b"OTHER.MNU", ""), (NEW_NAME, "FRESH.MNU")]
        console = self.dialogue(files, steps)
        self.assert_console(
            console, QUESTION % b"NEW.MNU" + NEW_NAME + AGAIN % b"OTHER.MNU" + NEW_NAME +
            creating(b"FRESH.MNU") + adding(b"A.mnu"),
            built(b"FRESH.MNU"), 0, dict(files, **{"FRESH.MNU": self.BUILT}))

    def test_five_declines(self):
        # An answer counts by its first character only, so " y" is a no. The fifth name
        # typed is never tested: FRESH.MNU is not made.
        files = dict(self.FILES, **{"A%d.MNU" % n: b"taken\r\n" for n in range(1, 5)})
        steps = [(QUESTION % b"NEW.MNU", " y"), (NEW_NAME, "A1.MNU"),
                 (AGAIN % b"A1.MNU", "n"), (NEW_NAME, "A2.MNU"),
                 (AGAIN % b"A2.MNU", ""), (NEW_NAME, "A3.MNU"),
                 (AGAIN % b"A3.MNU", "N"), (NEW_NAME, "A4.MNU"),
                 (AGAIN % b"A4.MNU", "no"), (NEW_NAME, "FRESH.MNU")]
        console = self.dialogue(files, steps)
        asked = QUESTION % b"NEW.MNU" + NEW_NAME + b"".join(
            AGAIN % b"A%d.MNU" % n + NEW_NAME for n in range(1, 5))
        self.assert_console(console, asked,
                            failed(b"brivel: Can not make output menu filename.\n", -105),
                            exit_code(-105), files)

    def test_empty_new_name_cancels(self):
        console = self.dialogue(self.FILES, [(QUESTION % b"NEW.MNU", "n"), (NEW_NAME, "")])
        self.assert_console(console, QUESTION % b"NEW.MNU" + NEW_NAME, CANCELLED,
                            exit_code(-901), self.FILES)

    def test_control_character_in_new_name(self):
        # Ctrl-A, which every console hands over (the console of Windows edits with Escape).
        console = self.dialogue(self.FILES, [(QUESTION % b"NEW.MNU", ""), (NEW_NAME, "NEW\x01")])
        self.assert_console(console, QUESTION % b"NEW.MNU" + NEW_NAME, INVALID,
                            exit_code(-901), self.FILES)

    def test_yes_onto_the_structure_file(self):
        # The dialogue's consent does not let the structure file be emptied.
        files = {"S.str": b"***MAIN\n"}
        console = self.dialogue(files, [(QUESTION % b"S.str", "y")],
                                args=("-bm", "S.str", "-f", "S.str"))
        self.assert_console(console, QUESTION % b"S.str",
                            failed(b"brivel: Output menu file S.str is the structure file.\n",
                                   -113), exit_code(-113), files)


if __name__ == "__main__":
    unittest.main()
