"""A menu file split and built again by the real binary, in each of the four ways of
splitting it: live header lines come back as their first word, header lines that
travelled inside their pieces (option i) come back whole, every other line as it was,
with CR LF line ends."""

import os
import unittest

from harness import SOURCE, ScratchTestCase, crlf
from test_generate import L, MENU


def first_word(line):
    return line.split(b" ")[0].rstrip(b"\n") + b"\n"


# letters of the split, the menu file that the build gives back
ROUND_TRIPS = [
    ("-gs", [L[0], first_word(L[1]), L[2], first_word(L[3]), L[4], first_word(L[5]), L[6],
             first_word(L[7]), first_word(L[8]), L[9]]),
    ("-gsi", [L[0], first_word(L[1])] + L[2:7] + [first_word(L[7])] + L[8:]),
    ("-gm", [L[0], first_word(L[1])] + L[2:7] + [first_word(L[7])] + L[8:]),
    ("-gmi", L),
]


class RoundTrip(ScratchTestCase):
    def split_and_build(self, letters, menu):
        """The menu file that a split of `menu` with `letters` builds again, in a fresh
        scratch directory."""
        self.setUp()
        split = self.run_brivel([letters, "-f", "MENU.TXT", "-d", "OUT"],
                                {"MENU.TXT": menu, "OUT": None})
        self.assertEqual(split.code, 0, split)
        built = self.run_brivel(["-bm", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
        self.assertEqual(built.code, 0, built)
        return built.files["NEW.MNU"]

    def test_split_and_build_again(self):
        for letters, rebuilt in ROUND_TRIPS:
            with self.subTest(letters):
                self.assertEqual(self.split_and_build(letters, MENU), crlf(b"".join(rebuilt)))

    def test_only_gmi_gives_the_example_back_byte_for_byte(self):
        # The example menu file, CR LF: -gmi gives it back whole; the other ways give back
        # each live header line as its first word, so they differ from it.
        with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
            menu = f.read()
        for letters, whole in [("-gs", False), ("-gsi", False), ("-gm", False), ("-gmi", True)]:
            with self.subTest(letters):
                self.assertEqual(self.split_and_build(letters, menu) == menu, whole)


if __name__ == "__main__":
    unittest.main()
