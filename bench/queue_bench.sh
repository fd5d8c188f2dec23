#!/usr/bin/env bash
# Queue benchmark: `quillcast run-platform-queue` with the dry-run adapter over
# 1,000 videos for one platform (every task is run: all start pending or, on
# later runs, waiting_user). Also times generate-platform-tasks for the same videos.
# Usage: bench/queue_bench.sh [path/to/quillcast]   (builds ./build if omitted)
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLCAST=$(realpath -m "${1:-build/src/app/quillcast}")
[ -x "$QUILLCAST" ] || scripts/build.sh --target quillcast
command -v jq > /dev/null || { echo "jq is required (scripts/setup-deps.sh installs it)" >&2; exit 1; }
COUNT=${COUNT:-1000}
RUNS=${RUNS:-5}
source bench/bench_timing.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PUBLISHER_LOCAL_HOME="$work/ws"
root="$work/root"
mkdir -p "$root/videos" "$root/materials"

echo "writing $COUNT videos and episode files..." >&2
for i in $(seq 1 "$COUNT"); do
  season=$(( (i - 1) / 50 + 1 )); episode=$(( (i - 1) % 50 + 1 ))
  : > "$root/videos/$season.$episode.mp4"
  printf '{\n  "video_id": "%d.%d",\n  "title": "第%d集",\n  "description": "简介",\n  "tags": [\n    "番茄",\n    "种植",\n    "实验",\n    "基地",\n    "农业"\n  ]\n}\n' \
    "$season" "$episode" "$episode" > "$root/materials/$season.$episode.json"
done

generate_ms=$(time_ms "'$QUILLCAST' generate-platform-tasks --root '$root' --platform douyin --overwrite")
"$QUILLCAST" run-platform-queue --root "$root" --platform douyin \
  | jq -e '.count == '"$COUNT"' and ([.results[].task.status] | unique == ["waiting_user"])' > /dev/null \
  || { echo "the queue did not run every task to waiting_user" >&2; exit 1; }
queue_ms=$(time_ms "'$QUILLCAST' run-platform-queue --root '$root' --platform douyin")

echo "videos:                               $COUNT (one platform: douyin)"
echo "timing:                               $(timer_name)"
echo "generate-platform-tasks --overwrite:  ${generate_ms} ms"
echo "run-platform-queue (dry-run):         ${queue_ms} ms"
awk -v a="$queue_ms" -v n="$COUNT" 'BEGIN { printf "per task:                             %.2f ms\n", a / n }'
