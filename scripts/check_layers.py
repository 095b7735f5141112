#!/usr/bin/env python3
"""Fails when a source includes across the layers against scripts/layers.rules.

    check_layers.py [--rules FILE] [TREE]

TREE is the repository (default: the one this script is in). Every breach is
printed as "file:line: what", and the exit status is 1 when there is any.
"""

import argparse
import os
import re
import shlex
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".ipp", ".inl")
UNCHECKED_FOLDERS = {"test", "benchmark", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Rules:
    def __init__(self):
        self.roots = []           # include roots, relative to the tree
        self.layers = {}          # name -> set of layers it may include
        self.folders = []         # (folder, layer), longest first
        self.libraries = []       # (include prefix, set of layers)
        self.forbidden = []       # (folder, text)


def read_rules(path):
    rules = Rules()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = shlex.split(line)
            kind, args = words[0], words[1:]
            where = "%s:%d" % (path, number)
            if kind == "root" and len(args) == 1:
                rules.roots.append(args[0].rstrip("/"))
            elif kind == "layer" and ":" in args and args.index(":") >= 2:
                colon = args.index(":")
                name, folders, uses = args[0], args[1:colon], args[colon + 1:]
                rules.layers[name] = set(uses)
                rules.folders += [(folder.rstrip("/"), name) for folder in folders]
            elif kind == "library" and ":" in args and args.index(":") == 1:
                rules.libraries.append((args[0], set(args[2:])))
            elif kind == "forbid" and len(args) == 2:
                rules.forbidden.append((args[0].rstrip("/"), args[1]))
            else:
                sys.exit("%s: cannot read this rule: %s" % (where, line))
    for name, uses in rules.layers.items():
        for used in uses:
            if used not in rules.layers:
                sys.exit("%s: layer %s uses an unknown layer %s" % (path, name, used))
    for _, allowed in rules.libraries:
        for layer in allowed - set(rules.layers):
            sys.exit("%s: a library rule names an unknown layer %s" % (path, layer))
    rules.folders.sort(key=lambda item: len(item[0]), reverse=True)
    return rules


def layer_of(rules, relative):
    for folder, name in rules.folders:
        if relative == folder or relative.startswith(folder + "/"):
            return name
    return None


def is_checked(relative):
    parts = relative.split("/")
    if parts[0] == "tests":
        return False
    return not UNCHECKED_FOLDERS.intersection(parts[:-1])


def sources(tree):
    for top, folders, files in os.walk(tree):
        folders[:] = [f for f in folders if not f.startswith(".") and not f.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(top, name)
                yield os.path.relpath(path, tree).replace(os.sep, "/")


def resolve(tree, rules, relative, header):
    """The tree-relative path of a quoted include, or None when not found."""
    candidates = [os.path.dirname(relative)] + rules.roots
    for base in candidates:
        path = os.path.normpath(os.path.join(base, header)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(tree, path)):
            return path
    return None


def check(tree, rules):
    breaches = []
    for relative in sorted(sources(tree)):
        layer = layer_of(rules, relative)
        if layer is None or not is_checked(relative):
            continue
        allowed = rules.layers[layer] | {layer}
        with open(os.path.join(tree, relative), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for folder, forbidden in rules.forbidden:
            if relative.startswith(folder + "/") and forbidden in text:
                number = text[: text.index(forbidden)].count("\n") + 1
                breaches.append("%s:%d: %s must not contain %s" % (relative, number, folder, forbidden))
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, header = match.group(1) == '"', match.group(2)
            found = resolve(tree, rules, relative, header) if quoted else None
            if found is not None:
                target = layer_of(rules, found)
                if target is not None and target not in allowed:
                    breaches.append("%s:%d: %s includes %s of layer %s (it may use: %s)"
                                    % (relative, number, layer, header, target,
                                       " ".join(sorted(rules.layers[layer])) or "nothing"))
                continue
            for prefix, libraries_allowed in rules.libraries:
                if header.startswith(prefix) and layer not in libraries_allowed:
                    breaches.append("%s:%d: %s includes %s, which only %s may include"
                                    % (relative, number, layer, header,
                                       " ".join(sorted(libraries_allowed))))
    return breaches


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tree", nargs="?", default=os.path.dirname(here))
    parser.add_argument("--rules", default=os.path.join(here, "layers.rules"))
    options = parser.parse_args()
    breaches = check(options.tree, read_rules(options.rules))
    for breach in breaches:
        print(breach)
    if breaches:
        print("%d breach(es) of the layer rules in %s" % (len(breaches), options.rules))
        return 1
    print("layers: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
