"""Menu files and menu source files of several hundred KiB through the real binary, so
that lines cross the 64 KiB blocks in which files are read: line ends of both kinds,
over-long lines, lone CRs, NUL bytes and Ctrl-Z. The build and the split must give every
byte that a line-by-line text-mode copy gives; the expected files come from a small model
of that copy here."""

import random
import unittest

from harness import ScratchTestCase, crlf

BLOCK = 64 * 1024


def as_read(data):
    """`data` as a text-mode read gives it: up to a Ctrl-Z, each CR LF pair one LF."""
    return data.split(b"\x1a")[0].replace(b"\r\n", b"\n")


def pieces(text):
    """The reads of `text`: each line through its LF, cut every 511 characters."""
    for line in text.splitlines(keepends=True):
        for start in range(0, len(line), 511):
            yield line[start:start + 511]


def copied(sources):
    """The build's copy of `sources` in turn: the pieces that do not begin with NUL, and a
    line end before the next output when a source ends without one."""
    out, open_line = b"", False
    for data in sources:
        written = [piece for piece in pieces(as_read(data)) if not piece.startswith(b"\0")]
        if written:
            out += (b"\n" if open_line else b"") + b"".join(written)
            open_line = not written[-1].endswith(b"\n")
    return crlf(out)


def item_lines(rng, count, dos_share, odd=True):
    """`count` menu item lines; a `dos_share` of them end with CR LF, the others with LF.
    With `odd`, some are over-long, hold a lone CR, two asterisks, or a NUL inside."""
    lines = []
    for number in range(count):
        text = b"item %d " % number + b"x" * rng.randrange(0, 120)
        if odd:
            kind = rng.randrange(40)
            if kind == 0:
                text = b"L" * rng.randrange(500, 1600)
            elif kind == 1:
                text += b"\rlone CR"
            elif kind == 2:
                text += b" ** inside"
            elif kind == 3:
                text = b"* one asterisk " + text
            elif kind == 4:
                text += b"\0 NUL inside"
        lines.append(text + (b"\r\n" if rng.random() < dos_share else b"\n"))
    return b"".join(lines)


def place_at_block_end(body, line):
    """`body` with `line` put so that its CR LF stands across the first block's end."""
    head = body[:BLOCK - len(line) + 1]
    head = head[:head.rfind(b"\n") + 1]
    filler = BLOCK - 1 - len(head) - (len(line) - 2)
    return head + b"f" * (filler - 2) + b"\r\n" + line + body[len(head):]


class LargeBuild(ScratchTestCase):
    def test_sources_come_back_byte_for_byte(self):
        rng = random.Random(7)
        sources = {
            "DOS.mnu": place_at_block_end(item_lines(rng, 4000, 1.0), b"split pair\r\n"),
            "UNIX.mnu": item_lines(rng, 4000, 0.0),
            "MIXED.mnu": item_lines(rng, 4000, 0.5) + b"\0first NUL\r\n" * 3 + b"tail",
            "PLAIN.mnu": item_lines(rng, 3000, 1.0, odd=False),
            "CTRLZ.mnu": item_lines(rng, 2000, 1.0) + b"\x1a" + item_lines(rng, 100, 1.0),
        }
        names = list(sources)
        structure = "".join("    %s\r\n" % name for name in names[:3]) + "**SUB menu\r\n" + \
            "".join("    %s\r\n" % name for name in names[3:])
        result = self.run_brivel(["-bmo", "NEW.MNU", "-f", "S.str"],
                                 dict(sources, **{"S.str": structure}))
        self.assertEqual(result.code, 0, result)
        expected = copied([sources[name] for name in names[:3]]) + b"\r\n**SUB\r\n" + \
            copied([sources[name] for name in names[3:]])
        self.assertEqual(len(result.files["NEW.MNU"]), len(expected))
        self.assertTrue(result.files["NEW.MNU"] == expected, "the built file differs")


class LargeSplit(ScratchTestCase):
    def test_pieces_hold_their_lines_byte_for_byte(self):
        rng = random.Random(11)
        intro = item_lines(rng, 1500, 0.5, odd=False)
        bodies = [item_lines(rng, rng.randrange(200, 3000), share)
                  for share in (1.0, 0.0, 0.5, 1.0, 0.3)]
        # Over-long lines without asterisks, so that no piece of one reads as a header.
        bodies = [body.replace(b"\0", b"0") for body in bodies]
        menu = intro + b"".join(b"**SUB%d menu %d\r\n" % (number, number) + body
                                for number, body in enumerate(bodies))
        result = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"],
                                 {"MENU.TXT": menu, "OUT": None})
        self.assertEqual(result.code, 0, result)
        self.assertTrue(result.files["OUT/MENU.mnh"] == copied([intro]), "the header file")
        for number, body in enumerate(bodies):
            with self.subTest(number):
                self.assertTrue(result.files["OUT/SUB%d.mnu" % number] == copied([body]),
                                "the menu file of SUB%d differs" % number)


if __name__ == "__main__":
    unittest.main()
