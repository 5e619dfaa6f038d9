#!/usr/bin/env bash
# The game client's asset requests as a player's programs see them: a launcher starts the real
# "veskpatch -patch" worker, whose streaming run moves 256 MiB of PAK files over loopback (nginx),
# and a game process of its own asks the worker over the game channel, one request at a time, for
# 128 on-demand assets of 64 KiB; in one run with what they are held against. Two kinds of
# request: a stream (until data ready covers the asset) and a direct download (until the asset's
# store entry is complete). For each kind one case of the p50 and one of the p95 latency, in
# milliseconds:
#   project    the requests while the PAKs stream (only those made before the last PAK arrived)
#   reference  the same requests in a run whose PAK transfers the launcher paused (idle)
#   floor      the same bytes straight from nginx, one range GET each on a kept-alive connection
#   info       the same range GETs on a new connection each
# and beside the p50 of streams one curl -r of an asset's bytes (a whole process, in seconds).
# x wall of the reference row: the latency under load divided by the idle one. Peak memory is the
# worker's.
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

# take NAME COMMAND...: runs COMMAND once; keeps the line of latency-NAME.txt (count, overlapped,
# p50, p95, p99, peak KiB) in figures_of[NAME] when its p95 is the lowest of NAME so far.
declare -A figures_of
take() {
  local name=$1 line p50 p95 kept_p95
  shift
  "$@" >/dev/null
  line=$(cat "$depot/latency-$name.txt")
  read -r _ _ p50 p95 _ _ <<<"$line"
  echo "  run       $name: p50 $p50 ms, p95 $p95 ms"
  if [ -n "${figures_of[$name]:-}" ]; then
    read -r _ _ _ kept_p95 _ _ <<<"${figures_of[$name]}"
    awk -v a="$p95" -v b="$kept_p95" 'BEGIN { exit !(a < b) }' || return 0
  fi
  figures_of[$name]=$line
}

# rows KIND ROLE WHAT: the p50 and the p95 row of the figures.
rows() {
  local count overlapped p50 p95 p99 peak note
  read -r count overlapped p50 p95 p99 peak <<<"$figures"
  note="p99 $p99 ms; $count requests"
  if [ "$2" = project ]; then note="$note, $overlapped while the PAKs streamed"; fi
  printf '  %-9s %-8s %-50s p50 %8.3f ms  p95 %8.3f ms  p99 %8.3f ms  peak %.0f MiB\n' "$2" "$1" "$3" "$p50" "$p95" \
    "$p99" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
  bench_row "asset request p50, $1, while $mib MiB of PAKs stream" "$2" "$3" ms "$p50" - - "$note" "$peak"
  bench_row "asset request p95, $1, while $mib MiB of PAKs stream" "$2" "$3" ms "$p95" - - "$note" "$peak"
}

echo "== asset requests over the game channel while $mib MiB of PAKs stream"
# The runs take turns, so that a busy machine loads them alike.
for ((round = 0; round < ZEL_BENCH_REPEAT; round++)); do
  take direct "$tool" direct "$depot" "$base"
  take direct-new cat "$depot/latency-direct-new.txt"
  for kind in stream download; do
    take "load-$kind" "$tool" launch "$depot" "$base" load "$kind" "$veskpatch"
    take "idle-$kind" "$tool" launch "$depot" "$base" idle "$kind" "$veskpatch"
  done
done
for kind in stream download; do
  figures=${figures_of[load-$kind]}
  rows "$kind" project "game process -> veskpatch -patch, while the PAKs stream"
  figures=${figures_of[idle-$kind]}
  rows "$kind" reference "game process -> veskpatch -patch, PAKs paused (idle)"
  figures=${figures_of[direct]}
  rows "$kind" floor "range GET from nginx, kept-alive connection"
  figures=${figures_of[direct-new]}
  rows "$kind" info "range GET from nginx, a new connection each"
done
range=$("$tool" range "$depot")
measure "asset request p50, stream, while $mib MiB of PAKs stream" info \
  "curl -r of one asset's bytes (a whole process)" -- \
  curl -sf --noproxy '*' -r "$range" -o /dev/null "$base/1.0/assets/ondemand.pak"
bench_table
