#!/usr/bin/env bash
# End-to-end update benchmark: a 1.0 installation of about 1 GiB (16 files of 64 MiB) patched
# to a 2.0 in which 10% of the bytes changed, over loopback HTTP from the project's test server.
#   engine:    cinder-patch (versions, manifests, download, digest checks, LZMA2 decompression,
#              application, final verification)
#   reference: the same update done by curl + xz + xdelta3 in a shell pipeline (download the
#              xz-compressed xdelta3 deltas, decompress, apply)
# Usage: run_director_bench.sh [BUILD_DIR] [FILES] [MIB_PER_FILE]   (Release build expected)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=${1:-$root/build/release}
files=${2:-16}
mib=${3:-64}
for t in cinder-patch cinder-mkserver; do
  [ -x "$build/tools/cinder/programs/$t" ] || cmake --build "$build" --target "$t" >/dev/null
done
work=$(mktemp -d "${TMPDIR:-/tmp}/director-bench.XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
calc() { python3 -c "print($1)"; }

echo "Making 2 x $files files of $mib MiB in $work"
python3 "$root/bench/tools/cinder/make_update_trees.py" "$work" "$files" "$mib"

echo "Preparing the patch server (not timed)"
t0=$(date +%s.%N)
mkdir -p "$work/install"
cp -r "$work/v1/." "$work/install/"
"$build/tools/cinder/programs/cinder-mkserver" --no-zero --old-manifest "$work/install/manifest.txt" \
  "$work/v1" 1.0 "$work/v2" 2.0 "$work/server" >/dev/null
mkdir -p "$work/server/ref"
for f in "$work"/v1/data/*.pak; do
  name=$(basename "$f")
  xdelta3 -e -9 -B 500000000 -s "$f" "$work/v2/data/$name" "$work/server/ref/$name.vcdiff"
  xz -T1 -6 "$work/server/ref/$name.vcdiff"
done
t1=$(date +%s.%N)
echo "  prepared in $(calc "round($t1 - $t0, 2)") s; engine download $(du -sb "$work/server/2.0" --exclude=recovery | cut -f1) bytes," \
     "reference download $(du -sb "$work/server/ref" | cut -f1) bytes"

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
sync

echo "Engine: cinder-patch"
t0=$(date +%s.%N)
"$build/tools/cinder/programs/cinder-patch" "$work/depot.xml" >"$work/engine.log" 2>&1
t1=$(date +%s.%N)
engine=$(calc "round($t1 - $t0, 2)")
grep "Result code" "$work/engine.log"
diff -r -x manifest.txt "$work/install" "$work/v2" >/dev/null && echo "  installation equals 2.0"

echo "Reference: curl + xz + xdelta3"
mkdir -p "$work/ref-install/data" "$work/ref-dl"
sync
t0=$(date +%s.%N)
for f in "$work"/v1/data/*.pak; do
  name=$(basename "$f")
  curl -sf -o "$work/ref-dl/$name.vcdiff.xz" "http://127.0.0.1:$port/ref/$name.vcdiff.xz"
  xz -d "$work/ref-dl/$name.vcdiff.xz"
  xdelta3 -d -B 500000000 -s "$f" "$work/ref-dl/$name.vcdiff" "$work/ref-install/data/$name"
done
t1=$(date +%s.%N)
reference=$(calc "round($t1 - $t0, 2)")
diff -r "$work/ref-install" "$work/v2" >/dev/null && echo "  reference result equals 2.0"

echo
printf "engine    %.2f s\nreference %.2f s\nratio (reference / engine) %.2f\n" "$engine" "$reference" \
  "$(calc "$reference / $engine")"
