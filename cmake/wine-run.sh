#!/bin/sh
# Runs a Windows program under Wine for CTest: wine-run.sh WINE PROGRAM [ARGS...]
# The program's output goes through a file. A console host that Wine starts
# for a console child (wmic, a login child) can outlive the program and keeps
# the output it inherited open; on CTest's pipe that would hold the test
# until its time-out.
wine=$1
shift
out=$(mktemp) || exit 1
"$wine" "$@" >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null' TERM INT
wait "$pid"
status=$?
cat "$out"
rm -f "$out"
exit "$status"
