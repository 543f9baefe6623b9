#!/usr/bin/env python3
"""Fails when an include under src/ runs against the layers.

The layers, lowest first; a file may include its own layer and any layer below it:

    platform <- base <- engine <- query <- tree <- export <- treemap <- app
             <- (shell, monitor) <- ui <- main

shell and monitor are peers (neither includes the other); the window (ui) hosts both.
Two more rules keep the core portable and toolkit-free: only platform includes the
operating system's own headers (POSIX and Linux), and nothing below shell includes Qt.
"""
import pathlib
import re
import sys

RANK = {
    "platform": 0, "base": 1, "engine": 2, "query": 3, "tree": 4, "export": 5,
    "treemap": 6, "app": 7, "shell": 8, "monitor": 8, "ui": 9, "main": 10,
}
FIRST_QT_LAYER = RANK["shell"]
SYSTEM_HEADER = re.compile(
    r"(sys|linux|asm|netinet|arpa)/.*|(unistd|fcntl|dirent|pwd|grp|mntent|poll|termios|"
    r"spawn|dlfcn|pthread|sched|liburing|libmtp|signal|syscall|utime|glob|fnmatch)\.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in RANK:
            problems.append(f"{path.relative_to(root.parent)}: folder '{layer}' is in no layer")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{path.relative_to(root.parent)}:{number}"
            if kind == '"':
                target = name.split("/")[0]
                if target not in RANK:
                    problems.append(f"{where}: includes \"{name}\", which is in no layer")
                elif target != layer and RANK[target] >= RANK[layer]:
                    problems.append(f"{where}: {layer} includes {target} (\"{name}\"), against the layers")
            elif name.startswith("Q") and RANK[layer] < FIRST_QT_LAYER:
                problems.append(f"{where}: {layer} is core code and includes Qt <{name}>")
            elif SYSTEM_HEADER.fullmatch(name) and layer != "platform":
                problems.append(f"{where}: {layer} includes the system's <{name}>; such calls belong in platform")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
