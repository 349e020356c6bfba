"""Ctrl-C while brivel waits on a read that nothing fills: the run ends at once, in
order, with the interrupt's message and exit code and no exit status line."""

import os
import time
import unittest

from harness import BANNER, ScratchTestCase

TERMINATED = b"\n\nbrivel: Program terminated\n"


class InterruptWhileReading(ScratchTestCase):
    def interrupt_listing_of_fifo(self, args, presses=1):
        os.mkfifo(os.path.join(self.dir, "MENU.TXT"))
        run = self.console(args)
        time.sleep(0.5)
        for _ in range(presses):
            run.interrupt()
        code = run.finish()
        return run, code

    def test_header_listing_of_an_unfilled_fifo(self):
        run, code = self.interrupt_listing_of_fifo(["-gl", "-f", "MENU.TXT"])
        self.assertEqual(code, 122)
        self.assertEqual(run.errors, BANNER + TERMINATED)
        self.assertNotIn(b"Exit status", run.errors)

    def test_filtered_listing_of_an_unfilled_fifo(self):
        run, code = self.interrupt_listing_of_fifo(["-bl", "-f", "MENU.TXT"])
        self.assertEqual(code, 122)
        self.assertEqual(run.errors, BANNER + TERMINATED)

    def test_a_second_ctrl_c_changes_nothing(self):
        run, code = self.interrupt_listing_of_fifo(["-gl", "-f", "MENU.TXT"], presses=3)
        self.assertEqual(code, 122)
        self.assertEqual(run.errors.count(b"Program terminated"), 1)
        self.assertTrue(run.errors.endswith(TERMINATED))


if __name__ == "__main__":
    unittest.main()
