"""DOS names are case-blind on every host, and a run knows the files that it wrote by
identity. A menu set copied onto a FAT disk image and back (mkfs.fat and mtools) comes
back in upper case, yet builds byte for byte as the set that went out, and a split with o
over it replaces each piece under its own spelling, never beside it. With o, a file that
the run has written is asked about whatever name leads to it: another spelling, a
symbolic or a hard link, or a link to the structure file that is still being written."""

import os
import subprocess
import unittest

from harness import BANNER, WINDOWS, ScratchTestCase, crlf, posix_only, read_files, written_files

MENU = b"intro\n***MAIN front\n**PROGRAMS apps\nprograms\n**UTILS tools\nutils\n"
STRUCTURE = (b"; Header file - MENU.mnh\n    MENU.mnh\n***MAIN front\n  **PROGRAMS apps\n"
             b"    PROGRAMS.mnu\n  **UTILS tools\n    UTILS.mnu\n")
BUILT = crlf(b"intro\n***MAIN\n**PROGRAMS\nprograms\n**UTILS\nutils\n")


def question(path):
    return b"\nOutput menu file " + path + b" exists - overwrite <n>: "


class CaseBlindNames(ScratchTestCase):
    def split(self, directory, args=("-gso", "-f", "MENU.TXT")):
        os.makedirs(self.path(directory), exist_ok=True)
        done = self.run_brivel(list(args) + ["-d", directory], {"MENU.TXT": MENU})
        self.assertEqual(done.code, 0, done.stderr)
        return done

    def build(self, structure, directory, output="NEW.MNU"):
        done = self.run_brivel(["-bmo", output, "-f", structure, "-d", directory])
        self.assertEqual(done.code, 0, done.stderr)
        return done.files[output]

    def through_a_fat_image(self, source, target):
        """Copies the files of `source` onto a new FAT image and back into `target`, as
        DOS writes them: in upper case (mtools would keep the case in flags of its own,
        which DOS never sets)."""
        image = self.path("disk.img")
        subprocess.run(["mkfs.fat", "-C", image, "1440"], check=True, capture_output=True)
        for name in sorted(os.listdir(self.path(source))):
            subprocess.run(["mcopy", "-i", image, os.path.join(self.path(source), name),
                            "::/" + name.upper()], check=True)
        listing = subprocess.run(["mdir", "-i", image, "-b", "::/"], check=True,
                                 capture_output=True).stdout
        os.makedirs(self.path(target))
        subprocess.run(["mcopy", "-i", image, "::/*", self.path(target)], check=True)
        os.remove(image)
        return listing

    def test_a_set_that_went_through_a_fat_image_builds_as_it_did(self):
        self.split("OUT")
        self.assertEqual(self.build("OUT\\MENU.str", "OUT"), BUILT)
        listing = self.through_a_fat_image("OUT", "BACK")
        self.assertEqual(listing.split(), [b"::/MENU.MNH", b"::/MENU.STR", b"::/PROGRAMS.MNU",
                                           b"::/UTILS.MNU"])
        if not WINDOWS:
            self.assertEqual(sorted(os.listdir(self.path("BACK"))),
                             ["MENU.MNH", "MENU.STR", "PROGRAMS.MNU", "UTILS.MNU"])
        self.assertEqual(self.build("BACK\\MENU.STR", "BACK"), BUILT)
        self.assertEqual(self.build("back\\menu.str", "back", "NEW2.MNU"), BUILT)
        # An output found case-blind is replaced under its own spelling.
        done = self.run_brivel(["-bmo", "new.mnu", "-f", "BACK\\MENU.STR", "-d", "BACK"],
                               {"NEW.MNU": b"old\r\n"})
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files["NEW.MNU"], BUILT)
        self.assertNotIn("new.mnu", done.files)

    def test_a_split_over_the_set_that_came_back_replaces_each_piece_in_place(self):
        self.split("OUT")
        self.through_a_fat_image("OUT", "BACK")
        before = sorted(os.listdir(self.path("BACK")))
        done = self.split("BACK")
        self.assertEqual(sorted(os.listdir(self.path("BACK"))), before, "no second file")
        # Messages show the names as composed.
        self.assertIn(b"Writing submenu file: BACK\\PROGRAMS.mnu.\n", done.stdout)
        on_disk = {name: done.files["BACK/" + name] for name in before}
        self.assertEqual(on_disk, written_files({
            "MENU.STR": STRUCTURE, "MENU.MNH": b"intro\n", "PROGRAMS.MNU": b"programs\n",
            "UTILS.MNU": b"utils\n"}))

    def test_menu_file_and_directory_named_in_another_case(self):
        os.makedirs(self.path("OUT"))
        for _ in range(2):
            done = self.run_brivel(["-gso", "-f", "menu.TXT", "-d", "out"], {"MENU.TXT": MENU})
            self.assertEqual(done.code, 0, done.stderr)
            self.assertIn(b"\nCreating structure file: out\\menu.str\n", done.stdout)
            # A new file gets the spelling composed, in the directory found; the second
            # run replaces each in place.
            self.assertEqual(sorted(os.listdir(self.path("OUT"))),
                             ["PROGRAMS.mnu", "UTILS.mnu", "menu.mnh", "menu.str"])
        self.assertEqual(self.build("OUT\\MENU.STR", "out"), BUILT)

    @posix_only("Windows holds no two names that differ only in case")
    def test_of_two_names_that_match_the_exact_one_and_else_the_first_in_byte_order(self):
        files = {"S.str": b"***MAIN\n    apps.mnu\n    Apps.mnu\n    APPS.mnu\n",
                 "Apps.mnu": b"mixed\n", "APPS.MNU": b"upper\n", "apps.MNU": b"lower\n"}
        done = self.run_brivel(["-bmo", "NEW.MNU", "-f", "s.STR"], files)
        self.assertEqual(done.code, 0, done.stderr)
        self.assertEqual(done.files["NEW.MNU"], crlf(b"***MAIN\nupper\nmixed\nupper\n"))


# The files of a run's own that a second name reaches: with o, each is asked about.
# name, links made in OUT before the split (link, target, symbolic), the piece asked
# about, POSIX only (a link that leads nowhere yet)
LINKED = [
    ("a piece that links to the structure file", [("PROGRAMS.mnu", "MENU.str", True)],
     "PROGRAMS", True),
    ("the structure file links to a piece", [("MENU.str", "UTILS.mnu", True)], "UTILS", True),
    ("the structure file links to an old piece",
     [("UTILS.mnu", None, False), ("MENU.str", "UTILS.mnu", True)], "UTILS", False),
    ("the structure file is a hard link to an old piece",
     [("UTILS.mnu", None, False), ("MENU.str", "UTILS.mnu", False)], "UTILS", False),
    ("a symbolic link between two pieces", [("UTILS.mnu", "PROGRAMS.mnu", True)], "UTILS", False),
    ("the header file links to a piece", [("PROGRAMS.mnu", "MENU.mnh", True)], "PROGRAMS",
     False),
]


class RunsOwnFiles(ScratchTestCase):
    def test_two_old_pieces_that_are_one_file_are_both_replaced_unasked(self):
        # Each piece goes into place as a file of its own, so neither overwrites the other:
        # the hard link between them is gone, and nothing is asked.
        os.makedirs(self.path("OUT"))
        write_files_in(self.path("OUT"), {"PROGRAMS.mnu": b"old\r\n"})
        os.link(self.path("OUT/PROGRAMS.mnu"), self.path("OUT/UTILS.mnu"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"], {"MENU.TXT": MENU})
        self.assertEqual(done.code, 0, done.stderr)
        self.assertNotIn(b"overwrite", done.stdout)
        built = self.run_brivel(["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
        self.assertEqual(built.files["NEW.MNU"], BUILT)


    def test_a_file_the_run_wrote_is_asked_about_by_any_name(self):
        for name, links, asked, posix in LINKED:
            if posix and WINDOWS:
                continue
            with self.subTest(name):
                self.setUp()
                os.makedirs(self.path("OUT"))
                for link, target, symbolic in links:
                    if target is None:
                        write_files_in(self.path("OUT"), {link: b"old\r\n"})
                    elif symbolic:
                        os.symlink(target, self.path("OUT/" + link))
                    else:
                        os.link(self.path("OUT/" + target), self.path("OUT/" + link))
                done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"],
                                       {"MENU.TXT": MENU}, stdin=b"n\nOTHER\n")
                self.assertEqual(done.code, 0, done.stderr)
                self.assertIn(question(b"OUT\\" + asked.encode() + b".mnu"), done.stdout)
                # The structure file, through a link where it is one.
                with open(self.path("OUT/MENU.str"), "rb") as structure:
                    self.assertIn(b"    OTHER.mnu\r\n", structure.read())
                self.assertEqual(done.files["OUT/OTHER.mnu"], crlf(asked.lower().encode() + b"\n"))
                # Nothing that the run wrote is lost: the set builds as the menu file.
                built = self.run_brivel(["-bmo", "NEW.MNU", "-f", "OUT\\MENU.str", "-d", "OUT"])
                self.assertEqual(built.code, 0, built.stderr)
                self.assertEqual(built.files["NEW.MNU"], BUILT)

    def test_two_names_that_the_host_takes_for_one_are_asked_about(self):
        # e and E with an acute accent in code page 437: one file to Windows.
        menu = b"***MAIN\n**CAF\x82 one\none\n**CAF\x90 two\ntwo\n"
        os.makedirs(self.path("OUT"))
        done = self.run_brivel(["-gso", "-f", "MENU.TXT", "-d", "OUT"], {"MENU.TXT": menu},
                               stdin=b"n\nTWO\n")
        self.assertEqual(done.code, 0, done.stderr)
        asked = question(b"OUT\\CAF\x90.mnu")
        if WINDOWS:
            self.assertIn(asked, done.stdout)
            self.assertEqual(done.files["OUT/TWO.mnu"], crlf(b"two\n"))
        else:
            self.assertNotIn(asked, done.stdout, "bytes from 128 up are no letters to DOS here")


def write_files_in(directory, files):
    for name, content in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    unittest.main()
