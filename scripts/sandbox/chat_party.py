#!/usr/bin/env python3
"""The sandbox's chat party: it takes every MESSAGE sent to it, and says back
what it got: first a typing notice, a moment later the same text, to the
sender's Reply-To (so the answer names the sender's conversation), through
the sandbox's proxy as the user it is. It acknowledges each text that asks
for it (a Message-Id) with a delivery notification, and asks for one of its
own answers. Typing notices and notifications it is sent it takes and
answers only.

  chat_party.py --listen PORT --proxy HOST:PORT --user NAME --password-file FILE
                [--domain DOMAIN] [--delay SECONDS]

The password is read from FILE (never given on the command line, where
every user of the machine could read it).

SIP over TCP on 127.0.0.1; Python's standard library only.
"""

import argparse
import hashlib
import re
import secrets
import selectors
import socket
import sys
import time

COMPOSING = ('<?xml version="1.0" encoding="UTF-8"?>\n<isComposing xmlns="urn:ietf:params:xml:ns:im-iscomposing">'
             '<state>active</state><contenttype>text/plain</contenttype><refresh>60</refresh></isComposing>')
DELIVERED = ('<?xml version="1.0" encoding="UTF-8"?>\n<imdn xmlns="urn:ietf:params:xml:ns:imdn">'
             '<message-id>%s</message-id><delivery-notification><status><delivered/></status>'
             '</delivery-notification></imdn>')
# A text is at most what the program sends; anything larger is refused.
MAX_BODY = 1 << 20


def say(text):
    print("chat party: " + text, flush=True)


class Message:
    def __init__(self, start, headers, body):
        self.start = start
        self.headers = headers  # list of (name, value) in order
        self.body = body

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def status(self):
        parts = self.start.split(" ", 2)
        return int(parts[1]) if self.start.startswith("SIP/2.0 ") else None


def parse(buffer):
    """A whole message from the front of `buffer` and what is left, or None
    while it is incomplete."""
    while buffer.startswith(b"\r\n"):
        buffer = buffer[2:]
    end = buffer.find(b"\r\n\r\n")
    if end < 0:
        return None
    lines = buffer[:end].decode("utf-8", "replace").split("\r\n")
    headers = []
    for line in lines[1:]:
        if line[:1] in (" ", "\t") and headers:
            headers[-1] = (headers[-1][0], headers[-1][1] + " " + line.strip())
        elif ":" in line:
            name, value = line.split(":", 1)
            headers.append((name.strip(), value.strip()))
    message = Message(lines[0], headers, b"")
    length = int(message.header("Content-Length") or message.header("l") or 0)
    if length > MAX_BODY:
        raise ValueError("body too large")
    if len(buffer) < end + 4 + length:
        return None
    message.body = buffer[end + 4:end + 4 + length]
    return message, buffer[end + 4 + length:]


def uri_of(name_addr):
    """The URI of a name-address: what is between < and >, else up to the first ';'."""
    if "<" in name_addr:
        return name_addr[name_addr.index("<") + 1:name_addr.index(">")]
    return name_addr.split(";", 1)[0].strip()


def param(value, name):
    tail = value[value.index(">") + 1:] if ">" in value else value
    for part in tail.split(";")[1:]:
        key, _, val = part.partition("=")
        if key.strip().lower() == name:
            return val.strip()
    return None


class Party:
    def __init__(self, args):
        self.args = args
        self.address = "sip:%s@%s" % (args.user, args.domain)
        self.selector = selectors.DefaultSelector()
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", args.listen))
        self.listener.listen(16)
        self.listener.setblocking(False)
        self.selector.register(self.listener, selectors.EVENT_READ, None)
        self.buffers = {}
        self.proxy = None
        self.cseq = 1
        # Requests of ours awaiting their answer, by Call-ID: (lines, body, challenged).
        self.outgoing = {}
        # (when, function) to run.
        self.later = []

    def run(self):
        say("listening on 127.0.0.1:%d as %s" % (self.args.listen, self.address))
        while True:
            timeout = None
            if self.later:
                timeout = max(0, min(when for when, _ in self.later) - time.monotonic())
            for key, _ in self.selector.select(timeout):
                if key.fileobj is self.listener:
                    connection, _ = self.listener.accept()
                    connection.setblocking(False)
                    self.selector.register(connection, selectors.EVENT_READ, None)
                    self.buffers[connection] = b""
                else:
                    self.read(key.fileobj)
            now = time.monotonic()
            due = [job for job in self.later if job[0] <= now]
            self.later = [job for job in self.later if job[0] > now]
            for _, job in due:
                job()

    def read(self, connection):
        try:
            data = connection.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.close(connection)
            return
        self.buffers[connection] += data
        while True:
            try:
                parsed = parse(self.buffers[connection])
            except ValueError:
                self.close(connection)
                return
            if parsed is None:
                return
            message, self.buffers[connection] = parsed
            if message.status() is None:
                self.on_request(connection, message)
            else:
                self.on_response(message)

    def close(self, connection):
        self.selector.unregister(connection)
        self.buffers.pop(connection, None)
        if connection is self.proxy:
            self.proxy = None
        connection.close()

    def answer(self, connection, request, code, reason):
        lines = ["SIP/2.0 %d %s" % (code, reason)]
        for name in ("Via", "From", "To", "Call-ID", "CSeq"):
            for key, value in request.headers:
                if key.lower() == name.lower():
                    if name == "To" and ";tag=" not in value:
                        value += ";tag=" + secrets.token_hex(4)
                    lines.append("%s: %s" % (name, value))
        lines.append("Content-Length: 0")
        connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())

    def on_request(self, connection, request):
        method = request.start.split(" ", 1)[0]
        if method != "MESSAGE":
            self.answer(connection, request, 405 if method != "OPTIONS" else 200, "Not here" if method != "OPTIONS" else "OK")
            return
        self.answer(connection, request, 200, "OK")
        kind = (request.header("Content-Type") or "text/plain").split(";", 1)[0].strip().lower()
        if kind == "application/im-iscomposing+xml":
            # The log shows the writer's typing as the writer's peer would.
            state = re.search(rb"<state>\s*(\w+)\s*</state>", request.body)
            say("%s from %s" % ("typing" if state and state.group(1) == b"active" else "stopped typing",
                                uri_of(request.header("From") or "")))
            return
        if kind != "text/plain":
            return
        text = request.body.decode("utf-8", "replace")
        sender = request.header("Reply-To") or request.header("From")
        if not sender:
            return
        say("got %r from %s" % (text, uri_of(request.header("From") or sender)))
        message_id = request.header("Message-Id")
        if message_id:
            self.send(sender, "message/imdn+xml", DELIVERED % message_id)
        self.send(sender, "application/im-iscomposing+xml", COMPOSING)
        self.later.append((time.monotonic() + self.args.delay,
                           lambda: self.send(sender, "text/plain", text, message_id=secrets.token_hex(8))))

    def connect_proxy(self):
        if self.proxy is None:
            host, port = self.args.proxy.rsplit(":", 1)
            self.proxy = socket.create_connection((host, int(port)))
            self.proxy.setblocking(False)
            self.selector.register(self.proxy, selectors.EVENT_READ, None)
            self.buffers[self.proxy] = b""
        return self.proxy

    def send(self, to, content_type, body, message_id=None):
        """A MESSAGE to the name-address `to`, its parameters (the
        conversation's tag) kept in To."""
        call_id = secrets.token_hex(12) + "@chat-party"
        target = uri_of(to)
        to_value = "<%s>" % target
        tag = param(to, "conversation-party-tag")
        if tag:
            to_value += ";conversation-party-tag=" + tag
        local = self.connect_proxy().getsockname()
        lines = ["MESSAGE %s SIP/2.0" % target,
                 "Via: SIP/2.0/TCP %s:%d;branch=z9hG4bK%s;rport" % (local[0], local[1], secrets.token_hex(8)),
                 "Max-Forwards: 70",
                 "From: <%s>;tag=%s" % (self.address, secrets.token_hex(4)),
                 "To: " + to_value,
                 "Call-ID: " + call_id,
                 "CSeq: %d MESSAGE" % self.cseq,
                 "Reply-To: <%s>" % self.address,
                 "Content-Type: " + content_type]
        if message_id:
            lines.append("Message-Id: " + message_id)
        self.cseq += 1
        self.outgoing[call_id] = (lines, body.encode(), False)
        self.transmit(lines, body.encode())

    def transmit(self, lines, body):
        data = ("\r\n".join(lines + ["Content-Length: %d" % len(body)]) + "\r\n\r\n").encode() + body
        try:
            self.connect_proxy().sendall(data)
        except OSError as error:
            say("could not send: %s" % error)

    def on_response(self, response):
        call_id = response.header("Call-ID")
        if call_id not in self.outgoing:
            return
        lines, body, challenged = self.outgoing[call_id]
        code = response.status()
        if code < 200:
            return
        if code in (401, 407) and not challenged:
            challenge = response.header("Proxy-Authenticate" if code == 407 else "WWW-Authenticate") or ""
            fields = dict(part.strip().split("=", 1) for part in challenge[len("Digest "):].split(",") if "=" in part)
            realm = fields.get("realm", '""').strip('"')
            nonce = fields.get("nonce", '""').strip('"')
            target = lines[0].split(" ")[1]
            ha1 = hashlib.md5(("%s:%s:%s" % (self.args.user, realm, self.args.password)).encode()).hexdigest()
            ha2 = hashlib.md5(("MESSAGE:%s" % target).encode()).hexdigest()
            digest = hashlib.md5(("%s:%s:%s" % (ha1, nonce, ha2)).encode()).hexdigest()
            header = "Proxy-Authorization" if code == 407 else "Authorization"
            lines = [line for line in lines if not line.startswith(("CSeq:", "Via:"))]
            lines.insert(1, "Via: SIP/2.0/TCP %s:%d;branch=z9hG4bK%s;rport" % (
                self.proxy.getsockname()[0], self.proxy.getsockname()[1], secrets.token_hex(8)))
            lines.append("CSeq: %d MESSAGE" % self.cseq)
            self.cseq += 1
            lines.append('%s: Digest username="%s", realm="%s", nonce="%s", uri="%s", response="%s", algorithm=MD5'
                         % (header, self.args.user, realm, nonce, target, digest))
            self.outgoing[call_id] = (lines, body, True)
            self.transmit(lines, body)
            return
        del self.outgoing[call_id]
        if code >= 300:
            say("%s answered %d" % (lines[0].split(" ")[1], code))


def main(argv):
    parser = argparse.ArgumentParser(description="The sandbox's chat party")
    parser.add_argument("--listen", type=int, required=True)
    parser.add_argument("--proxy", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--domain", default="127.0.0.1")
    parser.add_argument("--delay", type=float, default=0.3)
    args = parser.parse_args(argv)
    with open(args.password_file) as secret:
        args.password = secret.read().strip()
    try:
        Party(args).run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
