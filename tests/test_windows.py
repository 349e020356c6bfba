"""brivel.exe under wine, where Windows differs from POSIX: a program that needs only the
DLLs of Windows and carries its version and manifest, and the folder of its zip as a
Windows user reads it; the exit codes as
%ERRORLEVEL% sees them; splits and builds whose files are byte for byte those of the Linux
build's program; Ctrl-C during a long copy and in a read of a pipe; one file by a second
name; device names; drive letters and "/", a drive alone as that drive's working
directory; names of a double-byte code page; the files that a replacement follows, refuses
or cannot name."""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from harness import (BANNER, PROGRAM, SOURCE, WINDOWS, ScratchTestCase, as_text, crlf,
                     exit_line, failed, full_path, read_files, run_program, write_files)

LINUX = os.environ.get("BRIVEL_LINUX", "")
TERMINATED = b"\n\nbrivel: Program terminated\n"
# The DLLs of Windows itself that brivel.exe may import.
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "advapi32.dll"}
# The versions of Windows that the manifest names: Vista, 7, 8, 8.1, and 10 with 11.
SUPPORTED_OS = {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
# The folder that the zip holds, and its files.
ZIP_FOLDER = "brivel-1.0"
ZIP_FILES = ["LICENSE.txt", "MENU.TXT", "README.txt", "brivel.exe", "brivel.txt"]


def real_menu_file():
    """The example menu file with mixed line ends: CR LF and LF by turns."""
    with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
        lines = f.read().replace(b"\r\n", b"\n").splitlines(keepends=True)
    return b"".join(line[:-1] + b"\r\n" if n % 2 else line for n, line in enumerate(lines))


def program_headers():
    """What objdump tells of brivel.exe's headers, its imports among them."""
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", PROGRAM[-1]],
                          capture_output=True, check=True).stdout.decode()


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class TheProgram(unittest.TestCase):
    def test_imports_only_the_dlls_of_windows(self):
        dlls = {line.split(":", 1)[1].strip().lower() for line in program_headers().splitlines()
                if "DLL Name:" in line}
        self.assertIn("kernel32.dll", dlls)
        self.assertLessEqual(dlls, WINDOWS_DLLS)

    def test_asks_for_windows_vista_or_later_with_a_protected_address_space(self):
        headers = program_headers()
        for field, value in [("MajorSubsystemVersion", "6"), ("MinorSubsystemVersion", "0"),
                             ("MajorOSystemVersion", "6"), ("MinorOSystemVersion", "0")]:
            with self.subTest(field):
                self.assertRegex(headers, r"\n%s\s+%s\n" % (field, value))
        # The flags are listed one a line below the field.
        flags = headers.split("\nDllCharacteristics", 1)[1].split("\nSizeOfStackReserve")[0]
        for flag in ("DYNAMIC_BASE", "NX_COMPAT", "HIGH_ENTROPY_VA"):
            with self.subTest(flag):
                self.assertIn(flag, flags.split())

    def test_carries_its_version(self):
        with open(PROGRAM[-1], "rb") as f:
            program = f.read()
        for name, value in [("FileVersion", "1.0"), ("ProductVersion", "1.0"),
                            ("FileDescription", "brivel - split and build the menu files"),
                            ("LegalCopyright", "Copyright (C) 2026 brivel developers")]:
            with self.subTest(name):
                self.assertIn(name.encode("utf-16-le"), program)
                self.assertIn(value.encode("utf-16-le"), program)


    def test_carries_a_manifest_that_runs_it_as_its_user_with_long_paths(self):
        # The manifest of a program is its resource 1 of type 24.
        resources = program_headers().split("The .rsrc Resource Directory section:")[-1]
        self.assertRegex(resources, r"Entry: ID: 0x000018, .*\n.*Name Table.*\n"
                                    r".*Entry: ID: 0x000001,")
        with open(PROGRAM[-1], "rb") as f:
            program = f.read()
        start = program.index(b"<?xml")
        manifest = ElementTree.fromstring(program[start:program.index(b"</assembly>") + 11])
        names = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
                 "compatibility": "urn:schemas-microsoft-com:compatibility.v1",
                 "settings": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
        level = manifest.find(".//v3:requestedExecutionLevel", names)
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(manifest.find(".//settings:longPathAware", names).text, "true")
        self.assertEqual({os.get("Id") for os in manifest.findall(".//compatibility:supportedOS",
                                                                   names)}, SUPPORTED_OS)


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class TheZip(ScratchTestCase):
    """The folder of the zip, as the install rules put it in place (make windows packs
    what they install)."""

    @classmethod
    def setUpClass(cls):
        cls.installed = tempfile.mkdtemp(prefix="brivel-zip-")
        subprocess.run(["cmake", "--install", os.path.dirname(PROGRAM[-1]),
                        "--prefix", cls.installed], capture_output=True, check=True, timeout=300)
        cls.folder = os.path.join(cls.installed, ZIP_FOLDER)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.installed)

    def document(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def test_one_folder_holds_the_program_its_documents_and_the_example(self):
        self.assertEqual(os.listdir(self.installed), [ZIP_FOLDER])
        self.assertEqual(sorted(os.listdir(self.folder)), ZIP_FILES)
        with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
            self.assertEqual(self.document("MENU.TXT"), f.read())
        with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
            self.assertEqual(self.document("LICENSE.txt"), crlf(f.read()))

    def test_the_documents_are_dos_text(self):
        for name in ("README.txt", "brivel.txt", "LICENSE.txt"):
            with self.subTest(name):
                text = self.document(name)
                self.assertGreater(text.count(b"\r\n"), 10)
                self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
                self.assertNotIn(b"\b", text, "no overstrikes")

    def test_the_readme_speaks_to_the_command_prompt(self):
        readme = self.document("README.txt").decode("ascii")
        for posix_only in (r"Ctrl-D", r"/dev/null", r"SIG[A-Z]+", r"\bman\b", r"^\s*\$ "):
            with self.subTest(posix_only):
                self.assertNotRegex(readme, re.compile(posix_only, re.MULTILINE))
        # Names are quoted as the Command Prompt quotes them.
        commands = re.findall(r"^  (?:C:\\\S*> |brivel |if ).*$", readme, re.MULTILINE)
        self.assertGreater(len(commands), 10)
        self.assertEqual([command for command in commands if "'" in command], [])
        self.assertIn('"My menus"', readme)

    def test_the_readme_walkthrough_runs_as_written(self):
        # Every command typed at C:\MENUS, in that order, as a batch file that stops at the
        # first failure, with the zip's folder on the search path as the README says;
        # notepad waits for a person.
        prompt = "  C:\\MENUS> "
        commands = [line[len(prompt):] for line in self.document("README.txt").decode().splitlines()
                    if line.startswith(prompt) and not line.startswith(prompt + "notepad")]
        self.assertIn("mkdir OUT", commands)
        self.assertLess(commands.index("mkdir OUT"),
                        min(at for at, command in enumerate(commands) if "-d OUT" in command))
        folder = full_path(self.folder).decode()
        batch = ["@echo off"] + ["echo == %s\r\n%s\r\nif errorlevel 1 exit /b 1" % (
            command, command.replace("C:\\" + ZIP_FOLDER, folder)) for command in commands]
        write_files(self.dir, {"WALK.BAT": "\r\n".join(batch) + "\r\n"})
        done = subprocess.run([PROGRAM[0], "cmd", "/c", "WALK.BAT"], cwd=self.dir,
                              env=dict(os.environ, WINEPATH=folder), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # Both builds completed (the completion message goes to standard error).
        self.assertEqual(done.stderr.count(b"Menu build completed for"), 2, done.stderr)
        self.assertIn("NEW.MNU", os.listdir(self.path("My menus")))

    def test_the_manual_examples_run_in_cmd_as_written(self):
        # Every command of the manual's EXAMPLES, in order, beside the example menu file,
        # typed into the Command Prompt with standard input from NUL; each must end with
        # errorlevel 0.
        prompt = "    C:\\menus>"
        section = self.document("brivel.txt").decode().split("\r\nEXAMPLES\r\n")[1]
        section = re.split(r"\r\n(?=[A-Z])", section)[0]
        commands = [line[len(prompt):] for line in section.split("\r\n") if line.startswith(prompt)]
        self.assertGreaterEqual(len(commands), 6)
        shutil.copy(os.path.join(self.folder, "MENU.TXT"), self.dir)
        batch = ["@echo off"] + ["%s <NUL\r\nif errorlevel 1 echo failed: %s& exit /b 1" % (
            command, command) for command in commands]
        write_files(self.dir, {"EXAMPLES.BAT": "\r\n".join(batch) + "\r\n"})
        done = subprocess.run([PROGRAM[0], "cmd", "/c", "EXAMPLES.BAT"], cwd=self.dir,
                              env=dict(os.environ, WINEPATH=full_path(self.folder).decode()),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stderr.count(b"Menu build completed for"),
                         sum(1 for command in commands if command.startswith("brivel -bm")))
        # The build after -gmio gave the menu file back byte for byte, as the manual says.
        self.assertEqual(read_files(self.dir)["NEW.MNU"], self.document("MENU.TXT"))
        self.assertIn("MENU COPY.TXT", os.listdir(self.dir))

    def test_the_manual_splits_no_word(self):
        manual = self.document("brivel.txt").decode("ascii")
        # Without hyphenation, no line ends inside a word.
        self.assertEqual([line for line in manual.splitlines() if re.search(r"[A-Za-z]-$", line)],
                         [])
        # Every message of the README's status table is found whole, across line ends.
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            meanings = re.findall(r"^\| `-\d+` \| \d+ \| `\w+` \| (.*) \|$", f.read(), re.MULTILINE)
        flat = " ".join(manual.split())
        parts = [part.strip(" /") for meaning in meanings for message in re.findall(r'"([^"]+)"', meaning)
                 for part in message.split("...")]
        self.assertGreater(len(parts), 50)
        self.assertEqual([part for part in parts if part and part not in flat], [])


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class OnWindows(ScratchTestCase):
    def errorlevel(self, args):
        """The exit code as a Command Prompt sees it, all of it, not only its low 8 bits."""
        line = " ".join([PROGRAM[-1]] + args) + " & echo %errorlevel%"
        done = subprocess.run([PROGRAM[0], "cmd", "/c", line], cwd=self.dir,
                              capture_output=True, timeout=60)
        return int(done.stdout.split()[-1])

    def test_errorlevel_is_the_status_low_8_bits(self):
        write_files(self.dir, {"S.str": b"A.mnu\n", "A.mnu": b"a\n"})
        for args, code in [([], 255), (["-x"], 252), (["-bl", "-f", "MISSING.str"], 154),
                           (["-bl", "-f", "S.str"], 0), (["-bl", "-f", "x" * 260], 237)]:
            with self.subTest(args[:2]):
                self.assertEqual(self.errorlevel(args), code)

    @unittest.skipUnless(LINUX, "no Linux build to compare with (BRIVEL_LINUX)")
    def test_splits_and_builds_are_those_of_the_linux_build(self):
        # the letters of the split, its target directory; each split is built back
        rows = [("-gl", None), ("-gs", None), ("-gm", None), ("-gmi", None), ("-gsp", "OUT"),
                ("-gsi", "OUT")]
        for letters, directory in rows:
            with self.subTest(letters):
                into = ["-d", directory] if directory else []
                structure = directory + "\\MENU.str" if directory else "MENU.str"
                runs = [[letters, "-f", "MENU.TXT"] + into]
                if letters != "-gl":
                    runs += [["-bl", "-f", structure] + into,
                             ["-bmo", "BUILT.MNU", "-f", structure] + into]
                self.assertEqual(self.outcomes(runs, "windows"), self.outcomes(runs, "linux"))

    def outcomes(self, runs, host):
        """The streams, exit codes and files of `runs` in turn, in a fresh directory, by
        the program of `host`: brivel.exe under test, or the Linux build's brivel."""
        where = self.fresh(host)
        results = []
        for args in runs:
            if host == "windows":
                done = self.run_brivel(args, cwd=host)
                streams = (done.stdout, done.stderr, done.code)
            else:
                done = subprocess.run([LINUX] + args, cwd=where, capture_output=True, timeout=60)
                streams = (done.stdout, done.stderr, done.returncode)
            here = full_path(where, on_windows=host == "windows")
            results.append(self.seen_from(here, streams + (read_files(where),)))
        return results

    def fresh(self, name):
        """A new directory below the scratch directory with the menu file and OUT."""
        path = self.path(name)
        shutil.rmtree(path, ignore_errors=True)
        write_files(path, {"MENU.TXT": real_menu_file(), "OUT": None})
        return path

    @staticmethod
    def seen_from(here, run):
        """A run's streams and files, with `here`, the host's full path of the directory
        that it ran in, as "<here>": option p writes the path that each host knows."""
        stdout, stderr, code, files = run
        return (stdout.replace(here, b"<here>"), stderr, code,
                {name: text.replace(here, b"<here>") for name, text in files.items()})

    def test_ctrl_c_during_a_long_copy_keeps_the_menu_file(self):
        # About 80 MB to copy, a second's work.
        big = b"".join(b"line %07d of a long menu source file\n" % n for n in range(100000))
        files = {"S.str": b"BIG.mnu\n" * 20, "BIG.mnu": big, "LIVE.MNU": crlf("the menu in use\n")}
        write_files(self.dir, files)
        run = self.console(["-bmo", "LIVE.MNU", "-f", "S.str"])
        self.wait_for_a_growing_temporary_file()
        run.interrupt()
        self.assertEqual(run.finish(), 122)
        self.assertEqual(run.errors, BANNER + TERMINATED)
        self.assertEqual(read_files(self.dir), files)

    def wait_for_a_growing_temporary_file(self, least=1 << 20, timeout=30):
        """Waits until the build has written `least` bytes of the file that is to replace
        another."""
        deadline = time.monotonic() + timeout
        while self.temporary_size() < least:
            self.assertLess(time.monotonic(), deadline, "no temporary file grew")
            time.sleep(0.01)

    def temporary_size(self):
        sizes = [0]
        for name in os.listdir(self.dir):
            if ".brivel-unfinished-" in name:
                try:
                    sizes.append(os.path.getsize(self.path(name)))
                except OSError:
                    pass  # committed meanwhile
        return max(sizes)

    def test_ctrl_c_while_a_pipe_is_read(self):
        # wine cannot cut short a read of a pipe: the ending is taken over meanwhile.
        write_files(self.dir, {"MENU.TXT": b"**APPS one\napps\n**APPS two\nmore\n"})
        reader, writer = os.pipe()
        self.addCleanup(os.close, writer)
        run = subprocess.Popen(PROGRAM + ["-gso", "-f", "MENU.TXT"], cwd=self.dir, stdin=reader,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(reader)
        question = b"\nOutput menu file APPS.mnu exists - overwrite <n>: "
        # The question is flushed before the read of the answer begins.
        shown = self.read_until(run.stdout, question.replace(b"\n", b"\r\n"))
        run.send_signal(signal.SIGINT)
        stdout, stderr = run.communicate(timeout=30)
        self.assertEqual(run.returncode, 122)
        self.assertTrue(as_text(shown + stdout).endswith(question), shown + stdout)
        self.assertEqual(as_text(stderr), BANNER + TERMINATED)
        # The piece that the stopped split made is removed with it.
        self.assertEqual(sorted(read_files(self.dir)), ["MENU.TXT"])

    @staticmethod
    def read_until(stream, text, timeout=30):
        """What `stream` brings until it ends with `text`."""
        deadline = time.monotonic() + timeout
        got = b""
        while not got.endswith(text):
            ready, _, _ = select.select([stream], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                raise AssertionError("%r never came; got %r" % (text, got))
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                raise AssertionError("%r never came before the end; got %r" % (text, got))
            got += chunk
        return got

    def test_ctrl_z_then_enter_ends_the_input(self):
        # Typed at a console under wine, Ctrl-Z never reaches the program: redirected here.
        files = {"S.str": b"A.mnu\n", "A.mnu": b"a\n", "NEW.MNU": b"old\n"}
        done = self.run_brivel(["-bm", "NEW.MNU", "-f", "S.str"], files, stdin=b"\x1a\r\n")
        self.assertEqual(done.code, 123)
        self.assertTrue(done.stderr.endswith(
            b"\n\nbrivel: Program terminated; Invalid character entered.\n"), done.stderr)

    def test_a_second_name_is_the_same_file(self):
        files = {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n"}
        write_files(self.dir, files)
        os.link(self.path("S.str"), self.path("LINK.str"))
        files["LINK.str"] = files["S.str"]
        # other spellings, and a hard link, whose volume and file index are the same
        for name in ["s.STR", "./S.str", full_path(self.dir).decode() + "/s.str", "link.STR"]:
            with self.subTest(name):
                done = self.run_brivel(["-bmo", name, "-f", "S.str"])
                self.assertEqual(done.code, 143, done.stderr)
                self.assertEqual(done.stderr, BANNER + b"brivel: Output menu file %s is the "
                                 b"structure file.\n" % name.encode() + exit_line(-113))
                self.assertEqual(done.files, files)

    def test_device_names(self):
        # A name line NUL names a device, which is never read.
        files = {"S.str": b"***MAIN\nNUL\n"}
        done = self.run_brivel(["-bm", "NEW.MNU", "-f", "S.str"], files)
        self.assertEqual((done.code, done.stderr),
                         (147, BANNER + b"brivel: Can not open menu read file NUL.\n" +
                          exit_line(-109)))
        self.assertEqual(done.files, files)
        # A header word CON names no piece: another name is asked for.
        menu = b"**CON console\nbody\n"
        done = self.run_brivel(["-gs", "-f", "MENU.TXT"], {"MENU.TXT": menu}, stdin=b"CONS\n")
        self.assertEqual(done.code, 0, done.stderr)
        self.assertIn(b"\nReserved output menu filename CON.\n", done.stdout)
        self.assertEqual(sorted(done.files), ["CONS.mnu", "MENU.TXT", "MENU.str", "S.str"])

    def test_a_word_that_the_code_page_cannot_hold_is_refused(self):
        # Windows once took the look-alike L\xa2dz.MNU, another file, and replaced it.
        files = {"S.str": b"***MAIN\r\n", "L\u00f3dz.MNU": b"precious\r\n",
                 "L\u00f3dz.TXT": b"**SUB\r\n"}
        write_files(self.dir, files)
        # Names reach wine as UTF-8; the OEM code page 437 lacks the L and the z of Lodz.
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        word = "\u0141\u00f3d\u017a"
        for args in [["-bmo", word + ".MNU", "-f", "S.str"], ["-gl", "-f", word + ".TXT"]]:
            with self.subTest(args[0]):
                done = run_program(args, self.dir, files_below=self.dir, env=environment)
                shown = b"?\xa2d?" + args[-1 if args[0] == "-gl" else 1][4:].encode()
                self.assertEqual(done.stderr, BANNER + b"brivel: Name %s can not be written in the "
                                 b"code page of the console.\n" % shown + exit_line(-21))
                self.assertEqual(done.code, 235)
                self.assertEqual(done.files, files)

    def test_paths_with_a_drive_letter_and_slashes(self):
        here = full_path(self.dir).decode()
        slashed = here.replace("\\", "/")
        write_files(self.dir, {"IN/MENU.TXT": b"**SUB x\nsub\n", "OUT": None})
        done = self.run_brivel(["-gs", "-f", slashed + "/IN/MENU.TXT", "-d", here + "\\OUT"],
                               cwd="IN")
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(sorted(done.files), ["IN/MENU.TXT", "OUT/MENU.str", "OUT/SUB.mnu"])
        done = self.run_brivel(["-bm", here + "\\NEW.MNU", "-f", slashed + "/OUT/MENU.str",
                                "-d", here[:2] + slashed[2:] + "/OUT"], cwd="IN")
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files["NEW.MNU"], crlf("**SUB\nsub\n"))


def windows_name(path):
    """The name by which a program under wine reaches `path`, a file of this host."""
    return full_path(os.path.dirname(path)).decode() + "\\" + os.path.basename(path)


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class Drives(ScratchTestCase):
    """A drive of its own for the scratch directory, so that a drive alone and a drive's
    working directory can be told from its root."""

    def setUp(self):
        super().setUp()
        devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
        free = [letter for letter in "yxwvutsrqponmlkjihgfe"
                if not os.path.lexists(os.path.join(devices, letter + ":"))]
        self.drive = free[0].upper() + ":"
        device = os.path.join(devices, free[0] + ":")
        os.symlink(self.dir, device)
        self.addCleanup(os.remove, device)

    def at_prompt(self, directory, args, stdin=b""):
        """Runs brivel with `args` from a Command Prompt whose drive C: is current and whose
        drive of the scratch directory has `directory` as its working directory."""
        program = windows_name(PROGRAM[-1])
        line = "cd /d %s%s & C: & %s %s" % (self.drive, directory, program, " ".join(args))
        done = subprocess.run([PROGRAM[0], "cmd", "/c", line], cwd=self.dir, input=stdin,
                              capture_output=True, timeout=60)
        return done.returncode, as_text(done.stdout), as_text(done.stderr)

    def test_a_drive_alone_is_its_working_directory(self):
        d = self.drive
        write_files(self.dir, {"OUT/MENU.TXT": b"**SUB one\nsub\n", "OUT/IN": None})
        # the target directory, where the files go, as the name lines show it
        for target, into, shown in [(d, "OUT", d + "\\OUT"), (d + "IN", "OUT/IN", d + "\\OUT\\IN")]:
            with self.subTest(target):
                code, stdout, stderr = self.at_prompt("\\OUT", ["-gsop", "-f", d + "MENU.TXT",
                                                              "-d", target])
                self.assertEqual(code, 0, stdout + stderr)
                structure = (target if target == d else target + "\\") + "MENU.str"
                self.assertIn(b"\nCreating structure file: %s\n" % structure.encode(), stdout)
                files = read_files(self.path(into))
                self.assertEqual(files["MENU.str"], crlf("  **SUB one\n    %s\\SUB.mnu\n" % shown))
                self.assertEqual(files["SUB.mnu"], crlf("sub\n"))
                self.assertEqual(os.listdir(self.dir), ["OUT"], "nothing in the drive's root")
                code, stdout, stderr = self.at_prompt("\\OUT", ["-bmo", d + "NEW.MNU", "-f",
                                                              structure])
                self.assertEqual(code, 0, stdout + stderr)
                self.assertEqual(read_files(self.path("OUT"))["NEW.MNU"], crlf("**SUB\nsub\n"))


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class DoubleByteNames(ScratchTestCase):
    """Names in code page 932, wine's OEM code page for a Japanese locale, where the
    character \u8868 is the bytes 95 5C: its second byte alone would be a "\\"."""

    TABLE = "\u8868"
    BYTES = TABLE.encode("cp932")

    @classmethod
    def setUpClass(cls):
        # wine takes its code pages from the locale, which must be there for it to read
        # the words of the command line (tools/setup.sh installs its source).
        cls.locales = tempfile.mkdtemp(prefix="brivel-locale-")
        made = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                               os.path.join(cls.locales, "ja_JP.UTF-8")], capture_output=True)
        if made.returncode != 0:
            shutil.rmtree(cls.locales)
            raise unittest.SkipTest("no Japanese locale: %s" % made.stderr.decode().strip())
        cls.environment = dict(os.environ, LC_ALL="ja_JP.UTF-8", LOCPATH=cls.locales)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales)

    def run_japanese(self, args):
        return run_program(args, self.dir, files_below=self.dir, env=self.environment)

    def test_names_that_windows_holds_split_and_build(self):
        table, code_page = self.TABLE, self.BYTES
        menu = b"**" + code_page + b" menu\nbody\n"
        write_files(self.dir, {table + "M.TXT": menu, table: None})
        done = self.run_japanese(["-gs", "-f", table + "M.TXT", "-d", table + "\\"])
        self.assertEqual(done.code, 0, done.stdout + done.stderr)
        self.assertIn(b"\nCreating structure file: %s\\%sM.str\n" % (code_page, code_page),
                      done.stdout)
        self.assertEqual(done.files, {
            table + "M.TXT": menu,
            table + "/" + table + "M.str": crlf(b"  **" + code_page + b" menu\n    " + code_page +
                                                b".mnu\n"),
            table + "/" + table + ".mnu": crlf("body\n")})
        done = self.run_japanese(["-bmo", "NEW.MNU", "-f", table + "\\" + table + "M.str",
                                  "-d", table])
        self.assertEqual(done.code, 0, done.stdout + done.stderr)
        self.assertEqual(done.files["NEW.MNU"], crlf(b"**" + code_page + b"\nbody\n"))


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class ReplaceContract(ScratchTestCase):
    """What a replacement does on Windows with the files that it finds at its name: links
    of the host below wine (which makes none of its own) are followed and stay, and a
    file that cannot be replaced is refused at the open with the open's status."""

    SOURCES = {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n", "MENU.TXT": b"**SUB one\nsub\n",
               "REAL/OLD": b"old\n"}
    BUILT = crlf("***MAIN\na\n")
    SPLIT = crlf("  **SUB one\n    SUB.mnu\n")
    LONG = "L" * 256

    # the links to make (name -> where it points), the arguments, the exit code, the
    # message of a failure, and the files after the run besides the sources
    CASES = [
        ("a link is followed", {"OUT.MNU": "REAL/OLD"}, ["-bmo", "OUT.MNU", "-f", "S.str"], 0,
         None, {"REAL/OLD": BUILT}),
        ("a link to a link", {"OUT.MNU": "MID", "MID": "REAL/OLD"},
         ["-bmo", "OUT.MNU", "-f", "S.str"], 0, None, {"REAL/OLD": BUILT}),
        ("a link in a loop", {"OUT.MNU": "OUT.MNU"}, ["-bmo", "OUT.MNU", "-f", "S.str"], -106,
         b"brivel: Can not open menu file OUT.MNU for writing.\n", {}),
        ("a structure file's link", {"MENU.str": "REAL/OLD"}, ["-gso", "-f", "MENU.TXT"], 0, None,
         {"REAL/OLD": SPLIT, "SUB.mnu": crlf("sub\n")}),
        ("a structure file's loop", {"MENU.str": "MENU.str"}, ["-gso", "-f", "MENU.TXT"], -212,
         b"brivel: Can not open structure file MENU.str for writing.\n", {}),
        ("a read-only file", {}, ["-bmo", "REAL/OLD", "-f", "S.str"], -106,
         b"brivel: Can not open menu file REAL/OLD for writing.\n", {}),
        ("a name longer than the file system holds", {}, ["-bmo", LONG, "-f", "S.str"], -106,
         b"brivel: Can not open menu file %s for writing.\n" % LONG.encode(), {}),
    ]

    def test_cases(self):
        for name, links, args, status, message, changed in self.CASES:
            with self.subTest(name):
                shutil.rmtree(self.dir)
                write_files(self.dir, self.SOURCES)
                for link, points_to in links.items():
                    os.symlink(points_to, self.path(link))
                if name == "a read-only file":
                    os.chmod(self.path("REAL/OLD"), 0o444)
                done = self.run_brivel(args)
                self.assertEqual(done.code, status & 0xFF, done.stdout + done.stderr)
                if message:
                    self.assertEqual(done.stderr, failed(message, status))
                    self.assertNotIn(b"Adding", done.stdout, "nothing done before the open")
                self.assertEqual(done.files, dict(self.SOURCES, **changed))
                self.assertEqual({link: os.readlink(self.path(link)) for link in links}, links)


if __name__ == "__main__":
    unittest.main()
