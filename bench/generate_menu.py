#!/usr/bin/env python3
"""Writes a realistic menu file of a given size for the benchmarks.

The file opens with a few lines of introduction, then main menus ("***NAME Title"), each
with a few lines of its own and a run of submenus ("**NAME Title") of item lines. Names
are base-36 counters behind a letter ("M" for main menus, "S" for submenus), so every
name is unique and at most eight characters long. Item lines are 20 to 120 characters
long; a few blank lines stand between them. Lines end with LF, with CR LF, or mixed (CR LF
with every third line LF). The same seed, size, line ends and items always give the same
bytes.
"""

import argparse
import itertools
import random
import sys

MIB = 1024 * 1024
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

WORDS = (
    "Edit Run Print View Copy Backup Restore Format Check Setup Install Remove Config "
    "Word Sheet Mail Fax Modem Network Printer Disk Drive Files Reports Letters Invoices "
    "Accounts Payroll Stock Orders Customers Games Utilities Tools Editor Compiler Debug "
    "Archive Scan Virus Clean Memory Tape Upload Download Terminal Calendar Notes Phone"
).split()
PROGRAMS = (
    r"C:\WP51\WP.EXE C:\DOS\EDIT.COM C:\LOTUS\123.EXE C:\DBASE\DBASE.EXE C:\NU\NU.EXE "
    r"C:\PKWARE\PKZIP.EXE C:\PKWARE\PKUNZIP.EXE C:\UTIL\LIST.COM C:\PROCOMM\PCPLUS.EXE "
    r"C:\TC\TC.EXE C:\MASM\MASM.EXE C:\BACKUP\FASTBACK.EXE C:\SCAN\SCAN.EXE"
).split()
ARGUMENTS = r"/S /V /P /Q /E /B /M /X /A: /F:720 /N %1 %2 *.* C:\DATA D:\ A:".split()


def base36(number):
    """`number` in base 36, upper case, without leading zeros."""
    text = ""
    while True:
        number, digit = divmod(number, 36)
        text = DIGITS[digit] + text
        if number == 0:
            return text


class MenuWriter:
    """Draws the lines of a menu file from one seeded generator."""

    def __init__(self, seed, submenu_items):
        self.rng = random.Random(seed)
        self.submenu_items = submenu_items
        self.mains = 0
        self.submenus = 0

    def title(self):
        return " ".join(self.rng.choices(WORDS, k=self.rng.randint(1, 4)))

    def item(self):
        """An item line of 20 to 120 characters: a label padded to a column, a command."""
        rng = self.rng
        length = rng.randint(20, 120)
        label = self.title()
        label += " " * max(1, rng.choice((20, 24, 28, 32)) - len(label))
        command = rng.choice(PROGRAMS) + " " + " ".join(rng.choices(ARGUMENTS, k=30))
        line = (label + command)[:length]
        # A line cut in the padding ends in a dot leader rather than in blanks.
        return line.rstrip().ljust(length, ".")

    def items(self, low, high):
        """Between `low` and `high` item lines, with a blank line now and then."""
        lines = []
        for _ in range(self.rng.randint(low, high)):
            lines.append(self.item())
            if self.rng.random() < 0.05:
                lines.append("")
        return lines

    def main_menu(self):
        self.mains += 1
        return ["***M" + base36(self.mains) + " " + self.title()] + self.items(0, 6)

    def submenu(self):
        self.submenus += 1
        return ["**S" + base36(self.submenus) + " " + self.title()] + self.items(*self.submenu_items)

    def introduction(self):
        return ["Menu file written for the benchmarks", ""] + self.items(2, 5)

    def chunks(self):
        """Lists of lines, without end: an introduction, then main menus and submenus."""
        yield self.introduction()
        while True:
            yield self.main_menu()
            for _ in range(self.rng.randint(5, 30)):
                yield self.submenu()


LINE_ENDS = {"lf": ("\n",), "crlf": ("\r\n",), "mixed": ("\r\n", "\r\n", "\n")}


def write_menu(out, size, seed, line_ends, submenu_items):
    """Writes lines to `out` until at least `size` bytes are written, their ends taken in
    turn from `line_ends`; returns the counts."""
    writer = MenuWriter(seed, submenu_items)
    written = 0
    ends = itertools.cycle(line_ends)
    for lines in writer.chunks():
        data = "".join(line + next(ends) for line in lines).encode("ascii")
        out.write(data)
        written += len(data)
        if written >= size:
            return written, writer.mains, writer.submenus


def item_range(text):
    """LOW-HIGH as a pair of numbers, 0 <= LOW <= HIGH."""
    low, _, high = text.partition("-")
    try:
        pair = (int(low), int(high))
    except ValueError:
        pair = (1, 0)
    if not 0 <= pair[0] <= pair[1]:
        raise argparse.ArgumentTypeError("not LOW-HIGH: %r" % text)
    return pair


# The mean length of a line with its end, blank lines included, for --submenus.
MEAN_LINE_BYTES = 73


def items_for(size, submenus):
    """An item range that makes about `submenus` submenus in `size` bytes."""
    mean = max(1, round(size / submenus / MEAN_LINE_BYTES))
    return (mean // 2, mean + mean // 2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("size", type=float, help="size of the file in MiB (at least)")
    parser.add_argument("output", help="the menu file to write ('-' for standard output)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the generator (1)")
    parser.add_argument("--crlf", action="store_true", help="end lines with CR LF, not LF")
    parser.add_argument("--line-ends", choices=sorted(LINE_ENDS),
                        help="lf, crlf, or mixed: CR LF with every third line LF (lf)")
    parser.add_argument("--items", type=item_range, default=(20, 300), metavar="LOW-HIGH",
                        help="item lines of a submenu (20-300)")
    parser.add_argument("--submenus", type=int, metavar="N",
                        help="about N submenus in the file: sets the item lines of a submenu")
    args = parser.parse_args()
    line_ends = LINE_ENDS[args.line_ends or ("crlf" if args.crlf else "lf")]
    size = int(args.size * MIB)
    items = items_for(size, args.submenus) if args.submenus else args.items
    if args.output == "-":
        counts = write_menu(sys.stdout.buffer, size, args.seed, line_ends, items)
    else:
        with open(args.output, "wb", buffering=MIB) as out:
            counts = write_menu(out, size, args.seed, line_ends, items)
    print("%s: %d bytes, %d main menus, %d submenus" % ((args.output,) + counts),
          file=sys.stderr)


if __name__ == "__main__":
    main()
