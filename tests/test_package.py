"""What a user installs: the Debian package and `make install`.

A release brivel is built with the Makefile in a scratch directory; its Debian package
must hold the program, the compressed manual page, the licence and the changelog and pass
lintian without an error, and `make install` with DESTDIR and PREFIX must put the same
files there, which `make uninstall` removes again.
"""

import glob
import gzip
import os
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

    def assert_installed(self, prefix):
        self.assertEqual(files_below(prefix), [
            "bin/brivel", "share/doc/brivel/changelog.gz", "share/doc/brivel/copyright",
            "share/man/man1/brivel.1.gz"])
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

    def test_lintian_finds_no_error(self):
        done = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True)
        output = done.stdout.decode(errors="replace")
        errors = [line for line in output.splitlines() if line.startswith("E: ")]
        self.assertEqual(errors, [], output)
        self.assertEqual(done.returncode, 0, output + done.stderr.decode(errors="replace"))

    def test_holds_the_program_its_manual_page_licence_and_changelog(self):
        root = os.path.join(SCRATCH, "deb")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        self.assert_installed(os.path.join(root, "usr"))

    def test_names_its_maintainer_and_the_version_of_its_changelog(self):
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        with open(os.path.join(ROOT, "doc", "changelog"), encoding="utf-8") as changelog:
            first_line = changelog.readline().split()
        self.assertEqual(first_line[:2], ["brivel", "(%s)" % self.field("Version")])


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
