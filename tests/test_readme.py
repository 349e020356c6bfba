"""What the README tells a user to type, run as it is written there: the recipe for a
split without a console, on a menu file of the kind that it names (a header name that is
too long and a second header of a name already written), into a new set and over it."""

import os
import re
import shutil
import subprocess
import unittest

from harness import BRIVEL, SOURCE, ScratchTestCase, posix_only, read_files


def unattended_recipe():
    """The shell lines of the README's recipe for a split without a console."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    found = re.search(r"To run a split unattended.*?```sh\n(.*?)```", readme, re.DOTALL)
    if not found:
        raise AssertionError("README.md has no recipe for a split without a console")
    return found.group(1)


def menu_of_the_recipe():
    """The example menu file with the headers that the recipe speaks of: PROGRAMS named
    ACCOUNTING, too long for a DOS name, and a second UTILS submenu at the end."""
    with open(os.path.join(SOURCE, "examples", "MENU.TXT"), "rb") as f:
        menu = f.read()
    menu = menu.replace(b"**PROGRAMS ", b"**ACCOUNTING ")
    return menu + b"\r\n**UTILS More utilities\r\nMemory report           MEM /C\r\n"


@posix_only("the recipe is written for a POSIX shell")
class UnattendedRecipe(ScratchTestCase):
    def run_recipe(self):
        program_dir = os.path.join(self.dir, "bin")
        os.makedirs(program_dir, exist_ok=True)
        shutil.copy(BRIVEL, os.path.join(program_dir, "brivel"))
        environment = dict(os.environ, PATH=program_dir + os.pathsep + os.environ["PATH"])
        return subprocess.run(["sh", "-c", unattended_recipe()], cwd=self.dir, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def test_splits_a_new_set_and_over_it_as_written(self):
        with open(self.path("MENU.TXT"), "wb") as f:
            f.write(menu_of_the_recipe())
        os.mkdir(self.path("OUT"))
        for run in ("new set", "over the set"):
            with self.subTest(run):
                done = self.run_recipe()
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn(b"the split failed", done.stdout)
                self.assertIn(b"Submenu extraction completed for MENU.TXT.", done.stderr)
                files = read_files(self.path("OUT"))
                self.assertIn(b"    LEDGER.mnu\r\n", files["MENU.str"])
                self.assertIn(b"    UTILS2.mnu\r\n", files["MENU.str"])
                # The first UTILS piece is kept; the second went to its new name.
                self.assertIn(b"Undelete a file", files["UTILS.mnu"])
                self.assertIn(b"MEM /C", files["UTILS2.mnu"])
                self.assertIn(b"C:\\DBASE\\DBASE.EXE", files["LEDGER.mnu"])


if __name__ == "__main__":
    unittest.main()
