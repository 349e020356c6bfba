"""The header listing of the real binary (-gl) and the opening of the menu file that
every mode of the generate command shares."""

import unittest

from harness import BANNER
from test_generate import GenerateTestCase

LISTED = b"\nMenu header listing completed for %s.\n\n"


def title(name):
    return b"\nMenu header listing of " + name + b"\n\n"


LONG = b"**" + b"x" * 509 + b"***" + b"y" * 86 + b"\n"  # 600 characters

# name, menu file, the listing after its title
LISTINGS = [
    ("no headers", b"plain\n; a comment\n\n", b""),
    ("headers of each kind among ordinary lines",
     b"lead\n***MAIN one\n\nbody\n**SUB two\n* one asterisk\n  **indented\n****FOUR\n;**\n",
     b"***MAIN one\n  **SUB two\n****FOUR\n"),
    ("CR LF line ends", b"***A\r\nx\r\n**B\r\n", b"***A\n  **B\n"),
    ("a lone CR stays", b"**A\r\r\n", b"  **A\r\n"),
    # Its first 511 characters are a submenu header without a line end; the rest is a
    # line of its own, here a main menu header.
    ("600 characters", LONG, b"  " + LONG[:511] + LONG[511:]),
    ("a Ctrl-Z ends the file", b"**A\n\x1a**B\n", b"  **A\n"),
    ("a last line without a line end", b"***A\n**Z", b"***A\n  **Z"),
    ("lines of NUL first are skipped", b"\0**hidden\n" * 48 + b"**S \0kept\n",
     b"  **S \0kept\n"),
    ("49 empty lines ending the file without a line end", b"\0\n" * 48 + b"\0", b""),
]


class HeaderListing(GenerateTestCase):
    def test_listings(self):
        for name, menu, listing in LISTINGS:
            with self.subTest(name):
                self.reset_scratch()
                done = self.run_brivel(["-gl", "-f", "M.TXT"], {"M.TXT": menu})
                self.check_run(done, title(b"M.TXT") + listing, BANNER + LISTED % b"M.TXT", 0,
                               {"M.TXT": menu})

    def test_directory_and_other_letters_have_no_effect(self):
        menu = b"**S\n"
        done = self.run_brivel(["-gloip", "-f", "M.TXT", "-d", "NOPE"], {"M.TXT": menu})
        self.check_run(done, title(b"M.TXT") + b"  **S\n", BANNER + LISTED % b"M.TXT", 0,
                       {"M.TXT": menu})

    def test_49_empty_lines_are_a_read_error(self):
        menu = b"***A\n" + b"\0\n" * 49 + b"**B\n"
        done = self.run_brivel(["-gl", "-f", "M.TXT"], {"M.TXT": menu})
        self.check_failure(done, title(b"M.TXT") + b"***A\n",
                           b"brivel: Read error in M.TXT at or near \n", -204, {"M.TXT": menu})


class MenuFileOpening(GenerateTestCase):
    def test_missing_menu_file(self):
        for letters in ["-gl", "-gs", "-gm"]:
            with self.subTest(letters):
                done = self.run_brivel([letters, "-f", "dir/NONE.TXT"])
                self.check_failure(done, b"", b"brivel: Can not find menu file: dir/NONE.TXT\n",
                                   -202, {})

    def test_directory_as_menu_file(self):
        for letters in ["-gl", "-gs", "-gm"]:
            with self.subTest(letters):
                done = self.run_brivel([letters, "-f", "MENUS"], {"MENUS": None})
                self.check_failure(done, b"", b"brivel: Can not open menu file MENUS.\n", -203,
                                   {})


if __name__ == "__main__":
    unittest.main()
