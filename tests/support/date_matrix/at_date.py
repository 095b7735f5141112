#!/usr/bin/env python3
"""Runs a command with the wall clock of every process under it set to one
moment of the date matrix, and the time zone that goes with it:

    at_date.py [--shim LIBRARY] [--other-users] MOMENT -- command [args...]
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
--other-users is for a command that starts processes as other users (a
whole test run: the suites that run a neighbour or a client as nobody):
libfaketime keeps the clock's state shared between the processes in a
semaphore and a memory object that the command's first process makes, for
its owner only, and a process of another user that cannot open them is
ended by libfaketime at its start. With it this script stays as the
command's parent, opens the two to every user once they are made, and
hands its signals on to the command.
File times stay real (libfaketime does not reach statx): a file written
in the run reads as written the whole offset before the faked now.

Each moment is the next one after the real now (computed in this script),
so the same moment comes back in every run until it has passed; the line
printed first says which it is and how to run it again."""

import calendar
import datetime
import os
import signal
import sys
import time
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


def main(argv):
    now = datetime.datetime.now(UTC)
    if argv[1:] == ["--list"]:
        for name, (zone, next_moment) in MOMENTS.items():
            print(describe(name, zone, next_moment(now)))
        return 0
    preload = [LIBRARY]
    if len(argv) > 2 and argv[1] == "--shim":
        preload.insert(0, argv[2])
        argv = argv[:1] + argv[3:]
    other_users = len(argv) > 1 and argv[1] == "--other-users"
    if other_users:
        argv = argv[:1] + argv[2:]
    if len(argv) < 4 or argv[2] != "--" or argv[1] not in MOMENTS:
        sys.stderr.write("usage: at_date.py [--shim LIBRARY] [--other-users] MOMENT -- command [args...] | "
                         "at_date.py --list\n"
                         "moments: %s\n" % " ".join(MOMENTS))
        return 2
    for library in preload:
        if not os.path.exists(library):
            sys.stderr.write("at_date: %s is missing (scripts/install-deps.sh installs faketime)\n" % library)
            return 2
    name = argv[1]
    zone, next_moment = MOMENTS[name]
    moment = next_moment(now)
    offset = round((moment - now).total_seconds())
    env = dict(os.environ)
    env["LD_PRELOAD"] = ":".join(preload + ([env["LD_PRELOAD"]] if env.get("LD_PRELOAD") else []))
    env["FAKETIME"] = "%+d" % offset
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["TZ"] = zone
    env["VOZERUDIV_DATE_MOMENT"] = name
    # Each moment's screenshots apart from the plain run's.
    if env.get("VOZERUDIV_SCREENSHOT_DIR"):
        env["VOZERUDIV_SCREENSHOT_DIR"] = os.path.join(env["VOZERUDIV_SCREENSHOT_DIR"], name)
    sys.stderr.write("at_date: %s (again: %s %s -- ...)\n" % (describe(name, zone, moment), argv[0], name))
    sys.stderr.flush()
    command = argv[3:]
    child = os.fork() if other_users else 0
    if child == 0:
        try:
            os.execvpe(command[0], command, env)
        except OSError as error:
            sys.stderr.write("at_date: cannot run %s: %s\n" % (command[0], error))
            os._exit(127)
    return run_shared(child)


def run_shared(child):
    """Waits for the command, the clock's shared state opened to every user."""
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
        signal.signal(number, lambda received, _frame: os.kill(child, received))
    # libfaketime names them by the pid of the process that made them.
    shared = ["/dev/shm/sem.faketime_sem_%d" % child, "/dev/shm/faketime_shm_%d" % child]
    opened = set()
    while len(opened) < len(shared):
        ended, status = os.waitpid(child, os.WNOHANG)
        if ended:
            return os.waitstatus_to_exitcode(status)
        for path in shared:
            if path not in opened and os.path.exists(path):
                os.chmod(path, 0o666)
                opened.add(path)
        time.sleep(0.01)
    return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
