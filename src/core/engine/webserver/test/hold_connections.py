#!/usr/bin/python3
"""Holds connections to the local web server for its tests, as a program
that means to starve it would:

  hold_connections.py PORT COUNT [KIND [reopen]]

opens COUNT connections over the loopback and sends on each what KIND says:

  mixed      every other one the start of a request it never ends (the default)
  idle       nothing
  header     the start of a request it never ends
  body       a whole head that promises ten bytes of body, and two of them
  websocket  a whole WebSocket upgrade, then nothing

tells "ready" on descriptor 3 once all are open, then keeps them until it is
ended. With "reopen", each connection the server shuts is opened again at
once, with the same bytes; ended (SIGTERM), it tells "reopened <n>" on
descriptor 3, how many times it did.
"""
import selectors
import signal
import socket
import sys


def payload(kind, port, n):
    host = b"Host: 127.0.0.1:%d\r\n" % port
    if kind == "mixed":
        kind = "header" if n % 2 else "idle"
    if kind == "idle":
        return b""
    if kind == "header":
        return b"GET /echo HTTP/1.1\r\n" + host
    if kind == "body":
        return b"POST /echo HTTP/1.1\r\n" + host + b"Content-Length: 10\r\n\r\nab"
    if kind == "websocket":
        return (b"GET /events HTTP/1.1\r\n" + host + b"Upgrade: websocket\r\nConnection: Upgrade\r\n"
                b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
    raise SystemExit("unknown kind " + kind)


def open_one(port, data):
    connection = socket.create_connection(("127.0.0.1", port), timeout=30)
    if data:
        try:
            connection.sendall(data)
        except OSError:
            pass
    connection.setblocking(False)
    return connection


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    kind = sys.argv[3] if len(sys.argv) > 3 else "mixed"
    reopen = len(sys.argv) > 4 and sys.argv[4] == "reopen"
    tell = open(3, "w")
    selector = selectors.DefaultSelector()
    for n in range(count):
        data = payload(kind, port, n)
        selector.register(open_one(port, data), selectors.EVENT_READ, data)
    tell.write("ready\n")
    tell.flush()
    reopened = 0
    ending = []
    signal.signal(signal.SIGTERM, lambda *_: ending.append(True))
    while not ending:
        try:
            events = selector.select(timeout=0.5)
        except InterruptedError:
            continue
        for key, _ in events:
            connection = key.fileobj
            try:
                bytes_read = connection.recv(4096)
            except BlockingIOError:
                continue
            except OSError:
                bytes_read = b""
            if bytes_read:
                continue
            selector.unregister(connection)
            connection.close()
            if not reopen:
                continue
            try:
                selector.register(open_one(port, key.data), selectors.EVENT_READ, key.data)
                reopened += 1
            except OSError:
                pass
    tell.write("reopened %d\n" % reopened)
    tell.flush()


if __name__ == "__main__":
    main()
