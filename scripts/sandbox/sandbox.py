#!/usr/bin/env python3
"""The local telephony sandbox: start, stop and status.

Everything runs on 127.0.0.1 and nothing is fetched from outside:
  - kamailio as registrar and proxy, over TCP and TLS;
  - the configuration server (tests/fixtures/fake_server/fake_server.py, the
    same server the tests use) over HTTPS: the configuration document of
    each sandbox user, device activation, REST tickets, phone labels;
  - two parties that answer every call, baresip each: "echo" sends the
    caller's audio back, "tone" plays a 1 kHz tone and takes DTMF;
  - kamailio is also the presence server (PUBLISH, SUBSCRIBE of presence
    and dialog state, and resource lists): alice's presence list, at
    sip:alice-list@127.0.0.1, holds bob, carol, echo and tone, and a call
    to or from a party lights its busy lamp (its dialog state);
  - a resource list server (tests/fixtures/sip/list_server) that is
    alice's contact list: bob, carol, echo and tone with their presence
    and busy lamps (taken from kamailio), the list's dialog list, and the
    search of a company directory of a few hundred made-up people, whose
    vCards and pictures the configuration server serves beside alice's
    personal contacts and buddy list;
  - a presence party that changes bob's presence now and then (available,
    busy, away, with a note), every VOZERUDIV_SANDBOX_PRESENCE_SECONDS
    (20 unless set), and keeps echo's published (available, "says back
    what you write"); both say they take MESSAGE, which the contact list's
    chat button asks of a contact;
  - a chat party (chat_party.py beside this script) that kamailio hands
    every MESSAGE for "echo": it says back what it gets, typing first;
  - alice's desk phone, a baresip registered as alice that the
    configuration server controls (its CTI module): the program sees its
    calls and acts on them through the server's call control; calls to
    alice ring on both, texts to her go to the program alone; it is one of
    alice's answer places ("Call with" in the Call menu, with
    VOZERUDIV_SANDBOX_CALL_CONTROL=classic), from which the server's click
    to call has it dial;
  - the voicemail and the call queue (voicemail.py): a call to "voicemail",
    or one a user leaves unanswered for NO_ANSWER_S, records a message into
    the user's mailbox, the message-waiting lamp follows, and the
    configuration server's communication log and call log list it; a call
    to "queue" waits there, and alice's queue statistics say so;
  - a watch that starts the parties again whenever kamailio starts again
    (it keeps its registrations in memory only), so they register at once.

Its state is in $XDG_STATE_HOME/VozeRudiv/sandbox (~/.local/state when the
variable is unset): the sandbox CA and server certificate, made on first
use; the users and their passwords (users.json, the user's eyes only); the
configuration of every service; logs/; the ids of the processes it started
(run/). "stop" ends those processes, and only those.

The ports are consecutive from VOZERUDIV_SANDBOX_PORT (15060 unless set):
kamailio TCP +0, TLS +1, the configuration server +2, kamailio's own
presence requests +3, the parties' SIP ports +4/+5 and +6/+7, the chat
party +8, the voicemail's +9, the RTP ports of echo +10..+15, tone
+16..+21 and alice's desk phone +22..+27, the desk phone's SIP ports
+28/+29, the voicemail's RTP ports +30..+37, the configuration server's
call-state notifier +38, the desk phone's control socket +39, the list
server +44 (the benchmark's own peers take the four before it).

Python's standard library only.
"""

import hashlib
import ipaddress
import json
import os
import re
import secrets
import select
import shlex
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FAKE_SERVER = os.path.join(REPO, "tests", "fixtures", "fake_server", "fake_server.py")
# The SIP publication of a presence, shared with the configuration server.
sys.path.insert(0, os.path.dirname(FAKE_SERVER))
from sip_publisher import Publisher  # noqa: E402
# The queue and its members, as the queue service (voicemail.py, beside this
# script) has them.
from voicemail import QUEUE_ID, QUEUE_MEMBERS  # noqa: E402
LIST_SERVER = os.path.join(REPO, "tests", "fixtures", "sip", "list_server", "list_server.py")
KAMAILIO_TEMPLATES = os.path.join(REPO, "tests", "fixtures", "sip", "kamailio")
KAMAILIO_MODULES = "/usr/lib/x86_64-linux-gnu/kamailio/modules"
KAMAILIO_DB_SCHEMA = "/usr/share/kamailio/dbtext/kamailio"
# The presence tables of kamailio's db_text database.
PRESENCE_TABLES = ["version", "presentity", "active_watchers", "watchers", "xcap", "pua", "rls_presentity",
                   "rls_watchers"]
# An rls-services document in the "xcap" table.
RLS_SERVICES_DOCUMENT = 8
# The colleagues on alice's presence list, served by kamailio's list service
# at sip:alice-list@127.0.0.1.
ALICE_LIST = [("bob", "Bob Sandbox"), ("carol", "Carol"), ("echo", "Echo"), ("tone", "Tone")]
ALICE_LIST_URI = "sip:alice-list@127.0.0.1"
# The company directory the contact list's search finds, the list's
# entries first; its vCards and pictures come from the configuration server.
DIRECTORY_SIZE = 300
BARESIP_MODULES = "/usr/lib/baresip/modules"
DEFAULT_PORT = 15060
DOMAIN = "127.0.0.1"
TONE_HZ = 1000
START_LIMIT_S = 20
STOP_LIMIT_S = 5

# The sandbox users: the first is the one the run command offers.
USERS = [
    {"name": "alice", "display": "Alice Sandbox", "transport": "tls", "srtp": "prefer"},
    {"name": "bob", "display": "Bob Sandbox", "transport": "tcp", "srtp": "off"},
]
PARTIES = [("echo", 4, 10), ("tone", 6, 16)]
# Each phone's RTP ports: three calls at once. The sandbox keeps to 45
# ports: a wider span is often not free in one piece on a busy machine.
RTP_PORTS = 6
PHONE_CALLS = 3
# alice's desk phone: the user it registers as, its SIP and RTP offsets, and
# where its control socket and the server's call-state notifier listen.
DESK = {"service": "desk", "user": "alice", "sip": 28, "rtp": 22, "control": 39, "notifier": 38,
        "device": "desk-1"}
# alice's mobile as the older call control lists it (VOZERUDIV_SANDBOX_CALL_CONTROL=classic).
MOBILE_DEVICE = "mobile-1"
# The desk phone's answer place: the address its click-to-call names it by.
DESK_PLACE = "sip:%s@%s;aptype=desktop"
# The program of the user with the desk phone is one of her devices too: the
# configuration names its device id, and a call the server moves there goes
# to this address, which rings the program alone.
PROGRAM_DEVICE = "vozerudiv-1"
PROGRAM_PLACE = "sip:%s@%s;aptype=soft"
# The offsets from the first port the sandbox may use: its own services, the
# benchmark's peers (+40..+43) and the list server (+44).
PORT_SPAN = 45
# The time zones the server offers.
TIME_ZONES = [{"tzid": tzid, "region": tzid.split("/")[0], "country": country, "city": tzid.split("/")[-1]}
              for tzid, country in [("Europe/Berlin", "Germany"), ("Europe/Stockholm", "Sweden"),
                                    ("Europe/London", "United Kingdom"), ("America/New_York", "United States"),
                                    ("Asia/Tokyo", "Japan"), ("Australia/Sydney", "Australia")]]
CHAT_PARTY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chat_party.py")
CHAT_OFFSET = 8
# The services are Python of the standard library alone: -S spares each the
# site packages' start-up (their .pth files import modules of their own).
PYTHON = [sys.executable, "-u", "-B", "-S"]
SERVICES = ["kamailio", "configuration", "echo", "tone", "desk", "chat", "voicemail", "presence", "lists", "watch"]
# A start with VOZERUDIV_SANDBOX_OWNER=<pid> (the tests' own) makes a
# sandbox that ends with that process, however it ends: its keeper, started
# before every other service, stops the sandbox when the owner is gone.
OWNER_ENV = "VOZERUDIV_SANDBOX_OWNER"
KEEPER = "keeper"
# Every service's environment names the sandbox's folder: the keeper finds
# by it what a start that was killed midway had not recorded yet.
MARKER_ENV = "VOZERUDIV_SANDBOX_ROOT"
VOICEMAIL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "voicemail.py")
VOICEMAIL_SIP, VOICEMAIL_RTP, VOICEMAIL_RTP_PORTS = 9, 30, 8
# A call a sandbox user does not answer within this long goes to voicemail
# (the sandbox's tests shorten it with VOZERUDIV_SANDBOX_NO_ANSWER_S).
NO_ANSWER_S = int(os.environ.get("VOZERUDIV_SANDBOX_NO_ANSWER_S") or 20)
# How long the users' programs ask their subscriptions to last (their
# refreshes come at about half of it); the tests shorten it with
# VOZERUDIV_SANDBOX_SUBSCRIPTION_S to meet a refused refresh within seconds.
SUBSCRIPTION_EXPIRES_S = int(os.environ.get("VOZERUDIV_SANDBOX_SUBSCRIPTION_S") or 3600)
LISTS_OFFSET = 44
# What the presence party publishes for bob, in turn: (activity, note).
BOB_STATES = [("available", ""), ("busy", "in a meeting"), ("away", "back at 3"),
              ("available", "working from home")]
PRESENCE_PERIOD_S = 20
# echo's presence: the chat party answers every text.
ECHO_STATE = ("available", "says back what you write")
# How often the watch looks for a new kamailio.
WATCH_PERIOD_S = 0.2
# The program writes DTMF relay bodies as "Signal= 5" (the form its servers
# take); baresip reads only "Signal=5" and answers the other 400. The
# sandbox's proxy hands the parties the form they read.
DTMF_RELAY_FIXUP = ('    if (is_method("INFO") && has_body("application/dtmf-relay")) '
                    '{ replace_body_all("= ", "="); }')

# The trouble "dialog-fault 481" asks for: every refresh of a user's
# subscription to the user's own dialog state (the calls on all of the
# user's devices, which a program follows) is refused as of a dialog the
# server lost, while the registration and the other subscriptions go on.
DIALOG_FAULT = """\
    if (is_method("SUBSCRIBE") && has_totag() && $hdr(Event) == "dialog" && $fU == $tU &&
        $sht(faults=>dialog) == "481") {
        xlog("L_INFO", "FAULT refused the refresh of a dialog subscription ci=$ci\\n");
        sl_send_reply("481", "Subscription does not exist");
        exit;
    }"""

# "echo" hears through a bridge of baresip's (aubridge) that pairs its
# loudspeaker with its microphone. An offer that changes the direction (a
# hold, a resume) has baresip start the loudspeaker again, and the bridge
# then drops its microphone for good: the echo was silent after the first
# hold. So the party is never told of a direction: kamailio offers it
# sendrecv and gives its answer the direction the caller's offer asked for.
# Inside the call the party is its contact, "echo-0x…".
ECHO_DIRECTION_FIXUP = """\
    if (is_method("INVITE") && $rU =~ "^echo(-|$)" && has_body("application/sdp")) {
        if (search_body("a=sendonly")) { replace_body_all("a=sendonly", "a=sendrecv"); $avp(echo_answer) = "recvonly"; }
        else if (search_body("a=recvonly")) { replace_body_all("a=recvonly", "a=sendrecv"); $avp(echo_answer) = "sendonly"; }
        else if (search_body("a=inactive")) { replace_body_all("a=inactive", "a=sendrecv"); $avp(echo_answer) = "inactive"; }
        if ($avp(echo_answer) != $null) t_on_reply("ECHO_ANSWER");
    }"""
ECHO_ANSWER_ROUTE = """\
onreply_route[ECHO_ANSWER] {
    if (has_body("application/sdp")) {
        if ($avp(echo_answer) == "recvonly") replace_body_all("a=sendrecv", "a=recvonly");
        else if ($avp(echo_answer) == "sendonly") replace_body_all("a=sendrecv", "a=sendonly");
        else if ($avp(echo_answer) == "inactive") replace_body_all("a=sendrecv", "a=inactive");
    }
}"""

# A call picked up by a Replaces (the program's pick-up of a call on
# another device): the parties' phones here (baresip) take the new call
# but keep the one it replaces, as no real phone does, so the proxy ends
# that dialog on both sides once the new call is answered.
REPLACED_DIALOG_ROUTE = """    if (is_method("INVITE") && !has_totag() && is_present_hf("Replaces")) {
        $avp(replaced_ci) = $(hdr(Replaces){s.select,0,;});
        $avp(replaced_tt) = $(hdr(Replaces){re.subst,/.*;to-tag=([^;]*).*/\\1/});
        $avp(replaced_ft) = $(hdr(Replaces){re.subst,/.*;from-tag=([^;]*).*/\\1/});
        t_on_reply("REPLACED_DIALOG_END");
    }"""
REPLACED_DIALOG_END_ROUTE = """\
onreply_route[REPLACED_DIALOG_END] {
    if ($rs == 200 && $rm == "INVITE" &&
        dlg_get("$avp(replaced_ci)", "$avp(replaced_ft)", "$avp(replaced_tt)")) {
        xlog("L_NOTICE", "SANDBOX-REPLACED $avp(replaced_ci) ends\\n");
        dlg_bye("all");
    }
}"""

# A call placed in a role (the program's Call > Call As: the request URI's
# "call-with-role") is told in kamailio's log, where a test reads which
# role the server was asked for.
CALL_AS_ROUTE = """    if (is_method("INVITE") && !has_totag() && $ru =~ ";call-with-role=") {
        xlog("L_NOTICE", "SANDBOX-CALL-AS $fU calls $rU as $(ru{uri.param,call-with-role})\\n");
    }"""

# The voicemail and the queue are voicemail.py's: calls to them and the
# message-summary, queue-statistics and configuration-data subscriptions
# go there (the
# subscriptions among the authenticated routes, ahead of kamailio's own
# presence server, which would take the message summaries). A call to a
# sandbox user that rings NO_ANSWER_S unanswered goes to voicemail, into
# the user's mailbox. The queue redirects a call to the agent logged in,
# whose registered phones then ring.
VOICEMAIL_ROUTES = """    if ($rU == "voicemail" || $rU == "queue") {
        record_route();
        $du = "sip:127.0.0.1:VOICEMAIL_PORT;transport=tcp";
        if ($rU == "queue") t_on_failure("QUEUE_AGENT");
        t_relay();
        exit;
    }
    if (is_method("INVITE") && ($rU == "%s")) {
        $avp(mailbox) = $rU;
        t_set_fr(%d000, 2000);
        t_on_failure("NO_ANSWER");
    }""" % ('" || $rU == "'.join(user["name"] for user in USERS), NO_ANSWER_S)
VOICEMAIL_SUBSCRIPTIONS = """    if (is_method("SUBSCRIBE") && $hdr(Event) =~ "^(message-summary|brisol-queue-statistics|app-config-data)") {
        record_route();
        $du = "sip:127.0.0.1:VOICEMAIL_PORT;transport=tcp";
        t_relay();
        exit;
    }"""
VOICEMAIL_BLOCKS = """failure_route[QUEUE_AGENT] {
    if (t_is_canceled()) exit;
    if (!t_check_status("302") || $T_rpl($hdr(X-Sandbox-Agent)) == $null) exit;
    $rU = $T_rpl($hdr(X-Sandbox-Agent));
    xlog("L_INFO", "QUEUE call to its agent $rU\\n");
    $du = $null;
    if (!lookup("location")) { t_reply("480", "Agent Not Registered"); exit; }
    t_relay();
}
failure_route[NO_ANSWER] {
    if (t_is_canceled()) exit;
    if (!t_check_status("408|480")) exit;
    xlog("L_INFO", "NO ANSWER from $avp(mailbox): to voicemail\\n");
    append_hf("X-Sandbox-Mailbox: $avp(mailbox)\\r\\n");
    $dlg_var(mailbox) = $avp(mailbox);
    $ru = "sip:voicemail@127.0.0.1";
    $du = "sip:127.0.0.1:VOICEMAIL_PORT;transport=tcp";
    t_relay();
}"""

# The server's record of the calls: kamailio's dialogs say when each call
# through it ended, answered or not, in a line of its log, which the
# configuration server files as the history's entries of the users in it
# (tests/fixtures/fake_server/endpoints/call_records.py). A call diverted
# to a mailbox says so: its callee did not answer it. Each line carries a
# token made of the SIP secret: a request's header that kamailio logs
# cannot pass for one.
CALL_RECORDS = """event_route[dialog:end] {
    xlog("L_NOTICE", "SANDBOX-CALL CALL_RECORD_TOKEN answered ci=$dlg(callid) start=$dlg(start_ts) end=$TS from=$dlg(from_uri) to=$dlg(to_uri) mailbox=$dlg_var(mailbox)\\n");
}
event_route[dialog:failed] {
    xlog("L_NOTICE", "SANDBOX-CALL CALL_RECORD_TOKEN unanswered ci=$dlg(callid) start=$TS end=$TS from=$dlg(from_uri) to=$dlg(to_uri) mailbox=$dlg_var(mailbox)\\n");
}"""

# What each service needs, with the Debian package that brings it.
NEEDS = [
    ("kamailio", "kamailio"),
    ("openssl", "openssl"),
    ("baresip", "baresip-core"),
]


class SandboxError(Exception):
    pass


def say(text):
    print("sandbox: " + text, flush=True)


class Layout:
    """Where the sandbox keeps what, and which ports it takes."""

    def __init__(self):
        base = os.environ.get("XDG_STATE_HOME") or os.path.join(os.path.expanduser("~"), ".local", "state")
        self.root = os.path.join(base, "VozeRudiv", "sandbox")
        self.certs = os.path.join(self.root, "certs")
        self.logs = os.path.join(self.root, "logs")
        self.run = os.path.join(self.root, "run")
        self.users_file = os.path.join(self.root, "users.json")
        self.env_file = os.path.join(self.root, "sandbox.env")
        text = os.environ.get("VOZERUDIV_SANDBOX_PORT") or str(DEFAULT_PORT)
        if not text.isdigit() or not 1024 <= int(text) <= 65535 - PORT_SPAN:
            raise SandboxError("VOZERUDIV_SANDBOX_PORT must be a port number from 1024 to %d, not %r"
                               % (65535 - PORT_SPAN, text))
        self.port = int(text)

    @property
    def sip_tcp(self):
        return self.port

    @property
    def sip_tls(self):
        return self.port + 1

    @property
    def http(self):
        return self.port + 2

    @property
    def sip_internal(self):
        return self.port + 3

    @property
    def lists(self):
        return self.port + LISTS_OFFSET

    def contact_list_uri(self):
        return "sip:alice-contacts@%s:%d;transport=tcp" % (DOMAIN, self.lists)

    @property
    def voicemail(self):
        return self.port + VOICEMAIL_SIP

    @property
    def mailboxes(self):
        return os.path.join(self.root, "voicemail")

    @property
    def queue_agents(self):
        """Who is logged in to the queue: the configuration server writes
        it, the voicemail's queue reads it."""
        return os.path.join(self.root, "queue-agents.json")

    def server_url(self):
        return "https://%s:%d" % (DOMAIN, self.http)

    def pid_file(self, service):
        return os.path.join(self.run, service + ".pid")

    def phones(self):
        """(name, SIP offset, RTP offset) of each baresip of the sandbox."""
        return PARTIES + [(DESK["service"], DESK["sip"], DESK["rtp"])]

    def signalling_ports(self):
        """The ports of SIP, HTTPS and the desk phone's control (TCP, and UDP
        for baresip's SIP)."""
        ports = [self.sip_tcp, self.sip_tls, self.http, self.sip_internal, self.port + CHAT_OFFSET,
                 self.voicemail, self.port + DESK["notifier"], self.port + DESK["control"],
                 self.lists]
        for _, sip, _ in self.phones():
            ports += [self.port + sip, self.port + sip + 1]
        return ports

    def media_ports(self):
        """The RTP ports of the parties and the voicemail: UDP only."""
        ports = []
        for _, _, rtp in self.phones():
            ports += range(self.port + rtp, self.port + rtp + RTP_PORTS)
        return ports + list(range(self.port + VOICEMAIL_RTP, self.port + VOICEMAIL_RTP + VOICEMAIL_RTP_PORTS))


# ---- processes -------------------------------------------------------------

def start_time_of(pid):
    """The process's start time in clock ticks since boot, None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[19]) if fields[0] != "Z" else None
    except (OSError, IndexError, ValueError):
        return None


def read_pid_file(path):
    """(pid, start time) of a recorded process, None without a record."""
    try:
        with open(path) as record:
            pid, started = record.read().split()
        return int(pid), int(started)
    except (OSError, ValueError):
        return None


def recorded_alive(layout, service):
    """The recorded process's id when it is still that process, else None."""
    record = read_pid_file(layout.pid_file(service))
    if record is None:
        return None
    pid, started = record
    return pid if start_time_of(pid) == started else None


def group_members(pgid):
    """The processes of a process group, by /proc."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[2]) == pgid and fields[0] != "Z":
                members.append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    return members


def spawn(layout, service, argv, cwd, pass_fds=()):
    """Starts a service in a session of its own (its process group is the
    sandbox's alone, so that stop ends its children too) and records it."""
    log = open(os.path.join(layout.logs, service + ".log"), "ab")
    env = dict(os.environ)
    env.pop(OWNER_ENV, None)
    env[MARKER_ENV] = layout.root
    process = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True, env=env, pass_fds=pass_fds)
    log.close()
    started = start_time_of(process.pid)
    with open(layout.pid_file(service), "w") as record:
        record.write("%d %d\n" % (process.pid, started or 0))
    return process


def open_pidfd(pid):
    """A descriptor that turns readable when the process ends (Linux 5.3),
    None where the kernel has none or the process is gone."""
    try:
        return os.pidfd_open(pid)
    except (AttributeError, OSError):
        return None


def service_gone(pid, pgid):
    """Whether a service has ended: its whole group when it leads one (a
    zombie left in it counts as ended), else the process."""
    if pgid != pid:
        return start_time_of(pid) is None
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        pass
    return not group_members(pgid)


def wait_gone(pid, pgid, seconds):
    """Waits up to `seconds` (None: for ever) until the service has ended,
    blocked on the end of its first process rather than polling while it
    lives; True when it has."""
    deadline = None if seconds is None else time.monotonic() + seconds
    started = start_time_of(pid)
    pidfd = open_pidfd(pid)
    try:
        while True:
            reap(pid)
            leader_lives = started is not None and start_time_of(pid) == started
            if not leader_lives and service_gone(pid, pgid):
                return True
            left = None if deadline is None else deadline - time.monotonic()
            if left is not None and left <= 0:
                return False
            if leader_lives and pidfd is not None:
                select.select([pidfd], [], [], left)
            else:
                # Its children outlive it, or the kernel has no pidfd.
                time.sleep(0.05 if left is None else min(0.05, left))
    finally:
        if pidfd is not None:
            os.close(pidfd)


def stop_service(layout, service):
    """Ends a recorded service and every process of its group; True when
    something was running."""
    path = layout.pid_file(service)
    pid = recorded_alive(layout, service)
    if pid is None:
        remove_if_there(path)
        return False
    # The group is the one the service's session started with; only a
    # process that leads its own group is signalled as a group (a group's
    # number stays its own while any process of it lives), any other
    # through a pidfd (end_marked says why). Another stop (the keeper's,
    # beside a stop its owner left running) may have ended it meanwhile.
    pidfd = open_pidfd(pid)
    try:
        pgid = os.getpgid(pid)
    except ProcessLookupError:
        pgid = None
    if pidfd is None or pgid is None or recorded_alive(layout, service) != pid:
        if pidfd is not None:
            os.close(pidfd)
        remove_if_there(path)
        return True
    target = (lambda sig: os.killpg(pgid, sig)) if pgid == pid else (lambda sig: signal.pidfd_send_signal(pidfd, sig))
    try:
        try:
            target(signal.SIGTERM)
        except ProcessLookupError:
            pass
        if not wait_gone(pid, pgid, STOP_LIMIT_S):
            say("%s did not end within %d s; killing it" % (service, STOP_LIMIT_S))
            try:
                target(signal.SIGKILL)
            except ProcessLookupError:
                pass
            wait_gone(pid, pgid, None)
    finally:
        os.close(pidfd)
    remove_if_there(path)
    return True


def remove_if_there(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def ancestors(pid):
    """The processes above `pid`, its parent first."""
    above = []
    while pid > 1:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                pid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            break
        above.append(pid)
    return above


def owner_of_start():
    """A pidfd of the process VOZERUDIV_SANDBOX_OWNER names, None when it
    names none. It must be one this start runs under: a pid that was taken
    by another process since would tie the sandbox to a stranger."""
    text = os.environ.get(OWNER_ENV, "")
    if not text:
        return None
    if not text.isdigit():
        raise SandboxError("%s must be a process id, not %r" % (OWNER_ENV, text))
    pid = int(text)
    pidfd = open_pidfd(pid)
    if pidfd is None:
        raise SandboxError("%s=%d: that process is not running (or the kernel has no pidfd)" % (OWNER_ENV, pid))
    # Checked with the descriptor held, so that it is that process.
    if pid not in ancestors(os.getpid()):
        os.close(pidfd)
        raise SandboxError("%s=%d: that process did not run this start" % (OWNER_ENV, pid))
    return pidfd


def start_keeper(layout, owner):
    """The keeper holds pidfds of the owner and of this start: it needs
    nothing from either to begin, so nobody waits for it."""
    own = open_pidfd(os.getpid())
    try:
        spawn(layout, KEEPER, PYTHON + [os.path.abspath(__file__), "keep", str(owner), str(own)], layout.root,
              pass_fds=(owner, own))
    finally:
        os.close(own)
        os.close(owner)


def carries_marker(pid, layout):
    """Whether the process's environment names this sandbox."""
    needle = ("%s=%s" % (MARKER_ENV, layout.root)).encode()
    try:
        with open("/proc/%d/environ" % pid, "rb") as environ:
            return needle in environ.read().split(b"\0")
    except OSError:
        return False


def marked(layout):
    """The processes whose environment names this sandbox (its services and
    what they started), but this one."""
    return [int(entry) for entry in os.listdir("/proc")
            if entry.isdigit() and int(entry) != os.getpid() and carries_marker(int(entry), layout)]


def end_marked(layout):
    """Ends what still carries this sandbox's marker: SIGTERM, and SIGKILL
    to what has not ended STOP_LIMIT_S later. Each is signalled through a
    pidfd opened while it still carries the marker, and its end is its
    pidfd's: on a busy machine every process number is given out again
    within a minute, and a number looked at once and signalled later can be
    another program's by then (a test's X server, say, whose suite would
    then be left without a screen)."""
    left = []
    for pid in marked(layout):
        pidfd = open_pidfd(pid)
        if pidfd is None:
            continue
        # Checked with the descriptor held, so that it is that process.
        if carries_marker(pid, layout):
            left.append(pidfd)
        else:
            os.close(pidfd)
    try:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pidfd in left:
                try:
                    signal.pidfd_send_signal(pidfd, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + STOP_LIMIT_S
            while left:
                wait = deadline - time.monotonic()
                if wait <= 0:
                    break
                ended, _, _ = select.select(left, [], [], wait)
                for pidfd in ended:
                    left.remove(pidfd)
                    os.close(pidfd)
            if not left:
                break
    finally:
        for pidfd in left:
            os.close(pidfd)


def keep(layout, owner, start_run):
    """The keeper: once the owner has ended, ends a start of it that still
    runs (it would start more), stops the sandbox and then whatever of it
    was not recorded yet."""
    print("keeping the sandbox while its owner runs", flush=True)
    watched = [owner, start_run]
    while True:
        ready, _, _ = select.select(watched, [], [])
        if owner in ready:
            break
        watched.remove(start_run)
    if start_run in watched:
        try:
            signal.pidfd_send_signal(start_run, signal.SIGKILL)
        except ProcessLookupError:
            pass
    print("its owner has ended; stopping the sandbox", flush=True)
    stop(layout, quiet=True)
    end_marked(layout)
    remove_if_there(layout.pid_file(KEEPER))
    print("stopped", flush=True)
    return 0


def reap(pid):
    """Collects the exit of a child of this process (start runs in it)."""
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def accepts(port):
    try:
        with socket.create_connection((DOMAIN, port), timeout=0.5):
            return True
    except OSError:
        return False


def port_free(port, kinds=(socket.SOCK_STREAM, socket.SOCK_DGRAM)):
    """Whether the port can be bound on 127.0.0.1 for each of `kinds`."""
    for kind in kinds:
        with socket.socket(socket.AF_INET, kind) as probe:
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                probe.bind((DOMAIN, port))
            except OSError:
                return False
    return True


def only_closing(port):
    """Whether nothing but connections that closed (TIME_WAIT) holds the TCP
    port: the client end of a closed connection keeps its port a minute,
    and refuses every bind meanwhile, SO_REUSEADDR or not."""
    wanted = ":%04X" % port
    states = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as rows:
                next(rows)
                states += [fields[3] for fields in map(str.split, rows)
                           if len(fields) > 3 and fields[1].endswith(wanted)]
        except (OSError, StopIteration):
            pass
    return bool(states) and all(state == "06" for state in states) and port_free(port, (socket.SOCK_DGRAM,))


def refuse_taken(layout):
    """Stops the start when a port a service binds cannot be had, saying
    whether a program holds it or only closed connections do."""
    taken = [port for port in layout.signalling_ports() if not port_free(port)]
    taken += [port for port in layout.media_ports() if not port_free(port, (socket.SOCK_DGRAM,))]
    if not taken:
        return
    closing = [port for port in taken if only_closing(port)]
    held = [port for port in taken if port not in closing]

    def ports(numbers):
        return "port%s %s" % ("s" if len(numbers) > 1 else "", ", ".join(map(str, numbers)))

    said = []
    if held:
        said.append("%s on 127.0.0.1 %s taken by another program; stop it, or move the whole sandbox with "
                    "VOZERUDIV_SANDBOX_PORT=<first of 45 free ports>" % (ports(held), "are" if len(held) > 1 else "is"))
    if closing:
        said.append("%s on 127.0.0.1 %s held by connections that closed (TIME_WAIT), free again within a minute; "
                    "start again then, or move the whole sandbox below the kernel's ephemeral ports "
                    "(/proc/sys/net/ipv4/ip_local_port_range), where no connection gets its port"
                    % (ports(closing), "are" if len(closing) > 1 else "is"))
    raise SandboxError("; ".join(said))


def wait_until(condition, process, what, log):
    deadline = time.monotonic() + START_LIMIT_S
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SandboxError("%s ended at once (exit %s); its log, %s, says:\n%s"
                               % (what, process.returncode, log, tail(log)))
        if condition():
            return
        time.sleep(0.05)
    raise SandboxError("%s did not come up within %d s; its log, %s, says:\n%s" % (what, START_LIMIT_S, log, tail(log)))


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as log:
            return "".join(log.readlines()[-lines:])
    except OSError:
        return "(no log)"


# ---- state made on first use -----------------------------------------------

def write_private(path, text):
    """A file only the user can read, written whole or not at all."""
    temporary = path + ".new"
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "w") as out:
        out.write(text)
    os.replace(temporary, path)


def load_users(layout):
    """The sandbox's secrets, made on first use: every user's password and
    activation ticket, and the SIP password the registrar takes."""
    if os.path.exists(layout.users_file):
        with open(layout.users_file) as stored:
            return with_rest_tickets(layout, json.load(stored))
    users = {"sip-secret": secrets.token_hex(12), "users": {}}
    for user in USERS:
        users["users"][user["name"]] = {"password": secrets.token_urlsafe(6),
                                        "ticket": "sandbox-" + secrets.token_hex(16)}
    write_private(layout.users_file, json.dumps(users, indent=2) + "\n")
    return with_rest_tickets(layout, users)


def with_rest_tickets(layout, users):
    """Each user's ticket for the REST APIs (a sandbox made before there
    was one gets it now)."""
    missing = [name for name, own in users["users"].items() if "rest-ticket" not in own]
    for name in missing:
        users["users"][name]["rest-ticket"] = "rest-" + secrets.token_hex(16)
    if missing:
        write_private(layout.users_file, json.dumps(users, indent=2) + "\n")
    return users


# The sandbox's certificates are valid from a day before they are made:
# a program whose clock is a little behind the one that made them (another
# process under a faked clock, a clock set back) still trusts them, where
# one valid from the second of its making was "not valid yet" to it, and the
# program dropped the sandbox CA from what it trusts. They are made anew at a
# start where they are not valid now or run out within CERT_RENEW_DAYS.
CERT_BACKDATE_S = 24 * 3600
CA_DAYS = 3650
SERVER_DAYS = 825
CERT_RENEW_DAYS = 30
# Keys are EC (P-256): each sandbox of the tests makes its own CA and server
# key, and two RSA keys took half a second of CPU at each first start.

CA_CONFIG = """[ca]
default_ca = sandbox
[sandbox]
database = @DB@/index.txt
new_certs_dir = @DB@
serial = @DB@/serial
default_md = sha256
policy = names
unique_subject = no
email_in_dn = no
copy_extensions = none
[names]
organizationName = optional
commonName = supplied
[ca_extensions]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server_extensions]
basicConstraints = CA:FALSE
keyUsage = digitalSignature
extendedKeyUsage = serverAuth,clientAuth
subjectAltName = DNS:127.0.0.1,DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""


def certificates_valid(layout):
    """Whether the sandbox CA and its server certificate are valid now (the
    chain verifies at this moment) and for CERT_RENEW_DAYS more; why not
    when they are not."""
    ca_cert = os.path.join(layout.certs, "sandbox-ca.pem")
    server_cert = os.path.join(layout.certs, "server.pem")
    if not (os.path.exists(ca_cert) and os.path.exists(server_cert)):
        return False, None
    checks = [
        (["openssl", "verify", "-CAfile", ca_cert, "-purpose", "sslserver", server_cert], "not valid now"),
        (["openssl", "x509", "-noout", "-checkend", str(CERT_RENEW_DAYS * 86400), "-in", server_cert],
         "the server certificate runs out within %d days" % CERT_RENEW_DAYS),
        (["openssl", "x509", "-noout", "-checkend", str(CERT_RENEW_DAYS * 86400), "-in", ca_cert],
         "the CA runs out within %d days" % CERT_RENEW_DAYS),
    ]
    for command, why in checks:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            said = " ".join(done.stdout.split())
            return False, why + (" (" + said + ")" if said and command[1] == "verify" else "")
    return True, None


def cert_stamp(seconds):
    return time.strftime("%Y%m%d%H%M%SZ", time.gmtime(seconds))


def server_certificate_steps(config, database, ca_cert, ca_key, cert, key, start, end):
    """The openssl steps that make a key and a server certificate for
    127.0.0.1 signed by the CA, valid from `start` to `end`."""
    request = os.path.join(database, "server.csr")
    return [
        ["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
         "-out", request, "-subj", "/O=VozeRudiv sandbox/CN=127.0.0.1"],
        ["openssl", "ca", "-batch", "-notext", "-config", config, "-cert", ca_cert, "-keyfile", ca_key,
         "-in", request, "-out", cert, "-startdate", start, "-enddate", end, "-extensions", "server_extensions"],
    ]


def run_ca(layout, name, steps, what):
    """Runs the openssl steps `steps(config, database)` gives, with a CA
    database of its own (certs/<name>, thrown away after), files made
    private to the user."""
    os.makedirs(layout.certs, mode=0o700, exist_ok=True)
    database = os.path.join(layout.certs, name)
    shutil.rmtree(database, ignore_errors=True)
    old_mask = os.umask(0o077)
    try:
        os.makedirs(database)
        with open(os.path.join(database, "index.txt"), "w"):
            pass
        with open(os.path.join(database, "serial"), "w") as out:
            out.write(secrets.token_hex(8) + "\n")
        config = os.path.join(database, "ca.cnf")
        with open(config, "w") as out:
            out.write(CA_CONFIG.replace("@DB@", database))
        for step in steps(config, database):
            done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if done.returncode != 0:
                raise SandboxError("making %s failed:\n%s" % (what, done.stdout))
    finally:
        os.umask(old_mask)
        shutil.rmtree(database, ignore_errors=True)


def make_certificates(layout):
    """The sandbox CA and the server certificate it signs, for 127.0.0.1
    (by address and, since the SIP stack reads no address names, as a DNS
    name too) and localhost; kept while they are valid (see CERT_BACKDATE_S)."""
    valid, why = certificates_valid(layout)
    if valid:
        return
    ca_cert = os.path.join(layout.certs, "sandbox-ca.pem")
    ca_key = os.path.join(layout.certs, "sandbox-ca.key")
    server_cert = os.path.join(layout.certs, "server.pem")
    server_key = os.path.join(layout.certs, "server.key")
    now = time.time()

    def steps(config, database):
        start = cert_stamp(now - CERT_BACKDATE_S)
        ca_request = os.path.join(database, "ca.csr")
        return [
            ["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", ca_key,
             "-out", ca_request, "-subj", "/O=VozeRudiv sandbox/CN=VozeRudiv sandbox CA"],
            ["openssl", "ca", "-batch", "-notext", "-config", config, "-selfsign", "-keyfile", ca_key,
             "-in", ca_request, "-out", ca_cert, "-startdate", start, "-enddate", cert_stamp(now + CA_DAYS * 86400),
             "-extensions", "ca_extensions"],
        ] + server_certificate_steps(config, database, ca_cert, ca_key, server_cert, server_key, start,
                                     cert_stamp(now + SERVER_DAYS * 86400))

    run_ca(layout, "ca-db", steps, "the sandbox certificates")
    if why:
        say("the sandbox's certificates were %s: made a new CA and server certificate in %s" % (why, layout.certs))
    else:
        say("made the sandbox CA and server certificate in " + layout.certs)


def trust_bundle(layout):
    """The certificates the program trusts for the sandbox: the system's
    CA bundle and the sandbox CA. The run command hands it to the program
    alone (SSL_CERT_FILE); nothing else trusts the sandbox CA."""
    bundle = os.path.join(layout.certs, "trusted.pem")
    parts = []
    system = os.environ.get("SSL_CERT_FILE") or "/etc/ssl/certs/ca-certificates.crt"
    if os.path.isfile(system) and os.path.abspath(system) != os.path.abspath(bundle):
        with open(system) as text:
            parts.append(text.read())
    with open(os.path.join(layout.certs, "sandbox-ca.pem")) as text:
        parts.append(text.read())
    text = "\n".join(parts)
    try:
        with open(bundle) as old:
            if old.read() == text:
                # Left as it is: the program keeps its export of the
                # trusted certificates while their files stay the same.
                return bundle
    except OSError:
        pass
    with open(bundle + ".new", "w") as out:
        out.write(text)
    os.replace(bundle + ".new", bundle)
    return bundle


# ---- configuration of every service ----------------------------------------

def substitute(text, values):
    for name, value in values.items():
        text = text.replace("@%s@" % name, value)
    return text


def a1(user, secret):
    return hashlib.md5(("%s:%s:%s" % (user, DOMAIN, secret)).encode()).hexdigest()


# The activities a user chooses from: a change goes to the server's
# presence resource, which publishes it at kamailio.
USER_ACTIVITIES = (
    "<activities><activity id=\"available\" default=\"true\" available=\"1\">Available</activity>"
    "<activity id=\"busy\" available=\"0\">Busy</activity><activity id=\"away\" available=\"0\">Away</activity>"
    "<activity id=\"lunch\" available=\"0\">Out for lunch</activity></activities>"
    # The roles a user works in (Services > Role sets the one of the
    # presence, Call > Call As the one of the next call), none until the
    # user picks one: a presence without a role shows none on the cards.
    "<roles><role id=\"office\">Office</role><role id=\"sales\">Sales</role>"
    "<role id=\"support\">Support</role></roles>")


def user_settings(user):
    """The activities and the features: every user may set a presence until
    the next working day and plan future presences (the server's schedule);
    the user with the desk phone has the server's call
    control of its current kind (the program fetches the user's devices and
    places calls on them). Contacts have states (favourite, contact, VIP,
    blocked), which the history rows set through the contact service."""
    features = ("<feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature>"
                "<feature><name>scheduledPresence</name><enabled>true</enabled></feature>"
                "<feature><name>contactStatus</name><enabled>true</enabled></feature>")
    places = ""
    if user["name"] == DESK["user"]:
        # The older call control (VOZERUDIV_SANDBOX_CALL_CONTROL=classic)
        # makes calls with the answer places ("Call with").
        if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") == "classic":
            # Its feature "cti" lets the user turn call control on.
            features += "<feature><name>cti</name><enabled>true</enabled></feature>"
            places = "<answerplaces>%s</answerplaces>" % "".join(
                "<answerplace type=\"%s\" label=\"%s\" uri=\"%s\"/>" % (kind, xml_text(label), xml_text(uri))
                for kind, label, uri in answer_places(user["name"]))
        else:
            features += "<feature><name>ctiv5</name><enabled>true</enabled></feature>"
            # Her desk phone is one of her answer places here too: a call on
            # it is a call on her own device (the program offers to move it
            # here rather than pick it up from another's).
            places = "<answerplaces>%s</answerplaces>" % "".join(
                "<answerplace type=\"%s\" label=\"%s\" uri=\"%s\"/>" % (kind, xml_text(label), xml_text(uri))
                for kind, label, uri in answer_places(user["name"]) if kind == "desktop")
    if web_pages_wanted():
        features += "<feature><name>collaboration</name><enabled>true</enabled></feature>"
    if caller_ids_wanted():
        # The caller id beside the own presence, chosen from alice's lines.
        features += "<feature><name>outboundCallerId</name><enabled>true</enabled></feature>"
    lines = ""
    if every_field_wanted():
        # Each of these adds fields to the program's forms: the diversion of
        # an activity (Tools > Activity diversion..., the custom activity's
        # and the presence shortcut's diversion rows), the availability
        # beside an activity, and the lines an SMS is sent from.
        features += "".join("<feature><name>%s</name><enabled>true</enabled></feature>" % name
                            for name in ("diversion", "activityDiversion", "availabilityOverride"))
        lines = "<outbound-line>%s</outbound-line>" % "".join(
            "<line service=\"sms\" phonenumber=\"%s\" description=\"%s\"/>" % (xml_text(number), xml_text(name))
            for number, name in SMS_LINES)
    return USER_ACTIVITIES + "<features>" + features + "</features>" + lines + places


# The lines alice's SMS are sent from (with VOZERUDIV_SANDBOX_EVERY_FIELD=1):
# the SMS window's "From:" choice lists them after "Me".
SMS_LINES = [("+49 30 5550 100", "Office switchboard, Berlin"), ("+49 170 5550 101", "Office mobile")]


def every_field_wanted():
    """With VOZERUDIV_SANDBOX_EVERY_FIELD=1 every user's configuration turns
    on what adds fields to the program's forms (the window-fit walk reads
    each form at its fullest)."""
    return os.environ.get("VOZERUDIV_SANDBOX_EVERY_FIELD") == "1"


def caller_ids_wanted():
    """With VOZERUDIV_SANDBOX_CALLER_IDS=1 every user's configuration turns
    on the caller id, and alice has more lines than its menu lists (the
    program offers them in the "Caller Id" dialog instead)."""
    return os.environ.get("VOZERUDIV_SANDBOX_CALLER_IDS") == "1"


def answer_places(name):
    """(type, label, address) of the places a user calls with: this computer,
    the desk phone, whose calls the configuration server places (click to
    call), and a mobile it cannot call from (it refuses those calls)."""
    return [("soft", "This computer", "sip:%s@%s;aptype=soft" % (name, DOMAIN)),
            ("desktop", "Alice's desk phone", DESK_PLACE % (name, DOMAIN)),
            ("mobile", "Alice's mobile", "sip:%s@%s;aptype=mobile" % (name, DOMAIN))]


def device_id_setting(user):
    """The program's own device id, for the user the server knows it of."""
    if user["name"] != DESK["user"] or not program_device_listed():
        return ""
    return "<device-id>%s</device-id>" % PROGRAM_DEVICE


def click_to_call_setting(layout, user, ticket):
    """The configuration server's click to call for the user with the desk
    phone: it has the desk phone call the party asked for."""
    if user["name"] != DESK["user"]:
        return ""
    return "<click-to-call-url>%s</click-to-call-url>" % xml_text(
        "%s/api/call/clicktocall/%s/%s?t=%s" % (layout.server_url(), DOMAIN, user["name"], ticket))


def user_document(layout, user, secret, ticket=""):
    """The configuration document of one sandbox user."""
    port = layout.sip_tls if user["transport"] == "tls" else layout.sip_tcp
    url = layout.server_url()
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<user-info><user-settings><display-name>%s</display-name><user-id>%s</user-id>"
            "<user-password>%s</user-password><locale><language>en</language></locale>"
            # The contact list's calendars look two hours ahead: bob, who
            # meets every other hour, is always busy now or soon.
            "<exchange-settings><url>%s</url><busy-threshold>7200</busy-threshold></exchange-settings>%s"
            "</user-settings>"
            "<sip-server-settings><proxy>sip:%s:%d;transport=%s</proxy><realm>%s</realm><domain>%s</domain>"
            "</sip-server-settings>"
            "<configuration-settings><registration-expires>600</registration-expires>"
            "<subscription-expires>%d</subscription-expires><publish-expires>3600</publish-expires>"
            "<session-expires>1800</session-expires>"
            # The codecs the program may offer and accept: without them its
            # calls carry no codec and the parties answer 488.
            "<codecs><codec name=\"opus\" rate=\"48000\"/><codec name=\"g722\" rate=\"16000\"/>"
            "<codec name=\"pcmu\" rate=\"8000\"/><codec name=\"pcma\" rate=\"8000\"/>"
            "<codec name=\"telephone-event\" rate=\"8000\"/></codecs>"
            "<tickets-url>%s/api/tickets</tickets-url><phone-labels-uri>%s/api/personal_contacts/phone_labels"
            "</phone-labels-uri><comm-log-url>%s/api/commlog</comm-log-url>"
            "<history-url>%s/api/calllog/%s/%s</history-url><send-sms-url>%s/api/sms/send</send-sms-url>"
            "<presence-uri>%s/api/schedule</presence-uri><acd-login-url>%s/api/acd</acd-login-url>"
            "<brand-name>VozeRudiv sandbox</brand-name>%s%s%s%s"
            "</configuration-settings>"
            "<security-settings><tls-support>%s</tls-support><srtp-support>%s</srtp-support></security-settings>"
            "%s</user-info>"
            % (user["display"], user["name"], a1(user["name"], secret), url, user_settings(user), DOMAIN, port, user["transport"], DOMAIN,
               DOMAIN, SUBSCRIPTION_EXPIRES_S, url, url, url, url, DOMAIN, user["name"], url, url, url, list_setting(layout, user["name"]), web_pages_setting(url),
               click_to_call_setting(layout, user, ticket) + device_id_setting(user), personal_contacts_setting(url),
               "mandatory" if user["transport"] == "tls" else "off", user["srtp"], widget_setting(url)))


def personal_contacts_setting(url):
    """The server keeps each user's personal contacts and buddy list (the
    configuration server's contacts endpoints): Tools > Add contact opens
    the program's own editor, which stores them there."""
    return ("<personal-contacts-uri>%s/api/personal_contacts/user</personal-contacts-uri>"
            "<buddy-list-uri>%s/api/buddy_list</buddy-list-uri>" % (url, url))


def widget_setting(url):
    """With VOZERUDIV_SANDBOX_WIDGETS=1 every user's configuration names a web
    widget, the fake server's queue board, which the main window shows in a
    tab of its own. Off by default: the web engine would start in every
    program the sandbox's tests run."""
    if not widgets_wanted():
        return ""
    # More pages of the user's own after the board (space-separated
    # addresses in VOZERUDIV_SANDBOX_MORE_WIDGETS), each a tab of its own.
    urls = [url + "/widgets/queue-board"] + os.environ.get("VOZERUDIV_SANDBOX_MORE_WIDGETS", "").split()
    return "<widgets>%s</widgets>" % "".join("<widget url=\"%s\"/>" % xml_text(u) for u in urls)


def widgets_wanted():
    return os.environ.get("VOZERUDIV_SANDBOX_WIDGETS") == "1" or web_pages_wanted()


def serves_widgets(layout):
    """Whether the running configuration server names the widget page."""
    try:
        with open(os.path.join(layout.root, "server-state.json")) as text:
            return "/widgets/queue-board" in text.read()
    except OSError:
        return False


def web_pages_wanted():
    return os.environ.get("VOZERUDIV_SANDBOX_WEB_PAGES") == "1"


def web_pages_setting(url):
    """With VOZERUDIV_SANDBOX_WEB_PAGES=1 every user's configuration names
    every kind of web page the program shows, each a page of the fake
    server's: the queue board widget, the reseller's page, the attendant
    application (the attendant view's tab), the call routing page (Tools >
    Call routing...) and the collaboration service (with its feature)."""
    if not web_pages_wanted():
        return ""
    return "".join("<%s>%s/widgets/page/%s</%s>" % (element, url, page, element)
                   for element, page in (("reseller-webpage-url", "reseller"), ("webattendant-url", "attendant"),
                                         ("call-routing-url", "call-routing"), ("rudove-url", "collaboration")))



def list_setting(layout, user):
    """The contact list a user's configuration names, if the user has one:
    alice's is the list server's (kamailio's own list, at ALICE_LIST_URI,
    has the same people without the search)."""
    if user != "alice":
        return ""
    # Her calls on every device are her own address's dialog state, which
    # kamailio publishes for the calls through it: the desk phone's show
    # beside the program's own.
    return ("<contact-list-uri>%s</contact-list-uri><call-list-uri>sip:%s@%s</call-list-uri>"
            % (xml_text(layout.contact_list_uri()), user, DOMAIN))


def directory_named():
    """The directory's first people: the users and the parties."""
    return [[user["name"], user["display"]] for user in USERS] + [[name, display] for name, display in ALICE_LIST
                                                                   if name not in [u["name"] for u in USERS]]


def list_server_config(layout):
    return {"domain": DOMAIN, "lists": {"alice-contacts": {"owner": "alice", "entries": [list(e) for e in ALICE_LIST]}},
            "directory": {"size": DIRECTORY_SIZE, "named": directory_named()}, "vcardBase": layout.server_url(),
            "limit": 50, "personal": personal_contacts_listed(layout),
            "faultsFile": os.path.join(layout.root, "lists-faults.json")}


def personal_contacts_listed(layout):
    """alice's personal contacts shown in her default list are entries of
    her contact list: the configuration server writes them to a file the
    list server reads again whenever it changes."""
    return {"file": os.path.join(layout.root, "personal-contacts.json"), "lists": {"alice-contacts": "%s/alice" % DOMAIN}}


def server_state(layout, users):
    """What the configuration server answers, as its endpoints read it."""
    secret = users["sip-secret"]
    configuration, activation, passwords, tickets, rest, owners = {}, {}, {}, [], {}, {}
    for user in USERS:
        name = user["name"]
        own = users["users"][name]
        configuration[name] = {"document": user_document(layout, user, secret, own["ticket"]), "tickets": [own["ticket"]],
                               "password": own["password"]}
        activation[name] = {"password": own["password"],
                            "record": {"userId": name, "ticket": own["ticket"], "baseUrl": layout.server_url(),
                                       "domain": DOMAIN}}
        passwords[name + "@" + DOMAIN] = own["password"]
        tickets.append(own["ticket"])
        rest[name] = own["rest-ticket"]
        # A REST ticket, or the activated device's, opens that user's logs only.
        owners[own["rest-ticket"]] = name
        owners[own["ticket"]] = name
    return {
        "configuration": {"users": configuration},
        "activation": {"users": activation},
        "tickets": {"passwords": passwords, "tokens": rest},
        "cti": cti_state(layout, users, secret),
        "commLog": dict(call_records_state(layout, secret), tickets=owners,
                        mediaUrl=layout.server_url() + "/api/commlog/media"),
        "callLog": dict(call_records_state(layout, secret), tickets=owners, passwords=passwords),
        # The queue's members log in and out here; the queue follows.
        "acd": {"tickets": owners, "queues": {QUEUE_ID: list(QUEUE_MEMBERS)}, "agentsFile": layout.queue_agents},
        "phoneLabels": {"tickets": tickets,
                        "labels": {"en": [["WORK", "Work"], ["HOME", "Home"], ["MOBILE", "Mobile"]]}},
        # The directory's vCards and pictures, alice's personal contacts and
        # buddy list.
        "contacts": {
            "baseUrl": layout.server_url(),
            "directory": {"size": DIRECTORY_SIZE, "domain": DOMAIN, "named": directory_named()},
            "personal": {"%s/alice" % DOMAIN: {
                "c1": {"firstname": "Dagny", "lastname": "Engdahl", "company": "Engdahl Bygg",
                       "showInDefaultContactList": "true",
                       "phoneNumbers": [{"phoneNumber": "+46 70 555 01 01", "type": "MOBILE",
                                         "preferredNumber": "true"}]},
                "c2": {"firstname": "Ivar", "lastname": "Moberg", "email": "ivar@moberg.example",
                       "showInDefaultContactList": "false",
                       "phoneNumbers": [{"phoneNumber": "+46 8 555 02 02", "type": "WORK"}]}}},
            "buddies": {"%s/alice" % DOMAIN: [name for name, _ in ALICE_LIST]},
            "nextCid": 3,
            "personalFile": personal_contacts_listed(layout)["file"],
        },
        "exchange": exchange_state(),
        "timeZones": {"tickets": sorted(owners), "zones": TIME_ZONES},
        "sms": {"tickets": tickets, "answers": SMS_ANSWERS},
        "presence": {"tickets": sorted(owners),
                     "publish": {"host": DOMAIN, "port": layout.sip_tcp,
                                 "secrets": {user["name"]: secret for user in USERS}}},
        # alice's outbound lines (the office line in use), her diversion
        # (none until she sets one) and her activities' diversions.
        "userLines": {"tickets": sorted(owners), "users": {"%s/alice" % DOMAIN: alice_lines()},
                      "current": {"%s/alice" % DOMAIN: "1"}},
        "diversion": {"tickets": sorted(owners), "users": {}},
        "diversionMappings": {"tickets": sorted(owners), "users": {}},
        # The server keeps everyone's presence shortcuts (none at first).
        "presenceShortcuts": {"tickets": sorted(owners), "users": {}},
        # And their future presences, applied as the clock reaches them:
        # alice's weekly stand-by, which the server keeps but does not apply
        # until she activates it.
        "schedule": {"tickets": sorted(owners), "users": {"%s/alice@%s" % (DOMAIN, DOMAIN): [alice_standby()]},
                     "next": 100, "clock": "system"},
        "late": late_answers(),
    }


def late_answers():
    """VOZERUDIV_SANDBOX_LATE="REGEX=MS;REGEX=MS": the configuration
    server answers each request whose path REGEX finds MS milliseconds late
    (a slow directory, presence or call control), for tests of what the
    program does with an input that comes after the window showed it."""
    late = {}
    for rule in filter(None, os.environ.get("VOZERUDIV_SANDBOX_LATE", "").split(";")):
        pattern, _, delay = rule.rpartition("=")
        late[pattern] = int(delay)
    return late


def call_record_token(secret):
    return hashlib.sha256(("call records:" + secret).encode()).hexdigest()[:24]


def call_records_state(layout, secret):
    """Where the history's calls come from: the users' mailboxes, beside
    their messages, filed from kamailio's log (see CALL_RECORDS)."""
    return {"mailboxes": layout.mailboxes, "callRecords": os.path.join(layout.logs, "kamailio.log"),
            "callRecordToken": call_record_token(secret),
            "recordedUsers": [user["name"] for user in USERS],
            "names": dict(directory_named() + [["voicemail", "Voicemail"], ["queue", "Support queue"]])}


def alice_standby(now=None):
    """A weekly presence of alice's, kept inactive (priority 0), whose first
    occurrence runs while the sandbox starts: from the start of that hour
    (UTC) for four hours, on that weekday every week. The future presences
    dialog shows the month from now to its end, so a presence on a fixed
    weekday and hour is not there once the month's last such day has gone
    by (every month's end, on some day); one that runs now always is, in
    any time zone, and on any date a test runs."""
    now = time.time() if now is None else now
    start = int(now) // 3600 * 3600
    weekday = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"][time.gmtime(start).tm_wday]
    return ('<presence presenceId="standby"><name>Stand-by</name><priority>0</priority><source>INTERNAL</source>'
            '<activity>away</activity><note>Covering the support line</note>'
            '<dt-start>%s</dt-start><dt-end>%s</dt-end>'
            '<recur><freq>WEEKLY</freq><byday>%s</byday></recur></presence>'
            % (time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(start)),
               time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(start + STANDBY_HOURS * 3600)), weekday))


# How long alice's stand-by lasts: longer than a test run that shares one
# sandbox, so that its first occurrence still runs when the last test looks.
STANDBY_HOURS = 4


ALICE_LINES = [{"groupId": "0", "type": "ANONYMOUS", "number": "", "name": "Anonymous"},
               {"groupId": "1", "type": "OFFICE_FIXED", "number": "+49 30 5550 100", "name": "Office"},
               {"groupId": "2", "type": "OFFICE_MOBILE", "number": "+49 170 5550 101", "name": "Office mobile"}]

# How many lines of the call queues alice answers she has beside her own
# with VOZERUDIV_SANDBOX_CALLER_IDS=1: the caller id's menu lists at most
# 20, so hers are offered in the dialog. The server refuses the last one
# (403: she no longer answers that queue), which the program tells.
QUEUE_LINES = 22


def alice_lines():
    """alice's outbound lines: her own, and with the caller ids wanted the
    lines of the queues she answers too."""
    if not caller_ids_wanted():
        return ALICE_LINES
    queues = [{"groupId": str(10 + n), "type": "ACD", "number": "+49 30 5550 2%02d" % n,
               "name": "Support line %d" % n} for n in range(1, QUEUE_LINES + 1)]
    queues[-1]["refuse"] = 403
    return ALICE_LINES + queues


# What the SMS service answers for these numbers; every other number's SMS
# is taken ("OK").
SMS_ANSWERS = {"+4917000000001": "FAILED_TO_SEND", "+4917000000002": "NO_MOBILE_PHONE",
               "+4917000000003": "INVALID_NUMBER", "+4917000000004": "NO_SMS_PROVIDER",
               "+4917000000005": "MAX_LENGTH_EXCEEDED", "+4917000000009": 500}


def db_text(value):
    """A value of a db_text row: its separator, its escape and line ends escaped."""
    return value.replace("\\", "\\\\").replace(":", "\\:").replace("\n", "\\n")


def xml_text(value):
    return (value.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def rls_services(owner, service, entries):
    doc = ('<?xml version="1.0" encoding="UTF-8"?><rls-services xmlns="urn:ietf:params:xml:ns:rls-services" '
           'xmlns:rl="urn:ietf:params:xml:ns:resource-lists"><service uri="%s"><list name="colleagues">'
           % xml_text(service))
    for user, name in entries:
        doc += '<rl:entry uri="sip:%s@%s"><rl:display-name>%s</rl:display-name></rl:entry>' % (
            user, DOMAIN, xml_text(name))
    doc += "</list><packages><package>presence</package><package>dialog</package></packages></service></rls-services>"
    return ":".join(["1", owner, DOMAIN, db_text(doc), str(RLS_SERVICES_DOCUMENT), "alice-list", "1",
                     db_text("rls-services/users/sip:%s@%s/index" % (owner, DOMAIN)), "0"]) + "\n"


def presence_database(folder):
    """kamailio's presence tables, written afresh at each start: nothing in
    them must outlive a stop (every party, the list server and the program
    publish and subscribe again when they start or sign in), and what a
    stopped kamailio leaves there can end the next one at once: a saved
    "pua" row of a call's dialog state, or the thousands of "rls_presentity"
    rows of a big list, make it crash while it loads them."""
    os.makedirs(folder, exist_ok=True)
    for table in PRESENCE_TABLES:
        with open(os.path.join(KAMAILIO_DB_SCHEMA, table)) as schema:
            lines = schema.read().split("\n", 1)
        # db_text writes an empty text back as nothing and reads that as null:
        # every text column takes null, so a kamailio started again by hand
        # reads what it wrote.
        columns = lines[0].replace("(string)", "(string,null)")
        rows = ""
        if table == "xcap":
            rows = rls_services("alice", ALICE_LIST_URI, ALICE_LIST)
        elif table == "version":
            rows = lines[1] if len(lines) > 1 else ""
        with open(os.path.join(folder, table), "w") as out:
            out.write(columns + "\n" + rows)
    check_presence_tables(folder)


def db_text_fields(row):
    """How many fields a db_text row has: colons split them, but not
    escaped ones."""
    fields, escaped = 1, False
    for character in row:
        if escaped:
            escaped = False
        elif character == "\\":
            escaped = True
        elif character == ":":
            fields += 1
    return fields


def check_presence_tables(folder):
    """Every table as kamailio will read it: its header, and as many fields
    in each row as the header has columns; a table that is not so is
    refused here rather than by a crash of kamailio."""
    for table in PRESENCE_TABLES:
        path = os.path.join(folder, table)
        with open(path) as text:
            header, _, rows = text.read().partition("\n")
        columns = len(header.split())
        for number, row in enumerate(rows.split("\n"), 2):
            if row and db_text_fields(row) != columns:
                raise SandboxError("kamailio's table %s, line %d, has %d fields, not %d"
                                   % (path, number, db_text_fields(row), columns))


def exchange_state():
    """The calendar server: bob and carol have a meeting every other hour,
    each in the hours the other is free. Nobody is asked who they are: the
    program's default, the desktop login, has no Kerberos ticket here."""
    return {"auth": {"scheme": "none"},
            "mailboxes": {"bob@%s" % DOMAIN: {"everyOtherHour": {"subject": "Team meeting"}},
                          "carol@%s" % DOMAIN: {"everyOtherHour": {"subject": "Customer call", "odd": True}}}}


def kamailio_config(layout, secret):
    folder = os.path.join(layout.root, "kamailio")
    run = os.path.join(folder, "run")
    os.makedirs(run, exist_ok=True)
    tls_config = os.path.join(folder, "tls.cfg")
    with open(os.path.join(KAMAILIO_TEMPLATES, "tls.cfg.in")) as template:
        write_private(tls_config, substitute(template.read(), {
            "CERT": os.path.join(layout.certs, "server.pem"), "KEY": os.path.join(layout.certs, "server.key")}))
    listen = "listen=tcp:%s:%d\nlisten=tls:%s:%d\nlisten=tcp:%s:%d\n" % (
        DOMAIN, layout.sip_tcp, DOMAIN, layout.sip_tls, DOMAIN, layout.sip_internal)
    db = os.path.join(folder, "db")
    presence_database(db)
    with open(os.path.join(KAMAILIO_TEMPLATES, "kamailio.cfg.in")) as template:
        config = substitute(template.read(), {
            "LISTEN": listen, "ENABLE_TLS": "yes", "RUN_DIR": run, "PASSWORD": secret,
            "DB_URL": "text://" + db,
            "INTERNAL_PORT": str(layout.sip_internal),
            "PRESENCE_ADDRESS": "sip:presence@%s:%d;transport=tcp" % (DOMAIN, layout.sip_tcp),
            "RLS_ADDRESS": "sip:rls@%s:%d;transport=tcp" % (DOMAIN, layout.sip_tcp),
            "REQUEST_FIXUPS": "\n".join([DIALOG_FAULT, desk_target_parameters(layout), DTMF_RELAY_FIXUP,
                                          chat_fixup(layout), ECHO_DIRECTION_FIXUP,
                                          program_move_request(layout), drop_request(layout),
                                          notifier_link_fixup()]),
            "AUTHENTICATED_ROUTES": "\n".join([
                cti_route(layout), VOICEMAIL_SUBSCRIPTIONS.replace("VOICEMAIL_PORT", str(layout.voicemail))]),
            "SANDBOX_ROUTES": "\n".join([desk_target_route(layout), REPLACED_DIALOG_ROUTE, CALL_AS_ROUTE,
                                         desk_place_route(layout),
                                         program_place_route(layout),
                                         program_call_route(layout),
                                         VOICEMAIL_ROUTES.replace("VOICEMAIL_PORT", str(layout.voicemail)),
                                         desk_message_route(layout)]),
            "ROUTES": "\n".join([ECHO_ANSWER_ROUTE, REPLACED_DIALOG_END_ROUTE, VOICEMAIL_BLOCKS.replace("VOICEMAIL_PORT", str(layout.voicemail)),
                                  desk_message_branch(layout), desk_place_branch(layout),
                                  program_call_reply(secret), drop_route(secret),
                                  CALL_RECORDS.replace("CALL_RECORD_TOKEN", call_record_token(secret))]),
            # tcpops: the registrar drops chosen connections (registrar-certificate).
            "LOAD_TLS": "loadmodule \"tls.so\"\nmodparam(\"tls\", \"config\", \"%s\")\nloadmodule \"tcpops.so\""
                        % tls_config})
    path = os.path.join(folder, "kamailio.cfg")
    write_private(path, config)
    return path, run


def cti_state(layout, users, secret):
    """The configuration server's CTI module: alice's desk phone, the call
    state it reports to her subscriptions, the tickets it takes, and the
    calls her program places, which the server records (see
    program_call_route)."""
    alice = users["users"][DESK["user"]]
    devices = [{"deviceId": DESK["device"], "deviceType": "DESKPHONE", "remoteType": "desktop",
                "deviceName": "Alice's desk phone", "deviceIcon": "TYPE_1",
                "answerPlace": DESK_PLACE % (DESK["user"], DOMAIN),
                "control": "%s:%d" % (DOMAIN, layout.port + DESK["control"])}]
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") != "classic" and program_device_listed():
        devices.append({"deviceId": PROGRAM_DEVICE, "deviceType": "VOZERUDIV", "deviceName": "My Vozerudiv",
                        "deviceIcon": "TYPE_1", "address": PROGRAM_PLACE % (DESK["user"], DOMAIN)})
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") == "classic":
        # The older call control lists a second registered device, where a
        # call the server placed can be moved to: "echo" stands in for
        # alice's mobile (the desk phone transfers the call there).
        devices.append({"deviceId": MOBILE_DEVICE, "deviceType": "MOBILE", "remoteType": "mobile",
                        "deviceName": "Alice's mobile", "address": "sip:echo@%s" % DOMAIN})
    state = {"sip": {"listen": layout.port + DESK["notifier"]},
             "users": {"%s@%s" % (DESK["user"], DOMAIN): {
                 "tickets": [alice["ticket"], alice["rest-ticket"]],
                 "devices": devices}}}
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") != "classic" and program_device_listed():
        state["programCalls"] = {"log": os.path.join(layout.logs, "kamailio.log"),
                                 "token": call_record_token(secret), "device": PROGRAM_DEVICE,
                                 "proxy": "%s:%d" % (DOMAIN, layout.sip_internal)}
        # A call of the program moves to the desk phone by its answer place.
        devices[0]["address"] = DESK_PLACE % (DESK["user"], DOMAIN)
    if os.environ.get("VOZERUDIV_SANDBOX_NOTIFIER_LINK") == "loses-the-end":
        # The notifier whose terminating NOTIFY never arrives: it answers the
        # un-SUBSCRIBE 200 and sends nothing more.
        state["sip"]["endsSilently"] = True
    return state


def program_device_listed():
    """Whether the server knows the program as a device of the user with the
    desk phone (the current call control): VOZERUDIV_SANDBOX_PROGRAM_DEVICE=
    unlisted makes a server that does not, where a call cannot be moved to
    the program."""
    return (os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") != "classic" and
            os.environ.get("VOZERUDIV_SANDBOX_PROGRAM_DEVICE") != "unlisted")


def program_place_route(layout):
    """A call to the program's device address (PROGRAM_PLACE, a call the
    server moved there) rings the program alone, never the desk phone that
    registers as the same user."""
    return ('    if (is_method("INVITE") && $rU == "%s" && $(ru{uri.param,aptype}) == "soft") {\n'
            '        record_route();\n'
            '        if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }\n'
            '        t_on_branch("NOT_TO_THE_DESK_PHONE");\n'
            '        if (!t_relay()) t_reply("480", "Temporarily Unavailable");\n'
            '        exit;\n'
            '    }' % DESK["user"])


def program_call_route(layout):
    """The server's call control knows the calls alice's program places
    (the current call control only): their answer names the call's CTI id
    (X-Brisol-CTI-Call-ID), and a line of kamailio's log tells the
    configuration server's CTI module of it (its end is the call record's
    line, CALL_RECORDS). The desk phone's calls are the module's own; they
    come from the port the desk phone listens on."""
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") == "classic" or not program_device_listed():
        return ""
    desk = layout.port + DESK["sip"]
    return ('    if (is_method("INVITE") && $fU == "%s" && $avp(echo_answer) == $null) {\n'
            '        $var(port) = $(ct{nameaddr.uri}{uri.port});\n'
            '        if ($var(port) != "%d" && $var(port) != "%d") t_on_reply("PROGRAM_CALL");\n'
            '    }' % (DESK["user"], desk, desk + 1))


def program_call_reply(secret):
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") == "classic" or not program_device_listed():
        return ""
    return ('onreply_route[PROGRAM_CALL] {\n'
            '    if (is_method("INVITE") && t_check_status("200")) {\n'
            '        append_hf("X-Brisol-CTI-Call-ID: p$(ci{s.md5})\\r\\n");\n'
            '        xlog("L_NOTICE", "SANDBOX-CTI %s answered ci=$ci ft=$ft tt=$tt from=$fu to=$tu\\n");\n'
            '    }\n'
            '}\n'
            # A move of such a call: the configuration server's CTI module
            # asks (with the token), and the party the program talks to is
            # sent on to the device's address (a REFER in the call; kamailio's
            # dlg_refer sends it to the leg opposite the one named).
            'route[SANDBOX_MOVE] {\n'
            '    if ($hdr(X-Sandbox-Token) != "%s") { sl_send_reply("403", "Forbidden"); exit; }\n'
            '    if (!dlg_get("$hdr(X-Sandbox-Call-ID)", "$hdr(X-Sandbox-From-Tag)", "$hdr(X-Sandbox-To-Tag)")) '
            '{ sl_send_reply("404", "No Such Call"); exit; }\n'
            # Once the party is there, both legs of the call end.
            '    if ($hdr(X-Sandbox-End) != $null) { dlg_bye("all"); sl_send_reply("200", "Ended"); exit; }\n'
            '    if (!dlg_refer("caller", "$hdr(X-Sandbox-Target)")) { sl_send_reply("500", "Not Referred"); exit; }\n'
            '    xlog("L_NOTICE", "SANDBOX-CTI moved ci=$hdr(X-Sandbox-Call-ID) to $hdr(X-Sandbox-Target)\\n");\n'
            '    sl_send_reply("202", "Referred");\n'
            '}' % (call_record_token(secret), call_record_token(secret)))


def program_move_request(layout):
    """The CTI module's move requests reach kamailio on its internal port,
    where no credentials are asked."""
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") == "classic" or not program_device_listed():
        return ""
    return ('    if (is_method("MESSAGE") && $Rp == %d && $rU == "sandbox-move") { route(SANDBOX_MOVE); exit; }'
            % layout.sip_internal)


def drop_request(layout):
    """The sandbox's own requests to drop connections (registrar-certificate)
    reach kamailio on its internal port, with the call-records token."""
    return ('    if (is_method("MESSAGE") && $Rp == %d && $rU == "sandbox-drop") { route(SANDBOX_DROP); exit; }'
            % layout.sip_internal)


def drop_route(secret):
    """Closes the connection X-Sandbox-Connection names (its id in
    kamailio's core.tcp_list), as a registrar does that goes away."""
    return ('route[SANDBOX_DROP] {\n'
            '    if ($hdr(X-Sandbox-Token) != "%s") { sl_send_reply("403", "Forbidden"); exit; }\n'
            '    $var(connection) = $(hdr(X-Sandbox-Connection){s.int});\n'
            '    if (!tcp_close_connection("$var(connection)")) { sl_send_reply("404", "No Such Connection"); exit; }\n'
            '    sl_send_reply("200", "Dropped");\n'
            '}' % call_record_token(secret))


def cti_route(layout):
    """Authenticated SUBSCRIBEs of the "call" package go to the configuration
    server's call-state notifier. The older call control
    (VOZERUDIV_SANDBOX_CALL_CONTROL=classic) has no such package: its calls
    are the dialog list's, and a second report of each would list it
    twice."""
    if os.environ.get("VOZERUDIV_SANDBOX_CALL_CONTROL") == "classic":
        return ('    if (is_method("SUBSCRIBE") && $hdr(Event) == "call") '
                '{ sl_send_reply("489", "Bad Event"); exit; }')
    return ('    if (is_method("SUBSCRIBE") && $hdr(Event) == "call") { record_route(); '
            '$du = "sip:%s:%d;transport=tcp"; t_relay(); exit; }' % (DOMAIN, layout.port + DESK["notifier"]))


def notifier_link_fixup():
    """With VOZERUDIV_SANDBOX_NOTIFIER_LINK=closes the proxy closes the
    connection each NOTIFY of the call-state notifier came over once it has
    relayed the answer, as kamailio closes one idle for two minutes (a call
    longer than that): the notifier's next NOTIFY, the one that ends a
    subscription at the user's sign-out included, needs a new one."""
    if os.environ.get("VOZERUDIV_SANDBOX_NOTIFIER_LINK") != "closes":
        return ""
    return '    if (is_method("NOTIFY") && $hdr(Event) == "call") set_reply_close();'


def desk_target_route(layout):
    """The desk phone's calls name it by its answer place, as a server that
    knows its users' devices does: its Contact carries the place's type
    ("aptype"), which kamailio's dialog state then shows as the desk phone
    side's target. The message is rebuilt before the dialog takes the
    Contact."""
    contact = ("@%s:%d" % (DOMAIN, layout.port + DESK["sip"])).replace(".", "\\.")
    registrar = ("@%s:%d" % (DOMAIN, layout.sip_tcp)).replace(".", "\\.")
    return ('    if (is_method("INVITE") && !has_totag() && $fU == "%s" && $(ct{nameaddr.uri}{uri.port}) == "%d") {\n'
            '        subst_hf("Contact", "/(%s)([;>])/\\1;aptype=desktop\\2/", "f");\n'
            '        subst_hf("From", "/sip:%s%s/sip:%s@%s/", "f");\n'
            '        msg_apply_changes();\n'
            '    }' % (DESK["user"], layout.port + DESK["sip"], contact, DESK["user"], registrar, DESK["user"],
                       DOMAIN))


def desk_target_parameters(layout):
    """kamailio's dialog state names a target by its URI alone; a server
    that knows its users' devices gives the answer place type as the
    target's parameter ("aptype"). The desk phone's side is rewritten so
    in the document kamailio publishes to itself, before its presence
    server takes it."""
    return ('    if (is_method("PUBLISH") && $Rp == %d && $hdr(Event) == "dialog" &&\n'
            '        subst_body("#(<target uri=\\"[^\\"]*;aptype=desktop[^\\"]*\\")/>#'
            '\\1><param pname=\\"aptype\\" pval=\\"desktop\\"/></target>#g")) {\n'
            '        msg_apply_changes();\n'
            '    }' % layout.sip_internal)


def desk_message_route(layout):
    """alice's texts go to the program alone: her desk phone, registered as
    her too, reads none (baresip takes every MESSAGE and shows it nowhere).
    Her calls still fork to both. With the program not signed in the text
    finds nobody (480), as for any user who is away."""
    return ('    if (is_method("MESSAGE") && $rU == "%s") {\n'
            '        if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }\n'
            '        t_on_branch("NOT_TO_THE_DESK_PHONE");\n'
            '        if (!t_relay()) t_reply("480", "Temporarily Unavailable");\n'
            '        exit;\n'
            '    }' % DESK["user"])


def desk_place_route(layout):
    """A call to alice's desk phone answer place (DESK_PLACE, a call moved
    there from her row) rings the desk phone alone, as a server that knows
    its users' devices would ring that one; unanswered, it goes nowhere else."""
    return ('    if (is_method("INVITE") && $rU == "%s" && $(ru{uri.param,aptype}) == "desktop") {\n'
            '        record_route();\n'
            '        if (!lookup("location")) { sl_send_reply("404", "Not Found"); exit; }\n'
            '        t_on_branch("ONLY_THE_DESK_PHONE");\n'
            '        if (!t_relay()) t_reply("480", "Temporarily Unavailable");\n'
            '        exit;\n'
            '    }' % DESK["user"])


def desk_place_branch(layout):
    """The branches of a call to the desk phone's answer place but the desk
    phone's own, by the port it listens on."""
    return ('branch_route[ONLY_THE_DESK_PHONE] {\n'
            '    if (!($ru =~ "@%s:%d([;>]|$)")) drop();\n'
            '}' % (DOMAIN, layout.port + DESK["sip"]))


def desk_message_branch(layout):
    """The branch of a text to alice's desk phone, by the port it listens on."""
    return ('branch_route[NOT_TO_THE_DESK_PHONE] {\n'
            '    if ($ru =~ "@%s:%d([;>]|$)") drop();\n'
            '}' % (DOMAIN, layout.port + DESK["sip"]))


def chat_fixup(layout):
    """Texts to "echo" go to the chat party, which registers nowhere (the
    baresip "echo" takes the calls)."""
    return ('    if (is_method("MESSAGE") && $rU == "echo") '
            '{ $du = "sip:%s:%d;transport=tcp"; t_relay(); exit; }' % (DOMAIN, layout.port + CHAT_OFFSET))


def start_chat_party(layout, secret):
    folder = os.path.join(layout.root, "chat")
    os.makedirs(folder, exist_ok=True)
    password = os.path.join(folder, "secret")
    write_private(password, secret + "\n")
    log = os.path.join(layout.logs, "chat.log")
    port = layout.port + CHAT_OFFSET
    party = spawn(layout, "chat", PYTHON + [CHAT_PARTY, "--listen", str(port), "--proxy",
                                   "%s:%d" % (DOMAIN, layout.sip_tcp), "--user", "echo", "--password-file", password,
                                   "--domain", DOMAIN], folder)
    wait_until(lambda: accepts(port), party, "the chat party", log)


def baresip_config(layout, name, sip_offset, rtp_offset, secret):
    """A party's folder: it registers at the sandbox's kamailio over TCP and
    answers every call at once, with SRTP (SDES) when the caller offers it.
    The desk phone registers as its user instead and answers when told
    (through its control socket)."""
    desk = name == DESK["service"]
    folder = os.path.join(layout.root, name)
    os.makedirs(folder, exist_ok=True)
    echo = name == "echo"
    rtp = layout.port + rtp_offset
    config = "\n".join([
        "poll_method\tepoll",
        "sip_listen\t%s:%d" % (DOMAIN, layout.port + sip_offset),
        "sip_trans_def\ttcp",
        "sip_verify_server\tno",
        "net_interface\t%s" % DOMAIN,
        "net_prefer_ipv6\tno",
        "call_local_timeout\t120",
        "call_max_calls\t%d" % PHONE_CALLS,
        # The echo hears through a bridge and says what it hears; the tone
        # party's loudspeaker is a bridge nobody reads from.
        "audio_player\taubridge,%s" % ("echo" if echo else "nobody"),
        "audio_source\t%s" % ("aubridge,echo" if echo else "ausine,%d" % TONE_HZ),
        "ausrc_srate\t48000",
        "auplay_srate\t48000",
        # The tone source works in stereo only; the bridge passes what it is given.
        "ausrc_channels\t%d" % (1 if echo else 2),
        "auplay_channels\t1",
        "rtp_ports\t%d-%d" % (rtp, rtp + RTP_PORTS - 1),
        "rtp_timeout\t0",
        "module_path\t" + BARESIP_MODULES,
        "module\tg711.so", "module\tg722.so", "module\topus.so", "module\tsrtp.so",
        "module\tausine.so", "module\taubridge.so", "module\taccount.so", "module\tmenu.so",
        "module_app\tcontact.so"]
        + (["module\tctrl_tcp.so", "ctrl_tcp_listen\t%s:%d" % (DOMAIN, layout.port + DESK["control"])] if desk else [])
        + [""])
    write_private(os.path.join(folder, "config"), config)
    # Every request through kamailio: the desk phone's calls, and the calls
    # a party makes when a transfer sends it on.
    proxy = "%s:%d;transport=tcp" % (DOMAIN, layout.sip_tcp)
    write_private(os.path.join(folder, "accounts"),
                  "<sip:%s@%s>;auth_pass=%s;regint=600;answermode=%s;mediaenc=srtp;outbound=\"sip:%s\"\n"
                  % (DESK["user"] if desk else name, proxy, secret, "manual" if desk else "auto", proxy))
    with open(os.path.join(folder, "contacts"), "w"):
        pass
    return folder


def write_env(layout, users, bundle):
    first = USERS[0]["name"]
    values = {
        "VOZERUDIV_SANDBOX_SERVER": layout.server_url(),
        "VOZERUDIV_SANDBOX_USER": first,
        "VOZERUDIV_SANDBOX_PASSWORD": users["users"][first]["password"],
        "VOZERUDIV_SANDBOX_TRUST": bundle,
    }
    write_private(layout.env_file, "".join("%s=%s\n" % (k, shlex.quote(v)) for k, v in values.items()))


# ---- commands --------------------------------------------------------------

def check_needs():
    missing = [package for program, package in NEEDS if shutil.which(program) is None]
    if not os.path.isfile(os.path.join(KAMAILIO_MODULES, "tls.so")):
        missing.append("kamailio-tls-modules")
    if not os.path.isfile(os.path.join(KAMAILIO_MODULES, "presence.so")):
        missing.append("kamailio-presence-modules")
    if missing:
        raise SandboxError("missing Debian packages: %s (install them with scripts/install-deps.sh, or "
                           "sudo apt-get install %s)" % (" ".join(missing), " ".join(missing)))


def running(layout):
    return {service: recorded_alive(layout, service) for service in SERVICES}


def start(layout):
    check_needs()
    for folder in (layout.root, layout.logs, layout.run):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    now = running(layout)
    if all(now.values()):
        say("already running")
        if widgets_wanted() and not serves_widgets(layout):
            say("it was started without the widget page; scripts/sandbox.sh stop, then start it again to have it")
        return status(layout)
    if any(now.values()):
        say("partly running; stopping what runs first")
        stop(layout, quiet=True)
    owner = owner_of_start()
    # A keeper of an earlier start's owner would stop this one with it.
    stop_service(layout, KEEPER)
    if owner is not None:
        start_keeper(layout, owner)
    try:
        refuse_taken(layout)
        users = load_users(layout)
        make_certificates(layout)
        bundle = trust_bundle(layout)
        start_services(layout, users)
    except BaseException:
        stop(layout, quiet=True)
        raise
    write_env(layout, users, bundle)
    say("started")
    return status(layout)


def start_services(layout, users):
    secret = users["sip-secret"]
    start_kamailio(layout, secret)

    state = os.path.join(layout.root, "server-state.json")
    write_private(state, json.dumps(server_state(layout, users), indent=2) + "\n")
    log = os.path.join(layout.logs, "configuration.log")
    server = spawn(layout, "configuration",
                   PYTHON + [FAKE_SERVER, "--port", str(layout.http), "--no-control",
                    "--state", state, "--cert", os.path.join(layout.certs, "server.pem"),
                    "--key", os.path.join(layout.certs, "server.key")], layout.root)
    wait_until(lambda: accepts(layout.http), server, "the configuration server", log)

    for name, sip, rtp in layout.phones():
        start_party(layout, name, sip, rtp, secret)
    start_chat_party(layout, secret)

    log = os.path.join(layout.logs, "voicemail.log")
    voicemail = spawn(layout, "voicemail",
                      PYTHON + [VOICEMAIL, "--port", str(layout.voicemail),
                       "--proxy-port", str(layout.sip_tcp), "--mailboxes", layout.mailboxes,
                       "--rtp-ports", "%d-%d" % (layout.port + VOICEMAIL_RTP, layout.port + VOICEMAIL_RTP + VOICEMAIL_RTP_PORTS - 1),
                       "--agents", layout.queue_agents, "--storm", os.path.join(layout.root, "storm.json")],
                      layout.root)
    wait_until(lambda: accepts(layout.voicemail), voicemail, "the voicemail", log)

    log = os.path.join(layout.logs, "presence.log")
    party = spawn(layout, "presence", PYTHON + [os.path.abspath(__file__), "presence"], layout.root)
    wait_until(lambda: said(log, "bob is "), party, "the presence party", log)

    start_list_server(layout)

    log = os.path.join(layout.logs, "watch.log")
    watcher = spawn(layout, "watch", PYTHON + [os.path.abspath(__file__), "watch"], layout.root)
    wait_until(lambda: watching(log), watcher, "the watch", log)


def start_kamailio(layout, secret):
    """kamailio on fresh presence tables. One that still ends at once is
    started once more with its whole database folder made anew (the old one
    kept beside it, for its log's reader), and the user is told so."""
    for attempt in (1, 2):
        config, run = kamailio_config(layout, secret)
        log = os.path.join(layout.logs, "kamailio.log")
        # Shared memory holds each connection's 4 MB read buffer and the
        # presence of every member of alice's lists; a process builds a
        # big list's NOTIFY in its own.
        kamailio = spawn(layout, "kamailio", ["kamailio", "-f", config, "-DD", "-E", "-Y", run, "-w", run,
                                              "-m", "512", "-M", "64"], run)
        try:
            # Every port: kamailio listens on them one after another.
            wait_until(lambda: all(accepts(port) for port in (layout.sip_tcp, layout.sip_tls, layout.sip_internal)),
                       kamailio, "kamailio", log)
            return
        except SandboxError:
            if attempt == 2 or kamailio.poll() is None:
                raise
            db = os.path.join(layout.root, "kamailio", "db")
            aside = db + ".failed"
            shutil.rmtree(aside, ignore_errors=True)
            if os.path.isdir(db):
                os.rename(db, aside)
            say("kamailio ended at once (exit %s); starting it once more on fresh presence tables (the old ones "
                "are in %s)" % (kamailio.returncode, aside))


def start_list_server(layout):
    """Starts the list server, which subscribes to kamailio's presence of
    the list's entries, and waits until it takes connections."""
    config = os.path.join(layout.root, "lists.json")
    write_private(config, json.dumps(list_server_config(layout), indent=2) + "\n")
    log = os.path.join(layout.logs, "lists.log")
    events = os.path.join(layout.logs, "lists-events.log")
    # The tests shorten its subscriptions to kamailio (refreshed at half
    # their lifetime) with VOZERUDIV_SANDBOX_LIST_EXPIRES_S.
    expires = os.environ.get("VOZERUDIV_SANDBOX_LIST_EXPIRES_S", "")
    lifetime = ["--backend-expires", expires] if expires.isdigit() and int(expires) > 0 else []
    lists = spawn(layout, "lists", PYTHON + [LIST_SERVER, "--port", str(layout.lists), "--config",
                                    config, "--events", events, "--presence",
                                    "%s:%d" % (DOMAIN, layout.sip_internal)] + lifetime, layout.root)
    wait_until(lambda: accepts(layout.lists), lists, "the list server", log)


def start_party(layout, name, sip, rtp, secret):
    """Starts a party and waits until it has registered."""
    folder = baresip_config(layout, name, sip, rtp, secret)
    log = os.path.join(layout.logs, name + ".log")
    offset = os.path.getsize(log) if os.path.exists(log) else 0
    # The tone party's log keeps its SIP messages: the DTMF it was sent
    # and what it answered are there.
    trace = ["-s"] if name in ("tone", DESK["service"]) else []
    party = spawn(layout, name, ["baresip", "-f", folder, "-n", DOMAIN, "-4"] + trace, folder)
    wait_until(lambda: registered(log, offset), party, 'the party "%s"' % name, log)


def listener_of(port):
    """The inode of the socket listening on 127.0.0.1:`port` (TCP), None
    when nothing listens there. A kamailio that starts again listens on a
    socket of its own, so a new inode is a new kamailio."""
    wanted = "0100007F:%04X" % port
    try:
        with open("/proc/net/tcp") as table:
            next(table)
            for line in table:
                fields = line.split()
                if len(fields) > 9 and fields[1] == wanted and fields[3] == "0A":
                    return fields[9]
    except (OSError, StopIteration):
        pass
    return None


def said(log, what):
    try:
        with open(log, errors="replace") as text:
            return what in text.read()
    except OSError:
        return False


def watching(log):
    return said(log, "watching kamailio")


def wait_for_kamailio_change(layout, seen):
    """Returns when the listener on kamailio's port may have changed: while
    the recorded kamailio is up on the listener already seen, at its end
    (woken by the kernel, no polling); otherwise, where a kamailio is
    starting or none is recorded, after a watch period."""
    pid = recorded_alive(layout, "kamailio")
    pidfd = open_pidfd(pid) if pid is not None and seen is not None else None
    if pidfd is None:
        time.sleep(WATCH_PERIOD_S)
        return
    try:
        # Checked once the descriptor is held: a kamailio that started
        # meanwhile is not waited on before its listener is looked at.
        if listener_of(layout.sip_tcp) == seen and recorded_alive(layout, "kamailio") == pid:
            select.select([pidfd], [], [])
        else:
            time.sleep(WATCH_PERIOD_S)
    finally:
        os.close(pidfd)


def watch(layout):
    """The sandbox's last service. kamailio keeps its registrations in
    memory: one that starts again (by the sandbox or by anyone) knows no
    party, and calls to them would get 404 until their registrations came
    round again, 10 minutes later. So once a new kamailio takes
    connections, the parties are started again and register at once."""
    secret = load_users(layout)["sip-secret"]
    seen = listener_of(layout.sip_tcp)
    print("watching kamailio on port %d" % layout.sip_tcp, flush=True)
    while True:
        wait_for_kamailio_change(layout, seen)
        now = listener_of(layout.sip_tcp)
        if now is None or now == seen or not accepts(layout.sip_tcp):
            continue
        seen = now
        print("kamailio started again; starting the parties again so they register", flush=True)
        for name, sip, rtp in layout.phones():
            try:
                stop_service(layout, name)
                start_party(layout, name, sip, rtp, secret)
                print('the party "%s" registered again' % name, flush=True)
            except SandboxError as error:
                print('the party "%s" could not start again: %s' % (name, error), flush=True)
        # The list server's subscriptions to the entries went with kamailio.
        try:
            stop_service(layout, "lists")
            start_list_server(layout)
            print("the list server started again", flush=True)
        except SandboxError as error:
            print("the list server could not start again: %s" % error, flush=True)


# ---- the presence party ----------------------------------------------------

def presence_document(user, activity, note, mailbox=None, chat=False):
    """A presence document as the program publishes one: open, with the
    activity, the note and the Exchange mailbox (if any) on the person, and
    a phone that takes SMS (as the server says of a colleague's mobile), so
    the contact rows offer an SMS to him. A party that chats takes MESSAGE
    (the methods the program lists of itself), which is what offers a chat
    with it."""
    entity = "sip:%s@%s" % (user, DOMAIN)
    methods = "<caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods>" if chat else ""
    person = "<rpid:activities><vx:activity>%s</vx:activity></rpid:activities>" % xml_text(activity)
    if note:
        person += "<dm:note>%s</dm:note>" % xml_text(note)
    if mailbox:
        person += "<vx:exchange>%s</vx:exchange>" % xml_text(mailbox)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<presence xmlns="urn:ietf:params:xml:ns:pidf" xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model" '
            'xmlns:rpid="urn:ietf:params:xml:ns:pidf:rpid" xmlns:vx="urn:brisol:params:xml:ns:pidf:vozerudiv" '
            'xmlns:caps="urn:ietf:params:xml:ns:pidf:caps" '
            'entity="%s"><tuple id="sandbox"><status><basic>open</basic></status><caps:servcaps>%s'
            '<caps:extensions><caps:supported><vx:sms/></caps:supported></caps:extensions></caps:servcaps></tuple>'
            '<dm:person id="p">%s</dm:person></presence>' % (xml_text(entity), methods, person))


def presence_party(layout):
    """The sandbox's presence party: bob's presence changes every period,
    through BOB_STATES in turn, and echo's stays as ECHO_STATE (published
    again each period, so a kamailio that started again has it too); a
    kamailio that is away is tried again at the next change. Ended
    (SIGTERM), it removes what it published."""
    secret = load_users(layout)["sip-secret"]
    text = os.environ.get("VOZERUDIV_SANDBOX_PRESENCE_SECONDS") or str(PRESENCE_PERIOD_S)
    period = float(text) if text.replace(".", "", 1).isdigit() and float(text) > 0 else PRESENCE_PERIOD_S
    bob = Publisher(DOMAIN, layout.sip_tcp, "bob", DOMAIN, secret)
    echo = Publisher(DOMAIN, layout.sip_tcp, "echo", DOMAIN, secret)
    ending = []
    # SIGTERM stays pending until the wait between two changes takes it: a
    # publication is never cut halfway, and the wait sleeps in the kernel.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    turn = 0
    while not ending:
        activity, note = BOB_STATES[turn % len(BOB_STATES)]
        # bob's calendar is the sandbox's Exchange mailbox of his name.
        states = [(bob, activity, note, presence_document("bob", activity, note, "bob@%s" % DOMAIN, chat=True)),
                  (echo, ECHO_STATE[0], ECHO_STATE[1], presence_document("echo", *ECHO_STATE, chat=True))]
        for publisher, shown, said, document in states:
            try:
                status = publisher.publish(document)
                if publisher is bob or turn == 0:
                    print("%s is %s%s (%d)" % (publisher.user, shown, ", \"%s\"" % said if said else "", status),
                          flush=True)
            except OSError as error:
                print("%s's presence could not be published: %s" % (publisher.user, error), flush=True)
        turn += 1
        if signal.sigtimedwait({signal.SIGTERM}, period) is not None:
            ending.append(True)
    for publisher in (bob, echo):
        if not publisher.etag:
            continue
        try:
            publisher.publish(None, expires=0)
            print("%s's presence removed" % publisher.user, flush=True)
        except OSError as error:
            print("%s's presence could not be removed: %s" % (publisher.user, error), flush=True)


def registered(log, offset):
    """Whether baresip said, after `offset` in its log, that it registered."""
    try:
        with open(log, "rb") as text:
            text.seek(offset)
            said = text.read().decode(errors="replace")
    except OSError:
        return False
    if "ua: init failed" in said or "Address already in use" in said:
        raise SandboxError("baresip could not start:\n" + said[-2000:])
    # The registrar's 200 lists every binding of the user: the desk phone
    # registers as alice, and a program of hers that came back to a
    # kamailio started again before it makes that "[2 bindings]".
    return re.search(r"\[[0-9]+ bindings?\]", said) is not None


def stop(layout, quiet=False):
    ended = [service for service in reversed(SERVICES) if stop_service(layout, service)]
    if recorded_alive(layout, KEEPER) != os.getpid():
        stop_service(layout, KEEPER)
    remove_if_there(layout.env_file)
    if not quiet:
        say("stopped " + ", ".join(reversed(ended)) if ended else "nothing was running")
    return 0


def status(layout):
    now = running(layout)
    for service in SERVICES:
        pid = now[service]
        print("%-14s %s" % (service, "running (pid %d)" % pid if pid else "stopped"))
    if not any(now.values()):
        return 3
    print("server         %s" % layout.server_url())
    print("registrar      sip:%s:%d;transport=tcp, sip:%s:%d;transport=tls"
          % (DOMAIN, layout.sip_tcp, DOMAIN, layout.sip_tls))
    if os.path.exists(layout.users_file):
        users = load_users(layout)
        for user in USERS:
            print("user           %-6s password %s (%s%s)"
                  % (user["name"], users["users"][user["name"]]["password"], user["transport"].upper(),
                     ", SRTP" if user["srtp"] != "off" else ""))
    print('call           "echo" (hears you and says it back), "tone" (a %d Hz tone; takes DTMF)' % TONE_HZ)
    print('               "voicemail" (records a message for you; so does a call you leave ringing %d s),'
          % NO_ANSWER_S)
    print('               "queue" (rings alice while she is logged in to it, in her queue panel; else waits,'
          ' and her queue statistics count it)')
    print('chat           "echo" (says back what you write, typing first; its row\'s chat button starts one); '
          'alice and bob chat with each other')
    print("sms            every number takes it, but +4917000000001 to +4917000000005 and +4917000000009 (refused, one way each)")
    print("presence list  %s (alice's): %s; bob's presence changes now and then"
          % (ALICE_LIST_URI, ", ".join(user for user, _ in ALICE_LIST)))
    print("contact list   %s (alice's): the same people with busy lamps and vCards, and her personal favourites; "
          "its search finds %d people" % (layout.contact_list_uri(), DIRECTORY_SIZE))
    print("desk phone     alice's, controlled by the server: vozerudiv-demo --sign-in ... --cti")
    print("state          " + layout.root)
    return 0 if all(now.values()) else 1


def is_loopback(host):
    """Whether every address `host` names is a loopback one ("localhost",
    "127.0.0.1", "::1", or a name the resolver maps there only)."""
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        pass
    try:
        found = socket.getaddrinfo(host, None, proto=socket.IPPROTO_TCP)
    except (OSError, UnicodeError):
        return False
    addresses = {info[4][0].split("%")[0] for info in found}
    return bool(addresses) and all(ipaddress.ip_address(a).is_loopback for a in addresses)


def sandbox_ports(layout):
    """The ports the sandbox's configuration server is on now and was on when
    last started (another VOZERUDIV_SANDBOX_PORT then)."""
    ports = {layout.http}
    try:
        with open(layout.env_file) as env:
            for line in env:
                name, _, value = line.strip().partition("=")
                if name == "VOZERUDIV_SANDBOX_SERVER":
                    port = urllib.parse.urlsplit(shlex.split(value)[0] if value else "").port
                    if port:
                        ports.add(port)
    except (OSError, ValueError):
        pass
    return ports


def serves(layout, url):
    """Exit status 0 when `url` is this sandbox's server, however it is
    spelled: https, a host on this machine's loopback, the sandbox's port."""
    try:
        parts = urllib.parse.urlsplit(url.strip())
        port = parts.port
    except ValueError:
        return 1
    if parts.scheme.lower() != "https" or not parts.hostname or port is None:
        return 1
    return 0 if port in sandbox_ports(layout) and is_loopback(parts.hostname) else 1


def device_request(layout, action, rest, body=None):
    """A call-control request of the configuration server for alice's desk
    phone (the server drives it): the JSON answer, or SandboxError."""
    users = load_users(layout)
    ticket = users["users"][DESK["user"]]["rest-ticket"]
    url = "%s/api/call/control/v1/%s/%s/%s/%s?t=%s" % (layout.server_url(), action, DOMAIN, DESK["user"],
                                                     urllib.parse.quote(rest, safe=""), urllib.parse.quote(ticket))
    request = urllib.request.Request(url, method="POST", data=json.dumps(body or {}).encode(),
                                     headers={"Content-Type": "application/json", "Accept": "application/json"})
    context = ssl.create_default_context(cafile=os.path.join(layout.certs, "sandbox-ca.pem"))
    try:
        with urllib.request.urlopen(request, context=context, timeout=10) as answer:
            return json.loads(answer.read().decode("utf-8") or "{}")
    except urllib.error.HTTPError as error:
        raise SandboxError("the server refused %s: %d %s" % (action, error.code, error.read().decode("utf-8", "replace")))
    except OSError as error:
        raise SandboxError("the configuration server is not reachable (is the sandbox started?): %s" % error)


def device_call_file(layout):
    return os.path.join(layout.run, "device-call")


def device_call(layout, target="tone"):
    """alice's other device (her desk phone) calls a party: the program's
    list of her calls on other devices shows it, and it can be picked up
    there."""
    answer = device_request(layout, "make", DESK["device"], {"destination": target})
    write_private(device_call_file(layout), answer.get("callId", ""))
    say("alice's desk phone calls %s; 'scripts/sandbox.sh device-hangup' ends it" % target)
    return 0


def device_hangup(layout):
    try:
        with open(device_call_file(layout)) as text:
            call = text.read().strip()
    except OSError:
        call = ""
    if not call:
        raise SandboxError("alice's desk phone has no call made by device-call")
    device_request(layout, "delete", call)
    os.remove(device_call_file(layout))
    say("alice's desk phone hung up")
    return 0


SANDBOX_HELP = """scripts/sandbox.sh: a telephony server of its own on 127.0.0.1, for trying the program.

  scripts/sandbox.sh start               starts it and prints its server, users and parties
  scripts/sandbox.sh stop                stops it; its state folder stays for the next start
  scripts/sandbox.sh status              each service running or stopped; its server, users and parties
  scripts/sandbox.sh device-call [party] alice's desk phone calls the party ("tone" unless named)
  scripts/sandbox.sh device-hangup       alice's desk phone hangs up
  scripts/sandbox.sh list-fault KIND     the list server in trouble from now on: silent, 481 (at each
                                         refresh), freeze (hangs with its connection up); none ends it
  scripts/sandbox.sh dialog-fault KIND   kamailio refuses (481) every refresh of a user's subscription to
                                         the user's own calls on all devices; none ends it
  scripts/sandbox.sh registrar-closes S  for S seconds the registrar closes each connection at once
  scripts/sandbox.sh registrar-certificate KIND
                                         the registrar's TLS port shows an expired certificate, an
                                         untrusted one or (valid) its own, and drops its connections
  scripts/sandbox.sh notify-storm N S    N message-summary NOTIFYs over S seconds to every user subscribed
  scripts/sandbox.sh serves URL          exit 0 when URL is this sandbox's configuration server
  scripts/sandbox.sh --help              this text

With VOZERUDIV_SANDBOX_OWNER=PID in its environment, start makes a sandbox that stops itself when process
PID (one the start runs under, such as the shell's $$) ends, however it ends.

docs/sandbox.md tells what it holds and what to try in it.
"""


# What "list-fault" has the list server do to the contact list's and busy
# lamps' subscriptions (tests/fixtures/sip/list_server: its "faults"), each
# for every SUBSCRIBE of the kind from then on.
LIST_FAULTS = {
    "silent": [{"event": event, "on": on, "answer": "silent", "times": 1000000}
               for event in ("presence", "dialog") for on in ("initial", "refresh")],
    # Granted 6 s, the new dialogs are refreshed within seconds, and refused.
    "481": [{"event": event, "on": "refresh", "answer": 481, "times": 1000000, "grant": 6}
            for event in ("presence", "dialog")],
    "freeze": [{"event": "presence", "on": on, "answer": "freeze", "times": 1000000} for on in ("initial", "refresh")],
    "none": [],
}


def notify_storm(layout, count, seconds):
    """Has the voicemail send `count` message-summary NOTIFYs over
    `seconds` to the users subscribed (a voicemail server in trouble)."""
    if not count.isdigit() or not seconds.isdigit() or int(count) == 0 or int(seconds) == 0:
        raise SandboxError("notify-storm takes a number of NOTIFYs and a number of seconds")
    write_private(os.path.join(layout.root, "storm.json"),
                  json.dumps({"notifies": int(count), "seconds": int(seconds), "asked": time.time()}) + "\n")
    say("the voicemail sends %s NOTIFYs over %s s" % (count, seconds))
    return 0


def list_fault(layout, kind):
    """The list server in trouble from now on: its current dialogs end and
    every new SUBSCRIBE meets the fault; "none" ends the trouble (a hung
    connection is closed)."""
    if kind not in LIST_FAULTS:
        raise SandboxError("list-fault takes one of: " + ", ".join(sorted(LIST_FAULTS)))
    write_private(os.path.join(layout.root, "lists-faults.json"), json.dumps(LIST_FAULTS[kind]) + "\n")
    say("the list server: %s" % ("answering again" if kind == "none" else kind))
    return 0


# What "dialog-fault" has kamailio do to the subscriptions to dialog state
# it serves (DIALOG_FAULT in its configuration).
DIALOG_FAULTS = ("481", "none")


def dialog_fault(layout, kind):
    """kamailio, as the server of the users' own dialog state, in trouble from
    now on: "481" refuses every refresh of a user's subscription to it, as a
    server that lost the dialogs does; "none" ends the trouble."""
    if kind not in DIALOG_FAULTS:
        raise SandboxError("dialog-fault takes one of: " + ", ".join(DIALOG_FAULTS))
    control = "unix:" + os.path.join(layout.root, "kamailio", "run", "kamailio_ctl")
    command = (["htable.sets", "faults", "dialog", kind] if kind != "none" else ["htable.delete", "faults", "dialog"])
    try:
        subprocess.run(["kamcmd", "-s", control] + command, check=True, capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError) as error:
        raise SandboxError("kamailio did not take the fault: %s" % error)
    say("kamailio's dialog state: %s" % ("answering again" if kind == "none" else "every refresh refused " + kind))
    return 0


def registrar_closes(layout, seconds):
    """kamailio stopped for `seconds`; meanwhile its SIP ports take every
    connection and close it at once (over TLS, right after the handshake),
    as a registrar short of memory does. Then kamailio starts again (the
    watch registers the parties again). Prints how many it closed."""
    users = load_users(layout)
    stop_service(layout, "kamailio")
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(layout.certs, "server.pem"), os.path.join(layout.certs, "server.key"))
    listeners = []
    for port, secure in ((layout.sip_tcp, False), (layout.sip_tls, True)):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((DOMAIN, port))
        listener.listen(16)
        listener.settimeout(0.2)
        listeners.append((listener, secure))
    closed = 0
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            for listener, secure in listeners:
                try:
                    connection, _ = listener.accept()
                except (socket.timeout, OSError):
                    continue
                try:
                    connection.settimeout(2)
                    if secure:
                        connection = tls.wrap_socket(connection, server_side=True)
                except (OSError, ssl.SSLError):
                    pass
                connection.close()
                closed += 1
    finally:
        for listener, _ in listeners:
            listener.close()
    start_kamailio(layout, users["sip-secret"])
    say("the registrar closed %d connections at once in %d s; kamailio is back" % (closed, seconds))
    return 0


# What "registrar-certificate" gives the registrar's TLS port: a
# certificate of the sandbox CA that ran out a day ago, one of a CA nobody
# trusts, or the sandbox's own again.
REGISTRAR_CERTIFICATES = ("expired", "untrusted", "valid")


def registrar_certificate_files(layout, kind):
    """The certificate and key of `kind`, made now (the sandbox's own for
    "valid")."""
    if kind == "valid":
        return os.path.join(layout.certs, "server.pem"), os.path.join(layout.certs, "server.key")
    cert = os.path.join(layout.certs, "registrar-%s.pem" % kind)
    key = os.path.join(layout.certs, "registrar-%s.key" % kind)
    now = time.time()

    def steps(config, database):
        if kind == "expired":
            ca_cert = os.path.join(layout.certs, "sandbox-ca.pem")
            ca_key = os.path.join(layout.certs, "sandbox-ca.key")
            return server_certificate_steps(config, database, ca_cert, ca_key, cert, key,
                                            cert_stamp(now - 2 * 86400), cert_stamp(now - 86400))
        # A CA of its own, made for this certificate and thrown away.
        ca_cert = os.path.join(database, "other-ca.pem")
        ca_key = os.path.join(database, "other-ca.key")
        ca_request = os.path.join(database, "other-ca.csr")
        start, end = cert_stamp(now - CERT_BACKDATE_S), cert_stamp(now + SERVER_DAYS * 86400)
        return [
            ["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", ca_key,
             "-out", ca_request, "-subj", "/O=Somebody else/CN=Somebody else's CA"],
            ["openssl", "ca", "-batch", "-notext", "-config", config, "-selfsign", "-keyfile", ca_key,
             "-in", ca_request, "-out", ca_cert, "-startdate", start, "-enddate", end, "-extensions", "ca_extensions"],
        ] + server_certificate_steps(config, database, ca_cert, ca_key, cert, key, start, end)

    run_ca(layout, "registrar-db", steps, "the registrar's %s certificate" % kind)
    return cert, key


def kamailio_rpc(layout, *command):
    run = os.path.join(layout.root, "kamailio", "run", "kamailio_ctl")
    done = subprocess.run(["kamcmd", "-s", "unix:" + run] + list(command), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=10)
    if done.returncode != 0:
        raise SandboxError("kamailio did not take %s: %s" % (command[0], done.stdout.strip()))
    return done.stdout


def tls_connections(layout):
    """The ids of the connections kamailio holds on its TLS port."""
    ids = []
    for block in kamailio_rpc(layout, "core.tcp_list").split("}"):
        fields = dict(re.findall(r"(\w+): (\S+)", block))
        if fields.get("type") == "TLS" and fields.get("dst_port") == str(layout.sip_tls) and "id" in fields:
            ids.append(fields["id"])
    return ids


def drop_connection(layout, secret, connection):
    """Has kamailio close one of its connections (see drop_route); its status."""
    lines = ["MESSAGE sip:sandbox-drop@%s:%d;transport=tcp SIP/2.0" % (DOMAIN, layout.sip_internal),
             "Via: SIP/2.0/TCP %s;branch=z9hG4bK%s;rport" % (DOMAIN, secrets.token_hex(8)),
             "Max-Forwards: 5", "From: <sip:sandbox@%s>;tag=%s" % (DOMAIN, secrets.token_hex(4)),
             "To: <sip:sandbox-drop@%s>" % DOMAIN, "Call-ID: drop-%s" % secrets.token_hex(8), "CSeq: 1 MESSAGE",
             "X-Sandbox-Token: " + call_record_token(secret), "X-Sandbox-Connection: " + connection,
             "Content-Length: 0", "", ""]
    with socket.create_connection((DOMAIN, layout.sip_internal), timeout=5) as link:
        link.sendall("\r\n".join(lines).encode())
        answer = b""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and b"\r\n\r\n" not in answer:
            chunk = link.recv(65536)
            if not chunk:
                break
            answer += chunk
    match = re.match(rb"SIP/2.0 (\d{3})", answer)
    return int(match.group(1)) if match else 0


def registrar_certificate(layout, kind):
    """kamailio's TLS port shows `kind` of certificate from now on (an
    expired one, one of a CA nobody trusts, or its own again), and the
    connections it holds there are dropped, so that whoever was connected
    meets it at once, as when a registrar whose certificate ran out
    restarts. A start of the sandbox has its own certificate again."""
    if kind not in REGISTRAR_CERTIFICATES:
        raise SandboxError("registrar-certificate takes one of: " + ", ".join(REGISTRAR_CERTIFICATES))
    users = load_users(layout)
    cert, key = registrar_certificate_files(layout, kind)
    with open(os.path.join(KAMAILIO_TEMPLATES, "tls.cfg.in")) as template:
        write_private(os.path.join(layout.root, "kamailio", "tls.cfg"),
                      substitute(template.read(), {"CERT": cert, "KEY": key}))
    kamailio_rpc(layout, "tls.reload")
    dropped = 0
    for connection in tls_connections(layout):
        if drop_connection(layout, users["sip-secret"], connection) == 200:
            dropped += 1
    say("the registrar's TLS port shows %s certificate now (%s); dropped %d connection%s there"
        % ("its own" if kind == "valid" else "an " + kind, cert, dropped, "" if dropped == 1 else "s"))
    return 0


def main(argv):
    # "watch" and "presence" are the sandbox's own, run by start; "serves
    # URL" tells the run script whether the program's configured server is
    # the sandbox.
    commands = {"start": start, "stop": stop, "status": status, "watch": watch, "presence": presence_party}
    if len(argv) == 2 and argv[1] in ("--help", "-h", "help"):
        sys.stdout.write(SANDBOX_HELP)
        return 0
    if len(argv) == 3 and argv[1] == "serves":
        try:
            return serves(Layout(), argv[2])
        except SandboxError as error:
            sys.stderr.write("sandbox: %s\n" % error)
            return 2
    if len(argv) in (2, 3) and argv[1] in ("device-call", "device-hangup"):
        try:
            if argv[1] == "device-hangup":
                return device_hangup(Layout())
            return device_call(Layout(), *argv[2:])
        except SandboxError as error:
            sys.stderr.write("sandbox: %s\n" % error)
            return 1
    if len(argv) == 4 and argv[1] == "notify-storm":
        try:
            return notify_storm(Layout(), argv[2], argv[3])
        except SandboxError as error:
            sys.stderr.write("sandbox: %s\n" % error)
            return 1
    if len(argv) == 3 and argv[1] in ("list-fault", "dialog-fault", "registrar-closes", "registrar-certificate"):
        try:
            if argv[1] == "list-fault":
                return list_fault(Layout(), argv[2])
            if argv[1] == "dialog-fault":
                return dialog_fault(Layout(), argv[2])
            if argv[1] == "registrar-certificate":
                if argv[2] not in REGISTRAR_CERTIFICATES:
                    raise SandboxError("registrar-certificate takes one of: " + ", ".join(REGISTRAR_CERTIFICATES))
                return registrar_certificate(Layout(), argv[2])
            if not argv[2].isdigit():
                raise SandboxError("registrar-closes takes a number of seconds")
            return registrar_closes(Layout(), int(argv[2]))
        except SandboxError as error:
            sys.stderr.write("sandbox: %s\n" % error)
            return 1
    if len(argv) == 4 and argv[1] == "keep":
        return keep(Layout(), int(argv[2]), int(argv[3]))
    if len(argv) != 2 or argv[1] not in commands:
        sys.stderr.write("usage: scripts/sandbox.sh start|stop|status|device-call [party]|device-hangup|serves URL\n")
        return 2
    try:
        return commands[argv[1]](Layout())
    except SandboxError as error:
        sys.stderr.write("sandbox: %s\n" % error)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
