#!/usr/bin/env bash
# Task store benchmark: 10,000 stored tasks.
#  - `quillcast list --json` against `jq -s . tasks/*.json` on the same files
#  - one `quillcast run` with the dry-run adapter
# Usage: bench/task_store_bench.sh [path/to/quillcast]   (builds ./build if omitted)
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLCAST=$(realpath -m "${1:-build/src/app/quillcast}")
[ -x "$QUILLCAST" ] || scripts/build.sh --target quillcast
command -v jq >/dev/null || { echo "jq is required (scripts/setup-deps.sh installs it)" >&2; exit 1; }
RUNS=${RUNS:-5}
COUNT=${COUNT:-10000}
source bench/bench_timing.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PUBLISHER_LOCAL_HOME="$work/ws"
mkdir -p "$PUBLISHER_LOCAL_HOME/tasks"
video="$work/1.1.mp4"; : > "$video"

echo "filling $COUNT tasks..." >&2
for i in $(seq 1 "$COUNT"); do
  printf '{\n  "category": "",\n  "cover_path": null,\n  "created_at": "2026-03-14T01:15:02+00:00",\n  "description": "第%d集的简介，带一些中文文字。",\n  "platform": "douyin",\n  "publish_mode": "manual_confirm",\n  "status": "pending",\n  "subcategory": "",\n  "tags": [\n    "话题一",\n    "tag2"\n  ],\n  "task_id": "task-%05d",\n  "title": "标题 %d",\n  "updated_at": "2026-03-14T01:15:02+00:00",\n  "video_path": "%s"\n}\n' \
    "$i" "$i" "$i" "$video" > "$PUBLISHER_LOCAL_HOME/tasks/task-$(printf %05d "$i").json"
done

cd "$PUBLISHER_LOCAL_HOME/tasks"
list_ms=$(time_ms "'$QUILLCAST' list --json")
jq_ms=$(time_ms "jq -s . ./*.json")
cd "$OLDPWD"
# A dry run ends waiting for the user (exit 3) by design.
run_ms=$(time_ms "'$QUILLCAST' run --task-id task-00001 || test \$? -eq 3")

echo "tasks:                 $COUNT"
echo "quillcast list --json: ${list_ms} ms ($(timer_name))"
echo "jq -s . tasks/*.json:  ${jq_ms} ms ($(timer_name))"
awk -v a="$list_ms" -v b="$jq_ms" 'BEGIN { printf "ratio list/jq:         %.2f (goal <= 1.5)\n", (b > 0 ? a / b : 0) }'
echo "quillcast run dry-run: ${run_ms} ms ($(timer_name), one task among $COUNT)"
