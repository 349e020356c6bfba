"""BRIVEL.EXE on DOS, in DOSBox: what only DOS has."""

import unittest

from harness import DOS

if __name__ == "__main__":
    unittest.main()
