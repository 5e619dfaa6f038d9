#!/usr/bin/env bash
# The PAK pipeline over loopback against its stages done alone, on the same bytes in one run:
# for each mix of 256 MiB of assets in 8 PAK files (plain PAKs kept plain; ".zlib" PAKs whose
# assets the store keeps as zlib; ".lzma2" PAKs whose assets the store keeps as LZMA2):
#   project  pak_pipeline_bench run: a streaming run into an empty asset folder from nginx
#            (download, verify, decode, re-encode, store)
#   stage    curl of every PAK file from the same nginx into a folder, 4 at once (as many
#            transfers as the streaming downloader runs)
#   stage    OpenSSL's SHA-1 of every PAK file in 1 MiB reads, one file after the other (the
#            pipeline hashes on one thread, as the bytes arrive)
#   stage    pak_pipeline_bench codec: the PAKs read and their assets converted into the form the
#            store keeps, on as many threads as the run had PAK processor threads
# The table adds the slowest stage alone and the sum of the stages as references. Every row has
# its wall and CPU time and its peak memory. Beside them: the codec on one thread (once), and when
# the run's last PAK download ended. Writing into the store is no stage of its own (it costs about
# a copy of the bytes).
#   bench/tools/cinder/cinderui/streaming/run_pak_pipeline_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses 32 MiB; ZEL_BENCH_MIXES picks mixes (default "plain zlib lzma2"). Needs
# about 1.5 GB free in the work folder (default: a new folder under $TMPDIR); removes its data.
# Each figure is the fastest of ZEL_BENCH_REPEAT runs (default 3), the sides taking turns.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/pak_pipeline_bench
sha1_floor=$build/bench/tools/cinder/sha1_floor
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
  paths=()
  for f in $files; do
    urls+=(-o "$work/curl/$(basename "$f")" "$base/v1/${f#./}")
    paths+=("$depot/server/v1/${f#./}")
  done
  (cd "$depot/server/v1" && cat $files >/dev/null)  # warm the cache
  # The sides take turns, ZEL_BENCH_REPEAT rounds of one run each, so that a busy machine loads
  # them alike; the table keeps each side's fastest run.
  for ((round = 0; round < ZEL_BENCH_REPEAT; round++)); do
    # The last run's store and downloads go before the clock starts, as curl's folder does.
    ZEL_BENCH_REPEAT=1 measure "$case" project "StreamingManager run (download, verify, extract, insert)" \
      --before 'rm -rf "$depot/game/assets" "$depot/download"' -- "$tool" run "$depot" "$base/"
    read -r _ download total threads inserted <"$depot/figures.txt"
    ZEL_BENCH_REPEAT=1 measure "$case" stage "download: curl of every PAK file, 4 at once" \
      --before 'rm -rf "$work/curl"; mkdir -p "$work/curl"' -- curl -sf --noproxy '*' --parallel --parallel-max 4 "${urls[@]}"
    ZEL_BENCH_REPEAT=1 measure "$case" stage "verify: OpenSSL SHA-1 of every PAK file, 1 MiB reads" -- \
      "$sha1_floor" hash "${paths[@]}"
    ZEL_BENCH_REPEAT=1 measure "$case" stage "codec: read the PAKs, convert the assets, $threads threads" -- \
      "$tool" codec "$depot" "$threads"
  done
  rm -rf "$work/curl"
  # Beside them the codec on one thread, once: its CPU time without other threads of the same work
  # competing for the caches and the memory.
  ZEL_BENCH_REPEAT=1 measure "$case" info "codec on 1 thread (its CPU time alone)" -- "$tool" codec "$depot" 1
  # The make step writes 4 assets a MiB; the codec stage converts every one of them.
  note="$threads PAK processor threads; $inserted of $((mib * 4)) assets inserted"
  echo "  info      last PAK downloaded after ${download} s of the run's ${total} s; $note"
  bench_row "$case" info "last PAK downloaded after ${download} s of ${total} s (the run's last)" - - - - "$note"
  rm -rf "$depot"
done
bench_table
