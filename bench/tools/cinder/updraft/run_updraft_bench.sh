#!/usr/bin/env bash
# The self-updater's whole job against the command-line tools doing the same, in one run and from
# the same nginx over HTTPS (the updater speaks nothing else): a signed package of 200 MiB
#   project    updraft_bench run: DownloadJob into a file, then CheckUpdateSignature (the
#              Authenticode signature and the signer's name)
#   reference  curl --cacert into a file, then osslsigncode verify
# wall and CPU time, nginx's CPU time and peak memory (rows of bench/report.py).
#   bench/tools/cinder/updraft/run_updraft_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses a package of 32 MiB. Each figure is the fastest of ZEL_BENCH_REPEAT runs
# (default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/updraft/updraft_bench
bench_workspace updraft-bench "${2:-}"
mib=200
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then mib=32; fi

mkdir -p "$work/served"
declare -A files
while read -r name path; do files[$name]=$path; done < <("$tool" make "$work/served" "$mib")
cat "$work/served/vesk-live.exe" >/dev/null  # warm the cache
bench_serve "$work/served" "${files[server]}" "${files[server-key]}"
# The name the test server certificate carries.
url=https://localhost:$bench_tls_port/vesk-live.exe

case="self-updater: download and check a signed $mib MiB package (nginx, HTTPS)"
echo "== $case"
measure "$case" project "updraft: DownloadJob + CheckUpdateSignature" --before 'rm -f "$work/updraft.exe"' -- \
  "$tool" run "$url" "${files[ca]}" "${files[signing-root]}" "$work/updraft.exe"
measure "$case" reference "curl + osslsigncode verify" --before 'rm -f "$work/curl.exe"' -- bash -c '
  curl -sS --fail --noproxy "*" --cacert "$1" -o "$3" "$2" && osslsigncode verify -CAfile "$4" -in "$3" >/dev/null' \
  _ "${files[ca]}" "$url" "$work/curl.exe" "${files[signing-root]}"
bench_table
