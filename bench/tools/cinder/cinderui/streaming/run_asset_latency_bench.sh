#!/usr/bin/env bash
# The game client's asset requests as a player's programs see them: a launcher starts the real
# "veskpatch -patch" worker, whose streaming run moves 256 MiB of PAK files over loopback (nginx),
# and a game process of its own asks the worker over the game channel, one request at a time, for
# 128 on-demand assets of 64 KiB; in one run with what they are held against. Two kinds of
# request: a stream (until data ready covers the asset) and a direct download (until the asset's
# store entry is complete). A game asks between its frames: the headline requests go out one a
# frame of 18 ms (the first frame after the last answer), so the worker's threads fall idle
# between them; the same requests back to back are shown beside. While the game runs the launcher
# throttles the worker, as it does while a game plays: the PAKs stream at a rate that makes them
# last 8 s (32 MiB/s; 4 MiB/s for the quick run's 32 MiB), longer than the game's requests, and at
# full speed once the game has ended. For each kind one case of the p50 and one of the p95
# latency, in milliseconds:
#   project    the paced requests while the PAKs stream
#   reference  the same requests in a run whose PAK transfers the launcher paused (idle)
#   floor      the same bytes straight from nginx, one range GET a frame on a kept-alive
#              connection (libcurl, one easy handle)
#   info       the requests back to back, while the PAKs stream and idle; the range GETs back to
#              back on the kept-alive connection, and on a new connection each
# and beside the p50 of streams one curl -r of an asset's bytes (a whole process, in seconds).
# x wall of the reference row: the latency under load divided by the idle one. Peak memory is the
# worker's. Under load the game asks only while the PAKs stream: a request the run's end cuts off
# is counted as such in the note (as are requests never made because the PAKs were all in first),
# and does not fail the measurement; a request left unanswered while the run goes on does.
#   bench/tools/cinder/cinderui/streaming/run_asset_latency_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses 32 MiB of PAKs. Each figure is from the run with the lowest p95 of
# ZEL_BENCH_REPEAT runs (default 3), the runs of every setting taking turns; peak memory is that
# run's.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/asset_latency_bench
veskpatch=$build/tools/cinder/cinderui/veskpatch
cmake --build "$build" --target asset_latency_bench veskpatch >/dev/null
bench_workspace asset-latency-bench "${2:-}"
mib=256
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then mib=32; fi

depot=$work/depot
bench_serve "$work"
base=http://127.0.0.1:$bench_port/depot/server
# The depot, its patch server and the installation at the version that brings the asset
# manifest (the make step patches it once through the server).
"$tool" make "$depot" "$mib" "$base" >/dev/null
(cd "$depot/server/1.0" && cat assets/*.pak >/dev/null)  # warm the cache

# The PAKs stream at a rate that makes them last this long while the game asks.
stream_seconds=8
rate_kib=$((mib * 1024 / stream_seconds))
stream_text="$mib MiB of PAKs stream ($((mib / stream_seconds)) MiB/s while the game runs)"

# take NAME COMMAND...: runs COMMAND once; keeps the line of latency-NAME.txt (count, cut off,
# planned, p50, p95, p99, peak KiB) in figures_of[NAME] when its p95 is the lowest of NAME so far
# (a run in which no request counted, p95 "-", only while there is no other).
declare -A figures_of
take() {
  local name=$1 line p50 p95 kept_p95
  shift
  "$@" >/dev/null
  line=$(cat "$depot/latency-$name.txt")
  read -r _ _ _ p50 p95 _ _ <<<"$line"
  echo "  run       $name: p50 $p50 ms, p95 $p95 ms"
  if [ -n "${figures_of[$name]:-}" ]; then
    read -r _ _ _ _ kept_p95 _ _ <<<"${figures_of[$name]}"
    [ "$p95" != - ] || return 0
    [ "$kept_p95" = - ] || awk -v a="$p95" -v b="$kept_p95" 'BEGIN { exit !(a < b) }' || return 0
  fi
  figures_of[$name]=$line
}

# rows KIND ROLE WHAT NAME: the p50 and the p95 row of the figures of NAME.
rows() {
  local kind=$1 role=$2 what=$3 count cut planned p50 p95 p99 peak note
  read -r count cut planned p50 p95 p99 peak <<<"${figures_of[$4]}"
  note="p99 $p99 ms; $count requests"
  if [ "$cut" != 0 ]; then note="$note, $cut cut off by the run's end"; fi
  if [ $((count + cut)) -lt "$planned" ]; then
    note="$note; the PAKs were all in after $((count + cut)) of $planned"
  fi
  printf '  %-9s %-8s %-64s p50 %8s ms  p95 %8s ms  p99 %8s ms  peak %.0f MiB\n' "$role" "$kind" "$what" "$p50" \
    "$p95" "$p99" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
  bench_row "asset request p50, $kind, one a frame, while $stream_text" "$role" "$what" ms "$p50" - - "$note" "$peak"
  bench_row "asset request p95, $kind, one a frame, while $stream_text" "$role" "$what" ms "$p95" - - "$note" "$peak"
}

echo "== asset requests over the game channel while $stream_text"
# The runs take turns, so that a busy machine loads them alike.
for ((round = 0; round < ZEL_BENCH_REPEAT; round++)); do
  take direct-paced "$tool" direct "$depot" "$base"
  take direct cat "$depot/latency-direct.txt"
  take direct-new cat "$depot/latency-direct-new.txt"
  for kind in stream download; do
    for pace in paced back-to-back; do
      for load in load idle; do
        take "$load-$kind-$pace" "$tool" launch "$depot" "$base" "$load" "$kind" "$pace" "$rate_kib" "$veskpatch"
      done
    done
  done
done
for kind in stream download; do
  rows "$kind" project "game process -> veskpatch -patch, one request a frame, PAKs streaming" "load-$kind-paced"
  rows "$kind" reference "the same, PAKs paused (idle)" "idle-$kind-paced"
  rows "$kind" floor "range GET from nginx, one a frame, kept-alive connection (libcurl)" direct-paced
  rows "$kind" info "game process -> veskpatch -patch, back to back, PAKs streaming" "load-$kind-back-to-back"
  rows "$kind" info "game process -> veskpatch -patch, back to back, PAKs paused (idle)" "idle-$kind-back-to-back"
  rows "$kind" info "range GET from nginx, back to back, kept-alive connection" direct
  rows "$kind" info "range GET from nginx, a new connection each" direct-new
done
range=$("$tool" range "$depot")
measure "asset request p50, stream, one a frame, while $stream_text" info \
  "curl -r of one asset's bytes (a whole process)" -- \
  curl -sf --noproxy '*' -r "$range" -o /dev/null "$base/1.0/assets/ondemand.pak"
bench_table
