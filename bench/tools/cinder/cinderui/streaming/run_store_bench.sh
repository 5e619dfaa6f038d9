#!/usr/bin/env bash
# The local asset store against plain reads of the same files, in one run, wall and CPU time and
# peak memory (rows of bench/report.py):
#   start-up over 100 full store files   store_bench open (open and check every file, collect the
#                                        free space, bind every entry) against one head reading
#                                        every file's first 64 KiB (its directory); dd of each
#                                        file's directory, a process each, beside them
#   placement                            store_bench place: 50,000 placements on a free-space set
#                                        fragmented into 100,000 blocks (the whole process, the
#                                        fragmenting included; the placements' own time beside it)
#   bench/tools/cinder/cinderui/streaming/run_store_bench.sh <release-build-dir> [work-dir]
# The store files are sparse (about 700 MB of disk for 100 files of 153 MB); the data is removed.
# ZEL_BENCH_QUICK=1 uses 20 files. Each figure is the fastest of ZEL_BENCH_REPEAT runs (default 3)
# with a warm page cache.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/store_bench
bench_workspace store-bench "${2:-}"
files=100
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then files=20; fi

case="asset store start-up over $files full store files"
echo "== $case"
mkdir -p "$work/full"
"$tool" make "$work/full" "$files" | sed 's/^/  /'
head -q -c 65536 "$work"/full/assets.* >/dev/null  # warm the cache
measure "$case" project "store_bench open: open, check, bind every entry" -- "$tool" open "$work/full"
measure "$case" reference "head -c 64 KiB of every file (its directory), one process" -- \
  bash -c 'exec head -q -c 65536 "$@"' _ "$work"/full/assets.*
measure "$case" info "dd of each file's first 64 KiB, a process each" -- bash -c '
  for f in "$@"; do dd if="$f" of=/dev/null bs=65536 count=1 status=none; done' _ "$work"/full/assets.*
rm -rf "$work/full"

case="asset store placement: 50,000 assets on 100,000 free blocks"
echo "== $case"
fresh_place='rm -rf "$work/place"; mkdir -p "$work/place"'
measure "$case" project "store_bench place (fragmenting included)" --before "$fresh_place" -- \
  "$tool" place "$work/place" 50000
eval "$fresh_place"
# "100000 free blocks before, 50000 placements in 0.147 s: 340836 placements per second"
read -r seconds rate < <("$tool" place "$work/place" 50000 | sed -E 's/.* in ([0-9.]+) s: ([0-9]+) .*/\1 \2/')
echo "  info      the 50,000 placements alone: $seconds s, $rate a second"
bench_row "$case" info "PlaceAsset alone, the 50,000 placements" s "$seconds" - - "$rate placements a second"
bench_table
