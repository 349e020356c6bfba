"""The split (-gs, -gm) at the console, on a pseudo-terminal as a person types: the
questions before a file is replaced, refused and replaced names, five passes, a
cancelled answer and Ctrl-C. Both streams and the files on disk are compared byte for
byte."""

import unittest

from harness import BANNER, exit_code, exit_line, read_files, written_files
from test_generate import MAIN_MENUS_DONE, SUBMENUS_DONE, GenerateTestCase

PROMPT = b"Please enter a new filename - (no paths or extensions)\nFilename (<CR> to quit) : "
TERMINATED = b"\n\nbrivel: Program terminated\n"


def creating(path):
    return b"\nCreating structure file: " + path + b"\n\n"


def question(kind, path):
    return b"\n" + kind + b" file " + path + b" exists - overwrite <n>: "


def entered(path):
    return b"\nEntered file " + path + b" exists - overwrite <n>: "


class Dialogue(GenerateTestCase):
    def converse(self, args, files, turns):
        """Runs brivel at the console: for each (prompt, answer) of `turns` waits until
        standard output ends with all that was shown so far and then types the answer.
        Returns the run and its exit code."""
        run = self.console(args, files)
        shown = b""
        for prompt, answer in turns:
            shown += prompt
            run.expect(shown)
            if answer is None:
                run.interrupt()
            else:
                run.type(answer)
        return run, run.finish()

    def check_console(self, run, code, stdout, stderr, expected_code, files):
        self.assertEqual(run.output, stdout)
        self.assertEqual(run.errors, stderr)
        self.assertEqual(code, expected_code)
        self.assertEqual(read_files(self.dir), files)

    def test_replacing_the_structure_file(self):
        menu = b"**S\ns\n"
        asked = question(b"Structure", b"M.str")
        run, code = self.converse(["-gs", "-f", "M"], {"M": menu, "M.str": b"old\n"},
                                  [(asked, "y\n")])
        self.check_console(run, code,
                           asked + b"\n" + creating(b"M.str") + b"Writing submenu file: S.mnu.\n",
                           BANNER + SUBMENUS_DONE % b"M", 0,
                           dict(written_files({"M.str": b"  **S\n    S.mnu\n", "S.mnu": b"s\n"}), M=menu))

    def test_declining_a_piece_and_naming_another(self):
        menu = b"**S x\ns\n"
        asked = creating(b"OUT\\M.str") + question(b"Output menu", b"OUT\\S.mnu")
        run, code = self.converse(["-gs", "-f", "M", "-d", "OUT"],
                                  {"M": menu, "OUT/S.mnu": b"old\n"},
                                  [(asked, "n\n"), (PROMPT, "NEW.TXT and more\n")])
        self.check_console(run, code, asked + PROMPT + b"\nWriting submenu file: OUT\\NEW.mnu.\n",
                           BANNER + SUBMENUS_DONE % b"M", 0,
                           dict(written_files({"OUT/M.str": b"  **S x\n    NEW.mnu\n",
                                         "OUT/NEW.mnu": b"s\n"}),
                                **{"M": menu, "OUT/S.mnu": b"old\n"}))

    def test_a_second_header_with_the_same_first_word_is_asked_about(self):
        menu = b"**S one\n1\n**S two\n2\n"
        asked = (creating(b"M.str") + b"Writing submenu file: S.mnu.\n"
                 + question(b"Output menu", b"S.mnu"))
        # With o the file of the first header is not replaced silently; without o too.
        rows = [
            ("o, replaced", "-gso", [(asked, "y\n")], b"\nWriting submenu file: S.mnu.\n",
             {"M.str": b"  **S one\n    S.mnu\n  **S two\n    S.mnu\n", "S.mnu": b"2\n"}),
            ("declined and renamed", "-gs", [(asked, "\n"), (PROMPT, "T\n")],
             b"\nWriting submenu file: T.mnu.\n",
             {"M.str": b"  **S one\n    S.mnu\n  **S two\n    T.mnu\n", "S.mnu": b"1\n",
              "T.mnu": b"2\n"}),
        ]
        for name, letters, turns, rest, generated in rows:
            with self.subTest(name):
                self.reset_scratch()
                run, code = self.converse([letters, "-f", "M"], {"M": menu}, turns)
                self.check_console(run, code, b"".join(p for p, _ in turns) + rest,
                                   BANNER + SUBMENUS_DONE % b"M", 0,
                                   dict(written_files(generated), M=menu))

    def test_with_o_a_typed_name_of_a_file_this_run_wrote_is_asked_about_too(self):
        menu = b"**S one\n1\n**T two\n2\n**S three\n3\n"
        asked = (creating(b"M.str") + b"Writing submenu file: S.mnu.\nWriting submenu file: T.mnu.\n"
                 + question(b"Output menu", b"S.mnu"))
        turns = [(asked, "n\n"), (PROMPT, "T\n"), (b"\n" + entered(b"T.mnu"), "n\n"),
                 (PROMPT, "U\n")]
        run, code = self.converse(["-gso", "-f", "M"], {"M": menu}, turns)
        self.check_console(run, code, b"".join(p for p, _ in turns) + b"\nWriting submenu file: U.mnu.\n",
                           BANNER + SUBMENUS_DONE % b"M", 0,
                           dict(written_files({"M.str": b"  **S one\n    S.mnu\n  **T two\n    T.mnu\n"
                                                  b"  **S three\n    U.mnu\n",
                                         "S.mnu": b"1\n", "T.mnu": b"2\n", "U.mnu": b"3\n"}),
                                M=menu))

    def test_a_header_name_longer_than_eight_characters(self):
        menu = b"***MAINMENU12 Title\nm\n"
        asked = (creating(b"M.str") + b"\nFor menu header: ***MAINMENU12 Title\n"
                 b"Extracted output menu filename MAINMENU12 is to long.\n" + PROMPT)
        run, code = self.converse(["-gm", "-f", "M"], {"M": menu}, [(asked, "MAIN\n")])
        # The structure file keeps the header line; only the name line has the new name.
        self.check_console(run, code, asked + b"\nWriting main menu file: MAIN.mnu.\n",
                           BANNER + MAIN_MENUS_DONE % b"M", 0,
                           dict(written_files({"M.str": b"***MAINMENU12 Title\n    MAIN.mnu\n",
                                         "MAIN.mnu": b"m\n"}), M=menu))

    def test_too_long_names_show_the_menu_file_or_the_saved_header(self):
        menu = b"lead\n***LONGMAINNAME x\nbody\n**S\n"
        turns = [
            (b"\nFor menu header: LONGMENUNAME.TXTExtracted structure filename LONGMENUNAME "
             b"is to long.\n" + PROMPT, "MENU\n"),
            (b"\n" + creating(b"MENU.str") + b"\nFor menu header: LONGMENUNAME.TXTExtracted "
             b"header filename LONGMENUNAME is to long.\n" + PROMPT, "HEAD\n"),
            (b"\nWriting header file: HEAD.mnh\n"
             b"Writing main menu header to structure file: ***LONGMAINNAME x\n"
             b"\nFor menu header: ***LONGMAINNAME x\n"
             b"Extracted output menu filename LONGMAINNAME is to long.\n" + PROMPT, "BODY\n"),
        ]
        run, code = self.converse(["-gs", "-f", "LONGMENUNAME.TXT"], {"LONGMENUNAME.TXT": menu},
                                  turns)
        self.check_console(
            run, code, b"".join(p for p, _ in turns) + b"\nWriting submenu file: S.mnu.\n",
            BANNER + b"Writing main menu file: BODY.mnu\n" + SUBMENUS_DONE % b"LONGMENUNAME.TXT",
            0, dict(written_files({"MENU.str": b"; Header file - HEAD.mnh\n    HEAD.mnh\n"
                                         b"***LONGMAINNAME x\n    BODY.mnu\n  **S\n    S.mnu\n",
                             "HEAD.mnh": b"lead\n", "BODY.mnu": b"body\n", "S.mnu": b""}),
                    **{"LONGMENUNAME.TXT": menu}))

    def test_five_passes_without_a_name(self):
        rows = [
            ("structure file", ["-gs"], b"**S\n", {"M.str": b"old\n"},
             # Each question is declined and the same name typed again.
             [(question(b"Structure", b"M.str"), "n\n"), (PROMPT, "M\n")]
             + [(b"\n" + entered(b"M.str"), "N\n"), (PROMPT, "M\n")] * 4,
             b"\n", b"brivel: Can not make structure filename.\n", -211, {}),
            ("wanted menu file", ["-gs"], b"**LONGNAME12 x\n", {},
             [(creating(b"M.str") + b"\nFor menu header: **LONGNAME12 x\n"
               b"Extracted output menu filename LONGNAME12 is to long.\n" + PROMPT, "A:B\n"),
              (b"\n\nInvalid character in output menu filename A:B.\n" + PROMPT, "NINECHARS\n"),
              (b"\n\nEntered filename NINECHARS to long\n" + PROMPT, "A/LONGNAMEX\n"),
              (b"\n\nInvalid character in output menu filename A/LONGNAMEX.\n"
               b"\nEntered filename A/LONGNAMEX to long\n" + PROMPT, ".x\n"),
              # The fifth answer is read, but never tested.
              (b"\n\nEmpty output menu filename.\n" + PROMPT, "GOOD\n")],
             b"\n", b"brivel: Can not make output menu filename.\n", -214, {}),
            ("header file", ["-gm", "-d", "OUT"], b"lead\n***A\n", {"OUT/M.mnh": b"old\n"},
             [(creating(b"OUT\\M.str") + question(b"Header", b"OUT\\M.mnh"), "n\n"),
              (PROMPT, "M\n")] + [(b"\n" + entered(b"OUT\\M.mnh"), "\n"), (PROMPT, "M\n")] * 4,
             b"\n", b"brivel: Can not make header filename.\n", -217, {}),
        ]
        for name, letters, menu, others, turns, rest, message, status, generated in rows:
            with self.subTest(name):
                self.reset_scratch()
                args = letters[:1] + ["-f", "M"] + letters[1:]
                run, code = self.converse(args, dict(others, M=menu), turns)
                self.check_console(run, code, b"".join(p for p, _ in turns) + rest,
                                   BANNER + message + exit_line(status), exit_code(status),
                                   dict(written_files(generated), M=menu, **others))

    def test_ending_the_run_at_a_question(self):
        menu = b"**A\na\n**S\ns\n"
        asked = (creating(b"M.str") + b"Writing submenu file: A.mnu.\n"
                 + question(b"Output menu", b"S.mnu"))
        rows = [
            ("cancelled", [(asked, "n\n"), (PROMPT, "\n")],
             b"\n\nbrivel: Program terminated; Cancelled by user.\n", 123),
            ("a tab in the name", [(asked, "n\n"), (PROMPT, "NEW\tNAME\n")],
             b"\n\nbrivel: Program terminated; Invalid character entered.\n", 123),
            ("Ctrl-C", [(asked, None)], TERMINATED, 122),
        ]
        for name, turns, ending, expected_code in rows:
            with self.subTest(name):
                self.reset_scratch()
                run, code = self.converse(["-gs", "-f", "M"], {"M": menu, "S.mnu": b"old\n"},
                                          turns)
                # The piece written before the end is gone, the old one stays as it was,
                # and the structure file of an unfinished split is not left.
                self.check_console(run, code, b"".join(p for p, _ in turns), BANNER + ending,
                                   expected_code, {"M": menu, "S.mnu": b"old\n"})

    def test_agreeing_to_replace_the_menu_file_itself(self):
        menu = b"**S\ns\n"
        asked = creating(b"S.str") + question(b"Output menu", b"S.mnu")
        run, code = self.converse(["-gs", "-f", "S.mnu"], {"S.mnu": menu}, [(asked, "y\n")])
        self.check_console(run, code, asked + b"\n",
                           BANNER + b"brivel: S.mnu is the menu file being split.\n"
                           + exit_line(-225), exit_code(-225),
                           {"S.mnu": menu})

    def test_names_that_dos_and_windows_cannot_hold(self):
        # header word, its message; each is refused as a header word and as a typed name
        refused = [
            (b"CON", b"\nReserved output menu filename CON.\n"),
            (b"con", b"\nReserved output menu filename con.\n"),
            (b"Com1", b"\nReserved output menu filename Com1.\n"),
            (b"LPT9", b"\nReserved output menu filename LPT9.\n"),
            (b"CLOCK$", b"\nReserved output menu filename CLOCK$.\n"),
            (b"NUL.TXT", b"\nReserved output menu filename NUL.\n"),
            (b"What?", b"\nInvalid character in output menu filename What?.\n"),
            (b"A|B", b"\nInvalid character in output menu filename A|B.\n"),
            (b"COM0", b"\nReserved output menu filename COM0.\n"),
            (b"lpt0", b"\nReserved output menu filename lpt0.\n"),
            (b"A=B+C", b"\nInvalid character in output menu filename A=B+C.\n"),
            (b"[A]", b"\nInvalid character in output menu filename [A].\n"),
            (b"A,B;C", b"\nInvalid character in output menu filename A,B;C.\n"),
        ]
        passing = [b"LPT10", b"CONX", b"CON1", b"COM", b"A-B_C"]
        menu = b"".join(b"***%s title\n%d\n" % (word, n) for n, (word, _) in enumerate(refused))
        menu += b"".join(b"***%s title\nok\n" % word for word in passing)
        turns, structure, pieces = [], b"", {}
        shown = creating(b"M.str")
        for n, (word, message) in enumerate(refused):
            typed, typed_message = refused[(n + 1) % len(refused)]
            turns += [(shown + message + PROMPT, typed.decode() + "\n"),
                      (b"\n" + typed_message + PROMPT, "G%d\n" % n)]
            shown = b"\nWriting main menu file: G%d.mnu.\n" % n
            structure += b"***%s title\n    G%d.mnu\n" % (word, n)
            pieces["G%d.mnu" % n] = b"%d\n" % n
        rest = shown + b"".join(b"Writing main menu file: %s.mnu.\n" % word for word in passing)
        structure += b"".join(b"***%s title\n    %s.mnu\n" % (word, word) for word in passing)
        pieces.update({word.decode() + ".mnu": b"ok\n" for word in passing})
        run, code = self.converse(["-gm", "-f", "M"], {"M": menu}, turns)
        self.check_console(run, code, b"".join(p for p, _ in turns) + rest,
                           BANNER + MAIN_MENUS_DONE % b"M", 0,
                           dict(written_files(dict(pieces, **{"M.str": structure})), M=menu))


if __name__ == "__main__":
    unittest.main()
