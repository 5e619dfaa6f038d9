#!/usr/bin/env bash
# The installer's parallel extraction against 7zz on the same archives, in one run, wall and CPU
# time and peak memory (rows of bench/report.py): four solid LZMA2 archives of about 1 GiB
# unpacked in all, extracted
#   project    by the engine with four workers (vesk_install_extract_bench)
#   reference  by four "7zz x" processes started at once, one per archive
#   bench/tools/VeskInstaller/run_extract_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses a quarter of the data. Needs about 3 GB free in the work folder (default:
# a new folder under $TMPDIR); removes its data. Each figure is the fastest of ZEL_BENCH_REPEAT
# runs (default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../lib.sh"
build=$1
tool=$build/bench/tools/VeskInstaller/vesk_install_extract_bench
bench_workspace vesk-extract-bench "${2:-}"
files=64
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then files=16; fi

echo "== generating data in $work"
"$bench_python" - "$work" "$files" <<'PY'
import os, random, sys
work, files = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
words = [b"texture ", b"mesh ", b"level ", b"sound ", b"vertex\n", b"shader ", b"0x3fa2 ", b"the ", b"game "]
pool = b"".join(rnd.choice(words) for _ in range(400000))
noise = os.urandom(8 << 20)
for a in range(4):
    folder = os.path.join(work, "staging", "part%d" % a)
    os.makedirs(folder, exist_ok=True)
    for i in range(files):  # files of 4 MiB: half text-like, half incompressible
        with open(os.path.join(folder, "f%02d.bin" % i), "wb") as f:
            for j in range(4):
                if (i + j) % 2:
                    at = rnd.randrange(len(noise) - (1 << 20)); f.write(noise[at:at + (1 << 20)])
                else:
                    at = rnd.randrange(len(pool) - (1 << 20)); f.write(pool[at:at + (1 << 20)])
PY
mkdir -p "$work/source"
for a in 0 1 2 3; do
  (cd "$work/staging" && 7zz a -t7z -m0=LZMA2 -mx=3 -ms=on -bd -y "$work/source/part$a.7z" "part$a" >/dev/null)
done
rm -rf "$work/staging"
du -sh "$work/source"

cat "$work"/source/* >/dev/null  # warm the cache
case="installer: extracting 4 solid LZMA2 archives, $((files * 16)) MiB unpacked"
echo "== $case"
measure "$case" project "VeskInstallTask, 4 workers" --before 'rm -rf "$work/out-engine"' -- \
  "$tool" "$work/source" "$work/out-engine" 4
engine_failed=$bench_last_failed
# The output folder is made before the four start: each would otherwise try to create it, and
# the ones that lose the race fail ("Cannot create output directory", EEXIST). Each is waited for
# by its process id: "wait -n" finds no job left (127) for those that ended before it was called.
measure "$case" reference "4 x 7zz x at once" --before 'rm -rf "$work/out-7z"; mkdir -p "$work/out-7z"' -- bash -c '
  pids=()
  for a in "$1"/source/*.7z; do 7zz x -bd -y -o"$1/out-7z" "$a" >/dev/null & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid" || exit 1; done' _ "$work"
if [ "$engine_failed$bench_last_failed" = 00 ]; then
  diff -r "$work/out-engine" "$work/out-7z" >/dev/null && echo "  outputs identical" ||
    { echo "  THE OUTPUTS DIFFER" >&2; exit 1; }
fi
bench_table
