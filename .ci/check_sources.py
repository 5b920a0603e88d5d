#!/usr/bin/env python3
"""Checks the rules of the source tree that the compiler does not see.

Layers, lowest first (a file includes only from its own layer or below):
  platform < crypto/hash < crypto/ec < keygen < security/core, device/core < chains/*
  < wallet < ui (the window kit) < windows (every */ui/ folder) < app (the program)
security/core and device/core do not include one another; the folders under chains/ may
include one another.
tests/ and bench/ may include anything.

Windows:
  - nothing outside ui/, the window folders and app/ includes Qt;
  - a window's header (a header of a window folder or of app/ that declares a window
    class, QWidget, QDialog or QMainWindow, together with its global "extern TName* Name;")
    is included only by the window's own source, by files of its own folder that are no
    window, and by the composition root (app/Startup.cpp, app/main.cpp): no window includes
    another window's header;
  - the files of ui/, the window folders and app/ form no include loop.

Comments describe this system only.

Prints one line per fault and exits 1 when there is any; prints a summary and exits 0
otherwise. Usage: check_sources.py [ROOT]
"""
import os
import re
import sys

SOURCE_ROOTS = ("platform", "crypto", "keygen", "security", "device", "chains", "wallet", "ui", "app", "tests",
                "bench")
EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inc")
COMPOSITION_ROOT = {"app/Startup.cpp", "app/main.cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_INCLUDE = re.compile(r"^Q[A-Za-z0-9_]*(/|$)")
WINDOW_GLOBAL = re.compile(r"^extern\s+(T\w+)\s*\*\s*\w+\s*;", re.M)
OTHER_PROGRAM = re.compile(
    r"\b(original|earlier|previous|former|old|legacy)\s+(desktop\s+|windows\s+|gui\s+)?"
    r"(program|application|executable|implementation|version of (the|this) program)\b",
    re.I)

KIT = 90  # ui/: the window kit and the seams windows talk through
WINDOWS = 100  # every */ui/ folder
APP = 110  # app/: start-up, composition root, the program's own windows
QT_LAYERS = (KIT, WINDOWS, APP)
SEPARATE = ("security/core", "device/core")  # one layer, but they do not include one another


def layer_of(path):
    """(layer, group) of a repository-relative path; None for tests, bench and others.

    The group tells apart folders of one layer that may not include one another."""
    parts = path.split("/")
    top = parts[0]
    if len(parts) < 2 or top in ("tests", "bench"):
        return None
    if top == "app":
        return (APP, "app")
    if top == "ui":
        return (KIT, "ui")
    if "ui" in parts[1:-1]:
        return (WINDOWS, "windows")
    if top == "platform":
        return (0, "platform")
    if top == "crypto" and len(parts) > 2 and parts[1] == "hash":
        return (1, "crypto/hash")
    if top == "crypto" and len(parts) > 2 and parts[1] == "ec":
        return (2, "crypto/ec")
    if top == "keygen":
        return (3, "keygen")
    if top in ("security", "device") and len(parts) > 2 and parts[1] == "core":
        return (4, top + "/core")
    if top == "chains":
        return (5, "chains")
    if top == "wallet":
        return (6, "wallet")
    return None


def is_window_file(rel):
    """A file of a window folder or of app/, where window classes live."""
    layer = layer_of(rel)
    return layer is not None and layer[0] in (WINDOWS, APP)


def is_qt_file(rel):
    layer = layer_of(rel)
    return layer is not None and layer[0] in QT_LAYERS


def source_files(root):
    for top in SOURCE_ROOTS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def comments(text):
    """The text of the // and /* */ comments (string literals are skipped)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j])
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j])
            i = j
        else:
            i += 1
    return "\n".join(out)


def stem(path):
    return os.path.splitext(path)[0]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = dict(source_files(root))
    texts = {rel: read(full) for rel, full in files.items()}
    faults = []

    # Window headers: a header of a window folder or of app/ with a window class and its global.
    window_headers = set()
    for rel, text in texts.items():
        if not is_window_file(rel) or not rel.endswith((".h", ".hpp")):
            continue
        for name in WINDOW_GLOBAL.findall(text):
            if re.search(r"\bclass\s+%s\s*:\s*public\s+Q(Widget|Dialog|MainWindow)\b" % name, text):
                window_headers.add(rel)
    window_stems = {stem(h) for h in window_headers}

    includes = {}
    for rel, text in texts.items():
        includes[rel] = [(kind, target, text[: m.start()].count("\n") + 1)
                         for m in INCLUDE.finditer(text) for kind, target in [m.groups()]]

    for rel, text in texts.items():
        own = layer_of(rel)
        for kind, target, line in includes[rel]:
            where = "%s:%d" % (rel, line)
            if kind == "<":
                if own is not None and own[0] not in QT_LAYERS and QT_INCLUDE.match(target):
                    faults.append("%s: includes Qt (<%s>) outside the window kit, the windows and app/" % (where, target))
                continue
            if target not in texts or own is None:
                continue
            theirs = layer_of(target)
            if theirs is None:
                faults.append("%s: includes %s, which is test or benchmark code" % (where, target))
                continue
            if theirs[0] > own[0]:
                faults.append("%s: %s includes %s from the higher layer %s" % (where, own[1], target, theirs[1]))
            elif theirs[0] == own[0] and own[1] in SEPARATE and theirs[1] != own[1]:
                faults.append("%s: %s includes %s from %s (those folders do not include one another)"
                              % (where, own[1], target, theirs[1]))
            if target in window_headers and rel not in COMPOSITION_ROOT:
                same_folder = os.path.dirname(rel) == os.path.dirname(target)
                own_source = stem(rel) == stem(target)
                if not own_source and not (same_folder and stem(rel) not in window_stems):
                    faults.append("%s: includes the window header %s (windows reach one another through "
                                  "interfaces wired by the composition root)" % (where, target))

    # Include loops among the Qt files, by module (a header and its source are one).
    graph = {}
    for rel in texts:
        if not is_qt_file(rel) or rel in COMPOSITION_ROOT:
            continue
        for kind, target, _ in includes[rel]:
            if kind == '"' and target in texts and is_qt_file(target) and stem(target) != stem(rel):
                graph.setdefault(stem(rel), set()).add(stem(target))
    state, reported = {}, set()

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                cycle = path[path.index(nxt):] + [nxt]
                key = frozenset(cycle)
                if key not in reported:
                    reported.add(key)
                    faults.append("include loop among windows: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])

    for rel, text in texts.items():
        for m in OTHER_PROGRAM.finditer(comments(text)):
            faults.append("%s: comments describe this system only (\"%s\")" % (rel, m.group(0)))

    for fault in faults:
        print(fault)
    if faults:
        print("check_sources: %d fault(s)" % len(faults))
        return 1
    print("check_sources: %d files, %d window headers, layers and windows in order" % (len(texts), len(window_headers)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
