#!/usr/bin/env bash
# Soak: an hour (by default) of mixed work on one workspace, without the
# desktop: queues of 200 videos on all five platforms run with the dry-run
# adapter by two queue runners at once, beside run, mark, create-task, list,
# show, update-materials, import-materials --overwrite and
# generate-platform-tasks --overwrite on 100 stored tasks and the same
# materials, while a killer sends SIGKILL to one of the running commands every
# few seconds. Then it checks every record (bench/soak/check.py) and prints the
# counts: operations, kills, records checked, faults.
#
# Usage: bench/soak/run.sh [--minutes N] [--workers N] [path/to/quillcast]
#   --minutes N   length of the mixed work (default 60)
#   --workers N   commands of the mix running at once, besides the two queue
#                 runners (default 3)
# Run it at a low priority on a shared machine: nice -n 10 bench/soak/run.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
MINUTES=60
WORKERS=3
QUILLCAST=build/src/app/quillcast
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) MINUTES=$2; shift 2 ;;
    --workers) WORKERS=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) QUILLCAST=$1; shift ;;
  esac
done
QUILLCAST=$(realpath -m "$QUILLCAST")
[ -x "$QUILLCAST" ] || scripts/build.sh --target quillcast
command -v python3 >/dev/null || { echo "python3 is required (scripts/setup-deps.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PUBLISHER_LOCAL_HOME="$work/ws"
root="$PUBLISHER_LOCAL_HOME"
mkdir -p "$root/videos" "$work/running" "$work/ops" "$work/texts"
PLATFORMS=(bilibili douyin kuaishou xiaohongshu wechat_channels)
SEASONS=4 EPISODES=50 TASKS=100

# ---- the workspace: 200 videos, their episodes, 1,000 platform task files, 100 tasks
"$QUILLCAST" init >/dev/null
for s in $(seq 1 $SEASONS); do
  for e in $(seq 1 $EPISODES); do : > "$root/videos/$s.$e.mp4"; done
  for version in A B; do
    for e in $(seq 1 $EPISODES); do
      printf '第%d集\n标题：版本%s之%d\n简介：第%d季的介绍%s，接上回第%d集的内容\n话题：#甲 #乙 #丙 #丁 #戊\n\n' \
        "$e" "$version" "$e" "$s" "$version" "$e"
    done > "$work/texts/season-$s-$version.txt"
  done
  "$QUILLCAST" import-materials --materials-dir "$root/materials" --text-file "$work/texts/season-$s-A.txt" \
    --season "$s" >/dev/null || { echo "setup: import failed" >&2; exit 1; }
done
"$QUILLCAST" generate-platform-tasks --root "$root" >/dev/null || { echo "setup: generate failed" >&2; exit 1; }
create_args() {  # create-task arguments of stored task s$1
  local n=$1
  echo create-task --task-id "s$n" --platform "${PLATFORMS[$((n % 5))]}" \
    --video "$root/videos/$((n % SEASONS + 1)).$((n % EPISODES + 1)).mp4" --title "任务$n" \
    --description "说明$n" --tag 甲 --tag 乙
}
for n in $(seq 1 $TASKS); do
  read -r -a args <<<"$(create_args "$n")"
  "$QUILLCAST" "${args[@]}" >/dev/null || { echo "setup: create-task failed" >&2; exit 1; }
done

# ---- the mix
random_command() {
  local n=$((RANDOM % TASKS + 1)) s=$((RANDOM % SEASONS + 1)) e=$((RANDOM % EPISODES + 1))
  local platform=${PLATFORMS[$((RANDOM % 5))]}
  case $((RANDOM % 20)) in
    0|1|2|3) echo run --task-id "s$n" ;;
    4|5|6) echo mark --task-id "s$n" --outcome "$(shuf -n1 -e published drafted failed cancelled)" ;;
    7) create_args "$n" ;;
    8|9) echo list --json ;;
    10) echo show --task-id "s$n" ;;
    11|12) printf '%s\n' "【内容更新】" "平台：B站" "季数：$s" "集数：$e" "标题：更新$RANDOM" \
             "简介：更新的简介" "话题：#甲 #乙 #丙 #丁 #戊" > "$work/texts/update-$WORKER.txt"
           echo update-materials --materials-dir "$root/materials" --message-file "$work/texts/update-$WORKER.txt" ;;
    13|14) echo import-materials --materials-dir "$root/materials" \
             --text-file "$work/texts/season-$s-$(shuf -n1 -e A B).txt" --season "$s" --overwrite ;;
    15) echo generate-platform-tasks --root "$root" --overwrite ;;
    16|17) echo generate-platform-tasks --root "$root" --platform "$platform" --overwrite ;;
    *) echo run-platform-queue --root "$root" --platform "$platform" ;;
  esac
}

# Runs one command, visible to the killer while it runs; records its exit code
# and, for an unexpected one, its output.
run_tracked() {
  local out="$work/ops/out.$BASHPID"
  "$QUILLCAST" "$@" >"$out" 2>&1 &
  local pid=$!
  printf '%s\n' "$*" > "$work/running/$pid"
  wait "$pid"
  local code=$?
  rm -f "$work/running/$pid"
  printf '%s %s\n' "$code" "$1" >> "$work/ops/codes.$BASHPID"
  if [ "$code" -ne 0 ] && [ "$code" -ne 3 ] && [ "$code" -ne 137 ]; then
    { printf '== %s: %s\n' "$code" "$*"; head -c 2000 "$out"; echo; } >> "$work/ops/unexpected.$BASHPID"
  fi
}

end_at=$(( $(date +%s) + MINUTES * 60 ))
mix_worker() {
  WORKER=$1
  while [ "$(date +%s)" -lt "$end_at" ]; do
    local args
    read -r -a args <<<"$(random_command)"
    run_tracked "${args[@]}"
  done
}
queue_runner() {  # works through the queues one platform after another, like a user's scheduled runs
  local i=$1
  while [ "$(date +%s)" -lt "$end_at" ]; do
    run_tracked run-platform-queue --root "$root" --platform "${PLATFORMS[$((i % 5))]}"
    i=$((i + 1))
  done
}
killer() {
  while [ "$(date +%s)" -lt "$end_at" ]; do
    sleep "$((RANDOM % 4 + 1)).$((RANDOM % 10))"
    local victims=("$work"/running/*)
    [ -e "${victims[0]}" ] || continue
    local victim=${victims[$((RANDOM % ${#victims[@]}))]}
    local pid=${victim##*/} command
    command=$(cat "$victim" 2>/dev/null) || continue
    # Only a process of this soak: the pid may have ended and been reused.
    { tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null | grep -qF "$QUILLCAST" || continue
    if kill -KILL "$pid" 2>/dev/null; then
      printf '%s %s\n' "$(date +%s.%N)" "$command" >> "$work/kills.log"
    fi
  done
}

echo "soak: $MINUTES min, $WORKERS mix workers and 2 queue runners, workspace $root" >&2
started=$(date +%s)
pids=()
# The shell's notices of killed jobs go nowhere; the kills are logged.
queue_runner 0 2>/dev/null & pids+=($!)
queue_runner 2 2>/dev/null & pids+=($!)
for w in $(seq 1 "$WORKERS"); do mix_worker "$w" 2>/dev/null & pids+=($!); done
killer & pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done
elapsed=$(( $(date +%s) - started ))

# ---- the check
cat "$work"/ops/codes.* > "$work/codes.log" 2>/dev/null
cat "$work"/ops/unexpected.* > "$work/unexpected.log" 2>/dev/null
touch "$work/kills.log" "$work/codes.log" "$work/unexpected.log"
python3 bench/soak/check.py --root "$root" --quillcast "$QUILLCAST" --kills "$work/kills.log" \
  --codes "$work/codes.log" --unexpected "$work/unexpected.log" --tasks "$TASKS" \
  --videos "$((SEASONS * EPISODES))" --elapsed "$elapsed"
