#!/usr/bin/env python3
"""The sandbox's voicemail and call queue: one small SIP service behind the
sandbox's kamailio (Python's standard library only).

  - "voicemail": a call to it is answered and what the caller says is
    recorded (PCMU, 8 kHz) into the mailbox: the caller's own, or, for a
    call kamailio diverted to it because the user did not answer, the
    user's (kamailio names it in "X-Sandbox-Mailbox"). A message is
    <mailboxes>/<user>/<n>.wav with <n>.json beside it (caller, start,
    duration, whether it was diverted, seen, played, deleted), which the
    configuration server's communication log and call log read and write.
  - "message-summary": a user's SUBSCRIBE to the own address gets the
    mailbox's counts (Voice-Message new/old, and Missed-Calls-Message for
    the calls diverted to it) at once and whenever they change (a new
    message, one played, seen or deleted through the server).
  - "app-config-data": a user's SUBSCRIBE to the own address is taken as
    the telephony server takes it, the subscription through which it tells
    the client that the user's configuration changed: 200 and a NOTIFY
    without a body (nothing changed), kept and answered on refresh; the
    sandbox changes no configuration behind the user's back, so nothing
    more is sent.
  - "queue": its members (QUEUE_MEMBERS) log in and out through the
    configuration server (endpoints/acd.py), which keeps who is logged in
    in the agents file (--agents). A call to it while a member is logged
    in is redirected to that agent (302 with X-Sandbox-Agent, which
    kamailio follows); with nobody logged in it waits (180 Ringing, never
    answered; after QUEUE_WAIT_S it is turned away with 480). The members
    ("brisol-queue-statistics" subscribers) are told its statistics, each
    whether they are logged in, at once and whenever a caller comes or
    goes or an agent logs in or out.

kamailio relays these requests here (see sandbox.py) and takes our NOTIFYs
and BYEs back to the user over its record-route.

  - a storm of NOTIFYs, for measuring what the program does under one:
    when the storm file (--storm, which "sandbox.sh notify-storm N S"
    writes) changes, N message-summary NOTIFYs go over S seconds, evenly,
    to the message-summary subscriptions in turn (the counts as they are).

  voicemail.py --port P --proxy-port K --mailboxes DIR --rtp-ports A-B [--agents FILE] [--storm FILE]
"""

import argparse
import audioop
import json
import os
import random
import re
import selectors
import socket
import string
import sys
import time
import wave

DOMAIN = "127.0.0.1"
# A message lasts at most this long; the service then hangs up itself.
MAX_MESSAGE_S = 60
QUEUE_WAIT_S = 120
QUEUE_ID = "support"
QUEUE_DESCRIPTION = "Sandbox support line"
QUEUE_MEMBERS = ("alice",)
POLL_S = 0.3
# How often a storm's NOTIFYs are sent while one goes on.
STORM_POLL_S = 0.02
STORM_ANSWERS_S = 30
SUBSCRIPTION_MAX_S = 3600

COMPACT = {"i": "call-id", "f": "from", "t": "to", "v": "via", "m": "contact", "l": "content-length",
           "c": "content-type", "o": "event", "k": "supported", "s": "subject"}


def log(text):
    print(time.strftime("%H:%M:%S ") + text, flush=True)


def token(length=10):
    return "".join(random.choice(string.ascii_lowercase + string.digits) for _ in range(length))


class SipMessage:
    def __init__(self, start, headers, body):
        self.start = start
        self.headers = headers  # [(name as written, value)]
        self.body = body

    @property
    def is_request(self):
        return not self.start.startswith("SIP/2.0")

    @property
    def method(self):
        return self.start.split(" ", 1)[0]

    @property
    def uri(self):
        return self.start.split(" ")[1]

    @property
    def status(self):
        return int(self.start.split(" ")[1])

    def all(self, name):
        name = name.lower()
        return [value for key, value in self.headers if COMPACT.get(key.lower(), key.lower()) == name]

    def get(self, name, default=""):
        values = self.all(name)
        return values[0] if values else default

    def cseq(self):
        number, _, method = self.get("cseq").partition(" ")
        return int(number or 0), method.strip()


def parse_message(data):
    """(message, rest) from the bytes of a stream, or (None, data) while
    the message is not whole yet."""
    while data.startswith(b"\r\n"):
        data = data[2:]
    end = data.find(b"\r\n\r\n")
    if end < 0:
        return None, data
    head = data[:end].decode("utf-8", "replace").split("\r\n")
    headers = []
    for line in head[1:]:
        if line[:1] in (" ", "\t") and headers:
            headers[-1] = (headers[-1][0], headers[-1][1] + " " + line.strip())
            continue
        name, _, value = line.partition(":")
        headers.append((name.strip(), value.strip()))
    message = SipMessage(head[0], headers, b"")
    length = int(message.get("content-length", "0") or 0)
    if len(data) < end + 4 + length:
        return None, data
    message.body = data[end + 4:end + 4 + length]
    return message, data[end + 4 + length:]


def user_of(uri_text):
    found = re.search(r"sips?:([^@;>]+)@", uri_text)
    return found.group(1) if found else ""


def angle_uri(value):
    found = re.search(r"<([^>]*)>", value)
    return found.group(1) if found else value.split(";")[0].strip()


def tag_of(value):
    found = re.search(r";\s*tag=([^;>\s]+)", value)
    return found.group(1) if found else ""


def display_of(value):
    found = re.match(r'\s*"([^"]*)"', value)
    return found.group(1) if found else ""


class Dialog:
    """What we need to send requests in a dialog we took as its UAS."""

    def __init__(self, request, local_tag):
        self.call_id = request.get("call-id")
        self.local = request.get("to") + ("" if tag_of(request.get("to")) else ";tag=" + local_tag)
        self.remote = request.get("from")
        self.target = angle_uri(request.get("contact"))
        self.routes = [route for header in request.all("record-route") for route in split_list(header)]
        self.cseq = 0


def split_list(header):
    return [part.strip() for part in re.split(r",(?=\s*<)", header) if part.strip()]


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""


class Service:
    def __init__(self, port, proxy_port, mailboxes, rtp_first, rtp_last, agents_file=None, storm_file=None):
        self.port = port
        self.storm_file = storm_file
        self.storm_stamp = self.stamp_of(storm_file)
        self.storm = None
        self.agents_file = agents_file
        self.agents = self.read_agents()
        self.proxy = (DOMAIN, proxy_port)
        self.mailboxes = mailboxes
        self.rtp_ports = list(range(rtp_first, rtp_last + 1))
        self.selector = selectors.DefaultSelector()
        self.listener = socket.create_server((DOMAIN, port), reuse_port=False)
        self.listener.setblocking(False)
        self.selector.register(self.listener, selectors.EVENT_READ, ("listen", None))
        self.outgoing = None
        self.calls = {}  # call-id -> recording or waiting call
        self.subscriptions = {}  # call-id -> subscription
        self.summaries = {}  # user -> last counts told

    # ---- transport -----------------------------------------------------------

    def send_to_proxy(self, text):
        if self.outgoing is None:
            sock = socket.create_connection(self.proxy, timeout=5)
            sock.setblocking(False)
            self.outgoing = Connection(sock)
            self.selector.register(sock, selectors.EVENT_READ, ("stream", self.outgoing))
        self.outgoing.sock.sendall(text.encode() if isinstance(text, str) else text)

    def reply(self, connection, request, status, reason, extra=(), body=b"", local_tag=None):
        lines = ["SIP/2.0 %d %s" % (status, reason)]
        for via in request.all("via"):
            lines.append("Via: " + via)
        lines.append("From: " + request.get("from"))
        to = request.get("to")
        if local_tag and not tag_of(to):
            to += ";tag=" + local_tag
        lines.append("To: " + to)
        lines.append("Call-ID: " + request.get("call-id"))
        lines.append("CSeq: " + request.get("cseq"))
        if 200 <= status < 300 and request.method in ("INVITE", "SUBSCRIBE"):
            for route in request.all("record-route"):
                lines.append("Record-Route: " + route)
        lines.extend(extra)
        lines.append("Content-Length: %d" % len(body))
        data = ("\r\n".join(lines) + "\r\n\r\n").encode() + body
        try:
            connection.sock.sendall(data)
        except OSError as error:
            log("could not answer %s: %s" % (request.method, error))

    def send_request(self, dialog, method, extra=(), body=b""):
        dialog.cseq += 1
        lines = ["%s %s SIP/2.0" % (method, dialog.target),
                 "Via: SIP/2.0/TCP %s:%d;branch=z9hG4bK%s;rport" % (DOMAIN, self.port, token()),
                 "Max-Forwards: 70"]
        for route in dialog.routes:
            lines.append("Route: " + route)
        lines += ["From: " + dialog.local, "To: " + dialog.remote, "Call-ID: " + dialog.call_id,
                  "CSeq: %d %s" % (dialog.cseq, method), "Contact: " + self.contact()]
        lines.extend(extra)
        lines.append("Content-Length: %d" % len(body))
        try:
            self.send_to_proxy(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        except OSError as error:
            log("could not send %s: %s" % (method, error))
            self.drop_outgoing()

    def drop_outgoing(self):
        if self.outgoing is not None:
            try:
                self.selector.unregister(self.outgoing.sock)
            except (KeyError, ValueError):
                pass
            self.outgoing.sock.close()
            self.outgoing = None

    def contact(self):
        return "<sip:service@%s:%d;transport=tcp>" % (DOMAIN, self.port)

    # ---- the loop ---------------------------------------------------------------

    def run(self):
        log("voicemail and queue on %s:%d, mailboxes in %s" % (DOMAIN, self.port, self.mailboxes))
        next_poll = time.monotonic()
        while True:
            for key, _ in self.selector.select(timeout=STORM_POLL_S if self.storm else POLL_S):
                kind, item = key.data
                if kind == "listen":
                    sock, _ = self.listener.accept()
                    sock.setblocking(False)
                    self.selector.register(sock, selectors.EVENT_READ, ("stream", Connection(sock)))
                elif kind == "stream":
                    self.read_stream(item)
                elif kind == "rtp":
                    self.read_rtp(item)
            if self.storm:
                self.storm_step()
            if time.monotonic() >= next_poll:
                next_poll = time.monotonic() + POLL_S
                self.tick()

    def read_stream(self, connection):
        try:
            data = connection.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.selector.unregister(connection.sock)
            connection.sock.close()
            if connection is self.outgoing:
                self.outgoing = None
            return
        connection.buffer += data
        while True:
            message, connection.buffer = parse_message(connection.buffer)
            if message is None:
                return
            try:
                if message.is_request:
                    self.on_request(connection, message)
                else:
                    self.on_response(message)
            except Exception as error:  # a peer's odd message never ends the service
                log("could not handle %s: %r" % (message.start, error))

    # ---- requests ----------------------------------------------------------------

    def on_request(self, connection, request):
        method = request.method
        log("%s %s from %s" % (method, request.uri, request.get("from")))
        if method == "OPTIONS":
            self.reply(connection, request, 200, "OK")
        elif method == "INVITE" and not tag_of(request.get("to")):
            self.on_invite(connection, request)
        elif method == "INVITE":
            self.reply(connection, request, 488, "Not Acceptable Here")
        elif method == "ACK":
            pass
        elif method == "CANCEL":
            self.on_cancel(connection, request)
        elif method == "BYE":
            self.reply(connection, request, 200, "OK")
            self.end_call(request.get("call-id"), "the caller hung up")
        elif method == "SUBSCRIBE":
            self.on_subscribe(connection, request)
        else:
            self.reply(connection, request, 405, "Method Not Allowed", ["Allow: INVITE, ACK, BYE, CANCEL, SUBSCRIBE, OPTIONS"])

    def on_invite(self, connection, request):
        called = user_of(request.uri)
        self.reply(connection, request, 100, "Trying")
        if called == "queue" and self.agents:
            agent = self.agents[0]
            self.reply(connection, request, 302, "Moved Temporarily",
                       ["Contact: <sip:%s@%s>" % (agent, DOMAIN), "X-Sandbox-Agent: " + agent], local_tag=token())
            log("a caller for the queue goes to its agent %s" % agent)
            return
        if called == "queue":
            tag = token()
            self.calls[request.get("call-id")] = {
                "kind": "queue", "since": time.monotonic(), "request": request, "connection": connection,
                "tag": tag, "caller": user_of(request.get("from"))}
            self.reply(connection, request, 180, "Ringing", ["Contact: " + self.contact()], local_tag=tag)
            log("a caller waits in the queue (%d waiting)" % self.waiting())
            self.notify_queue()
            return
        if called != "voicemail":
            self.reply(connection, request, 404, "Not Found")
            return
        offer = request.body.decode("utf-8", "replace")
        remote = parse_sdp(offer)
        if remote is None:
            self.reply(connection, request, 488, "Not Acceptable Here", ["Warning: 399 sandbox \"PCMU only\""])
            return
        mailbox = request.get("x-sandbox-mailbox") or user_of(request.get("from"))
        if not re.fullmatch(r"[A-Za-z0-9._+-]+", mailbox or ""):
            self.reply(connection, request, 404, "No Such Mailbox")
            return
        port = self.take_rtp_port()
        if port is None:
            self.reply(connection, request, 486, "Busy Here")
            return
        rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        rtp.bind((DOMAIN, port))
        rtp.setblocking(False)
        folder = os.path.join(self.mailboxes, mailbox)
        os.makedirs(folder, mode=0o700, exist_ok=True)
        number = next_message_number(folder)
        writer = wave.open(os.path.join(folder, "%d.wav.part" % number), "wb")
        writer.setnchannels(1)
        writer.setsampwidth(2)
        writer.setframerate(8000)
        tag = token()
        call = {"kind": "voicemail", "since": time.monotonic(), "rtp": rtp, "port": port, "writer": writer,
                "folder": folder, "number": number, "mailbox": mailbox, "frames": 0,
                "caller": user_of(request.get("from")), "callerName": display_of(request.get("from")),
                "diverted": bool(request.get("x-sandbox-mailbox")), "start": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
                "dialog": Dialog(request, tag), "payload": remote["payload"]}
        self.calls[request.get("call-id")] = call
        self.selector.register(rtp, selectors.EVENT_READ, ("rtp", call))
        answer = ("v=0\r\no=sandbox %d 1 IN IP4 %s\r\ns=voicemail\r\nc=IN IP4 %s\r\nt=0 0\r\n"
                  "m=audio %d RTP/AVP %d\r\na=rtpmap:%d %s/8000\r\na=recvonly\r\n"
                  % (number, DOMAIN, DOMAIN, port, remote["payload"], remote["payload"], remote["codec"]))
        self.reply(connection, request, 200, "OK", ["Contact: " + self.contact(), "Content-Type: application/sdp"],
                   answer.encode(), local_tag=tag)
        log("recording a message for %s from %s" % (mailbox, call["caller"]))

    def on_cancel(self, connection, request):
        self.reply(connection, request, 200, "OK")
        call = self.calls.get(request.get("call-id"))
        if call and call["kind"] == "queue":
            self.reply(call["connection"], call["request"], 487, "Request Terminated", local_tag=call["tag"])
            del self.calls[request.get("call-id")]
            log("a caller left the queue (%d waiting)" % self.waiting())
            self.notify_queue()

    def on_subscribe(self, connection, request):
        event = request.get("event").split(";")[0].strip()
        call_id = request.get("call-id")
        expires = request.get("expires", "")
        seconds = min(int(expires) if expires.isdigit() else SUBSCRIPTION_MAX_S, SUBSCRIPTION_MAX_S)
        user = user_of(request.get("to"))
        if event not in ("message-summary", "brisol-queue-statistics", "app-config-data"):
            self.reply(connection, request, 489, "Bad Event")
            return
        subscription = self.subscriptions.get(call_id)
        if subscription is None:
            if tag_of(request.get("to")):
                self.reply(connection, request, 481, "Subscription Does Not Exist")
                return
            tag = token()
            subscription = {"event": event, "user": user, "dialog": Dialog(request, tag), "tag": tag}
            self.subscriptions[call_id] = subscription
        subscription["until"] = time.monotonic() + seconds
        self.reply(connection, request, 200, "OK", ["Contact: " + self.contact(), "Expires: %d" % seconds],
                   local_tag=subscription["tag"])
        log("%s subscribed to %s for %d s" % (user, event, seconds))
        self.notify(subscription, terminated=seconds == 0)
        if seconds == 0:
            del self.subscriptions[call_id]

    def on_response(self, response):
        number, method = response.cseq()
        if method == "NOTIFY" and self.storm and response.status >= 200:
            self.storm["answered"] += 1
        if method == "NOTIFY" and response.status in (404, 408, 481, 489):
            dropped = self.subscriptions.pop(response.get("call-id"), None)
            if dropped:
                log("%s's %s subscription is gone (%d)" % (dropped["user"], dropped["event"], response.status))

    # ---- notifications -----------------------------------------------------------

    @staticmethod
    def stamp_of(path):
        try:
            return os.stat(path).st_mtime_ns if path else None
        except OSError:
            return None

    def check_storm(self):
        stamp = self.stamp_of(self.storm_file)
        if stamp == self.storm_stamp:
            return
        self.storm_stamp = stamp
        try:
            with open(self.storm_file) as given:
                asked = json.load(given)
            count, seconds = int(asked["notifies"]), float(asked["seconds"])
        except (OSError, ValueError, KeyError, TypeError) as error:
            log("storm file not read: %s" % error)
            return
        targets = [s for s in self.subscriptions.values() if s["event"] == "message-summary"]
        if not targets or count <= 0 or seconds <= 0:
            log("storm of %d NOTIFYs not started: %d message-summary subscription(s)" % (count, len(targets)))
            return
        log("storm: %d NOTIFYs over %g s to %d subscription(s)" % (count, seconds, len(targets)))
        self.storm = {"count": count, "seconds": seconds, "start": time.monotonic(), "sent": 0, "answered": 0,
                      "done": None}

    def storm_step(self):
        storm = self.storm
        elapsed = time.monotonic() - storm["start"]
        due = min(storm["count"], int(elapsed * storm["count"] / storm["seconds"]) + 1)
        targets = [s for s in self.subscriptions.values() if s["event"] == "message-summary"]
        while storm["sent"] < due and targets:
            self.notify(targets[storm["sent"] % len(targets)], quiet=True)
            storm["sent"] += 1
        if storm["done"] is None and (storm["sent"] >= storm["count"] or not targets):
            storm["done"] = time.monotonic()
        # Over once every NOTIFY is answered, or 30 s after the last went.
        if storm["done"] is not None and (storm["answered"] >= storm["sent"] or
                                          time.monotonic() - storm["done"] > STORM_ANSWERS_S):
            log("storm over: %d NOTIFYs sent in %.1f s, %d answered" % (storm["sent"], storm["done"] - storm["start"],
                                                                       storm["answered"]))
            self.storm = None

    def notify(self, subscription, terminated=False, quiet=False):
        left = max(0, int(subscription.get("until", 0) - time.monotonic()))
        state = "terminated;reason=timeout" if terminated else "active;expires=%d" % left
        if subscription["event"] == "message-summary":
            counts = self.counts(subscription["user"])
            subscription["told"] = counts
            new, old, missed, missed_seen = counts
            if not quiet:
                log("%s's message summary: %d new, %d old, %d missed" % (subscription["user"], new, old, missed))
            body = ("Messages-Waiting: %s\r\nMessage-Account: sip:%s@%s\r\nVoice-Message: %d/%d (0/0)\r\n"
                    "Missed-Calls-Message: %d/%d (0/0)\r\n"
                    % ("yes" if new else "no", subscription["user"], DOMAIN, new, old, missed, missed_seen))
            kind = "application/simple-message-summary"
        elif subscription["event"] == "app-config-data":
            self.send_request(subscription["dialog"], "NOTIFY",
                              ["Event: app-config-data", "Subscription-State: " + state])
            return
        else:
            body = self.queue_document(subscription["user"])
            kind = "application/brisol-queue-statistics+xml"
        self.send_request(subscription["dialog"], "NOTIFY",
                          ["Event: " + subscription["event"], "Subscription-State: " + state,
                           "Content-Type: " + kind], body.encode())

    def counts(self, user):
        """(new, old) voice messages and (new, old) missed calls: a message
        is old once played, the call it was diverted from once seen."""
        new = old = missed = missed_seen = 0
        for message in read_mailbox(os.path.join(self.mailboxes, user)):
            if message.get("played"):
                old += 1
            else:
                new += 1
            if message.get("diverted"):
                if message.get("seen"):
                    missed_seen += 1
                else:
                    missed += 1
        return new, old, missed, missed_seen

    def waiting(self):
        return sum(1 for call in self.calls.values() if call["kind"] == "queue")

    def queue_document(self, user):
        """The queue as `user` sees it: "active" says whether the user is
        logged in; the agents counted are the members logged in."""
        waits = [time.monotonic() - call["since"] for call in self.calls.values() if call["kind"] == "queue"]
        # "next": since when the longest waiting caller waits (the panel
        # counts up from there on the server's clock); empty with nobody.
        since = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - max(waits))) if waits else ""
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<queues timestamp="%s">'
                '<queue id="%s" domain="%s" queue-type="ACD" active="%s"><description>%s</description>'
                '<statistics length="%d" next="%s" last="" agents="%d" free-agents="%d"/></queue>'
                '</queues>'
                % (time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()), QUEUE_ID, DOMAIN,
                   "true" if user in self.agents else "false", QUEUE_DESCRIPTION,
                   len(waits), since, len(self.agents), len(self.agents)))

    def read_agents(self):
        """The members logged in to the queue, as the agents file says
        ({"<queue id>": ["<user>", ...]}); nobody without one."""
        if not self.agents_file:
            return []
        try:
            with open(self.agents_file) as text:
                logged_in = json.load(text).get(QUEUE_ID, [])
        except (OSError, ValueError, AttributeError):
            return []
        return [user for user in QUEUE_MEMBERS if user in logged_in]

    def notify_queue(self):
        for subscription in list(self.subscriptions.values()):
            if subscription["event"] == "brisol-queue-statistics" and subscription["user"] in QUEUE_MEMBERS:
                self.notify(subscription)

    # ---- calls ----------------------------------------------------------------------

    def take_rtp_port(self):
        used = {call.get("port") for call in self.calls.values()}
        for port in self.rtp_ports:
            if port not in used:
                return port
        return None

    def read_rtp(self, call):
        try:
            packet = call["rtp"].recv(2048)
        except (BlockingIOError, InterruptedError, OSError):
            return
        if len(packet) < 12 or packet[0] >> 6 != 2:
            return
        payload_type = packet[1] & 0x7F
        if payload_type != call["payload"]:
            return  # telephone events and comfort noise are not speech
        header = 12 + 4 * (packet[0] & 0x0F)
        if packet[0] & 0x10 and len(packet) >= header + 4:
            header += 4 + 4 * int.from_bytes(packet[header + 2:header + 4], "big")
        audio = packet[header:]
        if packet[0] & 0x20 and audio:
            audio = audio[:-audio[-1]]
        pcm = audioop.ulaw2lin(audio, 2) if call["payload"] == 0 else audioop.alaw2lin(audio, 2)
        call["writer"].writeframes(pcm)
        call["frames"] += len(pcm) // 2

    def end_call(self, call_id, why):
        call = self.calls.pop(call_id, None)
        if call is None:
            return
        if call["kind"] == "queue":
            log("a caller left the queue: %s (%d waiting)" % (why, self.waiting()))
            self.notify_queue()
            return
        self.selector.unregister(call["rtp"])
        call["rtp"].close()
        call["writer"].close()
        part = os.path.join(call["folder"], "%d.wav.part" % call["number"])
        seconds = call["frames"] / 8000.0
        message = {"id": call["number"], "caller": call["caller"], "callerName": call["callerName"],
                   "domain": DOMAIN, "start": call["start"], "duration": int(round(seconds)),
                   "diverted": call["diverted"], "audio": "%d.wav" % call["number"], "seen": False,
                   "played": False, "deleted": False}
        os.replace(part, os.path.join(call["folder"], message["audio"]))
        path = os.path.join(call["folder"], "%d.json" % call["number"])
        with open(path + ".new", "w") as out:
            json.dump(message, out)
        os.replace(path + ".new", path)
        log("message %d for %s: %.1f s from %s (%s)" % (call["number"], call["mailbox"], seconds, call["caller"], why))

    def tick(self):
        now = time.monotonic()
        for call_id, call in list(self.calls.items()):
            if call["kind"] == "voicemail" and now - call["since"] > MAX_MESSAGE_S:
                self.send_request(call["dialog"], "BYE")
                self.end_call(call_id, "the message was long enough")
            elif call["kind"] == "queue" and now - call["since"] > QUEUE_WAIT_S:
                self.reply(call["connection"], call["request"], 480, "Temporarily Unavailable", local_tag=call["tag"])
                self.end_call(call_id, "nobody took the call")
        for call_id, subscription in list(self.subscriptions.items()):
            if now > subscription["until"]:
                self.notify(subscription, terminated=True)
                del self.subscriptions[call_id]
        self.check_storm()
        agents = self.read_agents()
        if agents != self.agents:
            self.agents = agents
            log("agents logged in to the queue: %s" % (", ".join(agents) or "none"))
            self.notify_queue()
        # A message recorded, played or deleted: its box's subscribers hear.
        for subscription in list(self.subscriptions.values()):
            if subscription["event"] != "message-summary":
                continue
            if subscription.get("told") != self.counts(subscription["user"]):
                self.notify(subscription)


def parse_sdp(text):
    """The caller's audio address and the codec we record in, PCMU or
    PCMA; None when neither is offered."""
    audio = re.search(r"^m=audio (\d+) RTP/S?AVPF? ([\d ]+)", text, re.M)
    if not audio:
        return None
    offered = audio.group(2).split()
    for payload, codec in (("0", "PCMU"), ("8", "PCMA")):
        if payload in offered:
            return {"payload": int(payload), "codec": codec}
    return None


def read_mailbox(folder):
    messages = []
    if not os.path.isdir(folder):
        return messages
    for name in os.listdir(folder):
        if re.fullmatch(r"\d+\.json", name):
            try:
                with open(os.path.join(folder, name)) as text:
                    message = json.load(text)
            except (OSError, ValueError):
                continue
            # The calls the configuration server files beside the
            # messages are no messages.
            if not message.get("deleted") and not message.get("call"):
                messages.append(message)
    return messages


def next_message_number(folder):
    numbers = [int(name.split(".")[0]) for name in os.listdir(folder) if re.fullmatch(r"\d+\.(json|wav|wav\.part)", name)]
    return max(numbers, default=0) + 1


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--proxy-port", type=int, required=True)
    parser.add_argument("--mailboxes", required=True)
    parser.add_argument("--rtp-ports", required=True)
    parser.add_argument("--agents", help="the file of the queue's agents logged in (endpoints/acd.py writes it)")
    parser.add_argument("--storm", help="the file that asks for a storm of NOTIFYs (sandbox.sh notify-storm)")
    args = parser.parse_args(argv[1:])
    first, _, last = args.rtp_ports.partition("-")
    # Messages are the user's own: nobody else on the machine reads them.
    os.umask(0o077)
    os.makedirs(args.mailboxes, mode=0o700, exist_ok=True)
    Service(args.port, args.proxy_port, args.mailboxes, int(first), int(last or first), args.agents, args.storm).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
