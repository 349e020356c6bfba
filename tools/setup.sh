#!/bin/sh
# Makes sure that the tools of the named groups of tools/packages.txt are there, so that
# a make target can run on a fresh machine. Whatever is missing is installed with apt-get
# when this runs as root on Debian or Ubuntu; anyone else is told the one command to run
# and the make target stops.
#
# Usage: tools/setup.sh GROUP...     e.g. tools/setup.sh build test
set -eu
set -f # the probes hold shell patterns, which only present() expands

list=$(dirname "$0")/packages.txt

# Whether the probe $1 is found: a command on PATH, or a file when it begins with /.
present() {
  case $1 in
    /*) (
      set +f
      for file in $1; do
        [ -e "$file" ] && exit 0
      done
      exit 1
    ) ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
  esac
}

# The packages of the named groups whose probe is not found, each once.
missing_packages() {
  missing=
  for group in "$@"; do
    line=$(grep "^$group:" "$list") || {
      echo "setup: no group \"$group\" in $list" >&2
      exit 2
    }
    for entry in ${line#*:}; do
      package=${entry%%=*}
      case " $missing " in
        *" $package "*) continue ;;
      esac
      present "${entry#*=}" || missing="$missing $package"
    done
  done
  echo "${missing# }"
}

missing=$(missing_packages "$@")
[ -n "$missing" ] || exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "setup: missing: $missing (Debian package names); this system has no apt-get," >&2
  echo "setup: so install their like with its own package manager and run make again." >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing: $missing; install them as root, then run make again:" >&2
  echo "  sudo apt-get install --no-install-recommends $missing" >&2
  exit 1
fi

echo "setup: installing $missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update </dev/null
# shellcheck disable=SC2086  # one word a package
apt-get install -y --no-install-recommends $missing </dev/null

still=$(missing_packages "$@")
if [ -n "$still" ]; then
  echo "setup: installed, yet still not found: $still" >&2
  exit 1
fi
