#!/bin/sh
# Lints the sources: clang-format (the committed .clang-format) over every header and
# source file of src/, fuzz/ and bench/, and clang-tidy (the committed .clang-tidy,
# warnings as errors) over every source file of src/ except the unit tests. clang-tidy reads the compile
# commands of a configured build directory, $LINT_BUILD (default build/lint), which is
# configured here so that new files are seen. With the mingw-w64 cross compiler and wine
# at hand, the Windows host's files are checked as well, against a cross build.
#
# Usage: tools/lint.sh            from anywhere; exits non-zero on any finding. A clean run
#                                 prints "lint: clean" and nothing else.
# Environment: LINT_BUILD, LINT_WINDOWS_BUILD, CLANG_FORMAT, CLANG_TIDY, JOBS.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${LINT_BUILD:-build/lint}
clang_format=${CLANG_FORMAT:-clang-format}
clang_tidy=${CLANG_TIDY:-clang-tidy}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
failed=0

# Runs clang-tidy with the arguments given, showing only what it finds: its count of the
# warnings that it generated and did not show ("12 warnings generated.") is left out.
tidy() {
  log=$build/clang-tidy.log
  status=0
  "$@" >"$log" 2>&1 || status=$?
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
  return "$status"
}

sources=$(find src fuzz bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [ -n "$sources" ]; then
  # shellcheck disable=SC2086  # the names hold no blanks
  if ! "$clang_format" --dry-run --Werror $sources; then
    echo "lint: clang-format finds files that are not formatted" >&2
    failed=1
  fi
fi

mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBRIVEL_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  echo "lint: cmake could not configure $build" >&2
  exit 1
}
# The files that this host compiles: another host's files are not in the compile commands.
units=$(find src -type f -name '*.cpp' ! -name '*_test.cpp' | sort | while read -r unit; do
  if grep -q "\"file\": \"$root/$unit\"" "$build/compile_commands.json"; then echo "$unit"; fi
done)
if [ -n "$units" ]; then
  # One file a process, several at a time; xargs exits non-zero if any of them failed.
  # shellcheck disable=SC2086
  if ! printf '%s\n' $units | tidy xargs -P "$jobs" -n 1 \
      "$clang_tidy" -p "$build" --quiet --warnings-as-errors='*'; then
    echo "lint: clang-tidy has findings" >&2
    failed=1
  fi
fi

# The Windows host's own files, against the compile commands of a cross build, where its
# compiler and wine are there (tools/packages.txt, group windows). clang reads the
# headers of mingw-w64's C++ library and Windows, with its own for the compiler.
cross=x86_64-w64-mingw32-g++-posix
if command -v "$cross" >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
  windows_build=${LINT_WINDOWS_BUILD:-build/lint-windows}
  mkdir -p "$windows_build"
  cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DBRIVEL_TESTS=OFF >"$windows_build/configure.log" 2>&1 || {
    cat "$windows_build/configure.log" >&2
    echo "lint: cmake could not configure $windows_build" >&2
    exit 1
  }
  cxx=$(dirname "$("$cross" -print-file-name=include)")/include/c++
  windows_units=$(find src -type f -name '*_win32.cpp' ! -name '*_test.cpp' | sort)
  # shellcheck disable=SC2086
  if [ -n "$windows_units" ] && ! tidy "$clang_tidy" -p "$windows_build" --quiet \
      --warnings-as-errors='*' --extra-arg=--target=x86_64-w64-mingw32 \
      --extra-arg=-isystem"$cxx" --extra-arg=-isystem"$cxx/x86_64-w64-mingw32" \
      --extra-arg=-isystem/usr/x86_64-w64-mingw32/include $windows_units; then
    echo "lint: clang-tidy has findings in the Windows host" >&2
    failed=1
  fi
fi

if [ "$failed" -ne 0 ]; then
  echo "lint: FAILED" >&2
  exit 1
fi
echo "lint: clean"
