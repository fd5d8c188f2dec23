#!/usr/bin/env bash
# Kill test: starts create-task, run, mark, run-platform-queue and
# import-materials commands on one workspace, one or two at a time, and kills
# them with SIGKILL at random moments. After every round it checks that
#  - every record (tasks, results, outgoing, platform task files, episodes,
#    config) parses and every log line parses,
#  - every episode file is the old or the new version of its episode,
#  - no killed process left a task locked (the next run is never refused),
#  - `list` still reads the whole store.
# Usage: bench/kill_test.sh [path/to/quillcast]   (ROUNDS=300 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLCAST=$(realpath -m "${1:-build/src/app/quillcast}")
[ -x "$QUILLCAST" ] || scripts/build.sh --target quillcast
command -v jq >/dev/null || { echo "jq is required (scripts/setup-deps.sh installs it)" >&2; exit 1; }
ROUNDS=${ROUNDS:-300}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PUBLISHER_LOCAL_HOME="$work/ws"
root="$PUBLISHER_LOCAL_HOME"
mkdir -p "$root/videos"
"$QUILLCAST" init >/dev/null

season_text() {  # season text whose titles carry the version $1
  for e in 1 2 3 4 5 6; do
    printf '第%d集\n标题：版本%s之%d\n简介：介绍%s\n话题：#甲 #乙 #丙 #丁 #戊\n\n' "$e" "$1" "$e" "$1"
  done
}
season_text A > "$work/season-A.txt"
season_text B > "$work/season-B.txt"
"$QUILLCAST" import-materials --materials-dir "$root/materials" --text-file "$work/season-A.txt" --season 1 >/dev/null
for e in 1 2 3 4 5 6; do : > "$root/videos/1.$e.mp4"; done
"$QUILLCAST" generate-platform-tasks --root "$root" --platform douyin >/dev/null
for i in 1 2 3 4; do
  "$QUILLCAST" create-task --task-id "t$i" --platform douyin --video "$root/videos/1.1.mp4" --title "标题$i" >/dev/null
done

long_note=$(head -c 60000 /dev/zero | tr '\0' 'n')
random_command() {
  local id="t$((RANDOM % 4 + 1))"
  case $((RANDOM % 6)) in
    0) echo create-task --task-id "$id" --platform douyin --video "$root/videos/1.1.mp4" --title "新标题$RANDOM" ;;
    1) echo run --task-id "$id" ;;
    2) echo mark --task-id "$id" --outcome published --note "$long_note" ;;
    3) echo mark --task-id "$id" --outcome drafted ;;
    4) echo run-platform-queue --root "$root" --platform douyin ;;
    5) echo import-materials --materials-dir "$root/materials" --text-file "$work/season-$([ $((RANDOM % 2)) -eq 0 ] && echo A || echo B).txt" --season 1 --overwrite ;;
  esac
}

fail() { echo "FAILED after $kills kills in round $round: $*" >&2; exit 1; }

check_records() {
  local file
  for file in "$root"/tasks/*.json "$root"/results/*.json "$root"/handoff/outgoing/*.json \
              "$root"/platforms/douyin/tasks/*.json "$root"/materials/*.json "$root"/config/config.json; do
    [ -e "$file" ] || continue
    jq -e 'type == "object"' "$file" >/dev/null 2>&1 || fail "unreadable record $file"
  done
  for file in "$root"/logs/*.jsonl; do
    [ -e "$file" ] || continue
    jq -e . "$file" >/dev/null 2>&1 || fail "a broken line in $file"
  done
  for file in "$root"/materials/*.json; do
    jq -e '.title | test("^版本[AB]之[0-9]$")' "$file" >/dev/null || fail "episode neither old nor new: $file"
  done
  "$QUILLCAST" list --json >/dev/null || fail "list refused the store"
  local out
  for i in 1 2 3 4; do
    out=$("$QUILLCAST" run --task-id "t$i" --json 2>&1) || true
    case "$out" in *"being run by another process"*) fail "a killed process left t$i locked" ;; esac
  done
  out=$("$QUILLCAST" run-platform-queue --root "$root" --platform douyin --json 2>&1) || true
  case "$out" in *"being run by another process"*) fail "a killed process left the queue locked" ;; esac
}

kills=0
finished=0
for round in $(seq 1 "$ROUNDS"); do
  pids=()
  for _ in $(seq 1 $((RANDOM % 2 + 1))); do
    read -r -a command <<<"$(random_command)"
    "$QUILLCAST" "${command[@]}" >/dev/null 2>&1 &
    pids+=($!)
  done
  sleep "0.0$((RANDOM % 80 + 10))"
  for pid in "${pids[@]}"; do
    if kill -KILL "$pid" 2>/dev/null; then kills=$((kills + 1)); else finished=$((finished + 1)); fi
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  check_records
done

temps=$(find "$root" -name '*.tmp' | wc -l)
echo "rounds:                     $ROUNDS"
echo "commands killed mid-run:    $kills"
echo "commands that ended first:  $finished"
echo "leftover temporary files:   $temps (ignored by readers; removed by later writes once stale)"
echo "every record parsed and was old or new after every round"
