#!/usr/bin/env bash
# Runs the same browser sequence with pagedriver and with playwright-core
# (Node) against a local page and prints the wall-time ratio and the peak
# memory of each driver process. By hand only; nothing here runs in CI.
#   bench/pagedriver/run.sh [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
rounds="${1:-10}"
work="$(mktemp -d)"
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$here/prepare.sh"
build_bench_program "$here/bench_driver.cpp" "$build/bench_driver"
install_playwright_core

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$here/site" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q "port" "$work/server.log" && break; sleep 0.1; done
port="$(grep -o 'port [0-9]*' "$work/server.log" | head -1 | cut -d' ' -f2)"
url="http://127.0.0.1:$port/form.html"
head -c 1048576 /dev/urandom >"$work/video.mp4"

measure() {  # name, command... -> prints "seconds driver_peak_kb tree_peak_kb"
  local name="$1"; shift
  mkdir -p "$work/$name"
  /usr/bin/time -v -o "$work/$name.time" "$@" "$url" "$work/video.mp4" "$work/$name" "$rounds" >"$work/$name.out"
  local wall peak tree
  wall="$(grep 'Elapsed (wall clock)' "$work/$name.time" | awk '{print $NF}' | awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')"
  # /usr/bin/time's figure is the largest of the driver and the processes it
  # reaped (the browser), so each driver also reports its own peak.
  tree="$(grep 'Maximum resident set size' "$work/$name.time" | awk '{print $NF}')"
  peak="$(grep -o 'self_peak_kb=[0-9]*' "$work/$name.out" | cut -d= -f2)"
  local locator
  locator="$(grep -o 'locator_ms=[0-9]*' "$work/$name.out" | cut -d= -f2)"
  echo "$wall $peak $tree $locator"
}

read -r ours_wall ours_peak ours_tree ours_locator < <(measure pagedriver "$build/bench_driver")
read -r node_wall node_peak node_tree node_locator < <(measure playwright node "$here/playwright_bench.js")

echo "rounds: $rounds (launch, goto, 3 fills, file, click, inner text, screenshot, cookies," \
  "4 locator calls on 5,000 elements, close)"
printf "pagedriver:      wall %6.2f s   driver peak RSS %7d KB   (time -v, with browser: %d KB)\n" \
  "$ours_wall" "$ours_peak" "$ours_tree"
printf "playwright-core: wall %6.2f s   driver peak RSS %7d KB   (time -v, with browser: %d KB)\n" \
  "$node_wall" "$node_peak" "$node_tree"
printf "locator calls on 5,000 elements, all rounds: pagedriver %d ms, playwright-core %d ms\n" \
  "$ours_locator" "$node_locator"
awk -v a="$ours_wall" -v b="$node_wall" -v c="$ours_peak" -v d="$node_peak" \
  'BEGIN { printf "wall-time ratio (ours/playwright): %.2f   peak memory ratio: %.2f\n", a/b, c/d }'
