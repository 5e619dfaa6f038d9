#!/usr/bin/env python3
# make_update_trees.py WORK FILES MIB: a 1.0 tree (WORK/v1/data) of FILES files of MIB MiB each and
# a 2.0 tree (WORK/v2/data) in which 10% of the bytes changed, in 8 regions per file. The content
# is half random, half text-like, so it compresses like game data, not trivially. Deterministic.
import os, random, sys
work, files, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(7)
size = mib << 20
os.makedirs(f"{work}/v1/data"); os.makedirs(f"{work}/v2/data")
# Text-like content: compressible like game data, not trivially so.
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(4096)]
def text(n):
    out = bytearray()
    while len(out) < n:
        out += b" ".join(rng.choices(words, k=512)) + b"\n"
    return bytes(out[:n])
for i in range(files):
    old = bytearray(rng.randbytes(size // 2) + text(size - size // 2))
    new = bytearray(old)
    # 10% of the bytes change, in 8 regions spread over the file.
    region = size // 80
    for r in range(8):
        at = r * (size // 8) + rng.randrange(size // 8 - region)
        new[at:at + region] = text(region)
    open(f"{work}/v1/data/part{i:02d}.pak", "wb").write(old)
    open(f"{work}/v2/data/part{i:02d}.pak", "wb").write(new)
