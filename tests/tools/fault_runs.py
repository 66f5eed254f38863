"""Runs of dbfutil under the fault-injecting environment (dbfutil_under_faults), each on a
fresh copy of a starting folder, shared by the fault sweeps."""
import os
import shutil
import subprocess


def fresh_copy(start, run_dir):
    """The run folder made again as a copy of the starting one."""
    shutil.rmtree(run_dir, ignore_errors=True)
    shutil.copytree(start, run_dir)


def run_under_faults(faulty, workdir, run_dir, args, *faults):
    """Runs `dbfutil args` in run_dir with the faults given; answers the result and the
    numbers of file-changing calls and of writes that the run made."""
    counts = os.path.join(workdir, "counts")
    result = subprocess.run([faulty, "--counts", counts, *faults, "--", *args],
                            cwd=run_dir, capture_output=True)
    with open(counts) as f:
        noted = f.read().split()
    changes, writes = (int(x) for x in noted) if noted else (0, 0)
    return result, changes, writes
