"""brivel.exe under wine, where Windows differs from POSIX: a program that needs only the
DLLs of Windows and carries its version, and the files of its zip; the exit codes as
%ERRORLEVEL% sees them; splits and builds whose files are byte for byte those of the Linux
build's program; Ctrl-C during a long copy and in a read of a pipe; one file by a second
name; device names; drive letters and "/"."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (BANNER, PROGRAM, SOURCE, WINDOWS, ScratchTestCase, as_text, crlf,
                     exit_line, full_path, read_files, run_program, write_files)

LINUX = os.environ.get("BRIVEL_LINUX", "")
TERMINATED = b"\n\nbrivel: Program terminated\n"
# The DLLs of Windows itself that brivel.exe may import.
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll", "advapi32.dll"}


def real_menu_file():
    """The example menu file with mixed line ends: CR LF and LF by turns."""
    with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
        lines = f.read().replace(b"\r\n", b"\n").splitlines(keepends=True)
    return b"".join(line[:-1] + b"\r\n" if n % 2 else line for n, line in enumerate(lines))


@unittest.skipUnless(WINDOWS, "brivel.exe under wine")
class TheProgram(unittest.TestCase):
    def test_imports_only_the_dlls_of_windows(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", PROGRAM[-1]],
                              capture_output=True, check=True).stdout.decode()
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                if "DLL Name:" in line}
        self.assertIn("kernel32.dll", dlls)
        self.assertLessEqual(dlls, WINDOWS_DLLS)

    def test_the_zip_holds_the_program_and_its_documents_as_dos_text(self):
        # What the install rules put in place is what the zip holds (make windows packs it).
        with tempfile.TemporaryDirectory(prefix="brivel-zip-") as where:
            subprocess.run(["cmake", "--install", os.path.dirname(PROGRAM[-1]), "--prefix", where],
                           capture_output=True, check=True, timeout=300)
            self.assertEqual(sorted(os.listdir(where)), ["README.txt", "brivel.exe", "brivel.txt"])
            for document in ("README.txt", "brivel.txt"):
                with open(os.path.join(where, document), "rb") as f:
                    text = f.read()
                self.assertGreater(text.count(b"\r\n"), 100, document)
                self.assertNotIn(b"\n", text.replace(b"\r\n", b""), document)
                self.assertNotIn(b"\b", text, "no overstrikes in %s" % document)

    def test_carries_its_version(self):
        with open(PROGRAM[-1], "rb") as f:
            program = f.read()
        for name, value in [("FileVersion", "1.0"), ("ProductVersion", "1.0"),
                            ("FileDescription", "brivel - split and build the menu files")]:
            with self.subTest(name):
                self.assertIn(name.encode("utf-16-le"), program)
                self.assertIn(value.encode("utf-16-le"), program)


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
        self.assertEqual(sorted(read_files(self.dir)), ["APPS.mnu", "MENU.TXT"])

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


if __name__ == "__main__":
    unittest.main()
