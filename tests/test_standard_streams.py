"""Runs started with standard streams closed: each closed one is the null device, so a
file that the run opens never becomes one of them. Closed standard input reads as the
end of input, a closed standard output makes the run fail as a full device would, and
the messages for a closed standard error are lost, never written into a file."""

import os
import subprocess
import unittest

from harness import (BANNER, PROGRAM, WINDOWS, ScratchTestCase, as_text, crlf, exit_code,
                     exit_line, posix_only, read_files, write_files)

MENU = b"head\r\n***MAIN m\r\nitem1\r\n**SUB s\r\nitem2\r\n"
SPLIT = {"M.TXT": MENU, "O2": None}
# The split of MENU as a run with every stream open makes it.
PIECES = {"O2/M.str": crlf("; Header file - M.mnh\n    M.mnh\n***MAIN m\n    MAIN.mnu\n"
                           "  **SUB s\n    SUB.mnu\n"),
          "O2/M.mnh": crlf("head\n"), "O2/MAIN.mnu": crlf("item1\n"), "O2/SUB.mnu": crlf("item2\n")}
STRUCTURE = crlf("***MAIN\n    MENU.mnh\n")
TERMINATED = b"\n\nbrivel: Program terminated; Invalid character entered.\n"
STREAMS = {"stdin": 0, "stdout": 1, "stderr": 2}


class ClosedStreams(ScratchTestCase):
    def run_closed(self, args, closed, files):
        """Runs brivel with the standard streams `closed` (names) closed and the others
        captured; standard output goes to /dev/null where `closed` says "null stdout"."""
        write_files(self.dir, files)
        shut = [STREAMS[name] for name in closed if name in STREAMS]
        done = subprocess.run(
            PROGRAM + args, cwd=self.dir, capture_output=True, timeout=60,
            preexec_fn=lambda: [os.close(descriptor) for descriptor in shut])
        return as_text(done.stdout), as_text(done.stderr), done.returncode

    @posix_only("the wine launcher does not start a program with standard input and standard"
                " error both closed")
    def test_split_with_standard_input_and_error_closed(self):
        # The structure file was once opened as standard error and began with a progress line.
        write_files(self.dir, SPLIT)
        with open(os.devnull, "wb") as null:
            done = subprocess.run(PROGRAM + ["-gso", "-f", "M.TXT", "-d", "O2"], cwd=self.dir,
                                  stdout=null, timeout=60,
                                  preexec_fn=lambda: (os.close(0), os.close(2)))
        self.assertEqual(done.returncode, 0)
        self.assertEqual(read_files(self.dir), dict(PIECES, **{"M.TXT": MENU}))

    def test_each_closed_stream(self):
        # name, closed streams, arguments, files, expected stdout, stderr, status, new files
        question = b"\nOutput menu file NEW.MNU exists - overwrite <n>: "
        build = {"S.str": STRUCTURE, "MENU.mnh": b"menu\r\n", "NEW.MNU": b"old\r\n"}
        rows = [
            # The structure file was once standard input, and its lines the answers.
            ("build, standard input closed", ["stdin"], ["-bm", "NEW.MNU", "-f", "S.str"], build,
             question, BANNER + TERMINATED, -901, {}),
            ("split, standard input closed", ["stdin"], ["-gso", "-f", "M.TXT", "-d", "O2"], SPLIT,
             b"\nCreating structure file: O2\\M.str\n\nWriting header file: O2\\M.mnh\n"
             b"Writing main menu header to structure file: ***MAIN m\n"
             b"Writing submenu file: O2\\SUB.mnu.\n", BANNER + b"Writing main menu file: O2\\MAIN"
             b".mnu\n\nSubmenu extraction completed for M.TXT.\n\n", 0, PIECES),
            ("header listing, standard output closed", ["stdout"], ["-gl", "-f", "M.TXT"],
             {"M.TXT": MENU}, b"",
             BANNER + b"brivel: Write error on standard output.\n" + exit_line(-226), -226, {}),
            ("listing, standard output closed", ["stdout"], ["-bl", "-f", "S.str"], build, b"",
             BANNER + b"brivel: Write error on standard output.\n" + exit_line(-115), -115, {}),
            # The old menu file stays: standard output is checked before it is replaced.
            ("build, standard output closed", ["stdout"], ["-bmo", "NEW.MNU", "-f", "S.str"],
             build, b"", BANNER + b"brivel: Write error on standard output.\n" + exit_line(-115),
             -115, {}),
            # The message of the failure is lost; the exit code still tells.
            ("failed build, standard error closed", ["stderr"],
             ["-bmo", "NEW.MNU", "-f", "S.str"], {"S.str": crlf("***MAIN\n    MISSING.mnu\n")},
             b"\nCreating menu file: NEW.MNU\n\n", b"", -108, {}),
        ]
        for name, closed, args, files, stdout, stderr, status, made in rows:
            with self.subTest(name):
                self.setUp()
                out, err, code = self.run_closed(args, closed, files)
                given = {path: content for path, content in files.items() if content is not None}
                self.assertEqual(code, exit_code(status), err)
                if "stdout" not in closed:
                    self.assertEqual(out, stdout)
                if "stderr" not in closed:
                    self.assertEqual(err, stderr)
                self.assertEqual(read_files(self.dir), dict(given, **made))


if __name__ == "__main__":
    unittest.main()
