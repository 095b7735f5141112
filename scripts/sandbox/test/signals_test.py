#!/usr/bin/env python3
"""The sandbox's ends of what it left (its keeper's end_marked, a service's
stop) signal only the processes they mean. On a busy machine every process
number is given out again within a minute: a leftover that ended after its
SIGTERM, or between the look at it and the signal, had its number taken by
another program (a test's X server), which got the signal instead.

The cases run in a process-id namespace of their own, where the test gives
a new process the number of one that just ended (ns_last_pid). They need
root and unshare(1); without them the test says so and passes as skipped
(exit 77).
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

INSIDE = "--inside"


def run_inside():
    if os.geteuid() != 0:
        print("signals_test: needs root (a process-id namespace of its own): skipped")
        return 77
    namespace = ["unshare", "--pid", "--fork", "--mount-proc"]
    try:
        if subprocess.call(namespace + ["true"], stderr=subprocess.DEVNULL) != 0:
            print("signals_test: no process-id namespace of its own can be made here: skipped")
            return 77
        return subprocess.call(namespace + [sys.executable, os.path.abspath(__file__), INSIDE])
    except OSError as error:
        print("signals_test: cannot run unshare (%s): skipped" % error)
        return 77


def spawn_as(number, argv, env):
    """Starts argv as process `number` of this namespace (that number must be free)."""
    with open("/proc/sys/kernel/ns_last_pid", "w") as last:
        last.write(str(number - 1))
    process = subprocess.Popen(argv, env=env)
    assert process.pid == number, "wanted number %d, got %d" % (number, process.pid)
    return process


SLEEPER = [sys.executable, "-c", "import time; time.sleep(60)"]
STUBBORN = [sys.executable, "-c",
            "import signal, sys, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); "
            "sys.stdout.write('ready\\n'); sys.stdout.flush(); time.sleep(60)"]


def alive(process):
    return process.poll() is None


def stubborn(env):
    process = subprocess.Popen(STUBBORN, env=env, stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "ready\n"
    return process


def main():
    import sandbox

    sandbox.STOP_LIMIT_S = 0.5
    state = tempfile.mkdtemp(prefix="vozerudiv-signals-")
    os.environ["XDG_STATE_HOME"] = state
    layout = sandbox.Layout()
    marked_env = dict(os.environ, **{sandbox.MARKER_ENV: layout.root})
    plain_env = {k: v for k, v in os.environ.items() if k != sandbox.MARKER_ENV}
    failures = []

    def check(name, condition):
        print("%s: %s" % ("ok" if condition else "FAILED", name))
        if not condition:
            failures.append(name)

    # A leftover that ends at its SIGTERM, its number at once another
    # program's (before the end's next look): that program lives on.
    leftover = subprocess.Popen(SLEEPER, env=marked_env)
    number = leftover.pid
    taken = {}

    def take_its_number():
        leftover.wait()
        taken["stranger"] = spawn_as(number, SLEEPER, plain_env)

    thread = threading.Thread(target=take_its_number)
    thread.start()
    sandbox.end_marked(layout)
    thread.join()
    stranger = taken["stranger"]
    check("a leftover ended by SIGTERM is ended", leftover.returncode == -signal.SIGTERM)
    check("the program that took its number after the SIGTERM lives", alive(stranger))
    stranger.kill()
    stranger.wait()

    # A leftover that ends between the look at it and the signal, its
    # number taken meanwhile: the program that has it now gets nothing.
    leftover = subprocess.Popen(SLEEPER, env=marked_env)
    number = leftover.pid
    looked = sandbox.marked
    strangers = []

    def look_then_swap(layout_):
        found = looked(layout_)
        leftover.kill()
        leftover.wait()
        strangers.append(spawn_as(number, SLEEPER, plain_env))
        return found

    sandbox.marked = look_then_swap
    try:
        sandbox.end_marked(layout)
    finally:
        sandbox.marked = looked
    check("the program that took a number between the look and the signal lives", alive(strangers[0]))
    strangers[0].kill()
    strangers[0].wait()

    # A leftover that does not end at SIGTERM gets SIGKILL.
    leftover = stubborn(marked_env)
    sandbox.end_marked(layout)
    leftover.wait()
    check("a leftover that ignores SIGTERM is killed", leftover.returncode == -signal.SIGKILL)

    # A recorded service that does not lead its group, ended by a stop
    # after its SIGTERM; a service that ignores SIGTERM is killed. Each is
    # the child of a shell that says how it ended (the stop reaps what is
    # its own child, as the start's processes are).
    for name, argv, expected in (("a recorded service ended by its stop", SLEEPER, 128 + signal.SIGTERM),
                                 ("a recorded service that ignores SIGTERM is killed", STUBBORN,
                                  128 + signal.SIGKILL)):
        os.makedirs(layout.run, exist_ok=True)
        said = os.path.join(state, "said")
        shell = subprocess.Popen(["sh", "-c", '"$@" & echo $!; wait $!; echo $? > "%s"' % said, "sh"] + argv,
                                 env=plain_env, stdout=subprocess.PIPE, text=True)
        service = int(shell.stdout.readline())
        if argv is STUBBORN:
            assert shell.stdout.readline() == "ready\n"
        with open(layout.pid_file("probe"), "w") as record:
            record.write("%d %d\n" % (service, sandbox.start_time_of(service)))
        stopped = sandbox.stop_service(layout, "probe")
        shell.wait()
        with open(said) as status:
            ended = int(status.read())
        check("%s (stopped: %s, its exit %d)" % (name, stopped, ended), stopped and ended == expected)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == INSIDE:
        if not os.access("/proc/sys/kernel/ns_last_pid", os.W_OK):
            print("signals_test: the next process number cannot be chosen here: skipped")
            sys.exit(77)
        sys.exit(main())
    sys.exit(run_inside())
