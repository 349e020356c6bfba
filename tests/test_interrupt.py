"""Ctrl-C while brivel waits on a read that nothing fills: the run ends at once, in
order, with the interrupt's message and exit code and no exit status line."""

import os
import unittest

from harness import BANNER, ScratchTestCase, await_waiting

TERMINATED = b"\n\nbrivel: Program terminated\n"

# name, arguments, Ctrl-C presses
CASES = [
    ("header listing of an unfilled FIFO", ["-gl", "-f", "MENU.TXT"], 1),
    ("filtered listing of an unfilled FIFO", ["-bl", "-f", "MENU.TXT"], 1),
    # Later presses while the run ends change nothing: one message, no exit status line.
    ("three presses", ["-gl", "-f", "MENU.TXT"], 3),
]


class InterruptWhileReading(ScratchTestCase):
    def test_each_interrupt(self):
        for name, args, presses in CASES:
            with self.subTest(name):
                self.setUp()
                os.mkfifo(self.path("MENU.TXT"))
                run = self.console(args)
                await_waiting(run)
                for _ in range(presses):
                    run.interrupt()
                self.assertEqual(run.finish(), 122)
                self.assertEqual(run.errors, BANNER + TERMINATED)


if __name__ == "__main__":
    unittest.main()
