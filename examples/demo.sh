#!/bin/sh
# One typical round trip with brivel: list the headers of a menu file, split it into
# pieces with the headers inside them, look at the structure file, list it, build the
# menu file again from the pieces and compare the result with the original, which
# differs from it in the main menu header lines only.
#
# Usage: sh examples/demo.sh          (from the repository root, after `make release`)
#        BRIVEL=/path/to/brivel sh examples/demo.sh
#
# The demo runs without a console: every run that could ask a question gets the letter
# "o" (replace without asking) and reads its answers from /dev/null.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
BRIVEL=${BRIVEL:-build/release/brivel}
case $BRIVEL in
  /*) ;;
  *) BRIVEL=$(pwd)/$BRIVEL ;;
esac
if [ ! -x "$BRIVEL" ]; then
  echo "demo: no brivel binary at $BRIVEL (run \`make release\` first)" >&2
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brivel-demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
cd "$scratch"
cp "$here/MENU.TXT" MENU.TXT
mkdir OUT

# The words as a shell would need them typed: quoted when they hold a backslash or blank.
quoted() {
  line=
  for word in "$@"; do
    case $word in
      *[\\\ ]*) word="'$word'" ;;
    esac
    line="$line $word"
  done
  printf '%s' "${line# }"
}
# Shows a command, then runs it with both output streams in order.
show() {
  printf '\n$ %s\n' "$(quoted "$@")"
  "$@" </dev/null 2>&1
}
# Same for brivel, shown under its own name.
brivel() {
  printf '\n$ brivel %s\n' "$(quoted "$@")"
  "$BRIVEL" "$@" </dev/null 2>&1
}

echo "== The menu file, MENU.TXT (DOS text, CR LF line ends) =="
brivel -gl -f MENU.TXT

echo
echo "== Split it: a piece per submenu and per main menu body, headers inside (i) =="
brivel -gsio -f MENU.TXT -d OUT

echo
echo "== The structure file and one piece =="
show ls OUT
show cat 'OUT/MENU.str'
show cat 'OUT/UTILS.mnu'

echo
echo "== The structure file as the build reads it =="
brivel -bl -f 'OUT\MENU.str'

echo
echo "== Build the menu file again from the pieces =="
brivel -bmo NEW.MNU -f 'OUT\MENU.str' -d OUT

echo
echo "== Compare NEW.MNU with MENU.TXT =="
echo "The two files differ in the main menu header lines, and only there: with i the"
echo "submenu headers travel inside their pieces whole, while each live main menu header"
echo "line of the structure file is rebuilt as its first word (***MAIN Front office"
echo "becomes ***MAIN)."
show diff MENU.TXT NEW.MNU || true

# The original with each main menu header cut to its first word must be NEW.MNU exactly.
cr=$(printf '\r')
sed "s/^\(\*\*\*[^ 	$cr]*\)[ 	].*$cr\$/\1$cr/" MENU.TXT >EXPECTED.MNU
if cmp -s EXPECTED.MNU NEW.MNU; then
  echo
  echo "Apart from those header lines the round trip gave back MENU.TXT byte for byte."
else
  echo "demo: NEW.MNU differs from MENU.TXT in more than the main menu headers" >&2
  exit 1
fi
