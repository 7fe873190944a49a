#!/usr/bin/env python3
"""Prints the folder-to-folder include graph of main/ and platform/ and fails on a circle, on
an arrow that points up the layers below, or on a window-system header included outside
platform/.

Usage: include-graph.py [source root]   (default: the repository holding this script)
"""
import os
import re
import sys
from collections import defaultdict

from source_tree import source_files

# Lowest first. A folder may include only folders of its own layer or below; platform/* is
# one layer, and main/panel and main/settings share one. A folder not listed here fails the
# check, so a new one gets its place in the order on purpose.
LAYERS = [
    ["platform/*"],
    ["main/core"],
    ["main/index"],
    ["main/search"],
    ["main/library"],
    ["main/ui"],
    ["main/input"],
    ["main/install"],
    ["main/update"],
    ["main/panel", "main/settings"],
    ["main/welcome"],
    ["main/app"],  # the composition root: builds and connects everything below it
    ["main"],  # main.cpp, the entry point
]

# The window system is reached through platform/ only.
PLATFORM_ONLY = re.compile(r'^\s*#\s*include\s+<((?:X11|xcb|xkbcommon)/[^>]+)>')

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:main|platform)/[^"]+)"')


def layer_of(folder):
    for rank, members in enumerate(LAYERS):
        for member in members:
            if folder == member or (member.endswith("/*") and folder.startswith(member[:-1])):
                return rank
    return None


def read_edges(root):
    edges = defaultdict(list)  # (from, to) -> ["file: include", ...]
    folders = set()
    window_system = []  # "file: header" outside platform/
    for path, top in source_files(root):
        source = os.path.relpath(os.path.dirname(path), root)
        folders.add(source)
        with open(path, encoding="utf-8", errors="replace") as text:
            for line in text:
                system = PLATFORM_ONLY.match(line)
                if system and top != "platform":
                    window_system.append(f"{os.path.relpath(path, root)}: <{system.group(1)}>")
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = os.path.dirname(match.group(1))
                if target != source:
                    edges[(source, target)].append(f"{os.path.relpath(path, root)}: {match.group(1)}")
    return edges, folders, window_system


def circles(edges):
    """The strongly connected components of more than one folder (Tarjan)."""
    graph = defaultdict(set)
    for source, target in edges:
        graph[source].add(target)
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(set(graph) | {t for targets in graph.values() for t in targets}):
        if node not in index:
            visit(node)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    edges, folders, window_system = read_edges(root)
    errors = [f"window-system header outside platform/: {site}" for site in window_system]

    for folder in sorted(folders | {target for _, target in edges}):
        if layer_of(folder) is None:
            errors.append(f"{folder} has no place in the layer order (LAYERS in {os.path.basename(__file__)})")

    print("Include graph (folder -> folders it includes, with the number of includes):")
    by_source = defaultdict(list)
    for (source, target), sites in edges.items():
        by_source[source].append((target, len(sites)))
    for source in sorted(folders):
        targets = ", ".join(f"{t} ({n})" for t, n in sorted(by_source[source]))
        print(f"  {source} -> {targets or '-'}")

    for (source, target), sites in sorted(edges.items()):
        source_rank, target_rank = layer_of(source), layer_of(target)
        if source_rank is None or target_rank is None or target_rank <= source_rank:
            continue
        errors.append(f"arrow up: {source} -> {target}\n" + "\n".join(f"    {s}" for s in sites))

    for component in circles(set(edges)):
        errors.append("circle: " + " <-> ".join(component))

    for text in errors:
        print(f"error: {text}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
