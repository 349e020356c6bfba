"""The replace contract, one table of cases for every host: each way in which a run
replaces a file (the built menu file, the structure file, a piece of a split) keeps the
same promises. The old file stays byte for byte until the command succeeds; a symbolic
link is followed and stays; a file that the user may not replace fails at its open and
stays as it is; the replacement keeps the old file's attributes; a name too long for the
file system and a link loop fail at the open, before any work; the commit leaves no
temporary file, and a hard link keeps the old content; option p comes back to the
working directory by the directory it holds, never by its path. What a host lacks is
data below (HOST): a case that needs it is skipped there with the reason."""

import os
import stat
import struct
import subprocess
import unittest

from harness import (DOS, WINDOWS, ScratchTestCase, as_another_user, crlf, exit_code, failed,
                     full_path, read_files, run_program, write_files)

POSIX = not (WINDOWS or DOS)
LINUX = POSIX and os.uname().sysname == "Linux"

# What each host has that a case needs, and how it behaves where hosts differ.
HOST = {
    # Symbolic links, link loops among them, and hard links (under wine the links of the
    # Linux file system, which it follows).
    "symbolic links": not DOS,
    # A link that leads to itself, which wine takes for no file at all.
    "link loops": POSIX,
    "hard links": POSIX,
    # A file's protection that the run must respect: the read-only attribute of DOS and
    # Windows, the permission bits on POSIX (which root may override, as "wt" does).
    "read-only for root": not POSIX,
    # A read-only file at all: DOSBox's directory of the host shows no attributes.
    "read-only files": not DOS,
    # The flags of a Linux file system and the sticky directory of POSIX.
    "immutable and append-only": LINUX,
    "sticky directories": POSIX,
    # The attributes that a replacement keeps: on Linux the permission bits, the
    # extended attributes and the access control list.
    "attributes": LINUX,
    # The longest plain name that the scratch directory's file system holds; None where
    # names are 8.3.
    "longest name": None if DOS else 255,
    # A working directory that the user may be in but whose path it may not follow.
    "directory left by its path": POSIX,
}


def needs(what):
    """Skips a case on the hosts that lack `what`."""
    return unittest.skipUnless(HOST[what], "the host has no %s" % what)


class Operation:
    """One way of replacing a file: the command (with `overwrite`, option o), the files it
    reads, the file it replaces (`target`, with what a success writes there), the other
    files a success writes, the open's failure (standard output before it, message and
    status), the question about an existing target, and a failure after the open."""

    def __init__(self, name, command, inputs, target, written, others, opening, question,
                 later):
        self.name = name
        self.command = command
        self.inputs = inputs
        self.target = target
        self.written = written
        self.others = others
        self.opening = opening
        self.question = question
        self.later = later

    def args(self, target=None, overwrite=True):
        return self.command(target or self.target, "o" if overwrite else "")

    def opening_failure(self, target=None):
        stdout, message, status = self.opening
        return stdout, message % (target or self.target).encode(), status


MENU = b"**APPS programs\napps\n"
CREATING = b"\nCreating structure file: MENU.str\n\n"
SPLIT = {"MENU.str": crlf("  **APPS programs\n    APPS.mnu\n"), "APPS.mnu": crlf("apps\n")}
# A split whose second piece is a directory: it fails once the first piece is written.
LATER_FAILURE = ({"MENU.TXT": MENU + b"**BAD\nb\n", "BAD.mnu": None},
                 b"brivel: Can not open menu file BAD.mnu for writing.\n", -215)

OPERATIONS = [
    Operation("the built menu file",
              lambda target, o: ["-bm" + o, target, "-f", "S.str"],
              {"S.str": b"***MAIN\nA.mnu\n", "A.mnu": b"a\n"}, "NEW.MNU", crlf("***MAIN\na\n"), {},
              (b"", b"brivel: Can not open menu file %s for writing.\n", -106),
              b"\nOutput menu file %s exists - overwrite <n>: ",
              ({"S.str": b"***MAIN\nA.mnu\nGONE.mnu\n"},
               b"brivel: Menu source file GONE.mnu does not exist.\n", -108)),
    Operation("the structure file",
              lambda target, o: ["-gs" + o, "-f", "MENU.TXT"], {"MENU.TXT": MENU}, "MENU.str",
              SPLIT["MENU.str"], {"APPS.mnu": SPLIT["APPS.mnu"]},
              (b"", b"brivel: Can not open structure file %s for writing.\n", -212),
              b"\nStructure file %s exists - overwrite <n>: ", LATER_FAILURE),
    Operation("a piece",
              lambda target, o: ["-gs" + o, "-f", "MENU.TXT"], {"MENU.TXT": MENU}, "APPS.mnu",
              SPLIT["APPS.mnu"], {"MENU.str": SPLIT["MENU.str"]},
              (CREATING, b"brivel: Can not open menu file %s for writing.\n", -216),
              b"\nOutput menu file %s exists - overwrite <n>: ", LATER_FAILURE),
]

OLD = b"the old file, which a failure leaves as it is\r\n"


def temporary_files(files):
    """The names among `files` of temporary files that replacements leave."""
    return [name for name in files if ".brivel-unfinished-" in name]


def access_control_list(*entries):
    """The extended attribute of a POSIX access control list (system.posix_acl_access):
    version 2, then each entry as its tag, its permission bits and its user or group."""
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *entry) for entry in entries)


# The owner, another user (nobody) who may read, the group, the mask, the others.
NO_ID = 0xFFFFFFFF
READ_FOR_NOBODY = access_control_list((0x01, 6, NO_ID), (0x02, 4, 65534), (0x04, 4, NO_ID),
                                      (0x10, 4, NO_ID), (0x20, 0, NO_ID))


def attributes_of(path):
    """What a replacement keeps of the file at `path`: its permission bits and its
    extended attributes, the access control list among them."""
    return (stat.S_IMODE(os.stat(path).st_mode),
            {name: os.getxattr(path, name) for name in sorted(os.listxattr(path))})


class ReplaceContract(ScratchTestCase):
    """Each case runs for each operation in a working directory of its own, W."""

    def setUp(self):
        super().setUp()
        self.work = os.path.join(self.dir, "W")
        os.mkdir(self.work)

    def at(self, name):
        return os.path.join(self.work, name)

    def run_operation(self, operation, files=None, stdin=b"", target=None, overwrite=True,
                      cwd=None, **options):
        """Runs `operation` in W (or `cwd`) with its inputs and `files`; the result holds the
        files of W."""
        write_files(self.work, dict(operation.inputs, **(files or {})))
        return run_program(operation.args(target, overwrite), cwd or self.work, stdin,
                           files_below=self.work, **options)

    def assert_failed_at_the_open(self, operation, done, before, target=None):
        stdout, message, status = operation.opening_failure(target)
        self.assertEqual(done.stderr, failed(message, status))
        self.assertEqual(done.code, exit_code(status))
        self.assertIn(stdout, done.stdout)
        self.assertNotIn(b"Adding", done.stdout)
        self.assertEqual(done.files, before)

    def refuse(self, protect, **options):
        """Checks that each operation fails at the open of its target, which stays as it
        is, once `protect` has made the old target a file that may not be replaced; the
        user of the run (`options`) may write the working directory."""
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                write_files(self.work, dict(operation.inputs, **{operation.target: OLD}))
                os.chmod(self.work, 0o777)
                protect(self.at(operation.target))
                before = read_files(self.work)
                done = self.run_operation(operation, **options)
                self.assert_failed_at_the_open(operation, done, before)

    # Replace and the commit.

    def test_a_success_replaces_the_file_and_leaves_no_temporary_file(self):
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                files = {operation.target: OLD}
                hard_link = HOST["hard links"]
                if hard_link:
                    write_files(self.work, files)
                    os.link(self.at(operation.target), self.at("OLD.LNK"))
                done = self.run_operation(operation, files)
                self.assertEqual(done.code, 0, done.stderr)
                expected = dict(operation.inputs, **operation.others,
                                **{operation.target: operation.written})
                if hard_link:
                    # The commit puts a new file in the old one's place: another name of the
                    # old file keeps the old content.
                    expected["OLD.LNK"] = OLD
                self.assertEqual(done.files, expected)

    def test_a_failure_after_the_open_leaves_the_old_file_as_it_was(self):
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                files, message, status = operation.later
                done = self.run_operation(operation, dict(files, **{operation.target: OLD}))
                self.assertEqual(done.stderr, failed(message, status))
                self.assertEqual(done.files[operation.target], OLD)
                self.assertEqual(temporary_files(done.files), [])

    # Follow links.

    @needs("symbolic links")
    def test_a_symbolic_link_is_followed_and_stays(self):
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                write_files(self.work, {"real/OLD": OLD})
                os.symlink("real/OLD", self.at(operation.target))
                done = self.run_operation(operation)
                self.assertEqual(done.code, 0, done.stderr)
                self.assertEqual(os.readlink(self.at(operation.target)), "real/OLD")
                self.assertEqual(done.files, dict(operation.inputs, **operation.others,
                                                  **{"real/OLD": operation.written}))

    @needs("link loops")
    def test_a_link_loop_stands_there_and_fails_at_the_open(self):
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                os.symlink(operation.target, self.at(operation.target))
                before = dict(operation.inputs)
                # Without o the run asks about the name that stands there; with o it opens it.
                answered = self.run_operation(operation, overwrite=False, stdin=b"y\n")
                self.assertIn(operation.question % operation.target.encode(), answered.stdout)
                self.assert_failed_at_the_open(operation, answered, before)
                done = self.run_operation(operation)
                self.assert_failed_at_the_open(operation, done, before)
                self.assertEqual(os.readlink(self.at(operation.target)), operation.target)

    # Read-only.

    @needs("read-only files")
    def test_a_read_only_file_fails_at_its_open(self):
        # As root on POSIX the run is one of a user who is not.
        self.refuse(lambda path: os.chmod(path, 0o444), **as_another_user(self.dir))

    @unittest.skipIf(HOST["read-only for root"] or os.geteuid() != 0,
                     "only root on POSIX may write a read-only file")
    def test_root_replaces_a_read_only_file_as_it_would_write_it(self):
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                write_files(self.work, {operation.target: OLD})
                os.chmod(self.at(operation.target), 0o444)
                done = self.run_operation(operation)
                self.assertEqual(done.code, 0, done.stderr)
                self.assertEqual(done.files[operation.target], operation.written)
                self.assertEqual(stat.S_IMODE(os.stat(self.at(operation.target)).st_mode), 0o444)

    @needs("immutable and append-only")
    def test_an_immutable_or_append_only_file_fails_at_its_open(self):
        for flag in ("+i", "+a"):
            with self.subTest(flag):
                self.refuse(lambda path: self.chattr(flag, path))

    def chattr(self, flag, path):
        """Sets the flag `flag` of `path`, and clears it again after the test; skips the
        test where the file system or the user cannot."""
        done = subprocess.run(["chattr", flag, path], capture_output=True)
        if done.returncode != 0:
            self.skipTest("chattr %s is refused here: %r" % (flag, done.stderr))
        self.addCleanup(subprocess.run, ["chattr", "-" + flag[1:], path], capture_output=True)

    @needs("sticky directories")
    @unittest.skipUnless(os.geteuid() == 0, "only root gives a file to another user")
    def test_another_users_file_in_a_sticky_directory_fails_at_its_open(self):
        # Root's file, which anyone may write, in a sticky directory of root's: the run as
        # another user could write it in place but may not rename onto it.
        def keep_for_root(path):
            os.chmod(path, 0o666)
            os.chmod(self.work, 0o1777)

        self.refuse(keep_for_root, **as_another_user(self.dir))

    # Attributes kept.

    @needs("attributes")
    def test_a_replacement_keeps_the_old_files_attributes(self):
        for operation in OPERATIONS:
            with self.subTest(operation.name):
                self.setUp()
                target = self.at(operation.target)
                write_files(self.work, {operation.target: OLD})
                try:
                    os.setxattr(target, "user.brivel-test", b"kept")
                    os.setxattr(target, "system.posix_acl_access", READ_FOR_NOBODY)
                except OSError as error:
                    self.skipTest("no extended attributes here: %s" % error)
                os.chmod(target, 0o640)
                kept = attributes_of(target)
                done = self.run_operation(operation)
                self.assertEqual(done.code, 0, done.stderr)
                self.assertEqual(done.files[operation.target], operation.written)
                self.assertEqual(attributes_of(target), kept)

    # Names the host cannot hold.

    @unittest.skipIf(HOST["longest name"] is None, "names are 8.3")
    def test_a_name_too_long_for_the_file_system_fails_at_the_open(self):
        # Only the built menu file takes a name of any length.
        operation = OPERATIONS[0]
        too_long = "N" * (HOST["longest name"] + 1)
        done = self.run_operation(operation, target=too_long)
        self.assert_failed_at_the_open(operation, done, operation.inputs, too_long)

    # The held directory.

    def test_option_p_comes_back_to_the_working_directory_it_holds(self):
        # As another user, the run starts in a directory whose path it may not follow.
        options = {}
        if HOST["directory left by its path"] and os.geteuid() == 0:
            options = as_another_user(self.dir)
            locked = os.path.join(self.dir, "locked")
            os.mkdir(locked, 0o700)
            os.rename(self.work, os.path.join(locked, "W"))
            self.work = os.path.join(locked, "W")
            os.chmod(self.work, 0o777)
        write_files(self.work, {"MENU.TXT": MENU, "OUT": None})
        os.chmod(self.at("OUT"), 0o777)
        done = run_program(["-gsp", "-f", "MENU.TXT", "-d", "OUT"], self.work,
                           files_below=self.work, **options)
        self.assertEqual(done.code, 0, done.stderr)
        name_line = b"    " + full_path(self.work) + b"\\OUT\\APPS.mnu\n"
        self.assertEqual(done.files, {"MENU.TXT": MENU, "OUT/APPS.mnu": SPLIT["APPS.mnu"],
                                      "OUT/MENU.str": crlf(b"  **APPS programs\n" + name_line)})


if __name__ == "__main__":
    unittest.main()
