"""An outside application of the engine's RPC interface, on the Python code
that Thrift generates from the program's interface definition.

  rpc_python_client.py PORT API_KEY TARGET (call|kill)

Connects to the engine at 127.0.0.1:PORT, is admitted with the key, serves
its own event channel, calls TARGET and reports on descriptor 3, one line at a
time: "connected <call id>" once the call is answered; then, for "call", hangs
up and reports the events it heard and "done"; for "kill", waits to be killed.
"""
import os
import queue
import socket
import sys
import threading
import time

from thrift.TMultiplexedProcessor import TMultiplexedProcessor
from thrift.protocol import TBinaryProtocol, TMultiplexedProtocol
from thrift.transport import TSocket, TTransport

from varko.remoting import CallLifecycleEvents, CallService, CallStateEvents, EngineEvents
from varko.remoting.priv import RpcEngine
from varko.remoting.ttypes import CallState

port, key, target, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
notify = os.fdopen(3, "w", buffering=1)
events = queue.Queue()


def tell(line):
    notify.write(line + "\n")
    notify.flush()


class Recorder:
    """Every event of every service, in the order the engine sent them."""

    def __getattr__(self, name):
        def record(*arguments):
            events.put((name,) + arguments)

        return record


def serve_events(listener):
    connection, _ = listener.accept()
    accepted = TSocket.TSocket()
    accepted.setHandle(connection)
    transport = TTransport.TFramedTransport(accepted)
    protocol = TBinaryProtocol.TBinaryProtocol(transport)
    processor = TMultiplexedProcessor()
    recorder = Recorder()
    processor.registerProcessor("CallStateEvents", CallStateEvents.Processor(recorder))
    processor.registerProcessor("CallLifecycleEvents", CallLifecycleEvents.Processor(recorder))
    processor.registerProcessor("EngineEvents", EngineEvents.Processor(recorder))
    try:
        while True:
            processor.process(protocol, protocol)
    except (TTransport.TTransportException, EOFError, OSError):
        pass


def wait_for(name, call_id=None, seconds=30):
    deadline = time.monotonic() + seconds
    heard = []
    while time.monotonic() < deadline:
        try:
            event = events.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            break
        heard.append(event)
        if event[0] == name and (call_id is None or event[1] == call_id):
            return heard
    raise SystemExit("no %s within %d s; heard %r" % (name, seconds, heard))


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
event_port = listener.getsockname()[1]
threading.Thread(target=serve_events, args=(listener,), daemon=True).start()

rpc = TTransport.TFramedTransport(TSocket.TSocket("127.0.0.1", port))
protocol = TBinaryProtocol.TBinaryProtocol(rpc)
engine = RpcEngine.Client(TMultiplexedProtocol.TMultiplexedProtocol(protocol, "RpcEngine"))
calls = CallService.Client(TMultiplexedProtocol.TMultiplexedProtocol(protocol, "CallService"))
rpc.open()
engine.start(1, key, "example.org", "Example Phone", 7, "example-phone", "Example Phone")
engine.setProductName("Example Phone 2")
# The port travels as its 16-bit pattern.
engine.openTcpEventChannel(event_port - 65536 if event_port > 32767 else event_port)
calls.placeCall(target)

heard = wait_for("onCallCreated")
call_id = heard[-1][1]
heard += wait_for("onConnected", call_id)
tell("connected " + call_id)
if mode == "kill":
    tell("waiting")
    while True:
        time.sleep(60)

if calls.getCallState(call_id) != CallState.Connected:
    raise SystemExit("the call is not connected")
if calls.getCalls() != [call_id]:
    raise SystemExit("getCalls answered %r" % calls.getCalls())
calls.hangupCall(call_id)
heard += wait_for("onCallTerminated", call_id)
tell("events " + ",".join(event[0] for event in heard))
tell("done")
