#!/usr/bin/env python3
"""Lists the live aid notices the program makes that no view shows.

    check_live_aid_producers.py <source tree>

A producer is a source (outside test folders) that constructs an
mdl::LiveAidItem. Its notices reach a view when they go to the
application's live aid manager (made with the type first, or with a manager
that the code creating the producer takes from LiveAidManager::GetShared())
and a main view builds a LiveAidPanel on that same manager. Prints each
producer without a view and exits 1 when there is any.
"""
import pathlib
import re
import sys

CONSTRUCTION = re.compile(r"(?:make_unique<(?:mdl::)?LiveAidItem>|new\s+(?:mdl::)?LiveAidItem)\s*\(\s*([^,()]+)")
CLASS = re.compile(r"^(\w+)::\1\s*\(", re.M)
PANEL = re.compile(r"LiveAidPanel\s*\(\s*(?:mdl::)?LiveAidManager::GetShared\(\)")


def sources(root):
    for folder in ("VozeRudiv", "src", "commons"):
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*.cpp")):
            parts = set(path.relative_to(root).parts)
            if parts & {"test", "tests", "benchmark", "fuzz"}:
                continue
            yield path


def hands_shared_manager(path, texts, depth=3):
    """Whoever makes the class of `path` hands it the application's manager:
    takes it from GetShared(), or is itself made so (a handler that passes
    its own manager on to a notice it owns), up to `depth` makers deep."""
    classes = set(CLASS.findall(texts[path]))
    # A class that makes its only instance itself, on the application's
    # manager (a singleton's GetInstance).
    if "LiveAidManager::GetShared()" in texts[path] and any(re.search(rf"new\s+{c}\s*\(", texts[path]) for c in classes):
        return True
    makers = [p for p, t in texts.items() if p != path and any(re.search(rf"\b{c}\b", t) for c in classes)]
    return bool(makers) and all("LiveAidManager::GetShared()" in texts[p] or
                                (depth > 0 and hands_shared_manager(p, texts, depth - 1)) for p in makers)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = pathlib.Path(argv[1])
    texts = {path: path.read_text(errors="replace") for path in sources(root)}
    panel_views = [path for path, text in texts.items() if PANEL.search(text)]
    unseen = []
    producers = 0
    for path, text in texts.items():
        arguments = CONSTRUCTION.findall(text)
        if not arguments:
            continue
        producers += 1
        name = path.relative_to(root)
        if not panel_views:
            unseen.append(f"{name}: no main view builds a live aid panel on the application's manager")
            continue
        # A notice made on GetShared() itself goes to the application's
        # manager; so does one made with its type first.
        given = [a.strip() for a in arguments
                 if not re.match(r"(?:mdl::)?I?LiveAidItem::|(?:mdl::)?LiveAidManager::GetShared$", a.strip())]
        if not given:
            continue
        # The notices go to a manager the producer was given: whoever makes
        # the producer must hand it the application's.
        if not hands_shared_manager(path, texts):
            unseen.append(f"{name}: its notices go to {', '.join(sorted(set(given)))}, which is not shown to be "
                          "the application's manager")
    print(f"{producers} producers of live aid notices; shown by {', '.join(str(p.relative_to(root)) for p in panel_views) or 'no view'}")
    if unseen:
        print("Producers without a view:")
        for line in unseen:
            print("  " + line)
        return 1
    print("Producers without a view: none")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
