#!/usr/bin/env bash
# Times the installer's parallel extraction against 7zz on the same archives, in one run:
# four solid LZMA2 archives of about 1 GiB unpacked in all, extracted by the engine with four
# workers and by four "7zz x" processes started at once (one per archive).
#   bench/tools/VeskInstaller/run_extract_bench.sh <release-build-dir> [work-dir]
# Needs about 3 GB free in the work folder (default: a new folder under $TMPDIR); removes its data.
set -euo pipefail
build=$1
tool=$build/bench/tools/VeskInstaller/vesk_install_extract_bench
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/vesk-extract-bench-XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== generating data in $work"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rnd = random.Random(7)
words = [b"texture ", b"mesh ", b"level ", b"sound ", b"vertex\n", b"shader ", b"0x3fa2 ", b"the ", b"game "]
pool = b"".join(rnd.choice(words) for _ in range(400000))
noise = os.urandom(8 << 20)
for a in range(4):
    folder = os.path.join(work, "staging", "part%d" % a)
    os.makedirs(folder, exist_ok=True)
    for i in range(64):  # 64 files of 4 MiB: half text-like, half incompressible
        with open(os.path.join(folder, "f%02d.bin" % i), "wb") as f:
            for j in range(4):
                if (i + j) % 2:
                    at = rnd.randrange(len(noise) - (1 << 20)); f.write(noise[at:at + (1 << 20)])
                else:
                    at = rnd.randrange(len(pool) - (1 << 20)); f.write(pool[at:at + (1 << 20)])
PY
mkdir -p "$work/source"
for a in 0 1 2 3; do
  (cd "$work/staging" && 7zz a -t7z -m0=LZMA2 -mx=3 -ms=on -bd -y "$work/source/part$a.7z" "part$a" >/dev/null)
done
rm -rf "$work/staging"
du -sh "$work/source"

engine() {
  rm -rf "$work/out-engine"
  "$tool" "$work/source" "$work/out-engine" 4
}
reference() {
  rm -rf "$work/out-7z"
  local s; s=$(now)
  local pids=()
  for a in 0 1 2 3; do
    7zz x -bd -y -o"$work/out-7z" "$work/source/part$a.7z" >/dev/null & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  awk -v a="$(now)" -v b="$s" 'BEGIN { printf "%.3f", a - b }'
}

echo "== warm-up"
engine >/dev/null
reference >/dev/null
for run in 1 2 3; do
  e=$(engine)
  r=$(reference)
  echo "run $run: engine (4 workers) ${e}s, 4 x 7zz x ${r}s, engine speed = $(ratio "$r" "$e") x 7zz"
done
diff -r "$work/out-engine" "$work/out-7z" >/dev/null && echo "outputs identical"
