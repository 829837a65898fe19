#!/usr/bin/env python3
"""Writes a pair of text files for diff's benchmark: LINES lines of 3 to 12
words (2 to 9 letters each, from a fixed 5,000-word vocabulary), and a copy
with 1% of the lines edited at scattered places (40% of the edits replace a
line, 30% insert one, 30% delete one). The seed is fixed, so every run
writes the same bytes.

Usage: gen_pair.py LINES OLD NEW
"""
import random
import sys

SEED = 20261220
VOCABULARY_SIZE = 5000
EDIT_FRACTION = 0.01


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    lines, old_name, new_name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    rng = random.Random(SEED)
    letters = "abcdefghijklmnopqrstuvwxyz"
    vocabulary = set()
    while len(vocabulary) < VOCABULARY_SIZE:
        vocabulary.add("".join(rng.choices(letters, k=rng.randint(2, 9))))
    vocabulary = sorted(vocabulary)

    def line():
        return " ".join(rng.choices(vocabulary, k=rng.randint(3, 12))) + "\n"

    old = [line() for _ in range(lines)]
    edits = int(lines * EDIT_FRACTION)
    kinds = ["change"] * 4 + ["insert"] * 3 + ["delete"] * 3
    # Distinct positions, so that every edit stays a separate change.
    where = dict(zip(rng.sample(range(lines), edits), (rng.choice(kinds) for _ in range(edits))))
    new = []
    for i, text in enumerate(old):
        kind = where.get(i)
        if kind is None:
            new.append(text)
        elif kind == "change":
            new.append(line())
        elif kind == "insert":
            new.append(text)
            new.append(line())
        # "delete": the line is left out
    with open(old_name, "w") as f:
        f.writelines(old)
    with open(new_name, "w") as f:
        f.writelines(new)


if __name__ == "__main__":
    main()
