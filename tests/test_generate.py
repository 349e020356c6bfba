"""The split of a menu file by the real binary (-gs and -gm): the ten-line MENU.TXT in
both modes with and without the options i and p, and the edge cases of the routing of
lines. Every file is compared byte for byte on disk, and no other file may appear.

The fixtures and the checking base class here are shared with the other
test_generate_*.py files."""

import os
import shutil
import unittest

from harness import BANNER, ScratchTestCase, crlf, exit_code, exit_line, full_path, written_files

# The worked example, one line a row.
L = [
    b"Intro text\n",
    b"***MAIN1 First main menu\n",
    b"main one body\n",
    b"**SUBA First submenu\n",
    b"sub a body\n",
    b"**SUBB Second submenu\n",
    b"sub b body\n",
    b"***MAIN2 Second main menu\n",
    b"**SUBC Third submenu\n",
    b"sub c body\n",
]
MENU = b"".join(L)

SUBMENUS_DONE = b"\nSubmenu extraction completed for %s.\n\n"
MAIN_MENUS_DONE = b"\nMain menu extraction completed for %s.\n\n"


def name_line(where, plain):
    return b"    " + where + plain + b"\n"


class GenerateTestCase(ScratchTestCase):
    """Runs brivel and checks both streams and every file of the scratch directory."""

    def reset_scratch(self):
        """Empties the scratch directory, for the next row of a table."""
        shutil.rmtree(self.dir)
        os.makedirs(self.dir)

    def check_run(self, done, stdout, stderr, code, files):
        self.assertEqual(done.stdout, stdout)
        self.assertEqual(done.stderr, stderr)
        self.assertEqual(done.code, code)
        self.assertEqual(done.files, files)

    def check_failure(self, done, stdout, message, status, files, progress=b""):
        """A failed run: its progress on stderr, its message, its exit status line and its
        exit code."""
        self.check_run(done, stdout, BANNER + progress + message + exit_line(status),
                       exit_code(status), files)


def submenu_split(out=b"", where=b"", comment=b""):
    """Mode 2 on MENU: stdout, the progress on stderr and the generated files. `out`
    stands before each path (the target directory), `where` before each plain name of a
    name line (option p), `comment` before each submenu header line (option i)."""
    header = L if comment else [b""] * len(L)
    structure = (b"; Header file - MENU.mnh\n" + name_line(where, b"MENU.mnh")
                 + L[1] + name_line(where, b"MAIN1.mnu")
                 + comment + b"  " + L[3] + name_line(where, b"SUBA.mnu")
                 + comment + b"  " + L[5] + name_line(where, b"SUBB.mnu")
                 + L[7]
                 + comment + b"  " + L[8] + name_line(where, b"SUBC.mnu"))
    stdout = (b"\nCreating structure file: " + out + b"MENU.str\n\n"
              b"Writing header file: " + out + b"MENU.mnh\n"
              b"Writing main menu header to structure file: " + L[1]
              + b"Writing submenu file: " + out + b"SUBA.mnu.\n"
              b"Writing submenu file: " + out + b"SUBB.mnu.\n"
              b"Writing main menu header to structure file: " + L[7]
              + b"Writing submenu file: " + out + b"SUBC.mnu.\n")
    progress = b"Writing main menu file: " + out + b"MAIN1.mnu\n"
    files = {"MENU.str": structure, "MENU.mnh": L[0], "MAIN1.mnu": L[2],
             "SUBA.mnu": header[3] + L[4], "SUBB.mnu": header[5] + L[6],
             "SUBC.mnu": header[8] + L[9]}
    return stdout, progress, files


def main_menu_split(out=b"", where=b"", comment=b""):
    """Mode 3 on MENU, as submenu_split; `comment` stands before each main menu header."""
    header = L if comment else [b""] * len(L)
    structure = (b"; Header file - MENU.mnh\n" + name_line(where, b"MENU.mnh")
                 + comment + L[1] + name_line(where, b"MAIN1.mnu")
                 + comment + L[7] + name_line(where, b"MAIN2.mnu"))
    stdout = (b"\nCreating structure file: " + out + b"MENU.str\n\n"
              b"Writing header file: " + out + b"MENU.mnh\n"
              b"Writing main menu file: " + out + b"MAIN1.mnu.\n"
              b"Writing main menu file: " + out + b"MAIN2.mnu.\n")
    files = {"MENU.str": structure, "MENU.mnh": L[0],
             "MAIN1.mnu": header[1] + b"".join(L[2:7]), "MAIN2.mnu": header[7] + L[8] + L[9]}
    return stdout, b"", files


class WorkedExample(GenerateTestCase):
    def check_split(self, args, split, done_message, directory="", **parts):
        out = directory.encode() + b"\\" if directory else b""
        stdout, progress, generated = split(out=out, **parts)
        prefix = directory + "/" if directory else ""
        files = {prefix + name: text for name, text in written_files(generated).items()}
        files["MENU.TXT"] = MENU
        inputs = {"MENU.TXT": MENU}
        if directory:
            inputs[directory] = None
        done = self.run_brivel(args, inputs)
        self.check_run(done, stdout, BANNER + progress + done_message % b"MENU.TXT", 0, files)

    def test_modes_and_options(self):
        here = full_path(self.dir) + b"\\"
        rows = [
            ("submenus", ["-gs"], submenu_split, SUBMENUS_DONE, "", {}),
            ("submenus with i", ["-gsi"], submenu_split, SUBMENUS_DONE, "", {"comment": b";"}),
            ("submenus with p", ["-gsp"], submenu_split, SUBMENUS_DONE, "", {"where": here}),
            ("submenus with p into OUT", ["-gPs"], submenu_split, SUBMENUS_DONE, "OUT",
             {"where": here + b"OUT\\"}),
            ("submenus with i and p into OUT", ["-gs", "-gip"], submenu_split, SUBMENUS_DONE,
             "OUT", {"where": here + b"OUT\\", "comment": b";"}),
            ("main menus", ["-gm"], main_menu_split, MAIN_MENUS_DONE, "", {}),
            ("main menus with i", ["-gMI"], main_menu_split, MAIN_MENUS_DONE, "",
             {"comment": b";"}),
            ("main menus with p", ["-gmp"], main_menu_split, MAIN_MENUS_DONE, "", {"where": here}),
            ("main menus with i and p into OUT", ["-gmpi"], main_menu_split, MAIN_MENUS_DONE,
             "OUT", {"where": here + b"OUT\\", "comment": b";"}),
            # Two i letters count as one p: the path, but no headers in the pieces.
            ("main menus with ii", ["-gmii"], main_menu_split, MAIN_MENUS_DONE, "",
             {"where": here}),
        ]
        for name, letters, split, done_message, directory, parts in rows:
            with self.subTest(name):
                self.reset_scratch()
                args = letters + ["-f", "MENU.TXT"] + (["-d", directory] if directory else [])
                self.check_split(args, split, done_message, directory, **parts)

    def test_cr_lf_menu_file_splits_the_same(self):
        stdout, progress, generated = submenu_split()
        done = self.run_brivel(["-gs", "-f", "MENU.TXT"], {"MENU.TXT": crlf(MENU)})
        self.check_run(done, stdout, BANNER + progress + SUBMENUS_DONE % b"MENU.TXT", 0,
                       dict(written_files(generated), **{"MENU.TXT": crlf(MENU)}))

    def test_target_directory_with_trailing_separators(self):
        # One trailing separator of either kind goes; of two, the last goes and the
        # joins do not double the other one. A typed path is shown as typed.
        for typed, structure in [("OUT/", b"OUT\\MENU.str"), ("OUT\\", b"OUT\\MENU.str"),
                                 ("OUT//", b"OUT/MENU.str"),
                                 (self.dir + "/OUT/", self.dir.encode() + b"/OUT\\MENU.str")]:
            with self.subTest(typed):
                self.reset_scratch()
                done = self.run_brivel(["-gm", "-f", "MENU.TXT", "-d", typed],
                                       {"MENU.TXT": MENU, "OUT": None})
                self.assertEqual(done.code, 0, done)
                self.assertTrue(done.stdout.startswith(
                    b"\nCreating structure file: " + structure + b"\n\n"), done.stdout)
                self.assertEqual(sorted(done.files),
                                 ["MENU.TXT", "OUT/MAIN1.mnu", "OUT/MAIN2.mnu", "OUT/MENU.mnh",
                                  "OUT/MENU.str"])

    def test_menu_file_name_with_a_directory_and_several_dots(self):
        menu = b"lead\n**S x\ns\n"
        for typed in ["menus/A.B.C", "menus\\A.B.C"]:
            with self.subTest(typed):
                self.reset_scratch()
                done = self.run_brivel(["-gs", "-f", typed], {"menus/A.B.C": menu})
                # The pieces lie in the working directory, never next to the menu file.
                self.check_run(
                    done,
                    b"\nCreating structure file: A.str\n\nWriting header file: A.mnh\n"
                    b"Writing submenu file: S.mnu.\n",
                    BANNER + SUBMENUS_DONE % typed.encode(), 0,
                    dict(written_files({"A.str": b"; Header file - A.mnh\n    A.mnh\n  **S x\n"
                                           b"    S.mnu\n",
                                  "A.mnh": b"lead\n", "S.mnu": b"s\n"}),
                         **{"menus/A.B.C": menu}))


# Edge cases of the routing: name, letters of -g, menu file, stdout, progress on
# stderr, generated files (each written with CR LF line ends).
ROUTING = [
    ("menu file beginning with a header has no header file", "-gs",
     b"**S1 x\none\n",
     b"\nCreating structure file: M.str\n\nWriting submenu file: S1.mnu.\n", b"",
     {"M.str": b"  **S1 x\n    S1.mnu\n", "S1.mnu": b"one\n"}),
    ("main header directly followed by a submenu header has no body file", "-gs",
     b"***MAIN x\n**SUB y\ns\n",
     b"\nCreating structure file: M.str\n\nWriting main menu header to structure file: "
     b"***MAIN x\nWriting submenu file: SUB.mnu.\n", b"",
     {"M.str": b"***MAIN x\n  **SUB y\n    SUB.mnu\n", "SUB.mnu": b"s\n"}),
    ("a blank line before the first header makes the header file", "-gm",
     b"\n***A\na\n",
     b"\nCreating structure file: M.str\n\nWriting header file: M.mnh\n"
     b"Writing main menu file: A.mnu.\n", b"",
     {"M.str": b"; Header file - M.mnh\n    M.mnh\n***A\n    A.mnu\n", "M.mnh": b"\n",
      "A.mnu": b"a\n"}),
    ("blanks after the asterisks", "-gm",
     b"***  MAIN1 Title\nm\n",
     b"\nCreating structure file: M.str\n\nWriting main menu file: MAIN1.mnu.\n", b"",
     {"M.str": b"***  MAIN1 Title\n    MAIN1.mnu\n", "MAIN1.mnu": b"m\n"}),
    ("a name text cut at its first dot, four asterisks a main header", "-gm",
     b"****SUB.TXT x\nm\n",
     b"\nCreating structure file: M.str\n\nWriting main menu file: SUB.mnu.\n", b"",
     {"M.str": b"****SUB.TXT x\n    SUB.mnu\n", "SUB.mnu": b"m\n"}),
    ("mode 3 copies submenu headers into the open file, the header file too", "-gm",
     b"lead\n**S1\ns1\n***A\n**S2\ns2\n",
     b"\nCreating structure file: M.str\n\nWriting header file: M.mnh\n"
     b"Writing main menu file: A.mnu.\n", b"",
     {"M.str": b"; Header file - M.mnh\n    M.mnh\n***A\n    A.mnu\n",
      "M.mnh": b"lead\n**S1\ns1\n", "A.mnu": b"**S2\ns2\n"}),
    ("mode 3: a first submenu header goes nowhere and names a body file", "-gm",
     b"**SUBX x\nbody\n***A\na\n",
     b"\nCreating structure file: M.str\n\nWriting main menu file: A.mnu.\n",
     b"Writing main menu file: SUBX.mnu\n",
     {"M.str": b"    SUBX.mnu\n***A\n    A.mnu\n", "SUBX.mnu": b"body\n", "A.mnu": b"a\n"}),
    ("mode 2 with i comments only the submenu headers", "-gsi",
     b"***A\na\n**S\ns\n",
     b"\nCreating structure file: M.str\n\nWriting main menu header to structure file: ***A\n"
     b"Writing submenu file: S.mnu.\n",
     b"Writing main menu file: A.mnu\n",
     {"M.str": b"***A\n    A.mnu\n;  **S\n    S.mnu\n", "A.mnu": b"a\n", "S.mnu": b"**S\ns\n"}),
    ("a wanted header on the last line, without a line end", "-gsi",
     b"lead\n**LAST x",
     b"\nCreating structure file: M.str\n\nWriting header file: M.mnh\n"
     b"Writing submenu file: LAST.mnu.\n", b"",
     # The structure file ends the header line, so the name line stands on its own;
     # the piece keeps the line as it was.
     {"M.str": b"; Header file - M.mnh\n    M.mnh\n;  **LAST x\n    LAST.mnu\n",
      "M.mnh": b"lead\n", "LAST.mnu": b"**LAST x"}),
    ("a main header on the last line, without a line end", "-gs",
     b"**S\ns\n***END",
     b"\nCreating structure file: M.str\n\nWriting submenu file: S.mnu.\n"
     b"Writing main menu header to structure file: ***END", b"",
     {"M.str": b"  **S\n    S.mnu\n***END\n", "S.mnu": b"s\n"}),
    ("a second main header after a body ends the body file", "-gs",
     b"***A\na1\na2\n***B\nb\n**S\n",
     b"\nCreating structure file: M.str\n\nWriting main menu header to structure file: ***A\n"
     b"Writing main menu header to structure file: ***B\nWriting submenu file: S.mnu.\n",
     b"Writing main menu file: A.mnu\nWriting main menu file: B.mnu\n",
     {"M.str": b"***A\n    A.mnu\n***B\n    B.mnu\n  **S\n    S.mnu\n",
      "A.mnu": b"a1\na2\n", "B.mnu": b"b\n", "S.mnu": b""}),
    ("lines of NUL first are skipped, a NUL later is kept", "-gs",
     b"\0lost\n**S x\0y\n\0gone\nkept\0byte\n",
     b"\nCreating structure file: M.str\n\nWriting submenu file: S.mnu.\n", b"",
     {"M.str": b"  **S x\0y\n    S.mnu\n", "S.mnu": b"kept\0byte\n"}),
    ("a line of 600 characters goes on as two pieces", "-gs",
     b"**S\n" + b"x" * 511 + b"**T " + b"y" * 85 + b"\n",
     b"\nCreating structure file: M.str\n\nWriting submenu file: S.mnu.\n"
     b"Writing submenu file: T.mnu.\n", b"",
     {"M.str": b"  **S\n    S.mnu\n  **T " + b"y" * 85 + b"\n    T.mnu\n", "S.mnu": b"x" * 511,
      "T.mnu": b""}),
    ("a Ctrl-Z ends the menu file", "-gs",
     b"**S\ns\n\x1a**T\nt\n",
     b"\nCreating structure file: M.str\n\nWriting submenu file: S.mnu.\n", b"",
     {"M.str": b"  **S\n    S.mnu\n", "S.mnu": b"s\n"}),
]


class Routing(GenerateTestCase):
    def test_edge_cases(self):
        for name, letters, menu, stdout, progress, generated in ROUTING:
            with self.subTest(name):
                self.reset_scratch()
                done = self.run_brivel([letters, "-f", "M"], {"M": menu})
                ending = SUBMENUS_DONE if "s" in letters else MAIN_MENUS_DONE
                self.check_run(done, stdout, BANNER + progress + ending % b"M", 0,
                               dict(written_files(generated), M=menu))

    def test_duplicate_first_word_with_o_replaces_a_file_from_before_the_run(self):
        done = self.run_brivel(["-gso", "-f", "M"], {"M": b"**S one\n1\n", "S.mnu": b"old\n",
                                                     "M.str": b"old\n"})
        self.check_run(done,
                       b"\nCreating structure file: M.str\n\nWriting submenu file: S.mnu.\n",
                       BANNER + SUBMENUS_DONE % b"M", 0,
                       dict(written_files({"M.str": b"  **S one\n    S.mnu\n", "S.mnu": b"1\n"}),
                            M=b"**S one\n1\n"))


class LongHeaderLines(GenerateTestCase):
    def test_a_header_line_too_long_for_one_read_of_the_structure_file_is_cut_there(self):
        # ";  " and a header of 509 characters take 512: uncut, the last character and the
        # line end would read back as a name line "x" that names no file.
        header = b"**LONG " + b"x" * 502 + b"\n"
        menu = header + b"body\n"
        done = self.run_brivel(["-gsi", "-f", "M"], {"M": menu})
        self.assertEqual(done.code, 0, done)
        self.assertEqual(done.files["M.str"], crlf(b";  " + header[:507] + b"\n    LONG.mnu\n"))
        self.assertEqual(done.files["LONG.mnu"], crlf(menu), "the piece keeps the whole line")
        built = self.run_brivel(["-bmo", "NEW.MNU", "-f", "M.str"])
        self.assertEqual(built.code, 0, built)
        self.assertEqual(built.files["NEW.MNU"], crlf(menu))


if __name__ == "__main__":
    unittest.main()
