#!/usr/bin/env python3
"""Fails when a hook of the GUI's services structs is left empty by the program.

    check_services_hooks.py [TREE]

A services struct is a struct whose name ends in "Services" in a header under
TREE/VozeRudiv (test folders aside). Each of its std::function members must
either be assigned by program code (a file outside the test folders that
writes "<something>.<member> =" or "<something>-><member> =") or carry the
marker "// optional: <why>" on its line or in the comment right above it:
a hook only tests fill leaves its feature silently doing nothing in the
program. Members are matched by name: a name shared by several structs counts
as set when any of them is.

TREE is the repository (default: the one this script is in). Every hook left
empty is printed as "file:line: Struct::member", and the exit status is 1
when there is any.
"""

import os
import re
import sys

UNCHECKED_FOLDERS = {"test", "benchmark", "fuzz"}
SOURCE_SUFFIXES = (".h", ".cpp")
STRUCT = re.compile(r"^\s*struct\s+(\w+)\b[^;]*$")
MEMBER = re.compile(r"^\s*std::function<.*>\s+([A-Za-z_]\w*)\s*;")
MARKER = "// optional:"

# Hooks another change fills; each entry goes when that change lands (the
# check fails for an entry that is set by then, so none is forgotten here).
PENDING = set()


def program_files(root):
    for folder, dirs, files in os.walk(os.path.join(root, "VozeRudiv")):
        dirs[:] = sorted(d for d in dirs if d not in UNCHECKED_FOLDERS)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def strip_comment(line):
    at = line.find("//")
    return line if at < 0 else line[:at]


def hooks(path, lines):
    """(line number, struct, member, marked) of every services hook in a header."""
    stack = []  # (struct name or None, brace depth it opened at)
    depth = 0
    pending_struct = None
    for number, line in enumerate(lines, 1):
        code = strip_comment(line)
        match = STRUCT.match(code)
        if match:
            pending_struct = match.group(1)
        member = MEMBER.match(code)
        if member and stack and stack[-1][0] and stack[-1][0].endswith("Services"):
            marked = MARKER in line
            above = number - 2
            while not marked and above >= 0 and lines[above].lstrip().startswith("//"):
                marked = lines[above].lstrip().startswith(MARKER)
                above -= 1
            yield number, stack[-1][0], member.group(1), marked
        for char in code:
            if char == "{":
                depth += 1
                stack.append((pending_struct, depth))
                pending_struct = None
            elif char == "}":
                if stack and stack[-1][1] == depth:
                    stack.pop()
                depth -= 1


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    texts = {}
    for path in program_files(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            texts[path] = source.read()
    program = "\n".join(texts.values())

    def assigned(member):
        return re.search(r"(\.|->)\s*" + re.escape(member) + r"\s*=(?!=)", program) is not None

    empty = []
    for path in sorted(texts):
        if not path.endswith(".h"):
            continue
        for number, struct, member, marked in hooks(path, texts[path].split("\n")):
            name = struct + "::" + member
            where = os.path.relpath(path, root) + ":" + str(number) + ": " + name
            if name in PENDING:
                if assigned(member) or marked:
                    empty.append(where + " is set now: take it off the pending list")
                continue
            if not marked and not assigned(member):
                empty.append(where)
    for line in empty:
        print(line)
    print(str(len(empty)) + " hook(s) the program leaves empty")
    return 1 if empty else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
