#!/usr/bin/env python3
"""The files of one program depend on each other in one direction only.

Usage: layering_test.py SOURCE_DIR PROGRAM NM OBJECTS [ALLOWED...]

Two graphs over the files of src/PROGRAM: which file includes which, and
which source file refers to a symbol another one defines (read from the
objects, a semicolon-separated list, with the NM given, so that calls
through inline functions of headers count too).
Every circle in either graph is printed; the run fails unless each one is
exactly one of the ALLOWED groups, given as comma-separated paths relative
to src/PROGRAM (a recursion the program needs, such as the walk of two
directory trees that compares each entry as a pair again).
"""

import os
import re
import subprocess
import sys


def strongly_connected(graph):
    """Tarjan's algorithm, iterative; returns the groups of two or more."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or node in graph.get(node, ()):
                    groups.append(sorted(group))
    return groups


def include_graph(source_dir, program):
    top = os.path.join(source_dir, "src", program)
    prefix = "src/%s/" % program
    include = re.compile(r'^\s*#\s*include\s+"%s([^"]+)"' % re.escape(prefix))
    graph = {}
    for folder, _, names in os.walk(top):
        for name in names:
            if not name.endswith((".cc", ".h")):
                continue
            path = os.path.relpath(os.path.join(folder, name), top)
            edges = graph.setdefault(path, set())
            with open(os.path.join(folder, name), encoding="utf-8") as text:
                for line in text:
                    found = include.match(line)
                    if found:
                        edges.add(found.group(1))
    return graph


def symbol_graph(program, nm, objects):
    defined, used = {}, {}
    marker = "/%s.dir/" % ("lw" + program)
    for obj in objects:
        source = obj.split(marker, 1)[-1]
        if source.endswith(".o"):
            source = source[:-2]
        listing = subprocess.run([nm, "-P", obj], capture_output=True, text=True, check=True)
        used[source] = set()
        for line in listing.stdout.splitlines():
            fields = line.split()
            if len(fields) < 2:
                continue
            symbol, kind = fields[0], fields[1]
            if kind == "U":
                used[source].add(symbol)
            elif kind in "TDBRGSC":
                # Weak definitions (W, V) are inline functions and templates
                # that every user carries a copy of; they tie no file to
                # another.
                defined.setdefault(symbol, source)
    graph = {}
    for source, symbols in used.items():
        graph[source] = {defined[s] for s in symbols if s in defined and defined[s] != source}
    return graph


def main():
    source_dir, program, nm, objects = sys.argv[1:5]
    allowed = [sorted(group.split(",")) for group in sys.argv[5:]]
    objects = [o for o in objects.split(";") if o]
    status = 0
    for title, graph in (("includes", include_graph(source_dir, program)),
                         ("references", symbol_graph(program, nm, objects))):
        edges = sum(len(e) for e in graph.values())
        print("%s: %d files, %d edges" % (title, len(graph), edges))
        for group in strongly_connected(graph):
            ok = group in allowed
            print("  %s circle: %s" % ("allowed" if ok else "FORBIDDEN", " <-> ".join(group)))
            for member in group:
                inside = sorted(graph[member] & set(group))
                print("    %s -> %s" % (member, ", ".join(inside)))
            if not ok:
                status = 1
    if status:
        print("a file above calls or includes a file below, and that one calls back up")
    return status


if __name__ == "__main__":
    sys.exit(main())
