# Shell helpers of the benchmark scripts (sourced, not run).
#   ZEL_BENCH_ROWS     file the measurements are appended to (rows of bench/report.py)
#   ZEL_BENCH_REPEAT   runs of each measurement; the fastest is kept (default 3)
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Debian's interpreter: a version manager's shim in the PATH can take seconds to start.
bench_python=python3
if [ -x /usr/bin/python3 ]; then bench_python=/usr/bin/python3; fi

# The floors' cat runs as "${bench_reused_buffer[@]}" cat ...: with glibc's mmap threshold
# raised, its 128 KiB buffer comes from the heap. cat allocates it afresh for every file, and on
# virtual machines where an unmap costs milliseconds (a TLB shoot-down through the hypervisor) the
# floor would otherwise measure the machine, not the reading. Only there: tools that calloc large
# buffers (xdelta3) become far slower on the heap, where the memory must be cleared by hand.
bench_reused_buffer=(env MALLOC_MMAP_THRESHOLD_=16777216 MALLOC_TRIM_THRESHOLD_=268435456)
: "${ZEL_BENCH_REPEAT:=3}"
bench_server_pid=

# The processor time (seconds, user + system) used so far by a process and its children that
# are still running (nginx's master and workers).
process_tree_cpu() {
  local pid=$1 tick
  tick=$(getconf CLK_TCK)
  # Processes come and go while the files are read: cat passes over the vanished ones.
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v pid="$pid" -v tick="$tick" '
    { self = $1; sub(/^.*\) /, ""); if (self == pid || $2 == pid) sum += $12 + $13 }
    END { printf "%.3f", sum / tick }' || true
}

# bench_workspace NAME [FOLDER]: the script's work folder, FOLDER or a new one under $TMPDIR
# named after NAME, in bench_work and work; it is removed at exit, after the server bench_serve
# started. The rows go to rows.tsv in it unless ZEL_BENCH_ROWS names a file.
bench_workspace() {
  bench_work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")}
  work=$bench_work
  mkdir -p "$work"
  trap 'bench_stop_server; rm -rf "$bench_work"' EXIT
  : "${ZEL_BENCH_ROWS:=$work/rows.tsv}"
}

# measure CASE ROLE WHAT [--before COMMAND] [--note TEXT] -- COMMAND...
# Runs COMMAND ZEL_BENCH_REPEAT times (the --before command, untimed, before each run), keeps the
# fastest run's wall time, its CPU time (user + system of COMMAND and every process it waited
# for) and its peak memory (the largest resident set one of those processes reached, run_one.py),
# and the CPU time the serving nginx used meanwhile when one runs (bench_serve). Appends a row
# and prints it. A failing COMMAND gives a row marked FAILED instead (its error output is
# printed) and sets bench_last_failed; the script goes on with its other rows, and bench_table
# makes it end with an error once they are taken. COMMAND reads nothing on its standard input
# (a list redirected to it would be used up by the first run): give it files by name. A shell
# function as COMMAND runs in this shell, timed by bash; its row has no peak memory.
measure() {
  local case=$1 role=$2 what=$3 before="" note=""
  shift 3
  while [ "$1" != "--" ]; do
    case $1 in
      --before) before=$2; shift 2 ;;
      --note) note=$2; shift 2 ;;
      *) echo "measure: unknown option $1" >&2; return 2 ;;
    esac
  done
  shift
  local best="" best_cpu="" best_server="" best_peak="" i result wall user sys peak server0 server1
  bench_last_failed=0
  for ((i = 0; i < ZEL_BENCH_REPEAT; i++)); do
    if [ -n "$before" ]; then eval "$before"; fi
    server0=-
    if [ -n "$bench_server_pid" ]; then server0=$(process_tree_cpu "$bench_server_pid"); fi
    if declare -F "$1" >/dev/null; then
      local TIMEFORMAT='%3R %3U %3S'
      if ! result=$({ time "$@" </dev/null >/dev/null 2>"$bench_work/measure.err"; } 2>&1); then
        measure_failed "$case" "$role" "$what" "$@"
        return 0
      fi
      read -r wall user sys <<<"$result"
      peak=-
    else
      if ! result=$("$bench_python" -S "$bench_root/bench/run_one.py" "$bench_work/measure.err" "$@"); then
        measure_failed "$case" "$role" "$what" "$@"
        return 0
      fi
      read -r wall user sys peak <<<"$result"
    fi
    server1=-
    if [ -n "$bench_server_pid" ]; then
      server1=$(process_tree_cpu "$bench_server_pid")
      server1=$(awk -v a="$server1" -v b="$server0" 'BEGIN { printf "%.3f", a - b }')
    fi
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$wall
      best_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
      best_server=$server1
      best_peak=$peak
    fi
  done
  bench_row "$case" "$role" "$what" s "$best" "$best_cpu" "$best_server" "$note" "$best_peak"
  printf '  %-9s %-44s wall %8.3f s  cpu %8.3f s%s%s\n' "$role" "$what" "$best" "$best_cpu" \
    "$([ "$best_peak" != - ] && awk -v k="$best_peak" 'BEGIN { printf "  peak %.0f MiB", k / 1024 }')" \
    "$([ "$best_server" != - ] && echo "  nginx cpu $best_server s")"
}

# measure_failed CASE ROLE WHAT COMMAND...: reports a failed measurement and leaves a row that
# says so in the table, whose other rows are still taken.
bench_failures=0
bench_last_failed=0
measure_failed() {
  local case=$1 role=$2 what=$3
  shift 3
  echo "measure: '$*' failed:" >&2
  cat "$bench_work/measure.err" >&2
  bench_row "$case" "$role" "$what" s - - - "FAILED: $(head -c 200 "$bench_work/measure.err" | tr '\t\n' '  ')"
  bench_failures=$((bench_failures + 1))
  bench_last_failed=1
}

# bench_row CASE ROLE WHAT UNIT WALL CPU SERVER_CPU NOTE [PEAK_KIB]: appends one row as it stands
# ("-" for a figure that is not known).
bench_row() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "${9:--}" >>"$ZEL_BENCH_ROWS"
}

# bench_serve FOLDER [CERTIFICATE KEY]: serves the folder with nginx (tests/support/zel_nginx.sh)
# for the rest of the script, over HTTPS too when a certificate and its key are given; sets
# bench_port, bench_tls_port ("-" without TLS) and bench_server_pid (nginx's master).
# bench_stop_server ends it.
bench_serve() {
  local folder=$1 tls=()
  if [ $# -ge 3 ]; then tls=(--tls "$2" "$3"); fi
  mkdir -p "$bench_work/nginx"
  # A work folder used again still holds the last run's file: the wait below must not read it
  # before the new server's redirection has emptied it.
  rm -f "$bench_work/nginx.json"
  bash "$bench_root/tests/support/zel_nginx.sh" --root "$folder" --work "$bench_work/nginx" --workers 2 --forever \
    "${tls[@]}" >"$bench_work/nginx.json" 2>"$bench_work/nginx.err" &
  bench_server_script=$!
  local deadline=$((SECONDS + 60))
  until [ -s "$bench_work/nginx.json" ]; do
    if ! kill -0 "$bench_server_script" 2>/dev/null || [ $SECONDS -gt $deadline ]; then
      echo "nginx did not start:" >&2
      cat "$bench_work/nginx.err" >&2
      exit 1
    fi
    sleep 0.05
  done
  read -r bench_port bench_tls_port bench_server_pid < <("$bench_python" -S -c '
import json, sys
ports = json.load(open(sys.argv[1]))
print(ports["http"], ports.get("https", "-"), ports["pid"])' "$bench_work/nginx.json")
}

bench_stop_server() {
  if [ -n "${bench_server_script:-}" ]; then
    kill "$bench_server_script" 2>/dev/null || true
    wait "$bench_server_script" 2>/dev/null || true
    bench_server_script=
    bench_server_pid=
  fi
}

# bench_table: the table of this script's rows, unless bench/run prints one table of all; an
# error when a measurement failed.
bench_table() {
  if [ -z "${ZEL_BENCH_NO_TABLE:-}" ]; then
    echo
    "$bench_python" "$bench_root/bench/report.py" table "$ZEL_BENCH_ROWS"
  fi
  if [ "$bench_failures" -gt 0 ]; then
    echo "$bench_failures measurement(s) failed: their rows say FAILED" >&2
    return 1
  fi
}
