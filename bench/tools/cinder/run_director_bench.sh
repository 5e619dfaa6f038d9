#!/usr/bin/env bash
# End-to-end update benchmark: a 1.0 installation of about 1 GiB (16 files of 64 MiB) patched to
# a 2.0 in which 10% of the bytes changed, served over loopback HTTP by nginx (the server depots
# are served by in practice, so that the server is not the limit). Wall and CPU time of both
# sides and nginx's CPU time (rows of bench/report.py):
#   engine:    cinder-patch (versions, manifests, download with 4 transfers, digest checks of the
#              downloads, LZMA2 decompression, application with its checks, final verification)
#   reference: curl + xz + xdelta3, four files at a time (xargs -P4, the engine's transfers):
#              per file it downloads the xz-compressed xdelta3 delta, checks its SHA-1, decodes
#              it, applies it and checks the SHA-1 of the result, as the engine checks its
#              downloads and its result
# The reference's deltas are made with xdelta3's best settings and xz, as close to the engine's
# download as these tools come (about a quarter more bytes); the note column gives both.
# Usage: run_director_bench.sh [BUILD_DIR] [FILES] [MIB_PER_FILE]   (Release build expected)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../lib.sh"
build=${1:-$bench_root/build/release}
files=${2:-16}
mib=${3:-64}
for t in cinder-patch cinder-mkserver; do
  [ -x "$build/tools/cinder/programs/$t/$t" ] || cmake --build "$build" --target "$t" >/dev/null
done
bench_workspace director-bench

echo "Making 2 x $files files of $mib MiB in $work"
"$bench_python" "$here/make_update_trees.py" "$work" "$files" "$mib"

echo "Preparing the patch server (not timed)"
mkdir -p "$work/install"
cp -r "$work/v1/." "$work/install/"
"$build/tools/cinder/programs/cinder-mkserver/cinder-mkserver" --no-zero --old-manifest "$work/install/manifest.txt" \
  "$work/v1" 1.0 "$work/v2" 2.0 "$work/server" >/dev/null
cp "$work/install/manifest.txt" "$work/v1-manifest.txt"
mkdir -p "$work/server/ref"
: >"$work/ref-sums.txt"
for f in "$work"/v1/data/*.pak; do
  name=$(basename "$f")
  # Secondary compression off: xz compresses the delta's added bytes far better than xdelta3's
  # own coder would, and the download is what the reference pays for.
  xdelta3 -e -9 -S none -B 500000000 -s "$f" "$work/v2/data/$name" "$work/server/ref/$name.vcdiff"
  xz -T1 -9 "$work/server/ref/$name.vcdiff"
  printf '%s %s %s\n' "$name" \
    "$(openssl dgst -sha1 -r "$work/server/ref/$name.vcdiff.xz" | cut -d' ' -f1)" \
    "$(openssl dgst -sha1 -r "$work/v2/data/$name" | cut -d' ' -f1)" >>"$work/ref-sums.txt"
done
engine_bytes=$(du -sb --exclude=recovery "$work/server/2.0" | cut -f1)
ref_bytes=$(du -sb "$work/server/ref" | cut -f1)
echo "  engine download $engine_bytes bytes, reference download $ref_bytes bytes"

bench_serve "$work/server"
cat >"$work/depot.xml" <<XML
<Config><Depots><Depot Name="Bench">
  <RemoteUrl>http://127.0.0.1:$bench_port</RemoteUrl><LocalDir>$work/install</LocalDir>
  <DownloadDir>$work/download</DownloadDir><ApplyDir>$work/apply</ApplyDir><OldDir>$work/old</OldDir>
</Depot></Depots></Config>
XML

reset_engine() {
  rm -rf "$work/install" "$work/download" "$work/apply" "$work/old"
  mkdir -p "$work/install"
  cp -r "$work/v1/." "$work/install/"
  cp "$work/v1-manifest.txt" "$work/install/manifest.txt"
  cat "$work"/install/data/* "$work"/server/2.0/* >/dev/null 2>&1 || true
  sync
}
reset_reference() {
  rm -rf "$work/ref-install" "$work/ref-dl"
  mkdir -p "$work/ref-install/data" "$work/ref-dl"
  cat "$work"/v1/data/* "$work"/server/ref/* >/dev/null
  sync
}

# One file of the reference: download, check, decode, apply, check.
reference_file() {
  local name=$1 download_sum=$2 result_sum=$3
  local xzfile="$work/ref-dl/$name.vcdiff.xz" out="$work/ref-install/data/$name"
  curl -sf --noproxy '*' -o "$xzfile" "http://127.0.0.1:$bench_port/ref/$name.vcdiff.xz"
  [ "$(openssl dgst -sha1 -r "$xzfile" | cut -d' ' -f1)" = "$download_sum" ] || { echo "bad download $name" >&2; return 1; }
  xz -dc "$xzfile" | xdelta3 -d -c -B 500000000 -s "$work/v1/data/$name" >"$out"
  [ "$(openssl dgst -sha1 -r "$out" | cut -d' ' -f1)" = "$result_sum" ] || { echo "bad result $name" >&2; return 1; }
}
export -f reference_file
export work bench_port

run_case="whole update, $files x $mib MiB, 10% changed (nginx)"
echo "== $run_case"
measure "$run_case" project "cinder-patch" --note "downloads $engine_bytes bytes" \
  --before reset_engine -- "$build/tools/cinder/programs/cinder-patch/cinder-patch" "$work/depot.xml"
diff -r -x manifest.txt "$work/install" "$work/v2" >/dev/null && echo "  installation equals 2.0" ||
  { echo "  ENGINE RESULT DIFFERS FROM 2.0" >&2; exit 1; }
measure "$run_case" reference "curl + sha1 + xz + xdelta3 + sha1, 4 at once" --note "downloads $ref_bytes bytes" \
  --before reset_reference -- xargs -a "$work/ref-sums.txt" -P4 -L1 bash -c 'reference_file "$@"' _
diff -r "$work/ref-install" "$work/v2" >/dev/null && echo "  reference result equals 2.0" ||
  { echo "  REFERENCE RESULT DIFFERS FROM 2.0" >&2; exit 1; }
bench_table
