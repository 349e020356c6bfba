"""The manual page renders without a warning, passes mandoc's lint, holds the sections
that a reader looks for and documents every exit status.

The README's status table is the list of record: it must name every status that a
header of src/ declares with its exit code (the low 8 bits), and the manual page must
name every status of that table with the same exit code.

The same page makes the manuals of the DOS and the Windows zip, each made here as the
zips make it: each holds every status too, speaks of its own host only, and gives its
examples as commands typed at that host's prompt, each of which ends with status 0 when
they are run in order beside the example menu file.
"""

import glob
import os
import re
import shlex
import shutil
import subprocess
import tempfile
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


def zip_document(source, host=None):
    """A document as a zip holds it (cmake/dos_text.cmake): the text of `source`, or with a
    `host` the manual page made into that host's manual, as a DOS text file."""
    with tempfile.TemporaryDirectory(prefix="brivel-manual-") as scratch:
        output = os.path.join(scratch, "out.txt")
        command = ["cmake", "-DINPUT=" + source, "-DOUTPUT=" + output]
        if host:
            command += ["-DGROFF=" + shutil.which("groff"), "-DHOST=" + host]
        subprocess.run(command + ["-P", os.path.join(ROOT, "cmake", "dos_text.cmake")],
                       check=True, capture_output=True)
        with open(output, "rb") as f:
            return f.read()


def sections_of(text):
    """Section name -> its lines, of a manual as plain text."""
    return dict(re.findall(r"^([A-Z][A-Z ]+)\n((?:(?: .*)?\n)*)", text, re.MULTILINE))


# Text that belongs to another host than DOS and Windows: Unix shells, signals, devices,
# paths and tools. Each is a pattern over the plain text.
NOT_OF_DOS_OR_WINDOWS = [
    r"'[^'\s]*[\\/][^'\s]*'",  # a path in single quotes, which their shells pass on
    r"&&", r"\bSIG[A-Z]+", r"Ctrl-D\b", r"/dev/", r"/usr/", r"/proc/", r"/tmp\b",
    r"\bman brivel\b", r"\b(?:Unix|Linux|POSIX|Debian)\b", r"\bumask\b", r"\bchattr\b",
    r"\broot\b", r"\bnohup\b", r"\binode", r"^\s*\$ ", r"\bmkdir -p\b"]
# And what DOS lacks besides, or what is Windows' alone.
NOT_OF_DOS = NOT_OF_DOS_OR_WINDOWS + [
    r"symbolic link", r"hard link", r"\bWindows\b", r"%ERRORLEVEL%", r"\bcmd\b", r"\bchcp\b"]
NOT_OF_WINDOWS = NOT_OF_DOS_OR_WINDOWS + [
    r"COMMAND\.COM", r"BRIVEL\.EXE", r"\bFreeDOS\b", r"DOSBox", r"AUTOEXEC", r"\bMS-DOS\b"]
# The prompt at which each host's examples are typed.
PROMPTS = {"dos": "    C:\\MENUS>", "windows": "    C:\\menus>"}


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


def words_as_typed(command):
    """The words of a command typed at a DOS or Windows prompt: double quotes keep blanks,
    a backslash is a plain character."""
    lexer = shlex.shlex(command, posix=True)
    lexer.whitespace_split, lexer.escape, lexer.quotes = True, "", '"'
    return list(lexer)


def lines_for_another_host(text, patterns):
    return [line for line in text.splitlines()
            if any(re.search(pattern, line) for pattern in patterns)]


@unittest.skipUnless(shutil.which("groff") and shutil.which("cmake"), "groff or cmake is missing")
class HostManuals(unittest.TestCase):
    """BRIVEL.TXT of the DOS zip and brivel.txt of the Windows zip."""

    @classmethod
    def setUpClass(cls):
        cls.manuals = {host: zip_document(MANUAL, host).decode("ascii")
                       for host in ("dos", "windows")}

    def test_render_without_warnings(self):
        for host in self.manuals:
            with self.subTest(host):
                done = groff("-ww", "-z", "-r%s=1" % host)
                self.assertEqual(done.stderr.decode(errors="replace"), "")

    def test_name_every_status_of_the_readme_with_its_exit_code(self):
        statuses = readme_statuses()
        for host, manual in self.manuals.items():
            with self.subTest(host):
                missing = [status for status, code in sorted(statuses.items()) if not re.search(
                    r"(?<![\w-])%d \((?:exit code )?%d\)" % (status, code), manual)]
                self.assertEqual(missing, [])

    def test_speak_of_their_own_host_only(self):
        for host, patterns, own in [("dos", NOT_OF_DOS, ["IF ERRORLEVEL", "COMMAND.COM",
                                                         "Ctrl-Break", "Ctrl-Z"]),
                                    ("windows", NOT_OF_WINDOWS, ["%ERRORLEVEL%", "cmd.exe",
                                                                 "Ctrl-Break", "Ctrl-Z"])]:
            with self.subTest(host):
                manual = self.manuals[host]
                self.assertEqual(lines_for_another_host(manual, patterns), [])
                for word in own:
                    self.assertIn(word, manual)
                self.assertIn(PROMPTS[host] + "brivel -gl -f MENU.TXT", manual)

    def test_the_dos_quick_start_speaks_of_dos_only(self):
        readme = zip_document(os.path.join(ROOT, "doc", "README-dos.txt")).decode("ascii")
        self.assertEqual(lines_for_another_host(readme, NOT_OF_DOS), [])
        for step in ("C:\\BRIVEL\\BIN\\BRIVEL.EXE", "SET PATH=%PATH%;C:\\BRIVEL\\BIN",
                     "C:\\MENUS>brivel -gsi -f MENU.TXT -d OUT", "MENU.TXT"):
            self.assertIn(step, readme)
        self.assertLessEqual(max(len(line) for line in readme.splitlines()), 79)

    def examples(self, host):
        """The commands of the EXAMPLES section, as typed after the prompt."""
        section = sections_of(self.manuals[host].replace("\r\n", "\n"))["EXAMPLES"]
        prompt = PROMPTS[host]
        typed = [line for line in section.splitlines() if line.startswith(prompt)]
        # Every command of the section is typed at the prompt, and is a run of brivel.
        self.assertEqual([line for line in section.splitlines()
                          if line.startswith("    ") and not line.startswith("     ")], typed)
        self.assertTrue(all(line.startswith(prompt + "brivel ") for line in typed), typed)
        return [line[len(prompt):] for line in typed]

    def test_examples_are_typed_at_the_prompt_and_each_succeeds(self):
        # Here the Linux build runs them, as the words that the host's shell would give
        # (tests/test_windows.py runs the Windows ones in cmd, the DOS ones run on DOS).
        program = os.environ.get("BRIVEL")
        for host in self.manuals:
            with self.subTest(host), tempfile.TemporaryDirectory(prefix="brivel-examples-") as cwd:
                commands = self.examples(host)
                self.assertGreaterEqual(len(commands), 6)
                self.assertEqual([command for command in commands if "'" in command], [])
                if not program:
                    continue
                shutil.copy(os.path.join(ROOT, "examples", "MENU.TXT"), cwd)
                for command in commands:
                    done = subprocess.run([program] + words_as_typed(command)[1:],
                                          cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
                    self.assertEqual(done.returncode, 0, (command, done.stderr))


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
