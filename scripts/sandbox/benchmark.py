#!/usr/bin/env python3
"""Measures the program beside baresip on loopback, through a sandbox of
its own (a temporary state folder, free ports):

  - the time from start to registered: the program (vozerudiv-demo
    --sign-in ... --stay, which signs in as the program does: configuration,
    device activation, registration) until it says it is signed in; baresip
    until it says its registration is bound;
  - call set-up, calling the sandbox's "tone" party: INVITE to 200 and to
    the first audio received; baresip from its SIP trace (audio: its first
    RTP packet), the program through its call manager (vozerudiv-demo
    --call, which also says the time from the call's creation; audio: the
    first decoded frame with sound after the answer);
  - idle CPU (user + system time over the period) and resident memory
    (VmRSS at the end, VmHWM) while registered, for --idle seconds (60).

Each figure is given for both and as the program's ratio to baresip's. The
sandbox and both peers take 45 ports from VOZERUDIV_SANDBOX_PORT when that is
set, else from the first 45 free ones after 20000.
Usage: scripts/sandbox-benchmark.sh [--runs N] [--idle S] [--demo PATH]
Python's standard library only.
"""

import argparse
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SANDBOX = os.path.join(REPO, "scripts", "sandbox.sh")
TICK = os.sysconf("SC_CLK_TCK")


def free_range(count):
    """The first of `count` consecutive ports free on 127.0.0.1 (TCP and UDP)."""
    for base in range(20000, 30000, count):
        ok = True
        for port in range(base, base + count):
            for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
                with socket.socket(socket.AF_INET, kind) as probe:
                    try:
                        probe.bind(("127.0.0.1", port))
                    except OSError:
                        ok = False
            if not ok:
                break
        if ok:
            return base
    raise RuntimeError("no %d free ports from 20000" % count)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def memory_kib(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                values[name] = int(rest.split()[0])
    return values


def watch(process, log_path, patterns, started, limit):
    """When each pattern (a regex) first showed in the log, in seconds after
    `started` (a monotonic time); None for one that did not by the limit."""
    seen = {pattern: None for pattern in patterns}
    while time.monotonic() - started < limit and None in seen.values() and process.poll() is None:
        with open(log_path, errors="replace") as log:
            text = log.read()
        now = time.monotonic() - started
        for pattern in seen:
            if seen[pattern] is None and re.search(pattern, text):
                seen[pattern] = now
        time.sleep(0.001)
    return [seen[pattern] for pattern in patterns]


class Bench:
    def __init__(self, args):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="vozerudiv-bench-")
        # The user's own ports when set (45 from there), else free ones: the
        # sandbox takes 40, the demo and the far end the four after them, the
        # sandbox's list server the one after those.
        given = os.environ.get("VOZERUDIV_SANDBOX_PORT")
        if given and not given.isdigit():
            sys.exit("benchmark: VOZERUDIV_SANDBOX_PORT must be a port number, not %r" % given)
        self.port = int(given) if given else free_range(45)
        self.env = dict(os.environ, XDG_STATE_HOME=os.path.join(self.dir, "state"),
                        VOZERUDIV_SANDBOX_PORT=str(self.port))
        self.root = os.path.join(self.dir, "state", "VozeRudiv", "sandbox")

    def sandbox(self, command):
        subprocess.run([SANDBOX, command], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def users(self):
        with open(os.path.join(self.root, "users.json")) as users:
            return json.load(users)

    def server(self):
        with open(os.path.join(self.root, "sandbox.env")) as env:
            return re.search(r"VOZERUDIV_SANDBOX_SERVER='?([^'\n]+)", env.read()).group(1)

    def demo(self, home, extra):
        """vozerudiv-demo signed in as bob with its own state in `home`,
        given `extra` arguments: (process, its start time, log)."""
        os.makedirs(home)
        log = os.path.join(home, "out.log")
        env = dict(self.env, XDG_STATE_HOME=os.path.join(home, "state"),
                   SSL_CERT_FILE=os.path.join(self.root, "certs", "trusted.pem"))
        started = time.monotonic()
        process = subprocess.Popen([self.args.demo, "--sign-in", self.server(), "--user", "bob", "--password",
                                    self.users()["users"]["bob"]["password"], "--config",
                                    os.path.join(home, "settings"), "--sip-port", str(self.port + 40)] + extra,
                                   env=env, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        return process, started, log

    def program_call(self, index):
        """The program calling "tone" through its call manager: (INVITE to
        200, INVITE to first sound, creation to first sound) in seconds."""
        process, _, log = self.demo(os.path.join(self.dir, "call-%d" % index), ["--call", "sip:tone@127.0.0.1"])
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        with open(log, errors="replace") as out:
            found = re.search(r"call timing: create to INVITE ([\d.]+) ms, INVITE to 200 ([\d.]+) ms, "
                              r"create to first sound ([\d.]+) ms", out.read())
        if not found:
            return None
        invite, ok, sound = (float(value) / 1000 for value in found.groups())
        return ok, sound - invite, sound

    def program(self, index):
        """The program signed in and staying: (process, seconds to signed in)."""
        process, started, log = self.demo(os.path.join(self.dir, "demo-%d" % index), ["--stay"])
        return process, watch(process, log, [r"signed in to "], started, 30)[0], log

    def baresip(self, index, dial=None):
        """baresip registered as carol: (process, seconds to registered, log);
        dialling `dial` at once instead: (process, its start time, log)."""
        folder = os.path.join(self.dir, "baresip-%d" % index)
        os.makedirs(folder)
        with open(os.path.join(self.root, "tone", "config")) as template:
            config = template.read()
        # The demonstration's SIP is on +40 (TCP) and +41 (TLS); baresip's
        # takes +42 (UDP, TCP) and +43 (TLS), its RTP +40 and +41 (UDP).
        config = re.sub(r"sip_listen\t.*", "sip_listen\t127.0.0.1:%d" % (self.port + 42), config)
        config = re.sub(r"rtp_ports\t.*", "rtp_ports\t%d-%d" % (self.port + 40, self.port + 41), config)
        with open(os.path.join(folder, "config"), "w") as out:
            out.write(config)
        with open(os.path.join(folder, "accounts"), "w") as out:
            # Calls go through the registrar, as the program's do.
            out.write("<sip:carol@127.0.0.1:%d;transport=tcp>;auth_pass=%s;regint=600;answermode=manual;"
                      "outbound=\"sip:127.0.0.1:%d;transport=tcp\"\n" % (self.port, self.users()["sip-secret"], self.port))
        open(os.path.join(folder, "contacts"), "w").close()
        log = os.path.join(folder, "out.log")
        # Unbuffered, so that each line is in the log as it is said.
        argv = ["stdbuf", "-o0", "baresip", "-f", folder, "-n", "127.0.0.1", "-4", "-s"]
        if dial:
            argv += ["-e", "/dial " + dial]
        started = time.monotonic()
        process = subprocess.Popen(argv, stdout=open(log, "w"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        if dial:
            return process, started, log
        return process, watch(process, log, [r"\[1 binding\]"], started, 30)[0], log

    def idle(self, pid):
        before = cpu_seconds(pid)
        time.sleep(self.args.idle)
        return {"cpu": (cpu_seconds(pid) - before) / self.args.idle * 100, **memory_kib(pid)}

    def call_setup(self, index):
        """baresip calling "tone": seconds from INVITE sent to 200 received
        and to the first audio received."""
        process, started, log = self.baresip(100 + index, "sip:tone@127.0.0.1")
        try:
            invite, ok, audio = watch(process, log, [
                r"INVITE sip:tone@127\.0\.0\.1[^ ]* SIP/2\.0",
                r"SIP/2\.0 200 [^\n]*\n(?:[^\n]*\n){0,8}?CSeq: \d+ INVITE",
                r"incoming rtp for 'audio' established"], started, 30)
        finally:
            process.terminate()
            process.wait()
        if None in (invite, ok, audio):
            return None
        return ok - invite, audio - invite

    def run(self):
        self.sandbox("start")
        rows = {"program": [], "baresip": []}
        calls = []
        program_calls = []
        try:
            for index in range(self.args.runs):
                program, took, _ = self.program(index)
                peer, peer_took, _ = self.baresip(index)
                measured = {"program": (program, took), "baresip": (peer, peer_took)}
                for name, (process, seconds) in measured.items():
                    if seconds is None:
                        raise RuntimeError("%s did not register" % name)
                if index == 0:
                    idle = {name: self.idle(process.pid) for name, (process, _) in measured.items()}
                for name, (process, seconds) in measured.items():
                    rows[name].append(seconds)
                    process.send_signal(2)
                    try:
                        process.wait(15)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()
                setup = self.call_setup(index)
                if setup:
                    calls.append(setup)
                setup = self.program_call(index)
                if setup:
                    program_calls.append(setup)
        finally:
            self.sandbox("stop")
        return rows, idle, calls, program_calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=60)
    parser.add_argument("--demo", default=os.path.join(REPO, "build", "tools", "vozerudiv-demo", "vozerudiv-demo"))
    args = parser.parse_args()
    rows, idle, calls, program_calls = Bench(args).run()
    program, peer = statistics.median(rows["program"]), statistics.median(rows["baresip"])
    print("start to registered (median of %d): program %.0f ms, baresip %.0f ms, ratio %.1f"
          % (args.runs, program * 1000, peer * 1000, program / peer))
    for key, unit, label in (("cpu", "%", "idle CPU"), ("VmRSS", " MiB", "RSS"), ("VmHWM", " MiB", "peak RSS")):
        a, b = idle["program"][key], idle["baresip"][key]
        if unit == " MiB":
            a, b = a / 1024, b / 1024
        if b:
            print("%s over %.0f s registered: program %.2f%s, baresip %.2f%s, ratio %.1f"
                  % (label, args.idle, a, unit, b, unit, a / b))
        else:
            # Less than one clock tick over the whole period.
            print("%s over %.0f s registered: program %.2f%s, baresip under %.2f%s (less than one clock tick)"
                  % (label, args.idle, a, unit, 100.0 / TICK / args.idle, unit))
    median = lambda values: statistics.median(values) * 1000
    if calls:
        print("baresip calling \"tone\" (median of %d): INVITE to 200 %.1f ms, to first audio %.1f ms"
              % (len(calls), median(c[0] for c in calls), median(c[1] for c in calls)))
    if program_calls:
        print("program calling \"tone\" (median of %d): INVITE to 200 %.1f ms, to first sound %.1f ms, "
              "from CreateOutgoing to first sound %.1f ms"
              % (len(program_calls), median(c[0] for c in program_calls), median(c[1] for c in program_calls),
                 median(c[2] for c in program_calls)))
    if calls and program_calls:
        print("ratio program / baresip: INVITE to 200 %.1f, INVITE to first audio %.1f"
              % (median(c[0] for c in program_calls) / median(c[0] for c in calls),
                 median(c[1] for c in program_calls) / median(c[1] for c in calls)))
    if not program_calls:
        print("program calling \"tone\": no call succeeded (see the logs in the bench folder)")

if __name__ == "__main__":
    sys.exit(main())
