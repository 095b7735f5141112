#!/usr/bin/python3
"""WebSocket clients of the local web server for its tests, on the
websockets library. Each mode prints what it saw, one line per fact, and
exits; the test compares the lines.

  ping PORT            control ping "abc", then JSON pings (with and without
                       "sequence", "initClient")
  listen PORT N COUNT  N clients at once; "ready" once all are open, then
                       each must get COUNT events numbered 0..COUNT-1 in order
  follow PORT COUNT    one client like "listen", telling on descriptor 3
                       (for a test that paces its events): "ready", "got <n>"
                       after every 100 events, and the outcome
  calls PORT           one client telling on descriptor 3 "ready", then
                       "<eventType> <status> <statusEnum>" for each event,
                       until a "finalterminated" one
  origin PORT ORIGIN   an upgrade with that Origin: "open" or "refused <status>"
  big PORT SIZE        a text message of SIZE bytes: "closed" when the server
                       ends the connection, "open" when it keeps it
  answers PORT TEXT... each text as a message on one connection, each followed
                       by a JSON ping: per text the answers before that pong
                       ("nothing" when none), or "closed" when the connection
                       ends
"""
import asyncio
import json
import sys

import websockets


def url(port):
    return "ws://127.0.0.1:%d/events" % port


async def ping(port):
    async with websockets.connect(url(port), compression=None) as ws:
        waiter = await ws.ping(b"abc")
        await asyncio.wait_for(waiter, 5)
        print("pong abc")
        # Nothing comes back for these; the JSON ping after them is answered
        # first, so a stray answer would show up as the first reply.
        for text in ['{"event": "initClient"}', '{"event": "ping"}', '{"sequence": 3}']:
            await ws.send(text)
        await ws.send(json.dumps({"event": "ping", "sequence": 7}))
        reply = json.loads(await asyncio.wait_for(ws.recv(), 5))
        print("reply " + json.dumps(reply, sort_keys=True))
        await ws.send(json.dumps({"event": "ping", "sequence": "8"}))
        reply = json.loads(await asyncio.wait_for(ws.recv(), 5))
        print("reply " + json.dumps(reply, sort_keys=True))


async def listen(port, n, count):
    clients = [await websockets.connect(url(port), compression=None, max_queue=None) for _ in range(n)]
    print("ready", flush=True)

    async def receive(ws):
        seen = []
        while len(seen) < count:
            event = json.loads(await asyncio.wait_for(ws.recv(), 60))
            seen.append(int(event["n"]))
        return seen == list(range(count))

    results = await asyncio.gather(*(receive(ws) for ws in clients))
    print("in order %d of %d" % (sum(1 for r in results if r), n))
    for ws in clients:
        await ws.close()


async def follow(port, count):
    tell = open(3, "w", buffering=1)
    async with websockets.connect(url(port), compression=None, max_queue=None, max_size=None) as ws:
        tell.write("ready\n")
        seen = []
        try:
            while len(seen) < count:
                event = json.loads(await asyncio.wait_for(ws.recv(), 60))
                seen.append(int(event["n"]))
                if len(seen) % 100 == 0:
                    tell.write("got %d\n" % len(seen))
            tell.write("in order\n" if seen == list(range(count)) else "out of order\n")
        except websockets.exceptions.ConnectionClosed:
            tell.write("closed after %d\n" % len(seen))


async def calls(port):
    tell = open(3, "w", buffering=1)
    async with websockets.connect(url(port), compression=None) as ws:
        tell.write("ready\n")
        while True:
            event = json.loads(await asyncio.wait_for(ws.recv(), 60))
            tell.write("%s %s %s\n" % (event.get("eventType"), event.get("status"), event.get("statusEnum")))
            if event.get("status") == "finalterminated":
                break


async def contacts(port):
    tell = open(3, "w", buffering=1)
    async with websockets.connect(url(port), compression=None) as ws:
        tell.write("ready\n")
        while True:
            event = json.loads(await asyncio.wait_for(ws.recv(), 60))
            found = (event.get("contacts") or {}).get("contact") or []
            names = ",".join(c.get("displayName", "") for c in found if c)
            tell.write("%s %s %s\n" % (event.get("eventType"), event["contacts"].get("query"), names))


async def origin(port, value):
    try:
        async with websockets.connect(url(port), origin=value, compression=None):
            print("open")
    except websockets.exceptions.InvalidStatusCode as e:
        print("refused %d" % e.status_code)


async def big(port, size):
    async with websockets.connect(url(port), compression=None, max_size=None) as ws:
        await ws.send("x" * size)
        try:
            await ws.send(json.dumps({"event": "ping", "sequence": 1}))
            await asyncio.wait_for(ws.recv(), 5)
            print("open")
        except websockets.exceptions.ConnectionClosed:
            print("closed")


async def answers(port, texts):
    async with websockets.connect(url(port), compression=None, max_size=None) as ws:
        for n, text in enumerate(texts):
            try:
                await ws.send(text)
                await ws.send(json.dumps({"event": "ping", "sequence": "after %d" % n}))
                seen = []
                while True:
                    reply = json.loads(await asyncio.wait_for(ws.recv(), 5))
                    if reply == {"event": "pong", "seq": "after %d" % n}:
                        break
                    seen.append(json.dumps(reply, sort_keys=True))
                print(" ".join(seen) if seen else "nothing")
            except websockets.exceptions.ConnectionClosed:
                print("closed")
                return


def main():
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "ping":
        asyncio.run(ping(port))
    elif mode == "listen":
        asyncio.run(listen(port, int(sys.argv[3]), int(sys.argv[4])))
    elif mode == "follow":
        asyncio.run(follow(port, int(sys.argv[3])))
    elif mode == "calls":
        asyncio.run(calls(port))
    elif mode == "contacts":
        asyncio.run(contacts(port))
    elif mode == "origin":
        asyncio.run(origin(port, sys.argv[3]))
    elif mode == "big":
        asyncio.run(big(port, int(sys.argv[3])))
    elif mode == "answers":
        asyncio.run(answers(port, sys.argv[3:]))


if __name__ == "__main__":
    main()
