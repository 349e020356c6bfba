"""Menu files and menu source files of several hundred KiB through the real binary, so
that lines cross the 64 KiB blocks in which files are read: line ends of both kinds,
over-long lines, lone CRs, NUL bytes (first in a read of a long line too) and Ctrl-Z. The build and the split must give every
byte that a line-by-line text-mode copy gives; the expected files come from a small model
of that copy here."""

import random
import unittest

from harness import ScratchTestCase, crlf

BLOCK = 64 * 1024


def as_read(data):
    """`data` as a text-mode read gives it: up to a Ctrl-Z, each CR LF pair one LF."""
    return data.split(b"\x1a")[0].replace(b"\r\n", b"\n")


def lines_read(text):
    """What a reader hands over of each line of `text`, through its LF: a line that begins
    with NUL loses its first read of 511 characters, which reads as empty; a later read
    of a long line is never empty, whatever its first byte."""
    lines = []
    for line in text.splitlines(keepends=True):
        kept = line[511:] if line.startswith(b"\0") else line
        if kept:
            lines.append(kept)
    return lines


def copied(sources):
    """The build's copy of `sources` in turn: the lines that do not begin with NUL, and a
    line end before the next output when a source ends without one."""
    out, open_line = b"", False
    for data in sources:
        written = lines_read(as_read(data))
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


class LongLineOfRandomBytes(ScratchTestCase):
    def test_split_and_built_again_byte_for_byte(self):
        # 100 KB of every byte but a line end, a Ctrl-Z and an asterisk (so that no read
        # of it begins a header), with a NUL first in each read that continues it.
        rng = random.Random(23)
        ordinary = bytes(b for b in range(256) if b not in b"\n\x1a*")
        line = bytearray(rng.choice(ordinary) for _ in range(100 * 1024))
        line[511::511] = b"\0" * len(line[511::511])
        menu = b"**SUB menu\r\n" + bytes(line) + b"\r\nafter\r\n"
        split = self.run_brivel(["-gs", "-f", "MENU.TXT", "-d", "OUT"],
                                {"MENU.TXT": menu, "OUT": None})
        self.assertEqual(split.code, 0, split)
        self.assertTrue(split.files["OUT/SUB.mnu"] == bytes(line) + b"\r\nafter\r\n",
                        "the piece differs")
        built = self.run_brivel(["-bm", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
        self.assertEqual(built.code, 0, built)
        self.assertTrue(built.files["NEW.MNU"] == b"**SUB\r\n" + bytes(line) + b"\r\nafter\r\n",
                        "the built file differs")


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
