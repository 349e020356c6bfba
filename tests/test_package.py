"""What a user installs: the Debian package and `make install`.

A release brivel is built with the Makefile in a scratch directory, hardened as Debian
builds its packages; its Debian package must hold the program, the compressed manual
page, the licence and the changelog and give no lintian tag at all, and `make install`
with DESTDIR and PREFIX must put the same files there, which `make uninstall` removes
again.
"""

import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.environ.get("BRIVEL_SOURCE") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MAINTAINER = "brivel developers <maintainers@brivel.org>"
SCRATCH = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make(*args):
    """Runs a target of the Makefile on the scratch build, with no set-up step; a make
    that runs this test passes no job server down to it."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    build = "BUILD=" + os.path.join(SCRATCH, "build")
    done = subprocess.run(["make", "-C", ROOT, build, "SETUP=true"] + list(args), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        output = done.stdout.decode(errors="replace")
        raise AssertionError("make %s failed:\n%s" % (" ".join(args), output))


def files_below(directory):
    return sorted(os.path.relpath(os.path.join(where, name), directory)
                  for where, _, names in os.walk(directory) for name in names)


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="brivel-package.")
    make("release")


def tearDownModule():
    shutil.rmtree(SCRATCH)


class InstalledFiles:
    """Checks of an installed tree below PREFIX (a path inside the scratch directory)."""

    def assert_installed(self, prefix, *package_files):
        self.assertEqual(files_below(prefix), sorted([
            "bin/brivel", "share/doc/brivel/changelog.gz", "share/doc/brivel/copyright",
            "share/man/man1/brivel.1.gz", *package_files]))
        done = subprocess.run([os.path.join(prefix, "bin", "brivel")], capture_output=True)
        self.assertEqual(done.returncode, 255)  # no arguments: the usage text
        with gzip.open(os.path.join(prefix, "share/man/man1/brivel.1.gz")) as manual:
            self.assertEqual(manual.read(), read(os.path.join(ROOT, "doc", "brivel.1")))
        with gzip.open(os.path.join(prefix, "share/doc/brivel/changelog.gz")) as changelog:
            self.assertEqual(changelog.read(), read(os.path.join(ROOT, "doc", "changelog")))
        copyright = read(os.path.join(prefix, "share/doc/brivel/copyright")).decode().splitlines()
        self.assertIn("License: Expat", copyright)
        # The licence text whole, each line indented and an empty one as " .".
        licence = read(os.path.join(ROOT, "LICENSE")).decode().splitlines()[2:]
        self.assertEqual(copyright[-len(licence):], [" " + (line or ".") for line in licence])


@unittest.skipUnless(shutil.which("dpkg-deb") and shutil.which("lintian"),
                     "dpkg-deb or lintian is not installed")
class DebianPackage(unittest.TestCase, InstalledFiles):
    @classmethod
    def setUpClass(cls):
        make("package")
        (cls.deb,) = glob.glob(os.path.join(SCRATCH, "build", "release", "brivel_*.deb"))

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                              check=True).stdout.decode().strip()

    def test_lintian_gives_no_tag_at_all(self):
        # The informational and pedantic tags included.
        done = subprocess.run(["lintian", "--info", "--display-info", "--pedantic",
                               "--fail-on", "error,warning,info,pedantic", self.deb],
                              capture_output=True)
        output = done.stdout.decode(errors="replace")
        self.assertEqual(output, "")
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))

    def test_holds_the_program_its_manual_page_licence_and_changelog(self):
        self.assert_installed(os.path.join(self.unpacked(), "usr"),
                              "share/lintian/overrides/brivel")

    def test_its_program_is_hardened(self):
        assert_hardened(self, os.path.join(self.unpacked(), "usr", "bin", "brivel"))

    def unpacked(self):
        root = os.path.join(SCRATCH, "deb")
        if not os.path.isdir(root):
            subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        return root

    def test_names_its_maintainer_and_the_version_of_its_changelog(self):
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        with open(os.path.join(ROOT, "doc", "changelog"), encoding="utf-8") as changelog:
            first_line = changelog.readline().split()
        self.assertEqual(first_line[:2], ["brivel", "(%s)" % self.field("Version")])


def elf(option, program):
    return subprocess.run(["readelf", "--wide", option, program], capture_output=True,
                          check=True).stdout.decode()


def assert_hardened(test, program):
    """The program is position-independent, its relocations are read-only once all are
    bound at the start (full RELRO), it has the stack protector and no compiler notes."""
    test.assertIn("DYN (Position-Independent Executable file)", elf("--file-header", program))
    test.assertIn("GNU_RELRO", elf("--program-headers", program))
    dynamic = elf("--dynamic", program)
    test.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
    test.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags: NOW PIE")
    test.assertIn("__stack_chk_fail", elf("--dyn-syms", program))
    test.assertNotRegex(elf("--section-headers", program), r"\] \.comment ")


class ReleaseBuild(unittest.TestCase):
    def test_the_program_is_hardened(self):
        assert_hardened(self, os.path.join(SCRATCH, "build", "release", "brivel"))

    def test_every_source_is_compiled_optimised_with_the_checked_functions(self):
        # _FORTIFY_SOURCE checks only optimised code; the last definition counts.
        with open(os.path.join(SCRATCH, "build", "release", "compile_commands.json")) as f:
            commands = [entry["command"] for entry in json.load(f)]
        self.assertTrue(commands)
        for command in commands:
            with self.subTest(command.split()[-1]):
                self.assertRegex(command, r" -O[23s] ")
                self.assertEqual(re.findall(r"-[DU]_FORTIFY_SOURCE\S*", command)[-1],
                                 "-D_FORTIFY_SOURCE=2")
                self.assertIn(" -fstack-protector-strong ", command)


class MakeInstall(unittest.TestCase, InstalledFiles):
    def test_installs_below_destdir_and_prefix_and_uninstalls(self):
        destdir = os.path.join(SCRATCH, "destdir")
        make("install", "DESTDIR=" + destdir, "PREFIX=/opt/brivel")
        self.assert_installed(os.path.join(destdir, "opt", "brivel"))
        make("uninstall")
        self.assertEqual(files_below(destdir), [])
        self.assertFalse(os.path.exists(os.path.join(destdir, "opt/brivel/share/doc/brivel")))


if __name__ == "__main__":
    unittest.main()
