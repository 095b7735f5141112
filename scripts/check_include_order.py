#!/usr/bin/env python3
"""Fails when a source file's includes are not in the project's one order.

    check_include_order.py [--fix] [PATH...]   each .h/.cpp under PATH (default: VozeRudiv/)
    check_include_order.py --self-test         shows a disordered file is found and mended

The order is the repository's .clang-format: the file's own header, the
standard library, other libraries, the project's own headers, each group
apart and sorted within. clang-format orders each file's include blocks
alone (a few runs for the whole tree), and a file whose blocks it would
change is run again whole with its line ranges limited to those blocks, so
nothing but the includes is looked at or changed. A file whose includes clang-format would move is printed as
"file:line: includes out of order" (the first line that differs) and the exit
status is 1; with --fix the file is rewritten instead. An include block that
must stay as it is (a header that needs another before it) is kept apart by a
comment line: clang-format never moves an include across one.

The tool is `clang-format` on PATH, or the program named by $CLANG_FORMAT.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STYLE = os.path.join(REPO, ".clang-format")
DEFAULT_PATHS = [os.path.join(REPO, "VozeRudiv")]
SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r"^\s*#\s*include\b")
SKIPPED = {".git", "Testing", "node_modules"}


class ToolError(Exception):
    pass


def clang_format():
    tool = os.environ.get("CLANG_FORMAT") or shutil.which("clang-format")
    if not tool or not os.access(tool, os.X_OK):
        raise ToolError("clang-format not found (scripts/install-deps.sh installs it,"
                        " or name it in $CLANG_FORMAT)")
    return tool


def include_ranges(lines):
    """The 1-based (first, last) lines of each run of includes; blank lines
    between two includes belong to the run, so that groups are regrouped."""
    ranges = []
    start = last = None
    for number, line in enumerate(lines, 1):
        if INCLUDE.match(line):
            if start is None:
                start = number
            last = number
        elif line.strip() == "" and start is not None:
            continue
        elif start is not None:
            ranges.append((start, last))
            start = last = None
    if start is not None:
        ranges.append((start, last))
    return ranges


def ordered(tool, path, text, style):
    """The text as clang-format orders its includes, nothing else touched."""
    ranges = include_ranges(text.split("\n"))
    if not ranges:
        return text
    command = [tool, "--style=file:" + style, "--assume-filename=" + path]
    command += ["--lines=%d:%d" % r for r in ranges]
    try:
        done = subprocess.run(command, input=text.encode("utf-8"), capture_output=True,
                              timeout=60, check=False)
    except subprocess.TimeoutExpired:
        raise ToolError("%s: clang-format did not finish within 60 s" % path)
    if done.returncode != 0:
        raise ToolError("%s: clang-format failed: %s"
                        % (path, done.stderr.decode("utf-8", "replace").strip()))
    return done.stdout.decode("utf-8")


def include_blocks(text):
    """The file's include runs alone, each closed by a comment line (which
    clang-format never moves an include across): what clang-format orders of
    the file, in the file's order, with nothing else for it to lay out."""
    lines = text.split("\n")
    blocks = []
    for first, last in include_ranges(lines):
        blocks.extend(lines[first - 1:last])
        blocks.append("//")
    return "\n".join(blocks) + "\n"


def in_order(tool, paths, texts, style):
    """Which of the files clang-format leaves as they are, asked of one
    clang-format for them all: its start costs more than ordering a file's
    includes, and --lines (the include blocks only) takes one file a run.
    Each file's include blocks alone go in a file of its name (the file's
    own header is told by the name), ordered in place."""
    with tempfile.TemporaryDirectory() as folder:
        copies = []
        for index, (path, text) in enumerate(zip(paths, texts)):
            copy = os.path.join(folder, str(index), os.path.basename(path))
            os.mkdir(os.path.dirname(copy))
            with open(copy, "w", encoding="utf-8", newline="") as f:
                f.write(include_blocks(text))
            copies.append(copy)
        command = [tool, "--style=file:" + style, "-i"] + copies
        try:
            done = subprocess.run(command, capture_output=True, timeout=300, check=False)
        except subprocess.TimeoutExpired:
            raise ToolError("clang-format did not finish within 300 s")
        if done.returncode != 0:
            raise ToolError("clang-format failed: %s" % done.stderr.decode("utf-8", "replace").strip())
        same = []
        for copy, text in zip(copies, texts):
            with open(copy, encoding="utf-8", newline="") as f:
                same.append(f.read() == include_blocks(text))
        return same


def first_difference(before, after):
    for number, (old, new) in enumerate(zip(before.split("\n"), after.split("\n")), 1):
        if old != new:
            return number
    return min(before.count("\n"), after.count("\n")) + 1


def sources(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        if not os.path.isdir(path):
            raise ToolError("%s: no such file or folder" % path)
        for root, folders, files in os.walk(path):
            folders[:] = sorted(f for f in folders
                                if f not in SKIPPED and not f.startswith("build"))
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(root, name)


def check(paths, fix, style=STYLE, out=sys.stdout):
    """Reports (or mends) every file out of order; returns their number."""
    tool = clang_format()

    def read(path):
        try:
            with open(path, encoding="utf-8", newline="") as f:
                return f.read()
        except (OSError, UnicodeDecodeError) as error:
            raise ToolError("%s: cannot be read as UTF-8 text: %s" % (path, error))

    files = list(sources(paths))
    texts = [read(path) for path in files]
    workers = max(1, min(8, len(os.sched_getaffinity(0))))
    # A few clang-formats for the whole tree; a file they would change is
    # then run on its own, its include lines named, for the report or the
    # mend.
    share = -(-len(files) // workers) or 1
    parts = [(files[at:at + share], texts[at:at + share]) for at in range(0, len(files), share)]
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        same = [kept for part in pool.map(lambda part: in_order(tool, part[0], part[1], style), parts)
                for kept in part]
    count = 0
    for path, text, kept in zip(files, texts, same):
        if kept:
            continue
        result = ordered(tool, path, text, style)
        if result == text:
            continue
        count += 1
        shown = os.path.relpath(path, REPO) if path.startswith(REPO + os.sep) else path
        if fix:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(result)
            print("%s: includes reordered" % shown, file=out)
        else:
            print("%s:%d: includes out of order" % (shown, first_difference(text, result)),
                  file=out)
    return count


# A test's source whose own header is last, the project's headers before the
# libraries', with code clang-format would lay out otherwise: only the
# includes may change. The comment keeps the last block where it is.
FIXTURE = """\
#include "widget/widget_services.h"
#include <wx/window.h>
#include <string>

#include "brisolutils/log.h"
#include <boost/format.hpp>
#include <gtest/gtest.h>
#include <map>
#include "widget/widget.h"

// X11's headers define None and Status: they come after everything else.
#include <X11/Xlib.h>

namespace   gui {
int  Odd( int x ){ return x+1; }
}
"""

FIXED = """\
#include "widget/widget.h"

#include <map>
#include <string>

#include <boost/format.hpp>
#include <gtest/gtest.h>
#include <wx/window.h>

#include "brisolutils/log.h"
#include "widget/widget_services.h"

// X11's headers define None and Status: they come after everything else.
#include <X11/Xlib.h>

namespace   gui {
int  Odd( int x ){ return x+1; }
}
"""


def self_test():
    with tempfile.TemporaryDirectory() as tree:
        folder = os.path.join(tree, "widget", "test")
        os.makedirs(folder)
        path = os.path.join(folder, "widget_test.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(FIXTURE)
        with open(os.path.join(folder, "widget_tidy.h"), "w", encoding="utf-8") as f:
            f.write("#pragma once\n\n#include <string>\n\n#include \"widget/widget.h\"\n")
        report = []

        class Lines:
            def write(self, text):
                report.append(text)

        found = check([tree], fix=False, out=Lines())
        expected = "%s:1: includes out of order\n" % path
        if found != 1 or "".join(report) != expected:
            print("self-test: the check reported %r, not %r" % ("".join(report), expected))
            return 1
        check([tree], fix=True, out=Lines())
        with open(path, encoding="utf-8") as f:
            mended = f.read()
        if mended != FIXED:
            print("self-test: --fix wrote\n%s\ninstead of\n%s" % (mended, FIXED))
            return 1
        if check([tree], fix=False, out=Lines()) != 0:
            print("self-test: the mended file is still reported")
            return 1
    print("self-test: the disordered file was found and mended, nothing else changed")
    return 0


def main(argv):
    arguments = argv[1:]
    try:
        if arguments == ["--self-test"]:
            return self_test()
        fix = "--fix" in arguments
        paths = [a for a in arguments if a != "--fix"]
        unknown = [p for p in paths if p.startswith("-")]
        if unknown:
            print(__doc__.strip(), file=sys.stderr)
            return 2
        count = check(paths or DEFAULT_PATHS, fix)
    except ToolError as error:
        print("check_include_order: %s" % error, file=sys.stderr)
        return 2
    if count and not fix:
        print("%d file(s) out of order; scripts/check_include_order.py --fix mends them" % count)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
