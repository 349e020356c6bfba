"""A failed or stopped run never costs a file. The built menu file and the structure file
replace the file of their name only when their command succeeds: a run that fails, is
cancelled at a question, or is stopped by Ctrl-C or any other signal that ends a run
leaves that file byte for byte as it was, and leaves no partial or temporary file behind.
Where no temporary file can be made, the command fails before it touches the file. A
replaced file keeps its permission bits, owner and group, a symbolic link keeps pointing
where it did, a device is written as it is, and a name of the run's own standard stream
is written through that stream. A stop signal that was ignored at the start stays
ignored."""

import os
import shutil
import signal
import stat
import subprocess
import time
import unittest

from harness import (BANNER, NOBODY, NULL_DEVICE, PROGRAM, STOPPING_SIGNALS, WINDOWS,
                     ScratchTestCase, as_another_user, as_text, await_sleep, crlf, exit_code,
                     exit_line, failed, not_on_dos, posix_only, read_files, run_program,
                     write_files)

MENU = b"intro\n***MAIN front\n**APPS programs\napps\n**UTILS tools\nutils\n"
STRUCTURE = crlf("; Header file - MENU.mnh\n    MENU.mnh\n***MAIN front\n  **APPS programs\n"
                 "    APPS.mnu\n  **UTILS tools\n    UTILS.mnu\n")
PIECES = {"P/MENU.str": STRUCTURE, "P/MENU.mnh": crlf("intro\n"), "P/APPS.mnu": crlf("apps\n"),
          "P/UTILS.mnu": crlf("utils\n")}
LIVE = b"".join(b"live menu line %03d of the menu in use\r\n" % n for n in range(20))
TERMINATED = b"\n\nbrivel: Program terminated\n"
QUESTION = b"\nOutput menu file LIVE.MNU exists - overwrite <n>: "


def temporary_files(files):
    """The temporary files of replacements among `files`."""
    return [name for name in files if ".brivel-unfinished-" in name]


class NothingLost(ScratchTestCase):
    def split(self):
        """The pieces of MENU in P, as a user has them after a split."""
        os.mkdir(self.path("P"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "P"], {"MENU.TXT": MENU})
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files, dict(PIECES, **{"MENU.TXT": MENU}))
        return done.files

    def test_a_failed_build_keeps_the_menu_file_it_would_replace(self):
        # name, the output menu file, the target directory, a piece removed first, message,
        # status
        rows = [
            ("mistyped directory", "LIVE.MNU", "OUTX", None,
             b"brivel: Menu source file OUTX\\MENU.mnh does not exist.\n", -108),
            ("missing piece", "LIVE.MNU", "P", "P/UTILS.mnu",
             b"brivel: Menu source file P\\UTILS.mnu does not exist.\n", -108),
            ("the output is one of the pieces", "P\\APPS.mnu", "P", None,
             b"brivel: Menu source file P\\APPS.mnu is the output menu file.\n", -114),
        ]
        for name, output, directory, removed, message, status in rows:
            with self.subTest(name):
                self.setUp()
                self.split()
                write_files(self.dir, {"LIVE.MNU": LIVE})
                if removed:
                    os.remove(self.path(removed))
                before = read_files(self.dir)
                done = self.run_brivel(["-bmo", output, "-f", "P\\MENU.str", "-d", directory])
                self.assertEqual(done.stderr[len(BANNER):], message + exit_line(status))
                self.assertEqual(done.code, exit_code(status))
                self.assertEqual(done.files, before)

    def test_a_cancelled_split_keeps_the_structure_file_it_replaced(self):
        files = self.split()
        write_files(self.dir, {"P/UTILS.mnu": b"edited by hand\r\n"})
        files["P/UTILS.mnu"] = b"edited by hand\r\n"
        run = self.console(["-gs", "-f", "MENU.TXT", "-d", "P"])
        run.expect(b"\nStructure file P\\MENU.str exists - overwrite <n>: ")
        run.type("y\n")
        run.expect(b"\nHeader file P\\MENU.mnh exists - overwrite <n>: ")
        run.type("y\n")
        run.expect(b"\nOutput menu file P\\APPS.mnu exists - overwrite <n>: ")
        run.type("y\n")
        run.expect(b"\nOutput menu file P\\UTILS.mnu exists - overwrite <n>: ")
        run.type("n\n")
        run.expect(b"Filename (<CR> to quit) : ")
        run.type("\n")
        self.assertEqual(run.finish(), exit_code(-901))
        self.assertTrue(run.errors.endswith(b"Program terminated; Cancelled by user.\n"))
        # The old structure file is whole, so a build from it is the old build.
        self.assertEqual(read_files(self.dir), files)
        done = self.run_brivel(["-bm", "NEW.MNU", "-f", "P\\MENU.str", "-d", "P"])
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files["NEW.MNU"],
                         crlf("intro\n***MAIN\n**APPS\napps\n**UTILS\n") + b"edited by hand\r\n")

    def test_a_stopped_build_keeps_the_menu_file_it_would_replace(self):
        self.split()
        write_files(self.dir, {"LIVE.MNU": LIVE})
        before = read_files(self.dir)
        for name in STOPPING_SIGNALS:
            with self.subTest(name):
                run = self.console(["-bm", "LIVE.MNU", "-f", "P\\MENU.str", "-d", "P"])
                run.expect(QUESTION)
                os.kill(run.pid, getattr(signal, name))
                self.assertEqual(run.finish(), exit_code(-902))
                self.assertTrue(run.errors.endswith(TERMINATED))
                self.assertNotIn(b"Exit status", run.errors)
                self.assertEqual(read_files(self.dir), before)

    def test_a_stopped_split_leaves_no_structure_file(self):
        # A second header named like the first brings a question, at which the run waits.
        menu = b"intro\n**APPS one\napps\n**APPS two\nmore\n"
        for name in STOPPING_SIGNALS:
            for old in (None, b"the old structure\r\n"):
                with self.subTest(name, old=old is not None):
                    self.setUp()
                    files = {"MENU.TXT": menu}
                    if old:
                        files["MENU.str"] = old
                    run = self.console(["-gso", "-f", "MENU.TXT"], files)
                    run.expect(b"\nOutput menu file APPS.mnu exists - overwrite <n>: ")
                    os.kill(run.pid, getattr(signal, name))
                    self.assertEqual(run.finish(), exit_code(-902))
                    self.assertTrue(run.errors.endswith(TERMINATED))
                    # The pieces made so far are gone; the structure file is the old one or
                    # none.
                    self.assertEqual(read_files(self.dir), files)


class IgnoredStops(ScratchTestCase):
    @posix_only("signals ignored by the parent")
    def test_a_stop_ignored_at_the_start_stays_ignored(self):
        # As nohup leaves SIGHUP, and a script's job in the background SIGINT and SIGQUIT.
        files = {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n", "LIVE.MNU": LIVE}
        for name in ("SIGHUP", "SIGINT", "SIGQUIT"):
            with self.subTest(name):
                number = getattr(signal, name)
                write_files(self.dir, files)
                run = subprocess.Popen(
                    PROGRAM + ["-bm", "LIVE.MNU", "-f", "S.str"], cwd=self.dir,
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    preexec_fn=lambda: signal.signal(number, signal.SIG_IGN))
                await_sleep(run.pid)
                run.send_signal(number)
                time.sleep(0.2)
                out, err = run.communicate(b"y\n", timeout=60)
                self.assertEqual(run.returncode, 0, err)
                self.assertTrue(out.endswith(QUESTION + b"\nCreating menu file: LIVE.MNU\n\n"
                                             b"Adding A.mnu to menu file.\n"), out)
                self.assertEqual(read_files(self.dir)["LIVE.MNU"], crlf("***MAIN\na\n"))


class NoTemporaryFile(ScratchTestCase):
    """Where no temporary file can be made beside the file that a command would replace,
    the command fails with its open status before it touches that file or makes any
    other. A long name and leftovers of killed runs never keep one from being made."""

    OLD = {"NEW.MNU": LIVE, "MENU.str": b"the old structure\r\n", "S.str": b"***MAIN\nA.mnu\n",
           "A.mnu": b"a\n", "MENU.TXT": MENU}
    # arguments, message, status
    COMMANDS = [
        (["-bmo", "NEW.MNU", "-f", "S.str"], b"brivel: Can not open menu file NEW.MNU for writing.\n",
         -106),
        (["-gso", "-f", "MENU.TXT"], b"brivel: Can not open structure file MENU.str for writing.\n",
         -212),
    ]

    def assert_nothing_touched(self, place, **options):
        for args, message, status in self.COMMANDS:
            with self.subTest(args=args[0]):
                before = read_files(place)
                done = run_program(args, place, files_below=place, **options)
                self.assertEqual(done.stderr, failed(message, status))
                self.assertEqual(done.code, exit_code(status))
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.files, before)

    @posix_only("permissions")
    def test_a_directory_that_the_user_cannot_write(self):
        place = self.path("RO")
        write_files(place, self.OLD)
        for name in self.OLD:
            os.chmod(os.path.join(place, name), 0o666)
        os.chmod(place, 0o555)
        # Root writes any directory: the run is one of a user who cannot.
        self.assert_nothing_touched(place, **as_another_user(self.dir))

    @posix_only("a tmpfs")
    def test_no_inode_left(self):
        if not (shutil.which("mount") and shutil.which("umount")):
            self.skipTest("no mount program here to mount a tmpfs with")
        place = self.path("T")
        os.mkdir(place)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "nr_inodes=16,size=4m", "tmpfs",
                                  place], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: %r" % mounted.stderr)
        self.addCleanup(subprocess.run, ["umount", "-l", place])
        write_files(place, self.OLD)
        for number in range(16):
            try:
                open(os.path.join(place, "FILL%02d" % number), "x").close()
            except OSError:
                break
        self.assert_nothing_touched(place)

    @unittest.skipUnless(WINDOWS, "the read-only attribute")
    def test_a_read_only_file(self):
        write_files(self.dir, self.OLD)
        for name in ("NEW.MNU", "MENU.str"):
            os.chmod(self.path(name), 0o444)
        self.assert_nothing_touched(self.dir)

    @not_on_dos("a name longer than 8.3, a shell around the program")
    def test_a_long_name_or_leftovers_keep_no_temporary_file_from_being_made(self):
        long_name = "N" * 240
        leftovers = "for i in $(seq 0 99); do : >NEW.MNU.brivel-unfinished-$$-$i; done; exec \"$@\""
        # name, the output menu file, the command that runs brivel
        rows = [("a long name", long_name, PROGRAM)]
        if not WINDOWS:
            # The temporary names of this process id, taken by killed runs.
            rows.append(("leftovers", "NEW.MNU", ["sh", "-c", leftovers, "sh"] + PROGRAM))
        # the structure file, the message, the status
        builds = [(b"***MAIN\r\n    MISSING.mnu\r\n",
                   b"brivel: Menu source file MISSING.mnu does not exist.\n", -108),
                  (b"***MAIN\r\n    A.mnu\r\n", None, 0)]
        for name, output, command in rows:
            for structure, message, status in builds:
                with self.subTest(name, status=status):
                    self.setUp()
                    write_files(self.dir, {output: b"PRECIOUS\n", "S.str": structure, "A.mnu": b"a\n"})
                    done = subprocess.run(command + ["-bmo", output, "-f", "S.str"], cwd=self.dir,
                                          capture_output=True, timeout=60)
                    self.assertEqual(done.returncode, exit_code(status), done.stderr)
                    if message:
                        self.assertEqual(as_text(done.stderr), failed(message, status))
                    files = read_files(self.dir)
                    self.assertEqual(files.pop(output),
                                     crlf("***MAIN\na\n") if status == 0 else b"PRECIOUS\n")
                    # The leftovers are neither used nor removed.
                    self.assertEqual(sorted(temporary_files(files)),
                                     sorted(f for f in files if f.startswith("NEW.MNU.")))
                    self.assertEqual(len(temporary_files(files)), 100 if name == "leftovers" else 0)


class HowAFileIsReplaced(ScratchTestCase):
    STRUCTURE = {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n"}
    BUILT = crlf("***MAIN\na\n")

    def build(self, output, umask=None):
        done = run_program(["-bmo", output, "-f", "S.str"], self.dir,
                           preexec_fn=None if umask is None else lambda: os.umask(umask))
        self.assertEqual(done.code, 0, done.stderr)
        return done

    @posix_only("permission bits")
    def test_a_replaced_file_keeps_its_permission_bits(self):
        write_files(self.dir, dict(self.STRUCTURE, **{"NEW.MNU": b"old\n"}))
        os.chmod(self.path("NEW.MNU"), 0o600)
        self.build("NEW.MNU", umask=0o022)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("NEW.MNU")).st_mode), 0o600)
        self.assertEqual(read_files(self.dir), dict(self.STRUCTURE, **{"NEW.MNU": self.BUILT}))

    @posix_only("owners")
    def test_a_replaced_file_keeps_its_owner_and_group(self):
        if os.geteuid() != 0:
            self.skipTest("only root gives a file to another user")
        write_files(self.dir, dict(self.STRUCTURE, **{"NEW.MNU": b"old\n"}))
        os.chown(self.path("NEW.MNU"), NOBODY, NOBODY)
        os.chmod(self.path("NEW.MNU"), 0o640)
        self.build("NEW.MNU")
        status = os.stat(self.path("NEW.MNU"))
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (NOBODY, NOBODY, 0o640))
        self.assertEqual(read_files(self.dir), dict(self.STRUCTURE, **{"NEW.MNU": self.BUILT}))

    def build_appending(self, output, stream):
        """Builds `output` with the standard stream `stream` appending to LOG.TXT; on
        Windows the Command Prompt makes the redirection, as a user's would."""
        args = ["-bmo", output, "-f", "S.str"]
        if WINDOWS:
            line = " ".join([PROGRAM[-1]] + args) + (" >>" if stream == 1 else " 2>>") + " LOG.TXT"
            return subprocess.run([PROGRAM[0], "cmd", "/c", line], cwd=self.dir,
                                  capture_output=True, timeout=60)
        with open(self.path("LOG.TXT"), "ab") as log:
            streams = {"stdout": log} if stream == 1 else {"stderr": log}
            return subprocess.run(PROGRAM + args, cwd=self.dir, timeout=60,
                                  **dict({"stdout": subprocess.PIPE, "stderr": subprocess.PIPE},
                                         **streams))

    @not_on_dos("no name of a file that a handle has open")
    def test_a_name_of_a_standard_stream_is_written_through_the_stream(self):
        # The log that a standard stream appends to is never emptied or renamed: the built
        # file follows what the stream held, after what the run wrote to it before.
        # the output menu file's name, the stream (1 standard output, 2 standard error)
        rows = [("LOG.TXT", 1), ("LOG.TXT", 2)]
        if not WINDOWS:
            rows += [(name % stream, stream) for stream in (1, 2)
                     for name in ("/dev/fd/%d", "/proc/self/fd/%d")]
            rows += [("/dev/stdout", 1), ("/dev/stderr", 2)]
        log = self.path("LOG.TXT")
        for name, stream in rows:
            with self.subTest(name, stream=stream):
                write_files(self.dir, dict(self.STRUCTURE, **{"LOG.TXT": b"kept line\n"}))
                inode = os.stat(log).st_ino
                done = self.build_appending(name, stream)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(os.stat(log).st_ino, inode)
                with open(log, "rb") as f:
                    written = f.read()
                completed = b"\nMenu build completed for %s.\n\n" % name.encode()
                messages = (b"\nCreating menu file: %s\n\nAdding A.mnu to menu file.\n" % name.encode()
                            if stream == 1 else BANNER)
                after = b"" if stream == 1 else completed
                self.assertEqual(written, b"kept line\n" + (crlf(messages) if WINDOWS else messages)
                                 + self.BUILT + (crlf(after) if WINDOWS else after))
                self.assertEqual(sorted(read_files(self.dir)), ["A.mnu", "LOG.TXT", "S.str"])

    @posix_only("the umask")
    def test_a_new_file_takes_the_bits_of_the_umask(self):
        # 0666 less the umask: a group that may write keeps that bit.
        for umask, mode in [(0o027, 0o640), (0o002, 0o664)]:
            with self.subTest(umask=oct(umask)):
                self.setUp()
                write_files(self.dir, self.STRUCTURE)
                self.build("NEW.MNU", umask=umask)
                self.assertEqual(stat.S_IMODE(os.stat(self.path("NEW.MNU")).st_mode), mode)

    @posix_only("symbolic links")
    def test_a_symbolic_link_keeps_pointing_at_the_file_it_replaces(self):
        # the link's target as written, where the target lies
        for target, place in [("real/MENU.MNU", "real/MENU.MNU"), ("../up.MNU", None),
                              ("missing.MNU", "missing.MNU")]:
            with self.subTest(target):
                self.setUp()
                os.makedirs(self.path("real"))
                os.makedirs(self.path("links"))
                write_files(self.dir, {"S.str": b"***MAIN\nreal/A.mnu\n", "real/A.mnu": b"a\n"})
                if place == "real/MENU.MNU":
                    write_files(self.dir, {place: b"old\n"})
                link = self.path("LINK.MNU")
                if place is None:
                    # A relative link is read from the directory that holds it.
                    link = self.path("links/LINK.MNU")
                    place = "up.MNU"
                    write_files(self.dir, {place: b"old\n"})
                os.symlink(target, link)
                done = subprocess.run(PROGRAM + ["-bmo", os.path.relpath(link, self.dir), "-f",
                                       "S.str"], cwd=self.dir, capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(os.path.islink(link))
                self.assertEqual(os.readlink(link), target)
                self.assertEqual(read_files(self.dir),
                                 {"S.str": b"***MAIN\nreal/A.mnu\n", "real/A.mnu": b"a\n",
                                  place: self.BUILT})

    @posix_only("symbolic links")
    def test_a_structure_file_behind_a_link_is_replaced_through_it(self):
        write_files(self.dir, {"MENU.TXT": b"**S\ns\n", "real/M.str": b"old\n", "OUT": None})
        os.symlink("../real/M.str", self.path("OUT/MENU.str"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"])
        self.assertEqual(done.code, 0, done.stderr)
        self.assertTrue(os.path.islink(self.path("OUT/MENU.str")))
        self.assertEqual(done.files, {"MENU.TXT": b"**S\ns\n", "OUT/S.mnu": crlf("s\n"),
                                      "real/M.str": crlf("  **S\n    S.mnu\n")})

    def test_a_device_is_written_as_it_is(self):
        write_files(self.dir, self.STRUCTURE)
        done = self.build(NULL_DEVICE)
        self.assertTrue(done.stderr.endswith(
            b"\nMenu build completed for %s.\n\n" % NULL_DEVICE.encode()))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(read_files(self.dir), self.STRUCTURE)


if __name__ == "__main__":
    unittest.main()
