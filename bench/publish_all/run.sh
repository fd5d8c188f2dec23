#!/usr/bin/env bash
# One video to all five simulated creator sites at time scale 1, in one go:
# `quillcast publish --parallel 1` (one platform after the other) against
# `--parallel 5` (all side by side). Prints the wall time of each, the slowest
# single platform (its time in the one-after-another run, where it ran alone)
# and the peak memory of the whole process tree (quillcast and every browser
# process). Goal: the parallel wall time at most 1.3x the slowest platform.
# Usage: bench/publish_all/run.sh [BUILD_DIR]      (run it with nice on a shared machine)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "${1:-build}")
ninja -C "$BUILD" quillcast publish_all_sites >&2

work=$(mktemp -d /tmp/publish-all-bench-XXXXXX)
cleanup() {
    [[ -n ${SITES_PID:-} ]] && kill "$SITES_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Every simulated site takes any file; a few bytes that look like an MP4.
mkdir -p "$work/videos"
{ printf '\x00\x00\x00\x18ftypmp42'; head -c 2048 /dev/zero; } > "$work/videos/1.1.mp4"

coproc SITES { "$BUILD/bench/publish_all/publish_all_sites" "$work"; }
read -r browser_args <&"${SITES[0]}"

export PUBLISHER_LOCAL_HOME="$work" PUBLISHER_BROWSER_ARGS="$browser_args" PUBLISHER_TIME_SCALE=1 \
       PUBLISHER_BROWSER_HEADLESS=1 PUBLISHER_BROWSER_ANY_OS=1 PUBLISHER_BROWSER_PATH=${PUBLISHER_BROWSER_PATH:-/usr/bin/chromium}

measure() {  # measure N: one publish with --parallel N; figures to $work/figures-N.json
    python3 bench/publish_all/measure.py "$work/summary-$1.json" -- "$BUILD/src/app/quillcast" publish \
        --video "$work/videos/1.1.mp4" --title "第1集 晨光里的旧城" --description "基准测试" \
        --tag 旧城 --tag 纪录片 --parallel "$1" --json > "$work/figures-$1.json"
}
measure 1
measure 5

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def load(name): return json.load(open(f"{work}/{name}"))
rows = []
for n in (1, 5):
    figures, summary = load(f"figures-{n}.json"), load(f"summary-{n}.json")
    rows.append((n, figures, summary))
alone = {p["platform"]: p["elapsed_s"] for p in rows[0][2]["platforms"]}
slowest = max(alone, key=alone.get)
print("platform           alone (parallel 1)   side by side (parallel 5)")
together = {p["platform"]: p["elapsed_s"] for p in rows[1][2]["platforms"]}
for platform in alone:
    print(f"  {platform:16} {alone[platform]:8.1f} s           {together[platform]:8.1f} s")
print()
for n, figures, summary in rows:
    statuses = ",".join(p["status"] for p in summary["platforms"])
    print(f"--parallel {n}: wall {figures['wall_s']:.1f} s, exit {figures['exit_code']}, "
          f"peak memory {figures['peak_pss_mb']:.0f} MB PSS ({figures['peak_rss_mb']:.0f} MB RSS, "
          f"{figures['peak_processes']} processes); {summary['published']}/{summary['total']} published [{statuses}]")
parallel_wall = rows[1][1]["wall_s"]
ratio = parallel_wall / alone[slowest]
print(f"slowest single platform: {slowest} {alone[slowest]:.1f} s")
print(f"parallel wall / slowest single platform = {ratio:.2f} (goal <= 1.30): {'met' if ratio <= 1.3 else 'NOT met'}")
print(f"speed-up of --parallel 5 over --parallel 1: {rows[0][1]['wall_s'] / parallel_wall:.2f}x")
PY
