#!/usr/bin/env bash
# Materials benchmark: a materials folder of 5,000 episode files,
# `quillcast validate-materials` against `jq -s . materials/*.json` on the same files.
# Usage: bench/materials_bench.sh [path/to/quillcast]   (builds ./build if omitted)
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLCAST=$(realpath -m "${1:-build/src/app/quillcast}")
[ -x "$QUILLCAST" ] || scripts/build.sh --target quillcast
command -v jq > /dev/null || { echo "jq is required (scripts/setup-deps.sh installs it)" >&2; exit 1; }
COUNT=${COUNT:-5000}
source bench/bench_timing.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PUBLISHER_LOCAL_HOME="$work/ws"
materials="$work/materials"
mkdir -p "$materials"

echo "writing $COUNT episode files..." >&2
for i in $(seq 1 "$COUNT"); do
  season=$(( (i - 1) / 50 + 1 )); episode=$(( (i - 1) % 50 + 1 ))
  printf '{\n  "video_id": "%d.%d",\n  "title": "第%d季第%d集：番茄种植实验",\n  "description": "这一集记录了基地里番茄从育苗到结果的全过程，附带浇水和施肥的要点。",\n  "tags": [\n    "番茄",\n    "种植",\n    "实验",\n    "基地",\n    "农业"\n  ]\n}\n' \
    "$season" "$episode" "$season" "$episode" > "$materials/$season.$episode.json"
done

"$QUILLCAST" validate-materials "$materials" | jq -e '.materials.count == '"$COUNT" > /dev/null \
  || { echo "validate-materials did not accept the folder" >&2; exit 1; }

cd "$work"
quillcast_ms=$(time_ms "'$QUILLCAST' validate-materials materials")
jq_ms=$(time_ms "jq -s . materials/*.json")

echo "episode files:                 $COUNT ($(du -sh materials | cut -f1))"
echo "timing:                        $(timer_name)"
echo "quillcast validate-materials:  ${quillcast_ms} ms"
echo "jq -s . materials/*.json:      ${jq_ms} ms"
awk -v a="$quillcast_ms" -v b="$jq_ms" 'BEGIN { printf "ratio quillcast/jq:            %.2f (goal <= 1.5)\n", (b > 0 ? a / b : 0) }'
