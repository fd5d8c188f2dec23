#!/usr/bin/env bash
# Builds Quillcast and starts it. Without arguments the desktop application
# opens; any arguments are passed to the command line, e.g. `scripts/start.sh list`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --target quillcast
exec build/src/app/quillcast "$@"
