#!/usr/bin/env bash
# The patch engine's offline operations against the strongest reference tool and the physical
# floor, on the same data in the same run, wall and CPU time (rows of bench/report.py):
#   LZMA2 decoding      engine against xz -dc (decoding is bound by the processor: xz's own
#                       decoder is the floor too)
#   manifest digests    engine against OpenSSL's SHA-1 with the engine's parallelism (one file
#                       at a time); floor: reading every file once
#   applying a patch    engine against the floor: OpenSSL's SHA-1 of the old tree and a copy of
#                       the new tree hashed as it passes, in 1 MiB reads (sha1_floor copy: the
#                       engine checks both trees); xdelta3 -d beside it
# Every input is read once before it is timed: the page cache is warm for every side.
#   bench/tools/cinder/run_core_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses a tenth of the data (a smoke run). The full run needs about 9 GB free in
# the work folder (default: a new folder under $TMPDIR) and removes its data.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinder_core_bench
sha1_floor=$build/bench/tools/cinder/sha1_floor
bench_workspace cinder-bench "${2:-}"
quick=${ZEL_BENCH_QUICK:-0}
if [ "$quick" = 1 ]; then
  mixed_mib=64 tree_files=1000 part_files=8
else
  mixed_mib=512 tree_files=10000 part_files=64
fi

echo "== generating data in $work"
"$bench_python" - "$work" "$mixed_mib" "$tree_files" "$part_files" <<'PY'
import os, random, sys
work, mixed_mib, tree_files, part_files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(1)
words = [b"patch ", b"manifest ", b"bundle ", b"delta ", b"version\n", b"file ", b"digest ", b"0x1f2e ", b"the ", b"engine "]
pool = b"".join(rnd.choice(words) for _ in range(700000))  # about 4.5 MiB of text-like bytes
def mixed_block(i):
    kind = i % 4
    if kind == 0: return os.urandom(1 << 20)
    if kind == 1:
        at = rnd.randrange(len(pool) - (1 << 20)); return pool[at:at + (1 << 20)]
    if kind == 2: return bytes(range(256)) * 4096
    b = bytearray(pool[:1 << 20])
    for _ in range(2000): b[rnd.randrange(len(b))] = rnd.randrange(256)
    return bytes(b)
with open(os.path.join(work, "mixed.bin"), "wb") as f:
    for i in range(mixed_mib): f.write(mixed_block(i))
# about 2 GiB in 10000 files (average 210 KiB)
tree = os.path.join(work, "tree")
blob = os.urandom(64 << 20)
for i in range(tree_files):
    d = os.path.join(tree, "d%02d" % (i % 100)); os.makedirs(d, exist_ok=True)
    size = rnd.randrange(1, 429497)
    at = rnd.randrange(len(blob) - size)
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f: f.write(blob[at:at + size])
# 1 GiB version in 64 files of 16 MiB; the next version changes 10% of the bytes
for name in ("old", "new"): os.makedirs(os.path.join(work, name), exist_ok=True)
for i in range(part_files):
    data = bytearray(os.urandom(16 << 20))
    open(os.path.join(work, "old", "part%02d.dat" % i), "wb").write(data)
    changed = 0
    while changed < len(data) // 10:
        n = rnd.randrange(1000, 64000); at = rnd.randrange(len(data) - n)
        data[at:at + n] = os.urandom(n); changed += n
    open(os.path.join(work, "new", "part%02d.dat" % i), "wb").write(data)
PY

lz_case="LZMA2 decoding, $mixed_mib MiB mixed data"
echo "== $lz_case"
xz --format=raw --lzma2=preset=1,dict=16MiB -c "$work/mixed.bin" >"$work/mixed.raw"
# The engine's file is the property byte of a 16 MiB dictionary followed by the raw stream.
{ printf '\x18'; cat "$work/mixed.raw"; } >"$work/mixed.lz2"
rm "$work/mixed.bin"
cat "$work/mixed.raw" "$work/mixed.lz2" >/dev/null
measure "$lz_case" project "engine Lzma2DecompressFile" -- "$tool" decompress "$work/mixed.lz2" /dev/null
measure "$lz_case" reference "xz --format=raw -dc" -- xz --format=raw --lzma2=dict=16MiB -dc "$work/mixed.raw"
rm -f "$work"/mixed.*

tree_bytes=$(du -sb "$work/tree" | cut -f1)
dg_case="manifest digests, $tree_files files, $((tree_bytes >> 20)) MiB"
echo "== $dg_case (one file at a time, as the engine works)"
find "$work/tree" -type f -print0 | sort -z >"$work/tree.list"
xargs -0 cat <"$work/tree.list" >/dev/null  # warm the cache
measure "$dg_case" project "engine GenerateManifest (SHA-1, 1 thread)" -- "$tool" digests "$work/tree"
measure "$dg_case" reference "openssl dgst -sha1, xargs -P1" -- xargs -0 -a "$work/tree.list" -P1 -n 1000 openssl dgst -sha1
measure "$dg_case" floor "cat of every file, xargs -P1" -- \
  "${bench_reused_buffer[@]}" xargs -0 -a "$work/tree.list" -P1 -n 1000 cat
rm -rf "$work/tree" "$work/tree.list"

ap_bytes=$(du -sb "$work/new" | cut -f1)
ap_case="applying a patch, $part_files x 16 MiB, 10% changed"
echo "== $ap_case"
"$tool" prepare "$work/old" "$work/new" "$work/server" >/dev/null 2>&1
mkdir -p "$work/xd" "$work/xdout"
for f in "$work"/old/*.dat; do
  b=$(basename "$f")
  xdelta3 -e -f -s "$f" "$work/new/$b" "$work/xd/$b.vcdiff"
done
cat "$work"/old/* "$work"/new/* "$work"/server/* "$work"/xd/* >/dev/null
measure "$ap_case" project "engine ApplyPatch (checks old and new)" \
  --before 'rm -rf "$work/rebuilt"; sync' -- "$tool" apply "$work/server" "$work/old" "$work/rebuilt"
if cmp -s <(cat "$work"/rebuilt/*) <(cat "$work"/new/*); then
  echo "  rebuilt tree equals the new tree"
else
  echo "  REBUILT TREE DIFFERS" >&2
  exit 1
fi
rm -rf "$work/rebuilt"
# The floor: the new tree written once, and the old and the new tree hashed once each, as the
# engine checks every old file before and every new file after it builds it; the new bytes are
# hashed as they are copied, in 1 MiB reads (openssl dgst reads 8 KiB at a time).
measure "$ap_case" floor "SHA-1 of old + copy of new hashed on the way, 1 MiB reads" \
  --before 'rm -rf "$work/copy"; sync' -- "$sha1_floor" copy "$work/old" "$work/new" "$work/copy"
if cmp -s <(cat "$work"/copy/*) <(cat "$work"/new/*); then
  echo "  the floor's copy equals the new tree"
else
  echo "  THE FLOOR'S COPY DIFFERS" >&2
  exit 1
fi
rm -rf "$work/copy"
measure "$ap_case" info "xdelta3 -d per file (no checks)" \
  --before 'rm -rf "$work/xdout"; mkdir -p "$work/xdout"; sync' -- bash -c '
    for f in "$1"/old/*.dat; do
      b=${f##*/}
      xdelta3 -d -f -s "$f" "$1/xd/$b.vcdiff" "$1/xdout/$b"
    done' _ "$work"
rm -rf "$work/xdout"
bench_table
