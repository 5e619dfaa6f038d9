#!/usr/bin/env bash
# Times the streaming readers against reference tools on the same data, in one run.
#   bench/tools/cinder/cinderui/streaming/run_streaming_bench.sh <release-build-dir> [work-dir]
# Needs about 1.2 GB free in the work folder (default: a new folder under $TMPDIR); removes its data.
# Each figure is the best of three runs with a warm page cache.
set -euo pipefail
build=$1
tool=$build/bench/tools/cinder/cinderui/streaming/streaming_bench
mkstream=$build/tests/support/cinder-mkstream
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/streaming-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
timeit() { local s; s=$(now); "$@" >/dev/null; awk -v a="$(now)" -v b="$s" 'BEGIN { printf "%.3f", a - b }'; }
best() { local b="" t; for _ in 1 2 3; do t=$(timeit "$@"); b=$(awk -v t="$t" -v b="$b" 'BEGIN { print (b == "" || t < b) ? t : b }'); done; echo "$b"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== a manifest of 1,000,000 assets in 2,000 PAK files"
"$mkstream" --manifest-only --paks 2000 --assets 1000000 --max-size 64 --groups 1000 --group-size 100 \
  "$work/big" >/dev/null
manifest=$work/big/game/assets.manifest
ls -l "$manifest" | awk '{ printf "  %s bytes\n", $5 }'
cat "$manifest" >/dev/null  # warm the cache
t_cat=$(best sh -c "cat '$manifest' > /dev/null")
t_ours=$(best "$tool" manifest "$manifest")
"$tool" manifest "$manifest" | sed 's/^/  /'
echo "cat: ${t_cat}s  open and look up every asset: ${t_ours}s  (${t_ours}s / ${t_cat}s = $(ratio "$t_ours" "$t_cat")x the time of reading the file once)"
rm -rf "$work/big"

for form in lzma2 zlib; do
  echo "== reading a 256 MiB .$form PAK"
  # 1088 rows of which 1024 hold 256 KiB (every 17th random asset is empty): 256 MiB of assets.
  "$mkstream" --paks 1 --pak-form "$form" --plain-assets --assets 1088 --min-size 262144 --max-size 262144 \
    --groups 0 --copies 0 --patch-paks 0 --expansions 0 --lzma-preset 6 "$work/$form" >/dev/null
  pak=$(find "$work/$form/server" -name "*.$form")
  ls -l "$pak" "${pak%.$form}" | awk '{ printf "  %s bytes  %s\n", $5, $9 }'
  cat "$pak" >/dev/null
  if [ "$form" = lzma2 ]; then
    # xz reads the raw stream after the property byte; the PAK was written with a 16 MiB dictionary.
    tail -c +2 "$pak" > "$work/raw"
    t_ref=$(best sh -c "xz --format=raw --lzma2=dict=16MiB -dc '$work/raw' > /dev/null")
    ref="xz --format=raw -dc"
  else
    t_ref=$(best "$tool" inflate "$pak")
    ref="inflate loop"
  fi
  t_ours=$(best "$tool" read "$form" "$pak")
  "$tool" read "$form" "$pak" | sed 's/^/  reader: /'
  echo "$ref: ${t_ref}s  reader: ${t_ours}s  reader speed relative to $ref: $(ratio "$t_ref" "$t_ours")x"
  rm -rf "$work/$form" "$work/raw"
done
