#!/usr/bin/env bash
# What the worker process costs: the director benchmark's update (a 1.0 installation of FILES
# files of MIB MiB patched to a 2.0 in which 10% of the bytes changed, over loopback HTTP from the
# project's test server) done by
#   in-process: cinder-patch running the patching director in its own process (the reference)
#   worker:     cinder-patch --worker veskpatch, the launcher's way: a patch runner starts
#               veskpatch -patch, which runs the same director and reports every line, phase and
#               progress record over the shared-memory channel
# alternately, ROUNDS times each, on a fresh copy of the 1.0 installation every time.
# Usage: run_worker_bench.sh [BUILD_DIR] [FILES] [MIB_PER_FILE] [ROUNDS]   (Release build expected)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../../.." && pwd)
build=${1:-$root/build/release}
files=${2:-16}
mib=${3:-64}
rounds=${4:-3}
programs=$build/tools/cinder/programs
veskpatch=$build/tools/cinder/cinderui/shell/veskpatch
for t in cinder-patch cinder-mkserver veskpatch; do cmake --build "$build" --target "$t" >/dev/null; done
work=$(mktemp -d "${TMPDIR:-/tmp}/worker-bench.XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Making 2 x $files files of $mib MiB in $work"
python3 "$root/bench/tools/cinder/make_update_trees.py" "$work" "$files" "$mib"
mkdir -p "$work/install"
cp -r "$work/v1/." "$work/install/"
"$programs/cinder-mkserver" --no-zero --old-manifest "$work/install/manifest.txt" \
  "$work/v1" 1.0 "$work/v2" 2.0 "$work/server" >/dev/null
cp "$work/install/manifest.txt" "$work/v1-manifest.txt"

python3 "$root/tests/support/zel_test_server.py" --root "$work/server" --certs "$work/certs" --forever \
  >"$work/ports.json" 2>/dev/null &
server_pid=$!
for _ in $(seq 1 200); do [ -s "$work/ports.json" ] && break; sleep 0.1; done
port=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http"])' "$work/ports.json")
cat >"$work/depot.xml" <<XML
<Config><Depots><Depot Name="Bench">
  <RemoteUrl>http://127.0.0.1:$port</RemoteUrl><LocalDir>$work/install</LocalDir>
  <DownloadDir>$work/download</DownloadDir><ApplyDir>$work/apply</ApplyDir><OldDir>$work/old</OldDir>
</Depot></Depots></Config>
XML

# One timed update from a fresh 1.0 installation; prints the seconds.
run() {
  rm -rf "$work/install" "$work/download" "$work/apply" "$work/old"
  mkdir -p "$work/install"
  cp -r "$work/v1/." "$work/install/"
  cp "$work/v1-manifest.txt" "$work/install/manifest.txt"
  sync
  local t0 t1
  t0=$(date +%s.%N)
  "$programs/cinder-patch" "$@" "$work/depot.xml" >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; exit 1; }
  t1=$(date +%s.%N)
  grep -q "Result code: 10" "$work/run.log" || { cat "$work/run.log" >&2; exit 1; }
  diff -r -x manifest.txt "$work/install" "$work/v2" >/dev/null || { echo "installation differs from 2.0" >&2; exit 1; }
  python3 -c "print(round($t1 - $t0, 3))"
}

inproc=()
worker=()
for r in $(seq 1 "$rounds"); do
  a=$(run)
  b=$(run --worker "$veskpatch")
  echo "  round $r: in-process $a s, worker $b s"
  inproc+=("$a")
  worker+=("$b")
done
python3 - "${inproc[*]}" "${worker[*]}" <<'PY'
import statistics, sys
a = [float(x) for x in sys.argv[1].split()]
b = [float(x) for x in sys.argv[2].split()]
ma, mb = statistics.median(a), statistics.median(b)
print(f"in-process (cinder-patch)        median {ma:.2f} s")
print(f"worker (cinder-patch --worker)   median {mb:.2f} s")
print(f"speed of the worker run relative to in-process: {ma / mb:.3f}x")
PY
