#!/usr/bin/python3
"""Holds connections to the local web server for its tests, as a program
that means to starve it would: HOLD PORT COUNT opens COUNT connections over
the loopback, every other one with the start of a request it never ends,
tells "ready" on descriptor 3, then keeps them until it is ended."""
import signal
import socket
import sys


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    held = []
    for n in range(count):
        connection = socket.create_connection(("127.0.0.1", port), timeout=30)
        if n % 2:
            connection.sendall(b"GET /echo HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port)
        held.append(connection)
    with open(3, "w") as tell:
        tell.write("ready\n")
    signal.pause()


if __name__ == "__main__":
    main()
