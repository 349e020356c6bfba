"""The FreeDOS kernel in qemu as the DOS machine of the end-to-end tests (make
test-freedos), in the place of DOSBox (tests/dos_runner.py chooses the machine).

A session boots a copy of the FreeDOS boot diskette (BRIVEL_FREEDOS, by default
../shared/freedos/FDBOOT.IMG from the project's root) whose AUTOEXEC.BAT calls the test's
batch file D:\\T.BAT and then QUIT.COM, which ends qemu through its isa-debug-exit port.
C: and D: are hard disks of one FAT16 partition each, made with mtools from the run's
working directory and from the files of D:; afterwards C: is copied back into the working
directory, which then holds what DOS left there, and the files of D: are returned.
qemu's monitor can type keys during the session and read the screen, which tells what a
session that hangs shows.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DISKETTE = os.environ.get("BRIVEL_FREEDOS") or os.path.join(ROOT, "..", "shared", "freedos",
                                                            "FDBOOT.IMG")
QEMU = "qemu-system-i386"
TOOLS = (QEMU, "mcopy", "mkfs.fat")

# The geometry of each hard disk: 260 cylinders of 16 heads and 63 sectors (128 MB, made
# sparse); the partition starts at sector 2048, 1 MB in.
CYLINDERS, HEADS, SECTORS = 260, 16, 63
START = 2048
PARTITION = "@@%d" % (START * 512)
# qemu's exit code when QUIT.COM writes 0 to the isa-debug-exit port: (0 << 1) | 1.
QUIT = 1
# mtools writes 8.3 names only, as DOS itself does, and takes the disks as they are.
MTOOLS = dict(os.environ, MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1")


def missing():
    """What a session lacks on this machine (the diskette, a program), or None."""
    if not os.path.isfile(DISKETTE):
        return "no FreeDOS boot diskette at %s (BRIVEL_FREEDOS)" % os.path.normpath(DISKETTE)
    lacking = [tool for tool in TOOLS if not shutil.which(tool)]
    return "no %s" % ", ".join(lacking) if lacking else None


def configuration(settings):
    """The diskette's own CONFIG.SYS with BREAK=OFF, MS-DOS's default (so that DOS takes a
    Ctrl-C typed ahead only where a program reads or writes the console, never between
    the programs of a batch file), and then the lines `settings`, which may override it."""
    own = subprocess.run(["mtype", "-i", DISKETTE, "::CONFIG.SYS"], env=MTOOLS,
                         stdin=subprocess.DEVNULL, capture_output=True, check=True).stdout
    lines = own.rstrip(b"\r\n\x1a").split(b"\r\n") + [s.encode() for s in ["BREAK=OFF", *settings]]
    return b"".join(line + b"\r\n" for line in lines)


def mtools(*command):
    done = subprocess.run(command, env=MTOOLS, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    if done.returncode:
        raise RuntimeError("%s: %s" % (" ".join(command), done.stderr.decode().strip()))


def chs(sector):
    """The cylinder, head and sector bytes of an MBR partition entry for an LBA sector."""
    cylinder, head, record = sector // (HEADS * SECTORS), sector // SECTORS % HEADS, sector % SECTORS + 1
    return bytes([head, (cylinder >> 2 & 0xC0) | record, cylinder & 0xFF])


def make_disk(path):
    """An empty hard disk image at `path`: an MBR with one FAT16 partition (type 06),
    formatted."""
    total = CYLINDERS * HEADS * SECTORS
    entry = (b"\0" + chs(START) + b"\x06" + chs(total - 1) +
             (START).to_bytes(4, "little") + (total - START).to_bytes(4, "little"))
    with open(path, "wb") as f:
        f.truncate(total * 512)
        f.seek(446)
        f.write(entry)
        f.seek(510)
        f.write(b"\x55\xaa")
    mtools("mkfs.fat", "-F", "16", "--offset", str(START), "-h", str(START),
           "-g", "%d/%d" % (HEADS, SECTORS), path, str((total - START) // 2))


def fill_disk(image, directory):
    """Copies the files and directories in `directory` onto the disk."""
    names = [os.path.join(directory, name) for name in sorted(os.listdir(directory))]
    if names:
        mtools("mcopy", "-s", "-m", "-i", image + PARTITION, *names, "::")


def empty_disk_into(image, directory):
    """Makes `directory` hold what the disk holds, and nothing else."""
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    listing = subprocess.run(["mdir", "-b", "-i", image + PARTITION, "::"], env=MTOOLS,
                             stdin=subprocess.DEVNULL, capture_output=True, check=False)
    if listing.stdout.strip():
        mtools("mcopy", "-s", "-n", "-m", "-i", image + PARTITION, "::*", directory)


class Monitor:
    """qemu's monitor on a Unix socket: types keys and reads the screen."""

    PROMPT = b"(qemu) "

    def __init__(self, path, timeout):
        self.path = path
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.socket.connect(path)
                break
            except OSError:
                self.socket.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.socket.settimeout(timeout)
        self._until_prompt()

    def _until_prompt(self):
        said = b""
        while not said.endswith(self.PROMPT):
            chunk = self.socket.recv(4096)
            if not chunk:
                raise RuntimeError("qemu's monitor closed")
            said += chunk
        return said

    def command(self, text):
        self.socket.sendall(text.encode() + b"\n")
        return self._until_prompt()

    def sendkey(self, key):
        self.command("sendkey " + key)

    def screen(self):
        """The text of the 80 x 25 text screen, one line a row, blanks at the end cut."""
        dump = self.path + ".screen"
        self.command("pmemsave 0xb8000 4000 \"%s\"" % dump)
        with open(dump, "rb") as f:
            cells = f.read()[::2]
        rows = [cells[at:at + 80].rstrip() for at in range(0, len(cells), 80)]
        return b"\n".join(rows).rstrip().decode("cp437")

    def wait_for_screen(self, text, timeout):
        """Waits until the screen shows `text`."""
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            if time.monotonic() > deadline:
                raise AssertionError("the screen never showed %r:\n%s" % (text, self.screen()))
            time.sleep(0.05)

    def close(self):
        self.socket.close()


def autoexec():
    return b"@echo off\r\nC:\r\nCALL D:\\T.BAT\r\nD:\\QUIT.COM\r\n"


def boot(cwd, drive_d, batch, timeout, drives=None, settings=(), empty_b=False, during=None,
         serial=None):
    """Boots FreeDOS with the directory `cwd` as drive C:, the files `drive_d` (name ->
    bytes, QUIT.COM among them) on drive D: and each directory of `drives` (E and F: a
    path) as its drive, a hard disk each; afterwards each directory holds what its drive
    holds. AUTOEXEC.BAT calls D:\\T.BAT, the bytes `batch`. CONFIG.SYS ends with the lines
    `settings` (configuration); an empty diskette drive B: is there when `empty_b`;
    `during` is called with the Monitor while the session runs; with `serial` (a path)
    the first serial port is a Unix socket there, which qemu listens on. The files left
    on D:."""
    scratch = tempfile.mkdtemp(prefix="brivel-freedos-")
    qemu = None
    try:
        diskette = os.path.join(scratch, "A.IMG")
        shutil.copyfile(DISKETTE, diskette)
        os.chmod(diskette, 0o644)
        scripts = {"AUTOEXEC.BAT": autoexec(), "CONFIG.SYS": configuration(settings)}
        for name, text in scripts.items():
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(text)
            mtools("mcopy", "-o", "-i", diskette, os.path.join(scratch, name), "::")
        d_files = os.path.join(scratch, "D")
        os.makedirs(d_files)
        for name, content in dict(drive_d, **{"T.BAT": batch}).items():
            with open(os.path.join(d_files, name), "wb") as f:
                f.write(content)
        # DOS gives the hard disks' partitions their letters in the order of the disks.
        directories = dict([("c", cwd), ("d", d_files)] + sorted((drives or {}).items()))
        if list(directories) != ["c", "d", "e", "f"][:len(directories)]:
            raise ValueError("the drives of a session are C: to F:, in order: %r" % drives)
        disks = {}
        for drive, directory in directories.items():
            disks[drive] = os.path.join(scratch, drive.upper() + ".IMG")
            make_disk(disks[drive])
            fill_disk(disks[drive], directory)
        monitor_path = os.path.join(scratch, "monitor")
        # No devices but those named: no network card, no CD-ROM drive in an IDE place.
        command = [QEMU, "-nodefaults", "-vga", "std", "-display", "none", "-m", "16",
                   "-no-reboot", "-drive", "file=%s,if=floppy,format=raw" % diskette]
        if empty_b:
            command += ["-drive", "if=floppy,index=1"]
        for place, (drive, image) in enumerate(disks.items()):
            command += ["-drive", "file=%s,if=none,id=%s,format=raw" % (image, drive),
                        "-device", "ide-hd,drive=%s,bus=ide.%d,unit=%d,cyls=%d,heads=%d,secs=%d"
                        % (drive, place // 2, place % 2, CYLINDERS, HEADS, SECTORS)]
        command += ["-boot", "a", "-device", "isa-debug-exit,iobase=0x501,iosize=2",
                    "-monitor", "unix:%s,server,nowait" % monitor_path,
                    "-serial", "unix:%s,server,nowait" % serial if serial else "none",
                    "-parallel", "none"]
        qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        try:
            monitor = Monitor(monitor_path, timeout)
        except OSError:
            qemu.wait()
            raise RuntimeError("qemu did not start: %s" % qemu.stderr.read().decode()) from None
        try:
            if during:
                during(monitor)
            code = wait(qemu, timeout, monitor)
        finally:
            monitor.close()
        if code != QUIT:
            raise RuntimeError("qemu ended with %d: %s" % (code, qemu.stderr.read().decode()))
        for drive, directory in directories.items():
            empty_disk_into(disks[drive], directory)
        left = {}
        for name in os.listdir(d_files):
            path = os.path.join(d_files, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    left[name] = f.read()
        return left
    finally:
        if qemu and qemu.poll() is None:
            qemu.kill()
            qemu.wait()
        if qemu:
            qemu.stderr.close()
        shutil.rmtree(scratch, True)


def wait(qemu, timeout, monitor):
    """Waits for the end of the session; one that does not end in time fails with what the
    screen shows."""
    try:
        return qemu.wait(timeout)
    except subprocess.TimeoutExpired:
        raise RuntimeError("FreeDOS did not end in %g s; the screen:\n%s"
                           % (timeout, monitor.screen())) from None
