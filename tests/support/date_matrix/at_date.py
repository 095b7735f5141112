#!/usr/bin/env python3
"""Runs a command with the wall clock of every process under it set to one
moment of the date matrix, and the time zone that goes with it:

    at_date.py [--shim LIBRARY] MOMENT -- command [args...]
    at_date.py --list                 the moments, and when each is next

The clock is libfaketime's (Debian's faketime package), given to the
command by LD_PRELOAD and FAKETIME, which every child inherits: the test,
the program it starts, the sandbox's servers and kamailio, the X, bus and
sound servers, and whatever the command starts. FAKETIME is an offset from
the real clock ("+N" seconds), not a start moment ("@..."): with a start
moment each process that starts begins at that moment again, so a program
started a minute into the run would be a minute behind the test and the
servers that started before it. With an offset every process reads one
clock, which starts at the moment and runs on from there. The monotonic
clocks stay real (FAKETIME_DONT_FAKE_MONOTONIC): time-outs, timers and the
suite's watchdog measure real time; only the date and time of day move.
--shim names a library loaded before libfaketime (the build's
libvozerudiv_monotonic_sleep.so, see monotonic_sleep.c): without it,
libfaketime 0.9.10 breaks every absolute sleep on the monotonic clock
(Python's time.sleep) when the monotonic clocks stay real.
The clock's state that libfaketime shares between the processes (a
semaphore and a memory object in /dev/shm, named in FAKETIME_SHARED) is
made here before the command starts, open to every user, under a name no
pid has, and removed when the command has ended: this script stays the
command's parent and hands its signals on to it. Left to itself,
libfaketime has the first process that finds none make one, for its owner
only, named by its pid. When that pid named a state a killed process had
left, the process made none and passed none on, and every process it
started made its own (a whole run's ctest, one run in eight with the
3 800 left in /dev/shm); a child a maker forked that exits normally (a
shell's subshell) removed the maker's state under everything still
running; a process of another user could not open it; and a process that
found its state gone or closed and its own pid's name taken was ended by
libfaketime ("sem_open failed and recreation attempts failed"). Here no
process of the command makes one. (--other-users, which once opened
libfaketime's state to other users, is still accepted and does nothing
more.)
File times stay real (libfaketime does not reach statx): a file written
in the run reads as written the whole offset before the faked now.

Each moment is the next one after the real now (computed in this script),
so the same moment comes back in every run until it has passed; the line
printed first says which it is and how to run it again."""

import calendar
import ctypes
import datetime
import os
import re
import secrets
import signal
import struct
import sys
import zoneinfo

LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
UTC = datetime.timezone.utc


def last_wednesday_1430(after):
    """The next last Wednesday of a month at 14:30 UTC: the week's
    stand-by and the month's end meet there."""
    year, month = after.year, after.month
    while True:
        last_day = calendar.monthrange(year, month)[1]
        day = max(d for d in range(last_day - 6, last_day + 1) if calendar.weekday(year, month, d) == 2)
        moment = datetime.datetime(year, month, day, 14, 30, tzinfo=UTC)
        if moment > after:
            return moment
        year, month = (year + 1, 1) if month == 12 else (year, month + 1)


def new_year(after):
    """31 December 23:59:30 UTC: the year turns half a minute into the run."""
    moment = datetime.datetime(after.year, 12, 31, 23, 59, 30, tzinfo=UTC)
    return moment if moment > after else moment.replace(year=after.year + 1)


def leap_day(after):
    """29 February of the next leap year, 14:30 UTC: the last day of a
    month that has it only every fourth year."""
    year = after.year
    while True:
        if calendar.isleap(year):
            moment = datetime.datetime(year, 2, 29, 14, 30, tzinfo=UTC)
            if moment > after:
                return moment
        year += 1


def change_of(zone_name):
    """Half a minute before the zone's next change of its offset from UTC
    (summer time begins or ends while the run goes on)."""
    zone = zoneinfo.ZoneInfo(zone_name)

    def moment(after):
        probe = after.replace(minute=0, second=0, microsecond=0)
        offset = probe.astimezone(zone).utcoffset()
        for _ in range(24 * 400):
            probe += datetime.timedelta(hours=1)
            if probe.astimezone(zone).utcoffset() != offset:
                # Changes fall on a whole hour of UTC in both zones used here.
                return probe - datetime.timedelta(seconds=30)
        raise SystemExit("at_date: %s changes its offset in no hour of the next 400 days" % zone_name)

    return moment


def local_midnight(hour_utc):
    """Half a minute before the local day turns in a zone that is a whole
    number of hours from UTC, while the UTC day stays."""

    def moment(after):
        candidate = after.replace(hour=hour_utc, minute=59, second=30, microsecond=0)
        return candidate if candidate > after else candidate + datetime.timedelta(days=1)

    return moment


# name: (time zone, the next moment after a given UTC time)
MOMENTS = {
    "month-end": ("UTC", last_wednesday_1430),
    "new-year": ("UTC", new_year),
    "leap-day": ("UTC", leap_day),
    "berlin-dst": ("Europe/Berlin", change_of("Europe/Berlin")),
    "new-york-dst": ("America/New_York", change_of("America/New_York")),
    # UTC+14: 09:59:30 UTC is 23:59:30 there.
    "utc-plus-14": ("Pacific/Kiritimati", local_midnight(9)),
    # UTC-12 (POSIX names it GMT+12): 11:59:30 UTC is 23:59:30 there.
    "utc-minus-12": ("Etc/GMT+12", local_midnight(11)),
}


def describe(name, zone, moment):
    local = moment.astimezone(zoneinfo.ZoneInfo(zone))
    return "%s: %s UTC, %s %s" % (name, moment.strftime("%Y-%m-%d %H:%M:%S"), local.strftime("%Y-%m-%d %H:%M:%S %Z"),
                                 zone)


def outer_offset():
    """How far the clock this script reads is from the real one: when a
    whole run is at a moment, the suites' own at_date (its test's) runs
    under the run's faked clock. libfaketime adds the command's offset to
    the real clock, not to the faked one, so the command's offset counts
    the outer one too. Only an outer at_date's offset ("+N" seconds) is
    known here; any other clock is taken as real."""
    if LIBRARY not in os.environ.get("LD_PRELOAD", "").split(":"):
        return 0
    match = re.fullmatch(r"[+-]\d+", os.environ.get("FAKETIME", ""))
    return int(match.group(0)) if match else 0


def main(argv):
    now = datetime.datetime.now(UTC)
    if argv[1:] == ["--list"]:
        for name, (zone, next_moment) in MOMENTS.items():
            print(describe(name, zone, next_moment(now)))
        return 0
    preload = [LIBRARY]
    if len(argv) > 2 and argv[1] == "--shim":
        # Absolute: the command's processes start in folders of their own.
        preload.insert(0, os.path.abspath(argv[2]))
        argv = argv[:1] + argv[3:]
    # What every run does now; scripts of before still pass it.
    if len(argv) > 1 and argv[1] == "--other-users":
        argv = argv[:1] + argv[2:]
    if len(argv) < 4 or argv[2] != "--" or argv[1] not in MOMENTS:
        sys.stderr.write("usage: at_date.py [--shim LIBRARY] MOMENT -- command [args...] | at_date.py --list\n"
                         "moments: %s\n" % " ".join(MOMENTS))
        return 2
    for library in preload:
        if not os.path.exists(library):
            sys.stderr.write("at_date: %s is missing (scripts/install-deps.sh installs faketime)\n" % library)
            return 2
    name = argv[1]
    zone, next_moment = MOMENTS[name]
    moment = next_moment(now)
    offset = round((moment - now).total_seconds()) + outer_offset()
    env = dict(os.environ)
    env["LD_PRELOAD"] = ":".join(preload + ([env["LD_PRELOAD"]] if env.get("LD_PRELOAD") else []))
    env["FAKETIME"] = "%+d" % offset
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["TZ"] = zone
    env["VOZERUDIV_DATE_MOMENT"] = name
    # Each moment's screenshots apart from the plain run's.
    if env.get("VOZERUDIV_SCREENSHOT_DIR"):
        env["VOZERUDIV_SCREENSHOT_DIR"] = os.path.join(env["VOZERUDIV_SCREENSHOT_DIR"], name)
    remove_states_left_behind()
    try:
        state = SharedClock()
    except OSError as error:
        sys.stderr.write("at_date: cannot make the clock's shared state in %s: %s\n" % (SHM, error))
        return 2
    env["FAKETIME_SHARED"] = state.names
    sys.stderr.write("at_date: %s (again: %s %s -- ...)\n" % (describe(name, zone, moment), argv[0], name))
    sys.stderr.flush()
    try:
        status = run(argv[3:], env)
    finally:
        state.remove()
    if os.WIFSIGNALED(status):
        # Ended as the command was, for the caller that looks at the signal.
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        os.kill(os.getpid(), os.WTERMSIG(status))
    return os.waitstatus_to_exitcode(status)


SHM = "/dev/shm"
# Ours, and only ours: libfaketime's own are "faketime_sem_<pid>" and
# "faketime_shm_<pid>", which no name with a word after the digits meets.
STATE_NAME = re.compile(r"^(?:sem\.)?faketime_at_date_(\d+)_[0-9a-f]+$")


class SharedClock:
    """The semaphore and the memory object libfaketime's processes share
    (the faketime wrapper's, libfaketime's faketime_common.h), made as
    that wrapper makes them, but open to every user: a process started
    as another user opens the same state as its parent."""

    # struct ft_shared_s: ticks, file_idx, then the start time of the real,
    # monotonic, raw monotonic and boot clocks. A start time with tv_nsec -1
    # is not set yet: the first process that opens the state sets it.
    LAYOUT = struct.Struct("=QQ" + "qq" * 4)

    def __init__(self):
        base = "faketime_at_date_%d_%s" % (os.getpid(), secrets.token_hex(8))
        self.names = "/%s /%s" % (base, base)
        self.paths = [os.path.join(SHM, "sem." + base), os.path.join(SHM, base)]
        libc = ctypes.CDLL(None, use_errno=True)
        libc.sem_open.restype = ctypes.c_void_p
        libc.sem_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
        libc.sem_close.argtypes = [ctypes.c_void_p]
        umask = os.umask(0)
        try:
            semaphore = libc.sem_open(("/" + base).encode(), os.O_CREAT | os.O_EXCL, 0o666, 1)
            if not semaphore:
                number = ctypes.get_errno()
                raise OSError(number, os.strerror(number), self.paths[0])
            libc.sem_close(semaphore)
            try:
                memory = os.open(self.paths[1], os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC,
                                 0o666)
            except OSError:
                self.remove()
                raise
        finally:
            os.umask(umask)
        with os.fdopen(memory, "wb") as out:
            out.write(self.LAYOUT.pack(0, 0, 0, -1, 0, -1, 0, -1, 0, -1))

    def remove(self):
        for path in self.paths:
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass


def remove_states_left_behind():
    """Removes the states of runs whose at_date was killed (a suite's
    watchdog ends every process of a suite that hangs): the pid in the name
    is the at_date that made it. Those of running ones and of other users'
    (/dev/shm keeps them from us) stay."""
    for entry in os.listdir(SHM):
        match = STATE_NAME.match(entry)
        if not match:
            continue
        try:
            os.kill(int(match.group(1)), 0)
            continue
        except ProcessLookupError:
            pass
        except PermissionError:
            continue
        try:
            os.unlink(os.path.join(SHM, entry))
        except OSError:
            pass


def run(command, env):
    """Runs the command as a child and hands it the signals that end a run;
    returns its wait status."""
    child = 0

    def hand_on(received, _frame):
        if child:
            os.kill(child, received)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
        signal.signal(number, hand_on)
    child = os.fork()
    if child == 0:
        try:
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
                signal.signal(number, signal.SIG_DFL)
            os.execvpe(command[0], command, env)
        except OSError as error:
            sys.stderr.write("at_date: cannot run %s: %s\n" % (command[0], error))
        os._exit(127)
    return os.waitpid(child, 0)[1]


if __name__ == "__main__":
    sys.exit(main(sys.argv))
