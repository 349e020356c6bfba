#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ for a bounded time, all at once, and prints the
# executions of each.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET [WORKERS_PER_TARGET [TARGET...]]]
# (defaults 60, 1 and every target). The seeds of fuzz/corpus/<target> join a working
# corpus under the build directory that grows from run to run, so the committed seeds stay
# as they are; a finding is kept in build/fuzz/findings and makes the script fail.
set -euo pipefail

seconds=${1:-60}
workers=${2:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD:-$root/build}")/fuzz
targets=(readers_fuzz command_line_fuzz roundtrip_fuzz)
if (($# > 2)); then targets=("${@:3}"); fi

if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DBRIVEL_FUZZ=ON -DBRIVEL_SANITIZE=ON \
    -DBRIVEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null

dictionary_of() {
  case $1 in
    command_line_fuzz) echo "$root/fuzz/command_line.dict" ;;
    *) echo "$root/fuzz/menu.dict" ;;
  esac
}

rm -rf "$build/findings" && mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  work=$build/run/$target
  mkdir -p "$work/corpus" && rm -f "$work"/fuzz*.log "$work/fuzz.out" "$work/faults"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  (
    cd "$work"
    ROUNDTRIP_FAULTS=$work/faults "$build/$target" -max_total_time="$seconds" \
      -jobs="$workers" -workers="$workers" -timeout=20 -close_fd_mask=3 \
      -print_final_stats=1 -dict="$(dictionary_of "$target")" \
      -artifact_prefix="$build/findings/$target-" "$work/corpus" >"$work/fuzz.out" 2>&1 || true
  ) &
done
wait

status=0
for target in "${targets[@]}"; do
  work=$build/run/$target
  # Each worker logs to fuzz-N.log; the parent's own output repeats those logs at its end.
  executions=$(cat "$work"/fuzz-*.log 2>/dev/null |
    awk '/stat::number_of_executed_units/ {sum += $2} END {print sum + 0}')
  echo "$target: $executions executions in ${seconds} s x $workers worker(s)"
  if [[ -f $work/faults ]]; then
    awk '{for (i = 1; i < NF; i += 2) sum[$i] += $(i + 1)}
         END {printf "  round trip:"; for (k in sum) printf " %s %d", k, sum[k]; print ""}' \
      "$work/faults"
  fi
done
findings=$(find "$build/findings" -type f | sort)
if [[ -n $findings ]]; then
  echo "findings:"
  echo "$findings"
  status=1
fi
exit $status
