# Shared timing helper of the materials and queue benchmarks (sourced).
# compare NAME_A "CMD_A" NAME_B "CMD_B": side by side, hyperfine when installed,
# else a loop of RUNS runs timed with date +%s%N; prints the median of each.
RUNS=${RUNS:-10}

median_ms() {
  local times=() start end
  for _ in $(seq 1 "$RUNS"); do
    start=$(date +%s%N)
    sh -c "$1" > /dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p"
}

hyperfine_median_ms() {
  local export_file
  export_file=$(mktemp)
  hyperfine --style none --warmup 2 --runs "$RUNS" --export-json "$export_file" "$1" > /dev/null
  jq '.results[0].median * 1000 | floor' "$export_file"
  rm -f "$export_file"
}

time_ms() {
  if command -v hyperfine > /dev/null; then hyperfine_median_ms "$1"; else median_ms "$1"; fi
}

timer_name() {
  if command -v hyperfine > /dev/null; then echo "hyperfine, median of $RUNS after 2 warm-ups"; else echo "date loop, median of $RUNS"; fi
}
