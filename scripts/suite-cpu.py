#!/usr/bin/env python3
"""Measures the CPU time (user + system) each CTest suite costs, with every
process it starts, daemons that left their parent included.

    scripts/suite-cpu.py [-j 6] [-R regex] [-E regex] [--out DIR] [build dir]

Run as root, pinned as every test run is (taskset -c 0-5 ...). Each suite
runs its CTest command (from `ctest --show-only=json-v1`, with its
environment, folder and resource locks) in a cpuacct cgroup of its own, so
an X server, a sandbox's kamailio or a program that was re-parented to init
is counted with the suite that started it. Twice a second the cgroup's
processes are read, which names the long-lived ones' share (by command
name); what ends between two reads is counted only in the total. A process
still in the cgroup when the suite's command has ended is reported as left
behind, then ended.

Writes DIR/suites.tsv (name, result, wall s, user s, system s, processes
left, the top processes by CPU) and prints the totals and the top suites.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

CGROUP_ROOT = "/sys/fs/cgroup/cpuacct"
TICK = os.sysconf("SC_CLK_TCK")


def cgroup_stat(path):
    values = {}
    with open(os.path.join(path, "cpuacct.stat")) as stat:
        for line in stat:
            key, value = line.split()
            values[key] = int(value) / TICK
    return values["user"], values["system"]


def cgroup_pids(path):
    try:
        with open(os.path.join(path, "cgroup.procs")) as procs:
            return [int(line) for line in procs if line.strip()]
    except OSError:
        return []


def process_cpu(pid):
    """(name, cpu seconds) of a process, its own threads only."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            text = stat.read()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    # Interpreters are named by their script, so that the fake REST server
    # and the sandbox's helpers are told apart from other Python.
    if name.startswith("python") or name in ("bash", "sh", "perl"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                words = [w.decode(errors="replace") for w in cmdline.read().split(b"\0") if w]
            script = next((w for w in words[1:] if not w.startswith("-")), None)
            if script:
                name = f"{name}:{os.path.basename(script)}"
        except OSError:
            pass
    return name, (int(fields[11]) + int(fields[12])) / TICK


def run_suite(test, out_dir, index):
    name = test["name"]
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(os.environ)
    for pair in props.get("ENVIRONMENT", []):
        key, _, value = pair.partition("=")
        env[key] = value
    cwd = props.get("WORKING_DIRECTORY") or os.getcwd()
    group = os.path.join(CGROUP_ROOT, f"suite-cpu-{os.getpid()}-{index}")
    os.mkdir(group)
    log_path = os.path.join(out_dir, "logs", re.sub(r"[^A-Za-z0-9_.@-]", "_", name) + ".log")
    seen = {}
    start = time.monotonic()
    with open(log_path, "wb") as log:
        def enter_group():
            with open(os.path.join(group, "cgroup.procs"), "w") as procs:
                procs.write(str(os.getpid()))
            os.setpgrp()
        child = subprocess.Popen(test["command"], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                 stdout=log, stderr=subprocess.STDOUT, preexec_fn=enter_group)
        limit = float(props.get("TIMEOUT", 720))
        while True:
            try:
                code = child.wait(timeout=0.5)
                break
            except subprocess.TimeoutExpired:
                pass
            for pid in cgroup_pids(group):
                cpu = process_cpu(pid)
                if cpu:
                    seen[pid] = cpu
            if time.monotonic() - start > limit:
                os.killpg(child.pid, signal.SIGKILL)
    wall = time.monotonic() - start
    left = []
    for pid in cgroup_pids(group):
        cpu = process_cpu(pid)
        if cpu:
            seen[pid] = cpu
            left.append(cpu[0])
    for attempt in range(50):
        pids = cgroup_pids(group)
        if not pids:
            break
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM if attempt < 10 else signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
    user, system = cgroup_stat(group)
    try:
        os.rmdir(group)
    except OSError:
        pass
    with open(log_path, "rb") as log:
        output = log.read().decode(errors="replace")
    passed = code == 0
    if "PASS_REGULAR_EXPRESSION" in props:
        # CTest's expressions: a dot matches a newline too.
        passed = any(re.search(rx, output, re.S) for rx in props["PASS_REGULAR_EXPRESSION"])
    if props.get("WILL_FAIL"):
        passed = not passed
    by_name = {}
    for pid_name, cpu in seen.values():
        by_name[pid_name] = by_name.get(pid_name, 0.0) + cpu
    return {"name": name, "passed": passed, "wall": wall, "user": user, "system": system,
            "left": left, "processes": sorted(by_name.items(), key=lambda kv: -kv[1])}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("-j", type=int, default=6)
    parser.add_argument("-R", default=None)
    parser.add_argument("-E", default=None)
    parser.add_argument("--names", help="a file of suite names, one a line: only these")
    parser.add_argument("--out", default="suite-cpu")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    out_dir = os.path.abspath(args.out)
    os.makedirs(os.path.join(out_dir, "logs"), exist_ok=True)
    listing = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir,
                                        check=True, capture_output=True, text=True).stdout)
    tests = [t for t in listing["tests"] if "command" in t
             and (not args.R or re.search(args.R, t["name"]))
             and (not args.E or not re.search(args.E, t["name"]))]
    if args.names:
        with open(args.names) as names:
            wanted = {line.strip() for line in names if line.strip()}
        tests = [t for t in tests if t["name"] in wanted]

    def cost(test):
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        return -float(props.get("COST", 0))
    tests.sort(key=cost)
    queue = list(enumerate(tests))
    locks_held = set()
    results = []
    guard = threading.Condition()
    os.chdir(build_dir)

    def worker():
        while True:
            with guard:
                while True:
                    if not queue:
                        return
                    pick = None
                    for at, (index, test) in enumerate(queue):
                        props = {p["name"]: p["value"] for p in test.get("properties", [])}
                        locks = set(props.get("RESOURCE_LOCK", []))
                        if not locks & locks_held:
                            pick = at
                            break
                    if pick is not None:
                        index, test = queue.pop(pick)
                        locks_held.update(locks)
                        break
                    guard.wait()
            try:
                result = run_suite(test, out_dir, index)
            except Exception as error:  # the measurement goes on with the other suites
                result = {"name": test["name"], "passed": False, "wall": 0, "user": 0, "system": 0,
                          "left": [], "processes": [(f"error: {error}", 0)]}
            with guard:
                locks_held.difference_update(locks)
                results.append(result)
                print(f"{len(results)}/{len(tests)} {'ok  ' if result['passed'] else 'FAIL'} "
                      f"{result['user'] + result['system']:7.1f} s cpu {result['wall']:6.1f} s  {result['name']}",
                      flush=True)
                guard.notify_all()

    threads = [threading.Thread(target=worker) for _ in range(args.j)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    results.sort(key=lambda r: -(r["user"] + r["system"]))
    with open(os.path.join(out_dir, "suites.tsv"), "w") as table:
        table.write("name\tresult\twall\tuser\tsystem\tleft\tprocesses\n")
        for r in results:
            procs = " ".join("%s=%.1f" % (re.sub(r"\s", "_", n), c) for n, c in r["processes"][:8])
            table.write(f"{r['name']}\t{'passed' if r['passed'] else 'failed'}\t{r['wall']:.1f}\t{r['user']:.2f}\t"
                        f"{r['system']:.2f}\t{','.join(r['left'])}\t{procs}\n")
    total = sum(r["user"] + r["system"] for r in results)
    print(f"{len(results)} suites, {sum(not r['passed'] for r in results)} failed; CPU {total:.0f} s "
          f"(user {sum(r['user'] for r in results):.0f} s, system {sum(r['system'] for r in results):.0f} s), "
          f"wall summed {sum(r['wall'] for r in results):.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
