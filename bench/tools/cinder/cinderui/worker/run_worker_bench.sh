#!/usr/bin/env bash
# What the worker process costs: the update of run_director_bench.sh (a 1.0 installation of FILES
# files of MIB MiB patched to a 2.0 in which 10% of the bytes changed, served over loopback HTTP
# by nginx) done by
#   project    cinder-patch --worker veskpatch, the launcher's way: a patch runner starts
#              veskpatch -patch, which runs the director and reports every line, phase and
#              progress record over the shared-memory channel
#   reference  cinder-patch running the same director in its own process
# alternately, each on a fresh copy of the 1.0 installation; wall and CPU time of every process of
# the side, nginx's CPU time and peak memory (rows of bench/report.py).
#   bench/tools/cinder/cinderui/worker/run_worker_bench.sh <release-build-dir> [FILES] [MIB_PER_FILE]
# Each figure is the fastest of ZEL_BENCH_REPEAT runs (default 3) of that side.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
files=${2:-16}
mib=${3:-64}
programs=$build/tools/cinder/programs
veskpatch=$build/tools/cinder/cinderui/veskpatch
cmake --build "$build" --target cinder-patch cinder-mkserver veskpatch >/dev/null
bench_workspace worker-bench

echo "Making 2 x $files files of $mib MiB in $work"
"$bench_python" "$bench_root/bench/tools/cinder/make_update_trees.py" "$work" "$files" "$mib"
mkdir -p "$work/install"
cp -r "$work/v1/." "$work/install/"
"$programs/cinder-mkserver/cinder-mkserver" --no-zero --old-manifest "$work/install/manifest.txt" \
  "$work/v1" 1.0 "$work/v2" 2.0 "$work/server" >/dev/null
cp "$work/install/manifest.txt" "$work/v1-manifest.txt"
bench_serve "$work/server"
cat >"$work/depot.xml" <<XML
<Config><Depots><Depot Name="Bench">
  <RemoteUrl>http://127.0.0.1:$bench_port</RemoteUrl><LocalDir>$work/install</LocalDir>
  <DownloadDir>$work/download</DownloadDir><ApplyDir>$work/apply</ApplyDir><OldDir>$work/old</OldDir>
</Depot></Depots></Config>
XML

# A fresh 1.0 installation before every run, its files and the server's in the page cache.
reset() {
  rm -rf "$work/install" "$work/download" "$work/apply" "$work/old"
  mkdir -p "$work/install"
  cp -r "$work/v1/." "$work/install/"
  cp "$work/v1-manifest.txt" "$work/install/manifest.txt"
  cat "$work"/install/data/* "$work"/server/2.0/* >/dev/null 2>&1 || true
  sync
}
check() {
  diff -r -x manifest.txt "$work/install" "$work/v2" >/dev/null || { echo "  $1: INSTALLATION DIFFERS FROM 2.0" >&2; exit 1; }
}

case="whole update through the worker process, $files x $mib MiB, 10% changed (nginx)"
echo "== $case"
# The two take turns, so that a busy machine loads them alike; the table keeps the fastest of each.
for ((round = 0; round < ZEL_BENCH_REPEAT; round++)); do
  ZEL_BENCH_REPEAT=1 measure "$case" project "cinder-patch --worker veskpatch (runner + worker)" --before reset -- \
    "$programs/cinder-patch/cinder-patch" --worker "$veskpatch" "$work/depot.xml"
  check worker
  ZEL_BENCH_REPEAT=1 measure "$case" reference "cinder-patch, the director in one process" --before reset -- \
    "$programs/cinder-patch/cinder-patch" "$work/depot.xml"
  check in-process
done
bench_table
