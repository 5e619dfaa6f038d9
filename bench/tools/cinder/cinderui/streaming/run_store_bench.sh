#!/usr/bin/env bash
# Times the local asset store against plain reads of the same files, in one run.
#   bench/tools/cinder/cinderui/streaming/run_store_bench.sh <release-build-dir> [work-dir]
# The store files are sparse (about 700 MB of disk for 100 files of 153 MB); the data is removed.
# Each time is the best of three runs with a warm page cache.
set -euo pipefail
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/store_bench
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/store-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
timeit() { local s; s=$(now); "$@" >/dev/null; awk -v a="$(now)" -v b="$s" 'BEGIN { printf "%.3f", a - b }'; }
best() { local b="" t; for _ in 1 2 3; do t=$(timeit "$@"); b=$(awk -v t="$t" -v b="$b" 'BEGIN { print (b == "" || t < b) ? t : b }'); done; echo "$b"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== start-up over 100 full store files"
mkdir -p "$work/full"
"$tool" make "$work/full" 100 | sed 's/^/  /'
read_directories="for f in '$work'/full/assets.*; do dd if=\"\$f\" of=/dev/null bs=65536 count=1 status=none; done"
sh -c "$read_directories"  # warm the cache
t_dd=$(best sh -c "$read_directories")
t_ours=$(best "$tool" open "$work/full")
"$tool" open "$work/full" | sed 's/^/  /'
# dd starts one process per file; head reads every directory in one process.
t_head=$(best sh -c "head -q -c 65536 '$work'/full/assets.* > /dev/null")
echo "dd of each directory: ${t_dd}s  one head over all: ${t_head}s  open, check, bind: ${t_ours}s"
echo "  ratio to dd: $(ratio "$t_ours" "$t_dd")x  ratio to head: $(ratio "$t_ours" "$t_head")x"
rm -rf "$work/full"

echo "== placement on a free-space set of 100,000 blocks"
mkdir -p "$work/place"
"$tool" place "$work/place" 50000 | sed 's/^/  /'
