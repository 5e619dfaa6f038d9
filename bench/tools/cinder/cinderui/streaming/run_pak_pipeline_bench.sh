#!/usr/bin/env bash
# The PAK pipeline over loopback against its stages run alone, on the same bytes in one run:
# for each mix of 256 MiB of assets in 8 PAK files (plain PAKs kept plain; ".zlib" PAKs whose
# assets the store keeps as zlib; ".lzma2" PAKs whose assets the store keeps as LZMA2):
#   project     pak_pipeline_bench run: a streaming run into an empty asset folder from nginx
#   reference   curl -o /dev/null of every PAK file (download alone)
#   reference   sha1sum of every PAK file (verification alone)
#   reference   pak_pipeline_bench codec: reading the PAKs and encoding their assets, one thread
# and, beside them, the pipeline's peak memory and the time to its last PAK download.
#   bench/tools/cinder/cinderui/streaming/run_pak_pipeline_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses 32 MiB; ZEL_BENCH_MIXES picks mixes (default "plain zlib lzma2"). Needs
# about 1.5 GB free in the work folder (default: a new folder under $TMPDIR); removes its data.
# Each figure is the fastest of ZEL_BENCH_REPEAT runs (default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/pak_pipeline_bench
bench_workspace pak-pipeline-bench "${2:-}"
mib=256
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then mib=32; fi

# One server for every mix (its root is the work folder).
bench_serve "$work"
for mix in ${ZEL_BENCH_MIXES:-plain zlib lzma2}; do
  depot=$work/$mix
  "$tool" make "$mix" "$depot" "$mib" >/dev/null
  files=$(cd "$depot/server/v1" && find . -type f \( -name "*.pak" -o -name "*.zlib" -o -name "*.lzma2" \) | sort)
  if [ "$mix" != plain ]; then files=$(printf '%s\n' $files | grep -v '\.pak$'); fi
  bytes=$(cd "$depot/server/v1" && cat $files | wc -c)
  case="PAK pipeline, $mib MiB of assets, $mix ($bytes bytes sent)"
  echo "== $case"
  base=http://127.0.0.1:$bench_port/$mix/server
  urls=()
  for f in $files; do urls+=(-o /dev/null "$base/v1/${f#./}"); done
  (cd "$depot/server/v1" && cat $files >/dev/null)  # warm the cache
  measure "$case" project "StreamingManager run (download, verify, extract, insert)" -- \
    "$tool" run "$depot" "$base/"
  read -r peak download total <"$depot/figures.txt"
  measure "$case" reference "curl -o /dev/null of every PAK file" -- curl -sf "${urls[@]}"
  paths=()
  for f in $files; do paths+=("$depot/server/v1/${f#./}"); done
  measure "$case" reference "sha1sum of every PAK file" -- sha1sum "${paths[@]}"
  measure "$case" reference "codec alone (read the PAKs, encode the assets), 1 thread" -- "$tool" codec "$depot"
  echo "  info      peak memory of the run ${peak} KiB; last PAK downloaded after ${download} s of ${total} s"
  printf '%s\tinfo\tpeak memory %s KiB, last PAK downloaded after %s s of %s s\t-\t-\t-\t-\t-\n' "$case" "$peak" \
    "$download" "$total" >>"$ZEL_BENCH_ROWS"
  rm -rf "$depot"
done
bench_table
