#!/usr/bin/env bash
# The HTTP streaming downloader against curl, both from the same nginx and the same file, in one
# run, wall and CPU time, nginx's CPU time and peak memory (rows of bench/report.py):
#   2000 ranges of 64 KiB spread over a 1 GiB file, 8 at once (the direct queue's transfers):
#       streaming_download_bench ranges against curl --parallel --parallel-max 8 into /dev/null
#   the 1 GiB file whole into a download folder (the normal queue):
#       streaming_download_bench whole against curl -o
#   bench/tools/cinder/cinderui/streaming/run_streaming_download_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses a 256 MiB file and 500 ranges. Needs about 2 GB free in the work folder
# (default: a new folder under $TMPDIR); removes its data. Each figure is the fastest of
# ZEL_BENCH_REPEAT runs (default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/streaming_download_bench
bench_workspace streaming-download-bench "${2:-}"
mib=1024 ranges=2000
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then mib=256 ranges=500; fi

mkdir -p "$work/served" "$work/download"
"$tool" make "$work/served" "$mib"
cat "$work/served/big.pak" >/dev/null  # warm the cache
bench_serve "$work/served"
url=http://127.0.0.1:$bench_port/

step=$(((mib << 20) / ranges / 65536 * 65536))
{
  for ((i = 0; i < ranges; i++)); do
    [ "$i" = 0 ] || echo next
    printf 'url = "%sbig.pak"\nrange = "%d-%d"\noutput = "/dev/null"\n' "$url" $((i * step)) $((i * step + 65535))
  done
} >"$work/ranges.curl"
case="streaming downloader: $ranges ranges of 64 KiB from a $mib MiB file, 8 at once (nginx)"
echo "== $case"
measure "$case" project "StreamingDownloaderHttp, direct queue" -- "$tool" ranges "$url" "$work/download" "$mib" "$ranges"
measure "$case" reference "curl --parallel --parallel-max 8" -- \
  curl -sf --noproxy '*' --parallel --parallel-max 8 -K "$work/ranges.curl"

case="streaming downloader: one $mib MiB file into the download folder (nginx)"
echo "== $case"
measure "$case" project "StreamingDownloaderHttp, normal queue" --before 'rm -f "$work/download/big.pak"' -- \
  "$tool" whole "$url" "$work/download" "$mib"
cmp -s "$work/download/big.pak" "$work/served/big.pak" || { echo "  THE DOWNLOADED FILE DIFFERS" >&2; exit 1; }
measure "$case" reference "curl -o" --before 'rm -f "$work/download/big.pak"' -- \
  curl -sf --noproxy '*' -o "$work/download/big.pak" "${url}big.pak"
bench_table
