"""Runs the real brivel binary in a scratch directory on real files.

`run` gives the program its arguments, the files of the scratch directory and its
standard input, and returns both output streams apart, the exit code and every file of
the scratch directory afterwards. `Console` runs it on a pseudo-terminal, as a person
types: each prompt is awaited before its answer is sent, and Ctrl-C is a real ^C.

The program may run on another host than the tests: BRIVEL_RUNNER starts it (wine for
brivel.exe, tests/dos_runner.py and DOSBox for BRIVEL.EXE) and BRIVEL_HOST names its host. What differs between the hosts is data here
(the Enter key, the full path of a directory, the line ends of the standard streams, what
a console draws), so that the tables hold one text for every host.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

BRIVEL = os.path.abspath(os.environ.get(
    "BRIVEL", os.path.join(os.path.dirname(__file__), "..", "build", "test", "brivel")))
SOURCE = os.environ.get("BRIVEL_SOURCE", os.path.join(os.path.dirname(__file__), ".."))
# The command that runs brivel: the program itself, or a runner and the program.
PROGRAM = [os.environ["BRIVEL_RUNNER"], BRIVEL] if os.environ.get("BRIVEL_RUNNER") else [BRIVEL]
WINDOWS = os.environ.get("BRIVEL_HOST", "posix") == "windows"
# On DOS (BRIVEL.EXE in DOSBox) the run's working directory is the root of drive C:.
DOS = os.environ.get("BRIVEL_HOST") == "dos"


# The signals that stop a run as Ctrl-C does: on POSIX every one whose default action ends
# the process and that a program may catch, but those of its own faults. wine turns
# SIGINT into a Ctrl-C of Windows; the other stops of Windows (the console closed, a
# logoff, a shutdown) have no signal, and no signal of this host reaches a program in
# DOSBox.
STOPPING_SIGNALS = ("SIGINT",) if WINDOWS else () if DOS else (
    "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM",
    "SIGPROF", "SIGXCPU", "SIGPOLL", "SIGPWR", "SIGRTMIN", "SIGRTMAX")
# The device that swallows what is written to it.
NULL_DEVICE = "NUL" if WINDOWS or DOS else "/dev/null"


# The user that a run as root becomes where permissions must count.
NOBODY = 65534


def as_another_user(scratch):
    """The options of run_program that make a run of root one of a user who is not root
    (nobody), of a copy of the program in the directory `scratch`, which that user can
    reach wherever the build tree lies (a checkout in a private directory, say); {} where
    the tests do not run as root, whose runs already count permissions, and for a program
    that runs on another host (under wine, in DOSBox)."""
    if os.geteuid() != 0 or WINDOWS or DOS:
        return {}
    os.chmod(scratch, 0o755)
    program = os.path.join(scratch, "brivel")
    shutil.copy(PROGRAM[-1], program)
    os.chmod(program, 0o755)
    return {"user": NOBODY, "group": NOBODY, "extra_groups": [], "executable": program}


def plain_linux_program():
    """The Linux build's program without the sanitizers (BRIVEL_LINUX, or BRIVEL when it
    is not built with AddressSanitizer), or None: a run whose memory or descriptors are
    limited needs it, as the sanitizers' runtime takes both for itself."""
    linux = os.environ.get("BRIVEL_LINUX")
    if linux:
        return linux
    if DOS or os.environ.get("BRIVEL_HOST", "posix") != "posix":
        return None
    with open(BRIVEL, "rb") as f:
        return None if b"__asan_init" in f.read() else BRIVEL


def posix_only(reason):
    """Skips a test on Windows and DOS: what it needs exists on POSIX hosts alone."""
    return unittest.skipIf(WINDOWS or DOS, reason)


def not_on_dos(reason):
    """Skips a test on DOS, which lacks what it needs."""
    return unittest.skipIf(DOS, "DOS: " + reason)


def full_path(path, on_windows=WINDOWS):
    """The full path of a directory as brivel shows it (option p): the host's path in DOS
    form. Under wine a Linux directory is on drive Z:; on DOS the run's directory is C:."""
    if DOS:
        return b"C:"
    dos = os.path.realpath(path).encode().replace(b"/", b"\\")
    return b"Z:" + dos if on_windows else dos


def as_text(stream):
    """A standard stream as the tables hold it. On Windows and DOS the streams are text
    streams that write each line feed as CR LF: every line feed must come so, and each CR
    LF reads back as one line feed."""
    if not (WINDOWS or DOS):
        return stream
    if b"\n" in stream.replace(b"\r\n", b""):
        raise AssertionError("a line feed without its CR on Windows: %r" % stream)
    return stream.replace(b"\r\n", b"\n")


# What a console under wine draws besides the text: escape sequences, of which a cursor
# move to the right stands for blanks.
ESCAPE = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])|\x1b\][^\x07]*\x07")


def console_text(drawn):
    """The text that a console shows, from what it drew."""
    if not WINDOWS:
        return drawn
    blanks = lambda found: b" " * int(found.group(1) or 1) if found.group(2) == b"C" else b""
    return ESCAPE.sub(blanks, drawn).replace(b"\r\n", b"\n")

BANNER = b"\n                 --- BRIVEL ---\n\n  Menu file split and build utility, version 1.0\n"


def exit_line(status):
    """The exit status line of a failed run."""
    return b"\nExit status: %3d\n\n" % status


def exit_code(status):
    return status & 0xFF


def crlf(text):
    """A text as brivel writes it to a file: each LF as CR LF."""
    if isinstance(text, str):
        text = text.encode()
    return text.replace(b"\n", b"\r\n")


class Result:
    def __init__(self, stdout, stderr, code, files):
        self.stdout = stdout
        self.stderr = stderr
        self.code = code
        self.files = files

    def __repr__(self):
        return "Result(code=%r, stdout=%r, stderr=%r, files=%r)" % (
            self.code, self.stdout, self.stderr, sorted(self.files))


def write_files(root, files):
    """Makes the files of `files` (relative path -> bytes or str; None for a directory); on
    DOS a file that is there in another case is that file."""
    for name, content in files.items():
        path = case_blind_path(root, name) if DOS else os.path.join(root, name)
        if content is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path) or root, exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)


class CaseBlindName(str):
    """A file's name where names are case-blind: equal to, and sorted with, its spellings
    in any case."""

    def __eq__(self, other):
        return isinstance(other, str) and self.upper() == other.upper()

    def __ne__(self, other):
        return not self == other

    def __lt__(self, other):
        return self.upper() < other.upper()

    def __hash__(self):
        return hash(self.upper())


class CaseBlindFiles(dict):
    """The files of a scratch directory where names are case-blind (DOS, whose files
    DOSBox makes in upper case): a name finds its file in any case, and two sets of files
    are equal when their names are equal but for case."""

    @staticmethod
    def _key(name):
        return os.path.normpath(name).upper()

    def _folded(self):
        return {self._key(name): content for name, content in dict.items(self)}

    def __setitem__(self, name, content):
        dict.__setitem__(self, CaseBlindName(name), content)

    def __getitem__(self, name):
        return self._folded()[self._key(name)]

    def __contains__(self, name):
        return self._key(name) in self._folded()

    def get(self, name, default=None):
        return self._folded().get(self._key(name), default)

    def __eq__(self, other):
        return isinstance(other, dict) and self._folded() == {
            self._key(name): content for name, content in other.items()}

    def __ne__(self, other):
        return not self == other

    __hash__ = None


def case_blind_path(root, name):
    """The path below `root` of `name`, each existing component in the spelling that the
    directory holds, compared case-blind (DOSBox makes names in upper case)."""
    path = root
    for part in os.path.normpath(name).split(os.sep):
        entries = os.listdir(path) if os.path.isdir(path) else []
        path = os.path.join(path, next((e for e in entries if e.upper() == part.upper()), part))
    return path


# What DOS cannot be given: words that its command tail (127 characters, one line, parted
# at blanks, redirected by the shell at < > |) cannot carry, paths of this host, and
# names that are not 8.3 (DOSBox shows a longer one by another name).
DOS_TAIL = 120
DOS_SHELL = re.compile(r"[\s<>|\x00-\x1f]")
HOST_PATH = re.compile(r"^/(dev|proc|sys|tmp)/")
SHORT_NAME = re.compile(r"^[^. \\\x00-\x1f]{1,8}(\.[^. \\\x00-\x1f]{0,3})?$")


def what_dos_lacks(args, files_below):
    """Why a run cannot be made on DOS as it stands, or None."""
    words = [os.fsencode(a).decode("latin-1") for a in args]
    if any(w == "" or DOS_SHELL.search(w) for w in words):
        return "a word that DOS's command tail cannot carry"
    if len(" ".join(words)) > DOS_TAIL:
        return "a command line longer than DOS's command tail"
    if any(HOST_PATH.match(w) for w in words):
        return "a path of this host"
    for top, dirs, names in os.walk(files_below or "."):
        for name in dirs + names:
            path = os.path.join(top, name)
            if os.path.islink(path):
                return "a symbolic link"
            if not (os.path.isfile(path) or os.path.isdir(path)):
                return "a file that is neither a regular file nor a directory"
            if not SHORT_NAME.match(name) and name not in (".", ".."):
                return "a name that is not 8.3"
    return None


def read_files(root):
    """Every regular file below `root`, relative path -> bytes (directories and links apart);
    on DOS with names compared case-blind."""
    found = CaseBlindFiles() if DOS else {}
    for top, dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(top, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def run_program(args, cwd, stdin=b"", timeout=60, files_below=None, **options):
    """Runs brivel with `args` in `cwd`; the files are those below `files_below`, if any.
    On DOS a run that DOS cannot be given is skipped."""
    lacking = DOS and what_dos_lacks(args, files_below or cwd)
    if lacking:
        raise unittest.SkipTest("DOS: " + lacking)
    done = subprocess.run(PROGRAM + list(args), cwd=cwd, input=stdin, capture_output=True,
                          timeout=timeout, **options)
    return Result(as_text(done.stdout), as_text(done.stderr), done.returncode,
                  read_files(files_below) if files_below else {})


class ScratchTestCase(unittest.TestCase):
    """A test case with a fresh scratch directory for each test."""

    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="brivel-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        """The path of `name` in the scratch directory; on DOS an existing file in the
        spelling that it has there."""
        return case_blind_path(self.dir, name) if DOS else os.path.join(self.dir, name)

    def run_brivel(self, args, files=None, stdin=b"", cwd=None, timeout=60):
        """Runs brivel with `args` in the scratch directory (or `cwd` below it)."""
        write_files(self.dir, files or {})
        where = os.path.join(self.dir, cwd) if cwd else self.dir
        return run_program(args, where, stdin, timeout, self.dir)

    def console(self, args, files=None, cwd=None):
        write_files(self.dir, files or {})
        where = os.path.join(self.dir, cwd) if cwd else self.dir
        if DOS:
            lacking = what_dos_lacks(args, self.dir)
            if lacking:
                self.skipTest("DOS: " + lacking)
            return DosConsole(args, where)
        return Console(args, where)


def windows_echo(typed):
    """What the console of Windows shows of the keys `typed`."""
    shown = b""
    for key in typed:
        if key >= 32 or key == 10:
            shown += bytes([key])
        elif key not in (3, 26):  # Ctrl-C is no key of a line, and wine drops Ctrl-Z
            shown += b"^" + bytes([key + 64])
    return shown


class Console:
    """brivel on a pseudo-terminal: standard input and output are the terminal,
    standard error is captured apart. The terminal echoes nothing and adds no CR to
    output, so what is read is what brivel wrote. Under wine, the console of Windows
    echoes each answer where it is typed: `output` is the text without the echoes."""

    def __init__(self, args, cwd):
        err_read, err_write = os.pipe()
        pid, master = pty.fork()
        if pid == 0:
            try:
                os.dup2(err_write, 2)
                os.close(err_read)
                os.chdir(cwd)
                # Wide enough that no line of a test wraps on a console that draws it.
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 1000, 0, 0))
                attrs = termios.tcgetattr(0)
                attrs[1] &= ~termios.OPOST
                attrs[3] &= ~(termios.ECHO | termios.ECHONL)
                termios.tcsetattr(0, termios.TCSANOW, attrs)
                os.execv(PROGRAM[0], PROGRAM + list(args))
            finally:
                os._exit(127)
        os.close(err_write)
        self.pid = pid
        self.master = master
        self.err = err_read
        self.drawn = b""
        self.error_bytes = b""
        self.echoes = []  # where each answer was typed in the text shown, and its echo
        self.code = None

    @property
    def output(self):
        """Standard output, as the console shows it, without the echoes of the answers."""
        text = console_text(self.drawn)
        for at, echo in reversed(self.echoes):
            if text[at:at + len(echo)] == echo:
                text = text[:at] + text[at + len(echo):]
        return text

    @property
    def errors(self):
        return as_text(self.error_bytes)

    def _read_some(self, timeout):
        ready, _, _ = select.select([self.master, self.err], [], [], timeout)
        got = False
        for fd in ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            if chunk:
                got = True
                if fd == self.master:
                    self.drawn += chunk
                else:
                    self.error_bytes += chunk
        return got

    def expect(self, text, timeout=20):
        """Waits until standard output ends with `text` (the prompt is visible and
        nothing follows it), then returns all output so far."""
        if isinstance(text, str):
            text = text.encode()
        deadline = time.monotonic() + timeout
        while not self.output.endswith(text):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("waited for %r, got %r (stderr %r)" % (text, self.output, self.errors))
            self._read_some(min(left, 0.5))
        return self.output

    def type(self, text):
        """Types `text`; a line end is Enter."""
        if isinstance(text, str):
            text = text.encode()
        if WINDOWS:
            # The console's Enter key is a CR; it echoes the other keys as they are and
            # a control key as ^ and its letter.
            self._wait_for_a_read()
            self.echoes.append((len(console_text(self.drawn)), windows_echo(text)))
            text = text.replace(b"\n", b"\r")
        os.write(self.master, text)

    def _wait_for_a_read(self, timeout=20):
        """Waits until the console of wine reads the terminal: it takes the keys one by
        one only while a read is pending, and the terminal's own line editing holds them
        until then."""
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.master)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the console never read; output %r" % self.output)
            self._read_some(0.02)

    def interrupt(self):
        """Presses Ctrl-C."""
        os.write(self.master, b"\x03")

    def finish(self, timeout=30):
        """Waits for the end of the run; returns its exit code."""
        deadline = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                raise AssertionError("brivel did not end; output %r stderr %r" % (self.output, self.errors))
            self._read_some(0.05)
        while self._read_some(0.05):
            pass
        os.close(self.master)
        os.close(self.err)
        self.code = os.waitstatus_to_exitcode(status)
        return self.code


class DosConsole:
    """brivel at the DOS console, in DOSBox: standard input is the console, where the keys
    that the test types are typed one at a time as the program reads them (KEYS.COM), as
    a person answers each question when it comes. So the run happens at finish(), with
    every key typed by then; each text awaited before must then stand in standard output
    in that order. Standard output is a file, which the echoes of the keys never reach."""

    def __init__(self, args, cwd):
        self.args = [os.fsencode(a) for a in args]
        self.cwd = cwd
        self.keys = b""
        self.awaited = []
        self.output = self.errors = self.code = None

    def expect(self, text, timeout=20):
        self.awaited.append(text.encode() if isinstance(text, str) else text)

    def type(self, text):
        self.keys += text.encode() if isinstance(text, str) else text

    def interrupt(self):
        self.keys += b"\x03"

    def finish(self, timeout=30):
        import dos_runner  # the DOS host's runner, beside this file
        done = dos_runner.run(BRIVEL, self.args, self.cwd, keys=self.keys, timeout=timeout)
        self.output, self.errors, self.code = as_text(done.stdout), as_text(done.stderr), done.code
        shown = 0
        for text in self.awaited:
            at = self.output.find(text)
            while at >= 0 and at + len(text) < shown:
                at = self.output.find(text, at + 1)
            if at < 0:
                raise AssertionError("waited for %r, got %r (stderr %r)" % (text, self.output, self.errors))
            shown = at + len(text)
        return self.code


# ---- Expected results and waits that several test files share ----

def failed(message, status):
    """Standard error of a run that fails after the banner: its message and the exit
    status line."""
    return BANNER + message + exit_line(status)


def given_files(files):
    """The regular files that `files` makes with write_files, as they stand on disk: each
    text encoded as it is, directories left out."""
    return {os.path.normpath(name): content.encode() if isinstance(content, str) else content
            for name, content in files.items() if content is not None}


def written_files(files):
    """The files that brivel writes, as they stand on disk: each text with CR LF line
    ends."""
    return {name: crlf(text) for name, text in files.items()}


def await_waiting(run, timeout=20):
    """Waits until the run on the console has written the banner (its interrupt handler
    is in place from then on) and then sleeps in a wait of its own, as for input that
    nothing sends. On DOS the keys that follow are typed as the program reads them."""
    if DOS:
        return
    deadline = time.monotonic() + timeout
    while not (run.errors.endswith(BANNER) and sleeping(run.pid)):
        if time.monotonic() > deadline:
            raise AssertionError("brivel did not come to wait; stderr %r" % run.errors)
        run._read_some(0.05)


def await_sleep(pid, timeout=20):
    """Waits until the process `pid` sleeps in a wait of its own."""
    deadline = time.monotonic() + timeout
    while not sleeping(pid):
        if time.monotonic() > deadline:
            raise AssertionError("process %d did not come to wait" % pid)
        time.sleep(0.02)


def sleeping(pid):
    """True when the process `pid` is in an interruptible sleep."""
    with open("/proc/%d/stat" % pid) as f:
        # The state follows the command's name, which is in parentheses.
        return f.read().rsplit(")", 1)[1].split()[0] == "S"
