#!/usr/bin/env python3
"""Fails on a call of a shared()/standard() instance outside the composition root (main/app and
main/main.cpp): every other part gets what it works with passed in. Defining such a function
is no call; a default argument that calls one is.

Usage: wiring-check.py [source root]   (default: the repository holding this script)
"""
import os
import re
import sys

from source_tree import source_files

CALL = re.compile(r'\b[A-Za-z_]\w*::(?:shared|standard)\(\)')
# `Type& Type::shared() {` at the start of a line: the definition itself.
DEFINITION = re.compile(r'^[A-Za-z_][\w:<>&* ]*\s[&*]?\s*(?:\w+::)+(?:shared|standard)\(\)\s*\{')
ROOT_ONLY = ("main/app/", "main/main.cpp")


def code_of(line):
    """The line without a // comment (a "//" inside a string literal ends it too early, which
    only hides a call, never invents one)."""
    return line.split("//", 1)[0]


def calls(root):
    found = []
    for path, _ in source_files(root):
        relative = os.path.relpath(path, root)
        if relative.startswith(ROOT_ONLY):
            continue
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                code = code_of(line)
                if DEFINITION.match(code):
                    code = code[code.index("{") + 1:]
                for match in CALL.finditer(code):
                    found.append(f"{relative}:{number}: {match.group(0)}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = calls(root)
    for site in found:
        print(f"error: shared instance reached outside main/app: {site}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
