#!/usr/bin/env bash
# Time a run's start spends reading and checking the adapter tables: the
# built-in document alone, with a workspace override file, and through the
# adapter as a run does it. Goal: under 5 ms.
# Usage: bench/adapter_tables/run.sh [BUILD_DIR]   (RUNS=2000 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ninja -C "$BUILD" adapter_tables_bench >&2
"$BUILD/bench/adapter_tables/adapter_tables_bench" "${RUNS:-2000}"
