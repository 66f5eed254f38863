"""What the dbfutil tests share: the program and the work folder that CTest passes as the first
two arguments, and a test case that runs dbfutil in a work folder made anew for each test."""
import os
import shutil
import subprocess
import sys
import unittest

DBFUTIL = sys.argv.pop(1)
WORKDIR = sys.argv.pop(1)


class DbfutilCase(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORKDIR, ignore_errors=True)
        os.makedirs(WORKDIR)

    def run_tool(self, *args, expect=0):
        """Runs dbfutil in the work folder; its exit code must be `expect`."""
        result = subprocess.run([DBFUTIL, *args], cwd=WORKDIR, capture_output=True)
        self.assertEqual(result.returncode, expect,
                         f"dbfutil {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result

    def lines(self, *args):
        return self.run_tool(*args).stdout.decode().splitlines()
