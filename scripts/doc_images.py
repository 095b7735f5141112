#!/usr/bin/env python3
"""The user pages' pictures, made by the program tests (scripts/doc-images.list).

    doc_images.py check [--tree TREE] [--list LIST] [--build BUILD]
        Fails when a page (README.md, docs/**/*.md) links a picture of
        docs/images the list does not make, or when the list names a case no
        test source holds; with BUILD also when its test is not registered
        there (or its program not built).
    doc_images.py make --build BUILD --out DIR [--short] [--list LIST]
        Runs the list's tests (with --short only its rows marked "short"),
        their screenshots going to a folder of its own, and copies each
        picture to DIR/<picture>.png. A test that fails gives no pictures;
        the exit status is then 1.
    doc_images.py inspect PICTURE...
        Fails unless each file is a PNG of a window: at least 200x100
        pixels and of more than a handful of colours.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_doc_links  # noqa: E402  (the same reading of links as the link check)

REPO = os.path.dirname(HERE)
LIST = os.path.join(HERE, "doc-images.list")
SOURCE_SKIPPED = {".git", "node_modules"}


class Row:
    def __init__(self, line_number, words):
        self.line = line_number
        self.picture, self.test, self.case, self.screenshot = words[:4]
        self.short = words[4:] == ["short"]

    @property
    def suite(self):
        return self.test.split(".", 1)[1] if "." in self.test else ""


def read_list(path):
    """The rows and the build targets of the list; a malformed line is an
    error naming it."""
    rows, targets, errors = [], [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "build":
                targets += words[1:]
            elif len(words) == 4 or (len(words) == 5 and words[4] == "short"):
                rows.append(Row(number, words))
            else:
                errors.append(f"{path}:{number}: expected: picture test case screenshot [short]")
    return rows, targets, errors


def linked_pictures(tree):
    """(page:line, picture name) of every link from README.md and docs/ to a
    picture in docs/images."""
    images = os.path.join(tree, "docs", "images")
    pages = [os.path.join(tree, "README.md")] if os.path.exists(os.path.join(tree, "README.md")) else []
    pages += [p for p in check_doc_links.pages(os.path.join(tree, "docs"))]
    for page in pages:
        for number, _, line in check_doc_links.prose_lines(page):
            for match in check_doc_links.LINK.finditer(line):
                target = match.group(1).strip("<>").partition("#")[0]
                if not target or check_doc_links.SCHEME.match(target):
                    continue
                resolved = os.path.normpath(os.path.join(os.path.dirname(page), target))
                if os.path.dirname(resolved) == images and resolved.endswith(".png"):
                    yield f"{os.path.relpath(page, tree)}:{number}", os.path.basename(resolved)[:-4]


def test_cases(tree):
    """Every (suite, case) a GoogleTest source of the tree defines."""
    defined = re.compile(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)")
    found = set()
    for folder, folders, files in os.walk(tree):
        folders[:] = [d for d in folders if d not in SOURCE_SKIPPED and not d.startswith("build")]
        for name in files:
            if name.endswith((".cpp", ".cc")):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    found.update(defined.findall(f.read()))
    return found


def added_tests(tree):
    """The names of the tests a CMakeLists.txt of the tree adds by name."""
    added = re.compile(r"add_test\(\s*NAME\s+([\w.]+)")
    found = set()
    for folder, folders, files in os.walk(tree):
        folders[:] = [d for d in folders if d not in SOURCE_SKIPPED and not d.startswith("build")]
        if "CMakeLists.txt" in files:
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8", errors="replace") as f:
                found.update(added.findall(f.read()))
    return found


def ctest_entry(build, test):
    """The command and properties CTest runs `test` with, or None."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", "^" + re.escape(test) + "$"],
                             capture_output=True, text=True, timeout=120)
    if listing.returncode != 0:
        return None
    for entry in json.loads(listing.stdout).get("tests", []):
        if entry.get("name") == test:
            return entry
    return None


def check(tree, list_path, build):
    rows, _, problems = read_list(list_path)
    made = {row.picture for row in rows}
    for where, picture in linked_pictures(tree):
        if picture not in made:
            problems.append(f"{where}: links docs/images/{picture}.png, which {os.path.basename(list_path)} does not make")
    cases, added = test_cases(tree), added_tests(tree)
    for row in rows:
        where = f"{os.path.basename(list_path)}:{row.line}"
        # A parameterised case: <instances>/<suite> and <case>/<parameter>.
        if row.case != "-" and (row.suite.split("/")[-1], row.case.split("/")[0]) not in cases:
            problems.append(f"{where}: no test source defines {row.suite}.{row.case}")
        if row.case == "-" and row.test not in added:
            problems.append(f"{where}: no CMakeLists.txt adds the test {row.test}")
    if build:
        for test in sorted({row.test for row in rows}):
            if ctest_entry(build, test) is not None:
                continue
            if test in added:
                # A test the build adds only where its tools are there.
                print(f"note: {test} is not configured in {build}")
            else:
                problems.append(f"{os.path.basename(list_path)}: {test} is not a test of {build} (not built?)")
    for line in problems:
        print(line)
    return 1 if problems else 0


def run_test(build, test, cases, shots, log_path):
    """Runs the CTest test (only `cases` of its suite when given) with its
    screenshots in `shots`; True when it passed."""
    entry = ctest_entry(build, test)
    if entry is None:
        print(f"doc-images: {test} is not a test of {build}")
        return False
    properties = {p["name"]: p["value"] for p in entry.get("properties", [])}
    env = dict(os.environ)
    for setting in properties.get("ENVIRONMENT", []):
        name, _, value = setting.partition("=")
        env[name] = value
    env["VOZERUDIV_SCREENSHOT_DIR"] = shots
    command = list(entry["command"])
    if cases:
        suite = test.split(".", 1)[1]
        command.append("--gtest_filter=" + ":".join(f"{suite}.{case}" for case in cases))
    timeout = float(properties.get("TIMEOUT", 900))
    with open(log_path, "w") as log:
        process = subprocess.Popen(command, env=env, cwd=properties.get("WORKING_DIRECTORY", build),
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            end(process)
            print(f"doc-images: {test} took longer than {timeout:.0f} s and was ended")
            return False
        except BaseException:
            # Interrupted: the test's processes (a session of their own) end too.
            end(process)
            raise
    return status == 0


def end(process):
    """Ends the process group of a test, as its own time-out does."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


def make(build, out, short, list_path):
    rows, _, errors = read_list(list_path)
    if errors:
        print("\n".join(errors))
        return 1
    if short:
        rows = [row for row in rows if row.short]
    os.makedirs(out, exist_ok=True)
    failed = []
    with tempfile.TemporaryDirectory(prefix="doc-images-") as scratch:
        for test in dict.fromkeys(row.test for row in rows):
            chosen = [row for row in rows if row.test == test]
            cases = list(dict.fromkeys(row.case for row in chosen if row.case != "-"))
            shots = os.path.join(scratch, test)
            os.makedirs(shots)
            log = os.path.join(scratch, test + ".log")
            print(f"doc-images: {test} ({', '.join(row.picture for row in chosen)})", flush=True)
            if not run_test(build, test, cases, shots, log):
                if os.path.exists(log):
                    with open(log, errors="replace") as f:
                        print("".join(f.readlines()[-40:]))
                failed += [row.picture for row in chosen]
                continue
            for row in chosen:
                name, _, part = row.screenshot.partition(":")
                source = os.path.join(build, name) if "/" in name else os.path.join(shots, name + ".png")
                if not os.path.isfile(source):
                    print(f"doc-images: {test} passed but wrote no {name}")
                    failed.append(row.picture)
                    continue
                target = os.path.join(out, row.picture + ".png")
                try:
                    if part:
                        write_part(source, target, part)
                    else:
                        shutil.copyfile(source, target)
                except (OSError, ValueError, zlib.error) as error:
                    print(f"doc-images: {row.picture}: {error}")
                    failed.append(row.picture)
                    continue
                print(f"doc-images:   {row.picture}.png <- {row.screenshot}")
    if failed:
        print("doc-images: not made: " + ", ".join(failed))
        return 1
    return 0


def png_rows(path):
    """Width, height, channels and colour type of an 8-bit, non-interlaced
    PNG, and its rows of pixels; raises ValueError for anything else."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, header, idat = 8, None, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
    if header is None:
        raise ValueError("no header")
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            if kind == 1:
                row[i] = (row[i] + left) & 0xff
            elif kind == 2:
                row[i] = (row[i] + up) & 0xff
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xff
            elif kind == 4:
                corner = previous[i - channels] if i >= channels else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xff
        rows.append(row)
        previous = row
    return width, height, channels, colour, rows


def png_pixels(path):
    """Width, height and the distinct colours (up to a few) of a PNG."""
    width, height, channels, _, rows = png_rows(path)
    colours = set()
    for row in rows:
        if len(colours) >= 16:
            break
        colours.update(bytes(row[x:x + channels]) for x in range(0, len(row), channels * 7))
    return width, height, colours


def write_part(source, target, part):
    """Writes the part WxH+X+Y of the PNG `source` to `target`."""
    size, x, y = re.fullmatch(r"(\d+x\d+)\+(\d+)\+(\d+)", part).groups()
    width, height = (int(n) for n in size.split("x"))
    x, y = int(x), int(y)
    full_width, full_height, channels, colour, rows = png_rows(source)
    if x + width > full_width or y + height > full_height:
        raise ValueError(f"{part} is not within the {full_width}x{full_height} picture")
    data = b"".join(b"\0" + bytes(row[x * channels:(x + width) * channels]) for row in rows[y:y + height])

    def chunk(kind, body):
        return len(body).to_bytes(4, "big") + kind + body + zlib.crc32(kind + body).to_bytes(4, "big")

    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, colour, 0, 0, 0])
    with open(target, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9))
                + chunk(b"IEND", b""))


def inspect(paths):
    bad = 0
    for path in paths:
        try:
            width, height, colours = png_pixels(path)
        except (OSError, ValueError, zlib.error) as error:
            print(f"{path}: {error}")
            bad += 1
            continue
        if width < 200 or height < 100:
            print(f"{path}: {width}x{height}, smaller than a window")
            bad += 1
        elif len(colours) < 8:
            print(f"{path}: {len(colours)} colours, not a window's picture")
            bad += 1
        else:
            print(f"{path}: {width}x{height}, a picture")
    return 1 if bad else 0


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    checking = commands.add_parser("check")
    checking.add_argument("--tree", default=REPO)
    checking.add_argument("--list", default=LIST)
    checking.add_argument("--build")
    making = commands.add_parser("make")
    making.add_argument("--build", required=True)
    making.add_argument("--out", required=True)
    making.add_argument("--short", action="store_true")
    making.add_argument("--list", default=LIST)
    inspecting = commands.add_parser("inspect")
    inspecting.add_argument("pictures", nargs="+")
    options = parser.parse_args(arguments)
    # A termination ends the running test's processes before the script.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if options.command == "check":
        return check(options.tree, options.list, options.build)
    if options.command == "make":
        return make(os.path.abspath(options.build), os.path.abspath(options.out), options.short, options.list)
    return inspect(options.pictures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
