#!/bin/sh
# xvfb_test.sh PROGRAM [ARGUMENTS...]
# Runs a test program on a virtual X server of its own. Tests run side by side: each gets its own
# authority file (xvfb-run's default is one file in the working folder, which concurrent runs would
# share) and starts its search for a free display number at a place of its own, so that two runs
# do not take the same number in the moment before either server has claimed it.
set -u
folder=$(mktemp -d "${TMPDIR:-/tmp}/zel-xvfb.XXXXXX") || exit 1
start=$((100 + $$ % 800))
xvfb-run -a -n "$start" -f "$folder/Xauthority" -s "-screen 0 1024x768x24" "$@"
status=$?
rm -rf "$folder"
exit "$status"
