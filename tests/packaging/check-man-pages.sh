#!/usr/bin/env bash
# Checks the programs' manual pages against the programs themselves.
#
#   check-man-pages.sh PROGRAM PAGE SECTIONS [PROGRAM PAGE SECTIONS ...]
#
# For each PROGRAM, its compressed PAGE and the file of SECTIONS the page
# adds to the help ("-" for none): groff formats the page without a single
# warning, every word of `PROGRAM --help`, in order, is in the formatted page
# (headings aside: "Usage:" is the SYNOPSIS, case and colons differ), and so
# is every word of each added section, in order within the section. Formatted for UTF-8 with "-" as the typographic hyphen (Debian's
# groff shows it as the ASCII one), so a dash the page left unescaped, which
# some readers' groff shows as a character nobody can type back, counts as a
# lost word.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v groff >/dev/null || fail "groff missing: install groff-base"

# words: one word per line, lower case, without a trailing colon.
words() { tr -s ' \t\n' '\n\n\n' | sed '/^$/d; s/:$//' | tr '[:upper:]' '[:lower:]'; }

# in_order NAME WHAT: every word of standard input (a "@@" word starts the
# search again from the top) is in the page's words ($text), in order.
in_order() {
  LC_ALL=C.UTF-8 awk -v name="$1" -v what="$2" '
    NR == FNR { page[++n] = $0; next }
    $0 == "@@" { i = 0; next }
    {
      found = 0
      while (i < n) { if (page[++i] == $0) { found = 1; break } }
      if (!found) { printf "FAIL: %s: word %d of %s, \"%s\", is not in the page (in order)\n", name, FNR, what, $0 > "/dev/stderr"; bad = 1; exit }
    }
    END { exit bad }' <(words <<<"$text") -
}

while [ $# -ge 3 ]; do
  program=$1 page=$2 sections=$3
  shift 3
  name=$(basename "$program")
  [ -f "$page" ] || fail "$name: no page $page"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$name: groff failed: $warnings"
  [ -z "$warnings" ] || fail "$name: groff warns: $warnings"

  help=$("$program" --help) || fail "$name --help"
  # One line per paragraph, as wide as it needs: no word is split.
  text=$(zcat "$page" | sed '/^\.TH /a .char - \\[u2010]' |
    LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou -rLL=2000n 2>/dev/null)
  sed 's/^Usage://' <<<"$help" | words | in_order "$name" "--help" || exit 1
  # One example per paragraph: a program's name starts its line, or follows
  # a pipe or && / || of the same command line, never the end of another.
  joined=$(awk '/^EXAMPLES$/ { on = 1; next } /^[A-Z][A-Z ]+$/ { on = 0 }
    on { for (i = 2; i <= NF; i++) if ($i ~ /^firmata[^\/]/ && $(i - 1) !~ /^(\||&&|\|\|)$/) { print; break } }' <<<"$text")
  [ -z "$joined" ] || fail "$name: examples run together in one paragraph: $joined"
  if [ "$sections" != - ]; then
    [ -f "$sections" ] || fail "$name: no sections file $sections"
    # Each heading (capitals at the margin) starts its section's search anew.
    sed -E 's/^[A-Z][A-Z ]+$/@@/' "$sections" | words | in_order "$name" "$(basename "$sections")" || exit 1
  fi
  [ "$sections" = - ] && echo "$name: page matches --help" || echo "$name: page matches --help and its sections"
done
[ $# -eq 0 ] || fail "usage: check-man-pages.sh PROGRAM PAGE SECTIONS [PROGRAM PAGE SECTIONS ...]"
