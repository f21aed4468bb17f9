#!/usr/bin/env bash
# Checks the programs' manual pages against the programs themselves.
#
#   check-man-pages.sh PROGRAM PAGE [PROGRAM PAGE ...]
#
# For each PROGRAM and its compressed PAGE: groff formats the page without a
# single warning, and every word of `PROGRAM --help`, in order, is in the
# formatted page (headings aside: "Usage:" is the SYNOPSIS, case and colons
# differ). Formatted for UTF-8 with "-" as the typographic hyphen (Debian's
# groff shows it as the ASCII one), so a dash the page left unescaped, which
# some readers' groff shows as a character nobody can type back, counts as a
# lost word.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v groff >/dev/null || fail "groff missing: install groff-base"

# words: one word per line, lower case, without a trailing colon.
words() { tr -s ' \t\n' '\n\n\n' | sed '/^$/d; s/:$//' | tr '[:upper:]' '[:lower:]'; }

while [ $# -ge 2 ]; do
  program=$1 page=$2
  shift 2
  name=$(basename "$program")
  [ -f "$page" ] || fail "$name: no page $page"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "$name: groff failed: $warnings"
  [ -z "$warnings" ] || fail "$name: groff warns: $warnings"

  help=$("$program" --help) || fail "$name --help"
  # One line per paragraph, as wide as it needs: no word is split.
  text=$(zcat "$page" | sed '/^\.TH /a .char - \\[u2010]' |
    LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou -rLL=2000n 2>/dev/null)
  LC_ALL=C.UTF-8 awk -v name="$name" '
    NR == FNR { page[++n] = $0; next }
    {
      found = 0
      while (i < n) { if (page[++i] == $0) { found = 1; break } }
      if (!found) { printf "FAIL: %s: word %d of --help, \"%s\", is not in the page (in order)\n", name, FNR, $0 > "/dev/stderr"; bad = 1; exit }
    }
    END { exit bad }' <(words <<<"$text") <(sed 's/^Usage://' <<<"$help" | words) || exit 1
  echo "$name: page matches --help"
done
[ $# -eq 0 ] || fail "usage: check-man-pages.sh PROGRAM PAGE [PROGRAM PAGE ...]"
