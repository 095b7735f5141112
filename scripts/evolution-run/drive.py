#!/usr/bin/python3
"""Drives Evolution with the VozeRudiv module through the accessibility bus:
opens the Inbox's message, checks that the call bar offers the sender's
numbers from the address book and the numbers the message holds, that the
message shows those numbers as links and nothing else of it, calls one
number from each menu, clicks a marked number and chooses "Call" on a
selected number, and waits for the program to have placed each call (its
log says what its remote-control object was asked to call); then ends the
program and checks the message that a program that does not run gives.

drive.py <the program's log folder> <screenshot folder> <the program's pid>
Exit 0 when every step held; each step waits for its condition up to a
deadline, and a failed step says which it was."""
import os
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

logs, shots, program = sys.argv[1], sys.argv[2], int(sys.argv[3])
here = os.path.dirname(os.path.abspath(__file__))


def wait(what, condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = condition()
        except gi.repository.GLib.Error:
            value = None
        if value:
            return value
        time.sleep(0.2)
    shot("failed")
    sys.exit("step failed: " + what)


def shot(name):
    subprocess.run([os.path.join(here, "shot.py"), os.path.join(shots, name + ".png")], check=False)


def evolution():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "evolution":
            return app
    return None


def find(root, matches, depth=0):
    if root is None or depth > 40:
        return None
    try:
        if matches(root):
            return root
        for i in range(root.get_child_count()):
            found = find(root.get_child_at_index(i), matches, depth + 1)
            if found is not None:
                return found
    except gi.repository.GLib.Error:
        return None
    return None


def by_id(root, accessible_id):
    return find(root, lambda a: a.get_accessible_id() == accessible_id)


def showing(accessible):
    return accessible is not None and accessible.get_state_set().contains(Atspi.StateType.SHOWING)


def click(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True, timeout=10)


def drag(accessible):
    """Selects the accessible's text with the mouse, first to last character."""
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    y = box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", str(box.x + 1), str(y), "mousedown", "1",
                    "mousemove", str(box.x + box.width // 2), str(y),
                    "mousemove", str(box.x + box.width - 1), str(y), "mouseup", "1"], check=True, timeout=10)


def right_click(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], check=True, timeout=10)


def links(root):
    """The texts shown as links in the message view, in their order."""
    found = []

    def walk(node, depth):
        if node is None or depth > 60:
            return
        try:
            if node.get_role() == Atspi.Role.LINK:
                found.append(node)
            for i in range(node.get_child_count()):
                walk(node.get_child_at_index(i), depth + 1)
        except gi.repository.GLib.Error:
            return

    walk(root, 0)
    return found


def marked_number(root, text):
    return next((link for link in links(root) if link.get_name() == text and showing(link)), None)


def has_owner(name):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (name,)), GLib.VariantType.new("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def calls():
    """What the program's remote-control object placed, in order."""
    marker = "Remote control: call "
    placed = []
    for name in sorted(os.listdir(logs)):
        with open(os.path.join(logs, name), errors="replace") as f:
            for line in f:
                at = line.find(marker)
                if at >= 0:
                    # The record's text ends where its next field starts.
                    placed.append(line[at + len(marker):].split("||")[0].strip())
    return placed


app = wait("Evolution is on the accessibility bus", evolution, 60)
bar = wait("the call bar is in the main window", lambda: showing(by_id(app, "vozerudiv-bar")) and by_id(app, "vozerudiv-bar"), 60)
status = wait("the status button says the program is signed in",
              lambda: by_id(app, "vozerudiv-status"))


def folder(name):
    return find(app, lambda a: a.get_role() == Atspi.Role.TABLE_CELL and (a.get_name() or "").startswith(name))


inbox = wait("the folder tree shows the Inbox", lambda: folder("Inbox"))
click(inbox)
opened = time.monotonic()


def message_open():
    """Evolution's "next unread message" (the message of the test) until
    its bar shows. Under load Evolution has shown the Inbox of a fresh
    profile empty ("There are no messages in this folder.", its message
    not yet read from the folder): after some seconds another folder and
    the Inbox again, as a user would, which reads the folder anew."""
    global opened
    if time.monotonic() - opened > 8:
        other = folder("Drafts")
        if other is not None:
            click(other)
            # The Inbox again once Drafts is the folder shown (bounded: the
            # Inbox is clicked all the same).
            shown = time.monotonic() + 5
            while time.monotonic() < shown and not other.get_state_set().contains(Atspi.StateType.SELECTED):
                time.sleep(0.05)
        click(folder("Inbox") or inbox)
        opened = time.monotonic()
    subprocess.run(["xdotool", "key", "--clearmodifiers", "period"], timeout=10)
    numbers = by_id(app, "vozerudiv-message-numbers")
    return showing(numbers) and numbers


wait("the Inbox is open", message_open, 60)
button = by_id(app, "vozerudiv-message-numbers")
if button.get_name() != "Call":
    sys.exit("the numbers button reads %r, not 'Call'" % button.get_name())
shot("1-message-with-numbers")

# The sender is in the address book: the bar offers her numbers.
contact = wait("the bar offers the sender's numbers",
               lambda: by_id(app, "vozerudiv-numbers").get_name() == 'Call: "Smith, Ann"'
               and by_id(app, "vozerudiv-numbers").get_state_set().contains(Atspi.StateType.SENSITIVE)
               and by_id(app, "vozerudiv-numbers"), 30)
click(contact)
work = wait("the contact's menu shows her work number",
            lambda: showing(by_id(app, "vozerudiv-number-1")) and by_id(app, "vozerudiv-number-1"))
mobile = by_id(app, "vozerudiv-number-2")
names = [work.get_name(), mobile.get_name() if mobile else None]
if names != ["+46 8 555 0101", "070-5550102"]:
    sys.exit("the contact's menu offers %r" % names)
shot("1b-contact-numbers")
click(work)
wait("the program called the work number", lambda: calls() == ["+4685550101@127.0.0.1"], 15)

click(button)
first = wait("the menu offers the message's first number", lambda: showing(by_id(app, "vozerudiv-message-number-1")) and by_id(app, "vozerudiv-message-number-1"))
second = by_id(app, "vozerudiv-message-number-2")
names = [first.get_name(), second.get_name() if second else None]
expected = ["08-123456    using VozeRudiv", "+46 (8) 123 4567    using VozeRudiv"]
if names != expected:
    sys.exit("the menu offers %r, not %r" % (names, expected))
if by_id(app, "vozerudiv-message-number-3") is not None:
    sys.exit("the menu offers a third number (the order's date or id)")
shot("2-numbers-menu")
click(first)
wait("the program placed the call",
     lambda: calls() == ["+4685550101@127.0.0.1", "08123456@127.0.0.1"], 15)
shot("3-call-placed")

# The message shows its numbers as links, and nothing else of it (the date
# and the order's id stay text).
marked = wait("the message shows its numbers as links",
              lambda: marked_number(app, "08-123456") and marked_number(app, "+46 (8) 123 4567")
              and marked_number(app, "08-123456"), 30)
texts = [name for name in (link.get_name() or "" for link in links(app)) if name[:1] and name[:1] in "+0123456789"]
if texts != ["08-123456", "+46 (8) 123 4567"]:
    sys.exit("the message's links are %r" % texts)
shot("5-numbers-marked")
click(marked)
wait("the program called the marked number",
     lambda: calls() == ["+4685550101@127.0.0.1", "08123456@127.0.0.1", "08123456@127.0.0.1"], 15)

# A selected number: "Call" in the view's menu calls it.
mobile = marked_number(app, "+46 (8) 123 4567")
drag(mobile)
right_click(mobile)
item = wait("the menu offers to call the selected number",
            lambda: showing(by_id(app, "vozerudiv-call-selection")) and by_id(app, "vozerudiv-call-selection"), 15)
if item.get_name() != "Call +46 (8) 123 4567":
    sys.exit("the menu's item reads %r" % item.get_name())
shot("6-call-selection-menu")
click(item)
wait("the program called the selected number",
     lambda: calls()[-1:] == ["+4681234567@127.0.0.1"] and len(calls()) == 4, 15)

# The program ends: the same click says it does not run.
os.kill(program, signal.SIGTERM)
wait("the program has left the session bus", lambda: not has_owner("com.brisol.VozeRudiv.Instance"), 30)
click(button)
first = wait("the menu shows again", lambda: showing(by_id(app, "vozerudiv-message-number-1")) and by_id(app, "vozerudiv-message-number-1"))
click(first)
box = wait("a message says the program does not run",
           lambda: find(app, lambda a: a.get_role() == Atspi.Role.LABEL and "is not running" in (a.get_name() or "")), 15)
if box.get_name() != "VozeRudiv is not running. Please start VozeRudiv and try again":
    sys.exit("the message reads %r" % box.get_name())
shot("4-program-not-running")
print("evolution-module-run: every step held; calls:", calls())
