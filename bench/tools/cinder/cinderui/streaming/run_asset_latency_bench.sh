#!/usr/bin/env bash
# The game client's asset requests while a streaming run moves 256 MiB of PAK files over loopback
# (nginx), in one run with their references:
#   project     asset_latency_bench run ... load stream|download: request to data ready (streams)
#               or to the complete store entry (direct downloads), one request at a time, while
#               the PAKs stream; p50/p95/p99 in milliseconds
#   reference   the same requests in a run whose PAK transfers are paused (idle)
#   reference   curl -r of the same bytes (one 64 KiB range GET, a whole process)
# Goal: p95 under load within 3x of the idle p95.
#   bench/tools/cinder/cinderui/streaming/run_asset_latency_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses 32 MiB of PAKs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/asset_latency_bench
bench_workspace asset-latency-bench "${2:-}"
mib=256
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then mib=32; fi

depot=$work/depot
"$tool" make "$depot" "$mib" >/dev/null
bench_serve "$work"
base=http://127.0.0.1:$bench_port/depot/server/
(cd "$depot/server/v1" && cat assets/*.pak >/dev/null)  # warm the cache
case="Asset requests while $mib MiB of PAKs stream"
echo "== $case"
for kind in stream download; do
  for load in load idle; do
    best=
    for ((i = 0; i < ZEL_BENCH_REPEAT; i++)); do
      "$tool" run "$depot" "$base" "$load" "$kind" >/dev/null
      read -r count overlapped p50 p95 p99 <"$depot/latency-$load-$kind.txt"
      if [ -z "$best" ] || awk -v a="$p95" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$p95
        line="$count $overlapped $p50 $p95 $p99"
      fi
    done
    read -r count overlapped p50 p95 p99 <<<"$line"
    role=project
    if [ "$load" = idle ]; then role=reference; fi
    what="$kind, $load: p50 $p50 ms, p95 $p95 ms, p99 $p99 ms ($count requests, $overlapped during PAKs)"
    printf '  %-9s %s\n' "$role" "$what"
    printf '%s\t%s\t%s\tms\t%s\t-\t-\t-\n' "$case" "$role" "$what" "$p95" >>"$ZEL_BENCH_ROWS"
  done
done
range=$("$tool" range "$depot")
measure "$case" reference "curl -r of one 64 KiB asset's bytes (a whole process)" -- \
  curl -sf -r "$range" -o /dev/null "${base}v1/assets/ondemand.pak"
bench_table
