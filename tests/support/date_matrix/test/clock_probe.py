"""One process of a command run under at_date.py: prints its pid, its user,
the year its clock reads and the clock state libfaketime shares with the
others (the memory object of /dev/shm it has mapped; "(deleted)" when it
was removed under it), as "pid=12 uid=0 year=2027 date=2027-01-27
state=/dev/shm/..." (the date is UTC's).

    clock_probe.py --leave-state PID    leaves the state libfaketime names
                                        by PID, as a process killed while
                                        it held one leaves it (prints left=PID
                                        when it made it)

Run with the interpreter of the system (/usr/bin/python3): another user
reaches it."""

import ctypes
import os
import sys
import time

if sys.argv[1:2] == ["--leave-state"]:
    pid = sys.argv[2]
    if os.path.exists("/dev/shm/sem.faketime_sem_" + pid) or os.path.exists("/dev/shm/faketime_shm_" + pid):
        # An earlier run left one under this pid already: the case itself.
        sys.exit(0)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.sem_open.restype = ctypes.c_void_p
    libc.sem_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
    if not libc.sem_open(("/faketime_sem_" + pid).encode(), os.O_CREAT | os.O_EXCL, 0o600, 1):
        sys.exit("clock_probe: cannot leave a semaphore for %s: %s" % (pid, os.strerror(ctypes.get_errno())))
    print("left=" + pid, flush=True)
    with open(os.open("/dev/shm/faketime_shm_" + pid, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600), "wb") as out:
        out.write(bytes(8))
    sys.exit(0)

state = "none"
with open("/proc/self/maps") as maps:
    for line in maps:
        fields = line.split(None, 5)
        if len(fields) == 6 and fields[5].startswith("/dev/shm/") and not fields[5].startswith("/dev/shm/sem."):
            state = fields[5].strip().replace(" ", "")
            break
now = time.gmtime(time.time())
print("pid=%d uid=%d year=%d date=%s state=%s" % (os.getpid(), os.getuid(), now.tm_year,
                                                  time.strftime("%Y-%m-%d", now), state), flush=True)
