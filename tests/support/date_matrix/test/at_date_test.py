#!/usr/bin/env python3
"""Every process of a command run under at_date.py reads the faked clock
through the one clock state the run shares, whatever the command does:

    at_date_test.py SHIM      (the build's libvozerudiv_monotonic_sleep.so)

Each row is a command at_date runs; each of its processes that prints
(clock_probe.py) must have run to its end, read the moment's year and,
where it shares /dev/shm with the run, mapped the same state as the
others, still there when it read it; the run leaves no state behind.
libfaketime's own way failed each of the first three: the first process
made the state, and a child it forked that exited removed it under the
rest (a shell's subshell), so every process after it made one of its own;
a process started as another user could not open one made for the owner
only and was ended; and one whose pid named a state left by an earlier,
killed run could make none and was ended too. The rows that start
another user or mount a /dev/shm of their own need root."""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
AT_DATE = os.path.join(HERE, "..", "at_date.py")
# The system's interpreter, which another user reaches.
PYTHON = "/usr/bin/python3"
PROBE = "%s %s" % (PYTHON, os.path.join(HERE, "clock_probe.py"))
MOMENT = "month-end"
SHIM = None

# name, the command (bash), whether its probes share the run's /dev/shm,
# how many probes print, whether it needs root; and whether a state is left
# under at_date's own pid before it starts (where libfaketime's first
# process had that pid, a whole run's ctest did: it made none, and every
# process it started made its own). "; exit $?" keeps bash from
# running its last command in its own pid, whose name is the state's.
ROWS = [
    ("a child the first process forked exits, then a process starts",
     "%(probe)s; ( : ); %(probe)s; exit $?", True, 2, False, False),
    ("a state an earlier run left is named by the first process's pid",
     "%(probe)s; %(probe)s; exit $?", True, 2, False, True),
    ("a process of another user, at once",
     "exec setpriv --reuid=65534 --regid=65534 --clear-groups %(probe)s", True, 1, True, False),
    ("a state an earlier run left is named by the pid of a process that starts after a child exited",
     # The shell that leaves it runs on the real clock (no libfaketime of its
     # own under that pid), then becomes the probe.
     "%(probe)s; ( : ); LD_PRELOAD= /bin/sh -c '%(probe)s --leave-state $$ && export LD_PRELOAD=\"$0\" && exec %(probe)s'"
     " \"$LD_PRELOAD\"; exit $?", True, 2, True, False),
    ("a process with a /dev/shm of its own",
     "%(probe)s; exec unshare --mount /bin/sh -c 'mount -t tmpfs tmpfs /dev/shm && exec %(probe)s'", False, 2, True, False),
]


def moment_year():
    listed = subprocess.run([sys.executable, AT_DATE, "--list"], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^%s: (\d{4})-" % MOMENT, listed, re.M).group(1))


class AtDateSharesOneClockState(unittest.TestCase):
    def test_every_process_reads_the_faked_clock_through_the_runs_state(self):
        year = moment_year()
        for name, command, shared, probes, needs_root, left_under_first in ROWS:
            with self.subTest(name):
                if needs_root and os.geteuid() != 0:
                    self.skipTest("needs root")
                at_date = [sys.executable, AT_DATE, "--shim", SHIM, MOMENT, "--", "/bin/bash", "-c",
                           command % {"probe": PROBE}]
                if left_under_first:
                    at_date = ["/bin/sh", "-c", '%s --leave-state $$ && exec "$@"' % PROBE, "sh"] + at_date
                run = subprocess.run(at_date, capture_output=True, text=True, timeout=60)
                lines = run.stdout.splitlines()
                for left in (line for line in lines if line.startswith("left=")):
                    pid = left.split("=", 1)[1]
                    for path in ("/dev/shm/sem.faketime_sem_" + pid, "/dev/shm/faketime_shm_" + pid):
                        if os.path.exists(path):
                            os.unlink(path)
                said = run.stdout + run.stderr
                self.assertEqual(run.returncode, 0, said)
                self.assertNotIn("libfaketime", run.stderr)
                read = [dict(field.split("=", 1) for field in line.split()) for line in lines
                        if line.startswith("pid=")]
                self.assertEqual(len(read), probes, said)
                self.assertEqual([int(each["year"]) for each in read], [year] * probes, said)
                if shared:
                    states = {each["state"] for each in read}
                    self.assertEqual(len(states), 1, said)
                    state = states.pop()
                    self.assertTrue(state.startswith("/dev/shm/") and not state.endswith("(deleted)"), said)
                    self.assertFalse(os.path.exists(state), "the run left its state behind: " + state)

    def test_a_command_at_a_moment_within_a_run_at_another_reads_its_own_moment(self):
        # A whole run at one moment runs this suite too, its at_date under
        # the run's faked clock: its command must read its own moment, not
        # that moment moved by the run's offset (then a month's end after
        # 29 February 2028 read as a day of early 2027).
        outer = [sys.executable, AT_DATE, "--shim", SHIM, "leap-day", "--"]
        listed = subprocess.run(outer + [sys.executable, AT_DATE, "--list"], capture_output=True, text=True,
                                timeout=60).stdout
        wanted = re.search(r"^%s: (\d{4}-\d{2}-\d{2}) " % MOMENT, listed, re.M)
        self.assertIsNotNone(wanted, listed)
        run = subprocess.run(outer + [sys.executable, AT_DATE, "--shim", SHIM, MOMENT, "--"] + PROBE.split(),
                             capture_output=True, text=True, timeout=60)
        said = listed + run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, said)
        dates = [field.split("=", 1)[1] for line in run.stdout.splitlines() if line.startswith("pid=")
                 for field in line.split() if field.startswith("date=")]
        self.assertEqual(dates, [wanted.group(1)], said)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: at_date_test.py SHIM")
    SHIM = sys.argv.pop(1)
    unittest.main()
