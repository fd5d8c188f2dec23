#!/usr/bin/env bash
# Differential conformance check by hand: the table in conformance/cases.json
# (pages, selectors, navigations) through pagedriver and through
# playwright-core on the same /usr/bin/chromium; prints every difference.
#   bench/pagedriver/conformance.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$repo/build-bench-pagedriver"
work="$(mktemp -d)"
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLCAST_LAYERS=pagedriver \
  -DQUILLCAST_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" pagedriver >/dev/null
g++ -std=c++20 -O2 -fPIC -I "$repo/src" $(pkg-config --cflags Qt6Core) "$here/conformance/pagedriver_side.cpp" \
  "$build/src/pagedriver/libpagedriver.a" $(pkg-config --libs Qt6Core Qt6WebSockets) -lpthread \
  -o "$build/conformance_driver"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund >/dev/null)
fi

# The table's pages, served with the redirect chains of the test page server.
mkdir -p "$work/pages"
python3 - "$here/conformance/cases.json" "$work/pages" <<'PY'
import json, pathlib, sys
for name, html in json.load(open(sys.argv[1], encoding="utf-8"))["pages"].items():
    pathlib.Path(sys.argv[2], name).write_text(html, encoding="utf-8")
PY
python3 -u "$repo/tests/pagedriver/page_server.py" "$work/pages" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q "port" "$work/server.log" && break; sleep 0.1; done
base="http://127.0.0.1:$(grep -o 'port [0-9]*' "$work/server.log" | head -1 | cut -d' ' -f2)"

"$build/conformance_driver" "$here/conformance/cases.json" "$base" "$work/ours" 2>/dev/null >"$work/ours.jsonl"
node "$here/conformance/playwright_side.js" "$here/conformance/cases.json" "$base" "$work/theirs" >"$work/theirs.jsonl"
python3 "$here/conformance/compare.py" "$work/ours.jsonl" "$work/theirs.jsonl"
