#!/bin/sh
# xvfb_test.sh PROGRAM [ARGUMENTS...]
# Runs a test program on a virtual X server of its own, whatever else runs on the machine (other
# servers such as an "Xvfb :99", "xvfb-run -a", other tests doing the same side by side):
# - The server picks its display number itself (-displayfd): it takes the first number whose
#   socket it can bind, which no other server holds, and reports it once it accepts connections.
#   Choosing a free number first and starting a server on it afterwards leaves a moment in which
#   another run can choose the same one.
# - It admits only holders of a cookie of this run, kept in an authority file of this run. The
#   number is known only once the server runs, so the entry matches any display number.
# - It claims the number with the usual lock file as well, so that "xvfb-run -a" and servers
#   started for a fixed number pass it by instead of setting up a second server on it.
# - -noreset: by default the server resets when its last client leaves and drops a client that
#   connects in that moment, which a program that closes its display connection and opens the
#   next one (one application per test case) meets as "could not connect to display".
# The server ends with the program; the exit status is the program's.
set -u
folder=$(mktemp -d "${TMPDIR:-/tmp}/zel-xvfb.XXXXXX") || exit 1
server=
claim=
lock=

finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  # The lock file only while it is still the one this run put there.
  if [ -n "$lock" ] && [ "$lock" -ef "$claim" ]; then
    rm -f "$lock"
  fi
  [ -z "$claim" ] || rm -f "$claim"
  rm -rf "$folder"
}
trap 'finish; exit 129' HUP
trap 'finish; exit 130' INT
trap 'finish; exit 143' TERM

# An MIT-MAGIC-COOKIE-1 entry for any address and display number (family 0xffff, empty number).
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
echo "ffff 0000 0000 0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
  xauth -q -f "$folder/Xauthority" nmerge - 2>/dev/null
if [ ! -s "$folder/Xauthority" ]; then
  echo "xvfb_test.sh: could not write the authority file (is xauth installed?)" >&2
  finish
  exit 1
fi

mkfifo "$folder/display" || { finish; exit 1; }
Xvfb -displayfd 3 -auth "$folder/Xauthority" -nolisten tcp -noreset -screen 0 1024x768x24 \
  3>"$folder/display" >"$folder/server.log" 2>&1 &
server=$!
# Blocks until the server reports its number, or ends without doing so.
number=
read -r number <"$folder/display"
case "$number" in
'' | *[!0-9]*)
  echo "xvfb_test.sh: the virtual X server did not start:" >&2
  cat "$folder/server.log" >&2
  finish
  exit 1
  ;;
esac

# Written whole beside it and linked into place, as the servers do: a reader never sees a part.
if claim=$(mktemp /tmp/.zel-xvfb-lock.XXXXXX) && printf '%10u\n' "$server" >"$claim" && chmod 444 "$claim" &&
  ln "$claim" "/tmp/.X$number-lock" 2>/dev/null; then
  lock=/tmp/.X$number-lock
fi

DISPLAY=:$number XAUTHORITY=$folder/Xauthority "$@"
status=$?
finish
exit "$status"
