#!/usr/bin/env python3
# Writes the line pairs of bench/collide.sh: lines crafted to collide under
# the former line hash (h = rotl(h, 7) + c per byte), lines of one 8-letter
# unit repeated 8 times, each as an old file and a copy with about 1% of the
# lines replaced, inserted or deleted. Prints how many distinct values the
# former hash gives the lines of the pair, to show what the files do to it.
# Usage: gen_collide.py crafted|repeated LINES SEED OLD NEW
import random
import sys

MASK = (1 << 64) - 1


def former_hash(line):
    h = 0
    for c in line:
        h = (((h << 7) | (h >> 57)) + c) & MASK
    return h


def crafted_lines(count, rng):
    # "A\xC0" and "B@" add the same to the former hash wherever they stand,
    # so the 2^k lines of k such pairs all take one value.
    k = 1
    while (1 << k) < 2 * count:
        k += 1
    chosen = rng.sample(range(1 << k), 2 * count)
    pairs = (b"A\xc0", b"B@")
    return [b"".join(pairs[(n >> bit) & 1] for bit in range(k)) for n in chosen]


def repeated_lines(count, rng):
    letters = b"abcdefghijklmnopqrstuvwxyz"
    return [bytes(rng.choice(letters) for _ in range(8)) * 8 for _ in range(2 * count)]


def main():
    kind, count, seed, old_name, new_name = sys.argv[1:6]
    count, rng = int(count), random.Random(int(seed))
    pool = (crafted_lines if kind == "crafted" else repeated_lines)(count, rng)
    old, spare = pool[:count], pool[count:]
    new = []
    for line in old:
        roll = rng.randrange(300)
        if roll == 0:
            continue  # deleted
        if roll == 1:
            line = spare.pop()  # replaced
        elif roll == 2:
            new.append(spare.pop())  # inserted before
        new.append(line)
    for name, lines in ((old_name, old), (new_name, new)):
        with open(name, "wb") as f:
            f.write(b"".join(line + b"\n" for line in lines))
    values = {former_hash(line) for line in old + new}
    print("%s %d: %d lines, %d distinct values of the former hash"
          % (kind, count, len(old) + len(new), len(values)))


main()
