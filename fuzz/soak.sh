#!/usr/bin/env bash
# Soak: splits a generated menu file of 1 GiB with about 100,000 pieces (-gso) and builds
# it again (-bmo), with the release binary. The round trip must give back exactly what the
# generator predicts (each header line as its first word, every other line as it was,
# CR LF line ends), and neither run may hold more than 4 MiB at its peak (/usr/bin/time
# -v). Not part of `make test`: it writes about 3 GiB and takes a few minutes.
# Usage: fuzz/soak.sh [MIB [SUBMENUS]]   (defaults 1024 and 100000)
# SOAK_DIR sets the working directory (default build/soak/work); KEEP=1 keeps its files.
set -euo pipefail

mib=${1:-1024}
submenus=${2:-100000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD:-$root/build}")/soak
work=$(realpath -m "${SOAK_DIR:-$build/work}")
limit_kib=4096

if [[ ! -x /usr/bin/time ]]; then
  echo "soak: needs GNU time (apt-get install time)"
  exit 2
fi
mkdir -p "$build"
{
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIVEL_TESTS=OFF &&
    cmake --build "$build" --target brivel -j "$(nproc)"
} >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 2; }
brivel=$build/brivel

rm -rf "$work" && mkdir -p "$work/OUT"
cd "$work"

# Writes MENU.TXT and EXPECTED, the menu file that the round trip must give back. Pieces
# are drawn from a few dozen seeded bodies of lines of every kind: CR LF and LF line
# ends, blank lines, blanks and tabs, lines longer than one read.
python3 - "$mib" "$submenus" <<'EOF'
import random
import sys

mib, submenus = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(1994)
mains_every = 100


def body(size):
    lines, expected, length = [], [], 0
    while length < size:
        width = rng.choice([0, 12, 40, 70, 120, 700])
        text = "".join(rng.choice("abcdefghij KLMNOP\t0123") for _ in range(width)).encode()
        end = rng.choice([b"\r\n", b"\r\n", b"\n"])
        lines.append(text + end)
        expected.append(text + b"\r\n")
        length += len(text) + len(end)
    return b"".join(lines), b"".join(expected)


headers = submenus * 30 + (submenus // mains_every) * 30
size = max(1, (mib * 1024 * 1024 - headers) // submenus)
bodies = [body(size) for _ in range(48)]
with open("MENU.TXT", "wb") as menu, open("EXPECTED", "wb") as expected:
    menu.write(b"; the menus of a very large office\r\nintro line\n")
    expected.write(b"; the menus of a very large office\r\nintro line\r\n")
    for number in range(submenus):
        if number % mains_every == 0:
            main = b"***M%05d" % (number // mains_every)
            menu.write(main + b" main menu\tof the office\r\nbody one\r\nbody two\n")
            expected.write(main + b"\r\nbody one\r\nbody two\r\n")
        sub = b"**S%06d" % number
        menu.write(sub + b" submenu title\r\n")
        expected.write(sub + b"\r\n")
        lines, lines_expected = bodies[number % len(bodies)]
        menu.write(lines)
        expected.write(lines_expected)
EOF

# Runs brivel under /usr/bin/time -v; prints its peak memory (KiB) and wall-clock time.
measured() {
  local name=$1
  shift
  /usr/bin/time -v -o "$name.time" "$brivel" "$@" >"$name.out" 2>"$name.err" </dev/null
  awk -F': ' '/Maximum resident set size/ {kib = $2} /Elapsed \(wall clock\)/ {wall = $2}
              END {print kib, wall}' "$name.time"
}

read -r split_kib split_wall < <(measured split -gso -f MENU.TXT -d OUT)
read -r build_kib build_wall < <(measured build -bmo NEW.MNU -f 'OUT\MENU.str' -d OUT)
pieces=$(find OUT -name '*.mn?' | wc -l)
menu_bytes=$(stat -c %s MENU.TXT)

status=0
if cmp -s NEW.MNU EXPECTED; then round_trip=exact; else round_trip=DIFFERS; status=1; fi
for kib in "$split_kib" "$build_kib"; do ((kib < limit_kib)) || status=1; done

echo "menu file: $menu_bytes bytes, $pieces pieces"
echo "split (-gso): peak $split_kib KiB, $split_wall"
echo "build (-bmo): peak $build_kib KiB, $build_wall"
kept=$( ((split_kib < limit_kib && build_kib < limit_kib)) && echo kept || echo BROKEN)
echo "round trip: $round_trip; peak limit $limit_kib KiB: $kept"
cd / && [[ ${KEEP:-0} == 1 ]] || rm -rf "$work"
exit $status
