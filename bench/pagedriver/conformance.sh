#!/usr/bin/env bash
# Differential conformance check by hand: the table in conformance/cases.json
# (pages, selectors, navigations) through pagedriver and through
# playwright-core on the same /usr/bin/chromium; prints every difference.
#   bench/pagedriver/conformance.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$here/prepare.sh"
build_bench_program "$here/conformance/pagedriver_side.cpp" "$build/conformance_driver"
install_playwright_core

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
