"""`make lint` (tools/lint.sh) says "lint: clean" and nothing else when it finds nothing,
and shows what clang-tidy finds when it does. The linters here are stand-ins that answer
at once as clang-format and clang-tidy would, so the run costs only the configuration of
its build directories; each stand-in clang-tidy also tells how many warnings it kept to
itself, as the real one does on standard error."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.environ.get("BRIVEL_SOURCE") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

CLEAN_TIDY = "#!/bin/sh\necho '12 warnings generated.' >&2\nexit 0\n"
FINDING = "src/driver/main.cpp:9:1: error: a finding [readability-example]"
FINDING_TIDY = ("#!/bin/sh\necho '%s'\necho '3 warnings and 1 error generated.' >&2\n"
                "echo 'Error while processing src/driver/main.cpp.' >&2\nexit 1\n" % FINDING)


class Lint(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="brivel-lint-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def lint(self, tidy):
        """Runs tools/lint.sh with the stand-in `tidy` for clang-tidy; its output, both
        streams in order, and its exit code."""
        fake = os.path.join(self.dir, "clang-tidy")
        with open(fake, "w") as f:
            f.write(tidy)
        os.chmod(fake, 0o755)
        environment = dict(os.environ, CLANG_FORMAT="true", CLANG_TIDY=fake, JOBS="2",
                           LINT_BUILD=os.path.join(self.dir, "lint"),
                           LINT_WINDOWS_BUILD=os.path.join(self.dir, "lint-windows"))
        done = subprocess.run(["sh", os.path.join(ROOT, "tools", "lint.sh")], env=environment,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        return done.stdout.decode(), done.returncode

    def test_a_clean_run_says_so_and_nothing_else(self):
        self.assertEqual(self.lint(CLEAN_TIDY), ("lint: clean\n", 0))

    def test_a_finding_is_shown_without_the_counts(self):
        output, code = self.lint(FINDING_TIDY)
        self.assertEqual(code, 1)
        self.assertIn(FINDING + "\n", output)
        self.assertNotIn("generated.", output)
        self.assertTrue(output.endswith("lint: FAILED\n"), output)


if __name__ == "__main__":
    unittest.main()
