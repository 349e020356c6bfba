"""The manual page renders without a warning, passes mandoc's lint, holds the sections
that a reader looks for and documents every exit status.

The README's status table is the list of record: it must name every status that a
header of src/ declares with its exit code (the low 8 bits), and the manual page must
name every status of that table with the same exit code.
"""

import glob
import os
import re
import shutil
import subprocess
import unittest

ROOT = os.environ.get("BRIVEL_SOURCE") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MANUAL = os.path.join(ROOT, "doc", "brivel.1")
README = os.path.join(ROOT, "README.md")
STATUS_HEADERS = os.path.join(ROOT, "src", "*", "*.h")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def readme_statuses():
    """Status -> exit code, from the rows of the README's status table."""
    rows = re.findall(r"^\| `(-?\d+)` \| (\d+) \|", read(README), re.MULTILINE)
    return {int(status): int(code) for status, code in rows}


def header_statuses():
    """Constant name -> value, for every Status constant of the headers of src/."""
    text = "".join(read(path) for path in sorted(glob.glob(STATUS_HEADERS)))
    found = re.findall(r"inline constexpr Status (k\w+) = (-?\d+);", text)
    return {name: int(value) for name, value in found}


def groff(*args):
    return subprocess.run(["groff", "-man"] + list(args) + [MANUAL], capture_output=True)


@unittest.skipUnless(shutil.which("groff"), "groff is not installed")
class ManualPage(unittest.TestCase):
    def test_renders_without_warnings(self):
        done = groff("-ww", "-z")
        self.assertEqual(done.stderr.decode(errors="replace"), "")
        self.assertEqual(done.returncode, 0)

    def test_names_every_status_of_the_readme_with_its_exit_code(self):
        # Plain text: no overstriking or escapes, no hyphenation that could split a word.
        done = groff("-Tascii", "-P-cbou", "-rHY=0")
        self.assertEqual(done.returncode, 0, done.stderr)
        text = done.stdout.decode("ascii", errors="replace")
        statuses = readme_statuses()
        self.assertTrue(statuses, "no status table found in README.md")
        missing = [status for status, code in sorted(statuses.items())
                   if not re.search(r"(?<![\w-])%d \((?:exit code )?%d\)" % (status, code), text)]
        self.assertEqual(missing, [], "statuses missing from the manual page (as 'STATUS (CODE)')")

    def test_has_the_sections_a_reader_looks_for(self):
        text = groff("-Tascii", "-P-cbou", "-rHY=0").stdout.decode("ascii", errors="replace")
        # Section name -> its text with the blanks of the justified lines made single.
        sections = {name: " ".join(body.split()) for name, body in
                    re.findall(r"^([A-Z][A-Z ]+)\n((?:(?: .*)?\n)*)", text, re.MULTILINE)}
        for name in ("SYNOPSIS", "EXIT STATUS", "EXISTING FILES", "EXAMPLES"):
            self.assertIn(name, sections)
        self.assertIn("csplit(1), cat(1)", sections["SEE ALSO"])
        self.assertIn("the MIT licence, the file LICENSE", sections["COPYRIGHT"])
        self.assertIn("replace the old file only when the command succeeds",
                      sections["EXISTING FILES"])


@unittest.skipUnless(shutil.which("mandoc"), "mandoc is not installed")
class ManualPageLint(unittest.TestCase):
    def test_mandoc_finds_nothing_to_mend(self):
        done = subprocess.run(["mandoc", "-Tlint", "-W", "style", MANUAL], capture_output=True)
        found = (done.stdout + done.stderr).decode(errors="replace")
        self.assertEqual(found, "")
        self.assertEqual(done.returncode, 0)


class ReadmeStatusTable(unittest.TestCase):
    def test_lists_every_status_of_the_program(self):
        listed = readme_statuses()
        missing = {name: value for name, value in header_statuses().items() if value not in listed}
        self.assertEqual(missing, {}, "statuses of src/ missing from README.md")

    def test_exit_codes_are_the_low_eight_bits(self):
        wrong = {status: code for status, code in readme_statuses().items() if code != status & 0xFF}
        self.assertEqual(wrong, {})

    def test_lists_no_status_the_program_lacks(self):
        known = set(header_statuses().values())
        extra = sorted(set(readme_statuses()) - known)
        self.assertEqual(extra, [])


if __name__ == "__main__":
    unittest.main()
