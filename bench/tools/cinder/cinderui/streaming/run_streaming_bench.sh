#!/usr/bin/env bash
# The streaming readers against reference tools and the floor on the same data, in one run, wall
# and CPU time (rows of bench/report.py):
#   asset manifest of 1,000,000 assets   open + look up every row; floor: reading the file once
#   256 MiB .lzma2 PAK                   reader in 1 MiB pieces against xz --format=raw -dc
#   256 MiB .zlib PAK                    reader against a plain inflate loop over zlib
#   bench/tools/cinder/cinderui/streaming/run_streaming_bench.sh <release-build-dir> [work-dir]
# ZEL_BENCH_QUICK=1 uses a tenth of the data. Needs about 1.2 GB free in the work folder
# (default: a new folder under $TMPDIR); removes its data. Every input is read once before it is
# timed; each figure is the fastest of ZEL_BENCH_REPEAT runs (default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../../../lib.sh"
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/streaming_bench
mkstream=$build/tests/support/cinder-mkstream
bench_workspace streaming-bench "${2:-}"
if [ "${ZEL_BENCH_QUICK:-0}" = 1 ]; then
  assets=100000 paks=200 pak_rows=272
else
  assets=1000000 paks=2000 pak_rows=1088
fi

mf_case="asset manifest, $assets assets in $paks PAK files"
echo "== $mf_case"
"$mkstream" --manifest-only --paks "$paks" --assets "$assets" --max-size 64 --groups 1000 --group-size 100 \
  "$work/big" >/dev/null
manifest=$work/big/game/assets.manifest
cat "$manifest" >/dev/null  # warm the cache
measure "$mf_case" project "AssetManifest::Open + FindAsset of every row" \
  --note "$(stat -c %s "$manifest") bytes" -- "$tool" manifest "$manifest"
measure "$mf_case" floor "cat of the manifest" -- "${bench_reused_buffer[@]}" cat "$manifest"
rm -rf "$work/big"

for form in lzma2 zlib; do
  # Rows of which every 17th is an empty random asset, the others 256 KiB each.
  pak_case="reading a $(((pak_rows - pak_rows / 17) / 4)) MiB .$form PAK in 1 MiB pieces"
  echo "== $pak_case"
  "$mkstream" --paks 1 --pak-form "$form" --plain-assets --assets "$pak_rows" --min-size 262144 --max-size 262144 \
    --groups 0 --copies 0 --patch-paks 0 --expansions 0 --lzma-preset 6 "$work/$form" >/dev/null
  pak=$(find "$work/$form/server" -name "*.$form")
  cat "$pak" >/dev/null
  measure "$pak_case" project "PakFileReader${form^}" --note "$(stat -c %s "$pak") bytes stored" -- \
    "$tool" read "$form" "$pak"
  if [ "$form" = lzma2 ]; then
    # xz reads the raw stream after the property byte; the PAK was written with a 16 MiB dictionary.
    tail -c +2 "$pak" >"$work/raw"
    measure "$pak_case" reference "xz --format=raw -dc" -- xz --format=raw --lzma2=dict=16MiB -dc "$work/raw"
  else
    measure "$pak_case" reference "inflate loop over zlib" -- "$tool" inflate "$pak"
  fi
  rm -rf "$work/$form" "$work/raw"
done
bench_table
