#!/usr/bin/env python3
"""Fails when a relative link of the project's Markdown pages points nowhere.

    check_doc_links.py [TREE]       every *.md of TREE (default: this repository)
    check_doc_links.py --self-test  shows that each kind of broken link is found

A link is `[text](target)` or `![text](target)` outside code; a target with a
scheme (https:, mailto:) is not checked. A relative target must be a file or
folder of the tree; its `#anchor`, when it has one, must be a heading of that
page (as the usual Markdown renderers name headings: lower case, punctuation
dropped, blanks as hyphens). Build folders and .git are passed over. Every
broken link is printed as "file:line: what", and the exit status is 1 when
there is any.
"""

import os
import re
import sys
import tempfile

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
SKIPPED = {".git", "Testing", "node_modules"}


def skipped(name):
    return name in SKIPPED or name.startswith("build")


def prose_lines(path):
    """The lines of a page outside fenced code, as they stand and with inline
    code blanked."""
    fence = None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            stripped = line.lstrip()
            if fence is None and stripped.startswith(("```", "~~~")):
                fence = stripped[:3]
                continue
            if fence is not None:
                if stripped.startswith(fence):
                    fence = None
                continue
            yield number, line, re.sub(r"`[^`]*`", "``", line)


def slug(heading):
    text = re.sub(r"`([^`]*)`", r"\1", heading).strip().lower()
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache):
    if path not in cache:
        names, seen = set(), {}
        for _, line, _ in prose_lines(path):
            match = HEADING.match(line.rstrip("\n"))
            if not match:
                continue
            name = slug(match.group(2))
            count = seen.get(name, 0)
            seen[name] = count + 1
            names.add(name if count == 0 else f"{name}-{count}")
        cache[path] = names
    return cache[path]


def pages(tree):
    for folder, folders, files in os.walk(tree):
        folders[:] = sorted(d for d in folders if not skipped(d))
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def check(tree):
    broken, cache = [], {}
    for page in pages(tree):
        shown = os.path.relpath(page, tree)
        for number, _, line in prose_lines(page):
            for match in LINK.finditer(line):
                target = match.group(1)
                if target.startswith("<"):
                    target = target.strip("<>")
                if SCHEME.match(target):
                    continue
                path_part, _, anchor = target.partition("#")
                resolved = os.path.normpath(os.path.join(os.path.dirname(page), path_part)) if path_part else page
                if not os.path.exists(resolved):
                    broken.append(f"{shown}:{number}: {target}: no such file")
                elif anchor and os.path.isfile(resolved) and resolved.endswith(".md") \
                        and anchor not in anchors(resolved, cache):
                    broken.append(f"{shown}:{number}: {target}: no heading \"{anchor}\" there")
    return broken


def self_test():
    pages_made = {
        "README.md": "# Top\n\n## A section's `name`\n\nSee [good](docs/page.md#the-page), [self](#a-sections-name),\n"
                     "[gone](docs/gone.md), [bad anchor](docs/page.md#nowhere), [web](https://example.org/x),\n"
                     "![picture](docs/images/missing.png) and `[code](ignored.md)`.\n\n```\n[fenced](ignored.md)\n```\n",
        "docs/page.md": "# The page\n\nBack to [the top](../README.md) and [a folder](../docs).\n",
    }
    with tempfile.TemporaryDirectory() as tree:
        for name, text in pages_made.items():
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            with open(os.path.join(tree, name), "w", encoding="utf-8") as f:
                f.write(text)
        found = check(tree)
    expected = [
        "README.md:6: docs/gone.md: no such file",
        "README.md:6: docs/page.md#nowhere: no heading \"nowhere\" there",
        "README.md:7: docs/images/missing.png: no such file",
    ]
    if found != expected:
        print("self-test: expected", expected, "found", found, sep="\n")
        return 1
    print("self-test: each kind of broken link found, nothing else")
    return 0


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    tree = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    broken = check(tree)
    for line in broken:
        print(line)
    print(f"{len(broken)} broken link{'' if len(broken) == 1 else 's'}")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
