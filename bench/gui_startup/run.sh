#!/usr/bin/env bash
# Time from process start to the main window shown, Quillcast's desktop
# application against a minimal Qt Widgets window, side by side under one Xvfb.
# Usage: bench/gui_startup/run.sh [BUILD_DIR]   (RUNS=20 by default)
# Then, per start-up step, the processor and wall milliseconds of three runs.
# With valgrind installed, last the instructions each program runs (all its
# threads) up to its first window shown: one run each, the same on a busy
# machine as on an idle one.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
RUNS=${RUNS:-20}
ninja -C "$BUILD" gui_startup_bench gui_startup_probe minimal_qt_window gui_startup_phases >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A user who has seen the welcome box, in an empty workspace.
mkdir -p "$work/home/.quillcast" "$work/root"
: > "$work/home/.quillcast/.welcomed"
export HOME="$work/home" PUBLISHER_LOCAL_HOME="$work/root" QT_QPA_PLATFORM=xcb
bench_dir="$BUILD/bench/gui_startup"
run() {
  xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$bench_dir/gui_startup_bench" "$RUNS" "$bench_dir/gui_startup_probe" "$bench_dir/minimal_qt_window" \
    2> >(grep -c "closed dialog" | sed 's/^/environment warning boxes closed: /' >&2)
}
echo "== as installed here (the environment warning box is shown and closed at once when a check fails)"
run
# A stand-in Edge on PATH: start-up looks only at the file, so no box appears.
mkdir -p "$work/bin" && : > "$work/bin/microsoft-edge" && chmod +x "$work/bin/microsoft-edge"
echo "== with Edge found (no warning box)"
PATH="$work/bin:$PATH" run
echo "== where the time goes, step by step (three runs)"
for i in 1 2 3; do
  PATH="$work/bin:$PATH" xvfb-run -a -s "-screen 0 1920x1080x24" "$bench_dir/gui_startup_phases" 2>/dev/null
done
if command -v valgrind >/dev/null; then
  echo "== instructions up to the first window shown (valgrind callgrind, one run each)"
  for program in gui_startup_probe minimal_qt_window; do
    out="$work/callgrind.$program"
    PATH="$work/bin:$PATH" xvfb-run -a -s "-screen 0 1920x1080x24" valgrind --tool=callgrind \
      --dump-before=startup_probe_window_shown --callgrind-out-file="$out" "$bench_dir/$program" >/dev/null 2>&1
    awk -v name="$program" '/^summary:/ { printf "%-24s %8.1f M instructions\n", name, $2 / 1e6 }' "$out.1"
  done
fi
