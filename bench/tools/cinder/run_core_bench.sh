#!/usr/bin/env bash
# Times the patch engine's offline operations against reference tools on the same data, in one run.
#   bench/tools/cinder/run_core_bench.sh <release-build-dir> [work-dir]
# Needs about 9 GB free in the work folder (default: a new folder under $TMPDIR); removes its data.
set -euo pipefail
build=$1
tool=$build/bench/tools/cinder/cinder_core_bench
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/cinder-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
timeit() { local s; s=$(now); "$@" >/dev/null; awk -v a="$(now)" -v b="$s" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== generating data in $work"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rnd = random.Random(1)
words = [b"patch ", b"manifest ", b"bundle ", b"delta ", b"version\n", b"file ", b"digest ", b"0x1f2e ", b"the ", b"engine "]
pool = b"".join(rnd.choice(words) for _ in range(700000))  # about 4.5 MiB of text-like bytes
def mixed_block(i):
    kind = i % 4
    if kind == 0: return os.urandom(1 << 20)
    if kind == 1: 
        at = rnd.randrange(len(pool) - (1 << 20)); return pool[at:at + (1 << 20)]
    if kind == 2: return bytes(range(256)) * 4096
    b = bytearray(pool[:1 << 20]); 
    for _ in range(2000): b[rnd.randrange(len(b))] = rnd.randrange(256)
    return bytes(b)
with open(os.path.join(work, "mixed.bin"), "wb") as f:
    for i in range(512): f.write(mixed_block(i))
# ~2 GiB in 10000 files
tree = os.path.join(work, "tree")
blob = os.urandom(64 << 20)
for i in range(10000):
    d = os.path.join(tree, "d%02d" % (i % 100)); os.makedirs(d, exist_ok=True)
    size = rnd.randrange(1, 429497)
    at = rnd.randrange(len(blob) - size)
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f: f.write(blob[at:at + size])
# 1 GiB version in 64 files of 16 MiB; the next version changes 10% of the bytes
for name in ("old", "new"): os.makedirs(os.path.join(work, name), exist_ok=True)
for i in range(64):
    data = bytearray(os.urandom(16 << 20))
    open(os.path.join(work, "old", "part%02d.dat" % i), "wb").write(data)
    changed = 0
    while changed < len(data) // 10:
        n = rnd.randrange(1000, 64000); at = rnd.randrange(len(data) - n)
        data[at:at + n] = os.urandom(n); changed += n
    open(os.path.join(work, "new", "part%02d.dat" % i), "wb").write(data)
PY

echo "== LZMA2 decoding of a 512 MiB mixed file"
xz --format=raw --lzma2=preset=1,dict=16MiB -c "$work/mixed.bin" > "$work/mixed.raw"
# The engine's file is the property byte of a 16 MiB dictionary followed by the raw stream.
{ printf '\x18'; cat "$work/mixed.raw"; } > "$work/mixed.lz2"
rm "$work/mixed.bin"
xz --format=raw --lzma2=dict=16MiB -dc "$work/mixed.raw" > /dev/null  # warm the cache
t_xz=$(timeit sh -c "xz --format=raw --lzma2=dict=16MiB -dc '$work/mixed.raw' > /dev/null")
t_ours=$(timeit "$tool" decompress "$work/mixed.lz2" /dev/null)
echo "xz -dc: ${t_xz}s  engine: ${t_ours}s  engine speed relative to xz: $(ratio "$t_xz" "$t_ours")x"
rm -f "$work"/mixed.*

echo "== manifest digests over 10000 files (about 2 GiB)"
find "$work/tree" -type f -print0 | xargs -0 cat > /dev/null  # warm the cache
t_sha=$(timeit sh -c "find '$work/tree' -type f -print0 | xargs -0 sha1sum > /dev/null")
t_ours=$(timeit "$tool" digests "$work/tree")
echo "sha1sum: ${t_sha}s  engine: ${t_ours}s  engine speed relative to sha1sum: $(ratio "$t_sha" "$t_ours")x"
rm -rf "$work/tree"

echo "== applying a 1 GiB version with 10% changed"
"$tool" prepare "$work/old" "$work/new" "$work/server" > /dev/null
mkdir -p "$work/xd" "$work/xdout"
for f in "$work"/old/*.dat; do b=$(basename "$f"); xdelta3 -e -f -s "$f" "$work/new/$b" "$work/xd/$b.vcdiff"; done
cat "$work"/old/* "$work"/server/* "$work"/xd/* > /dev/null
t_xd=$(timeit sh -c "for f in '$work'/old/*.dat; do b=\$(basename \$f); xdelta3 -d -f -s \$f '$work'/xd/\$b.vcdiff '$work'/xdout/\$b; done")
rm -rf "$work/xdout"
t_ours=$(timeit "$tool" apply "$work/server" "$work/old" "$work/rebuilt")
cmp -s <(cat "$work"/rebuilt/*) <(cat "$work"/new/*) && echo "rebuilt tree equals the new tree" || echo "REBUILT TREE DIFFERS"
rm -rf "$work/rebuilt"
t_cp=$(timeit cp -r "$work/new" "$work/copy")
echo "xdelta3 -d: ${t_xd}s  engine: ${t_ours}s  cp -r floor: ${t_cp}s  engine speed relative to xdelta3: $(ratio "$t_xd" "$t_ours")x"
