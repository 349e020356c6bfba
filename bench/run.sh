#!/usr/bin/env bash
# Measures brivel's split and build against the standard tools on the same files, side
# by side in one run: `brivel -gso` against csplit cutting the menu file at its submenu
# headers, and `brivel -bmo` against cat joining the same pieces in the structure file's
# order; then the peak memory of each brivel run. Prints the table of doc/PERFORMANCE.md
# and writes it to build/bench/results.md. With --floor it measures
# instead the split and the build against their floors on four shapes of menu file
# (bench/floor.py; a few minutes) and writes build/bench/floor-results.md. The working
# files (some GB in build/bench-work) are removed when it ends, unless --keep is given.
#
# Usage: bench/run.sh [--sizes "50 500"] [--runs N] [--seed N] [--crlf] [--items A-B]
#                     [--micro] [--floor] [--pairs N] [--work DIR] [--keep]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/bench
WORK=$ROOT/build/bench-work
SIZES="50 500"
RUNS=""
SEED=1
CRLF=""
ITEMS=20-300  # about 10 KiB a submenu: some 100,000 pieces a GiB
MICRO=""
FLOOR=""
PAIRS=15
KEEP=""

usage() {
  sed -n '/^# Usage:/,/^set /p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
  cat >&2 <<'EOF'
  --sizes "A B"  sizes of the menu files in MiB (default "50 500")
  --runs N       timed runs of each command (default 10 up to 100 MiB, 5 above)
  --seed N       seed of the menu file generator (default 1)
  --crlf         menu files with CR LF line ends (default LF)
  --items A-B    item lines of a submenu (default 20-300)
  --micro        run the micro-benchmarks (brivel_micro) as well
  --floor        the four shapes against the floors, 50 MiB each, instead of the sizes
  --pairs N      paired, alternating rounds of --floor (default 15)
  --work DIR     scratch directory, on a disk and not tmpfs (default build/bench-work)
  --keep         keep the menu files and pieces there (a later run with the same
                 settings reuses the menu files)
EOF
  exit "${1:-2}"
}

parse_options() {
  while [ $# -gt 0 ]; do
    case $1 in
      --sizes) SIZES=${2:?}; shift 2 ;;
      --runs) RUNS=${2:?}; shift 2 ;;
      --seed) SEED=${2:?}; shift 2 ;;
      --crlf) CRLF=--crlf; shift ;;
      --items) ITEMS=${2:?}; shift 2 ;;
      -h | --help) usage 0 ;;
      --micro) MICRO=yes; shift ;;
      --floor) FLOOR=yes; shift ;;
      --pairs) PAIRS=${2:?}; shift 2 ;;
      --work) WORK=$(realpath -m "${2:?}"); shift 2 ;;
      --keep) KEEP=yes; shift ;;
      *) usage ;;
    esac
  done
}

# The tools of the benchmarks and of the build (tools/packages.txt), where they are missing.
install_tools() { sh "$ROOT/tools/setup.sh" build bench; }

# Removes the working directory of each size and of the shapes, and the scratch directory
# when nothing else is left in it; run when the benchmark ends, however it ends.
remove_work() {
  [ -z "$KEEP" ] || return 0
  cd "$ROOT"
  for size in $SIZES; do rm -rf "${WORK:?}/${size}MiB"; done
  rm -rf "${WORK:?}/shapes"
  rmdir "$WORK" 2>/dev/null || true
}

# The timings mean nothing on a file system in memory: refuse tmpfs.
check_disk() {
  mkdir -p "$WORK"
  local type
  type=$(findmnt -n -o FSTYPE -T "$WORK")
  case $type in
    tmpfs | ramfs) echo "bench: $WORK is on $type; give a directory on a disk with --work" >&2; exit 1 ;;
  esac
  echo "Scratch directory: $WORK ($type); $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

build_brivel() {
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBRIVEL_TESTS=OFF \
    -DBRIVEL_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target brivel brivel_micro split_floor build_floor -j "$(nproc)" \
    >/dev/null
  BRIVEL=$BUILD/brivel
}

# Makes MENU.TXT of $1 MiB in the current directory unless it is there from an earlier
# run with the same settings.
make_menu() {
  local settings="$1 MiB, seed $SEED ${CRLF:-lf}, items $ITEMS"
  if [ ! -s MENU.TXT ] || [ "$(cat MENU.settings 2>/dev/null)" != "$settings" ]; then
    python3 "$ROOT/bench/generate_menu.py" "$1" MENU.TXT --seed "$SEED" --items "$ITEMS" $CRLF
    echo "$settings" >MENU.settings
  fi
}

# The pieces that the structure file names, in its order, one path a line.
list_pieces() {
  awk '{ sub(/\r$/, "") } !/^;/ && NF && $1 !~ /^\*/ { print "OUT/" $1 }' OUT/MENU.str >pieces.lst
}

# The peak resident set size in KiB of the command "$@".
peak_rss() {
  /usr/bin/time -v -o rss.txt "$@" >/dev/null 2>&1 </dev/null
  awk -F': ' '/Maximum resident set size/ { print $2 }' rss.txt
}

# hyperfine with the settings of this run; $1 is the file of its results. Each run starts
# in an empty place with nothing left to write back (sync), so that the write-back of
# one run does not fall into the next.
compare() {
  local json=$1
  shift
  hyperfine --style basic --runs "$RUNS_NOW" --warmup 1 --export-json "$json" "$@"
}

bench_split() {
  compare split.json \
    -n "brivel -gso" --prepare 'rm -rf OUT && mkdir OUT && sync' \
    "$BRIVEL -gso -f MENU.TXT -d OUT </dev/null" \
    -n csplit --prepare 'rm -rf OUT2 && mkdir OUT2 && sync' \
    "csplit -s -z -n 6 -f OUT2/x MENU.TXT '/^\*\*[^*]/' '{*}' </dev/null"
}

bench_build() {
  compare build.json \
    -n "brivel -bmo" --prepare 'rm -f NEW.MNU && sync' \
    "$BRIVEL -bmo NEW.MNU -f 'OUT\\MENU.str' -d OUT </dev/null" \
    -n cat --prepare 'rm -f CAT.MNU && sync' \
    "xargs -d '\\n' -a pieces.lst cat >CAT.MNU </dev/null"
}

# The built menu file holds every line of the menu file, headers cut to their first word.
check_round_trip() {
  if cmp -s <(grep -av '^\*\*' MENU.TXT | tr -d '\r') <(grep -av '^\*\*' NEW.MNU | tr -d '\r'); then
    echo ok
  else
    echo FAILED
  fi
}

# Measures one size: times, peak memory and the round trip, into row.txt.
bench_size() {
  local size=$1 dir=$WORK/${1}MiB
  RUNS_NOW=${RUNS:-$([ "${size%.*}" -le 100 ] && echo 10 || echo 5)}
  mkdir -p "$dir" && cd "$dir"
  echo "== $size MiB"
  make_menu "$size"
  bench_split
  rm -rf OUT && mkdir OUT
  local split_rss build_rss
  split_rss=$(peak_rss "$BRIVEL" -gso -f MENU.TXT -d OUT)
  list_pieces
  bench_build
  build_rss=$(peak_rss "$BRIVEL" -bmo NEW.MNU -f 'OUT\MENU.str' -d OUT)
  echo "$size $(stat -c %s MENU.TXT) $(wc -l <pieces.lst) $split_rss $build_rss $(check_round_trip)" >row.txt
  cd "$ROOT"
}

# The table of all sizes, from each size's results.
report() {
  local dirs=()
  for size in $SIZES; do dirs+=("$WORK/${size}MiB"); done
  python3 - "${CRLF:-lf}" "${dirs[@]}" <<'EOF' | tee "$BUILD/results.md"
import json, sys

def medians(path):
    return [r["median"] for r in json.load(open(path))["results"]]

line_ends = "CR LF" if sys.argv[1] == "--crlf" else "LF"
print("| menu file | pieces | split: brivel s | csplit s | ratio | build: brivel s | cat s "
      "| ratio | peak RSS split | peak RSS build | round trip |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---:|")
worst = {"split": 0, "build": 0, "rss": 0}
for d in sys.argv[2:]:
    size, nbytes, pieces, split_rss, build_rss, trip = open(d + "/row.txt").read().split()
    brivel_split, csplit = medians(d + "/split.json")
    brivel_build, cat = medians(d + "/build.json")
    rss = [int(split_rss) / 1024, int(build_rss) / 1024]
    worst["split"] = max(worst["split"], brivel_split / csplit)
    worst["build"] = max(worst["build"], brivel_build / cat)
    worst["rss"] = max([worst["rss"]] + rss)
    print("| %s MiB, %s | %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | %.1f MiB | %.1f MiB | %s |"
          % (size, line_ends, pieces, brivel_split, csplit, brivel_split / csplit,
             brivel_build, cat, brivel_build / cat, rss[0], rss[1], trip))

def verdict(ok):
    return "met" if ok else "NOT met"

print()
print("Times in seconds are hyperfine's medians over the timed runs, on a warm page cache; "
      "the ratio is brivel's time over the standard tool's. Peak RSS is /usr/bin/time's "
      "maximum resident set size.")
print()
print("Goals: split at most 0.6 of csplit (worst %.2f: %s), build at most 1.0 of cat "
      "(worst %.2f: %s), peak memory under 4 MiB (worst %.1f MiB: %s)."
      % (worst["split"], verdict(worst["split"] <= 0.6), worst["build"],
         verdict(worst["build"] <= 1.0), worst["rss"], verdict(worst["rss"] < 4)))
EOF
}

# The four shapes against the floors; the table goes to floor-results.md.
bench_floor() {
  python3 "$ROOT/bench/floor.py" --bin "$BUILD" --work "$WORK/shapes" --pairs "$PAIRS" \
    ${KEEP:+--keep} | tee "$BUILD/floor-results.md"
}


main() {
  parse_options "$@"
  install_tools
  trap remove_work EXIT
  trap 'exit 130' INT TERM
  check_disk
  build_brivel
  if [ -n "$FLOOR" ]; then
    bench_floor
  else
    for size in $SIZES; do bench_size "$size"; done
    echo
    report
  fi
  [ -z "$MICRO" ] || "$BUILD/brivel_micro" --benchmark_counters_tabular=true
}

main "$@"
