#!/usr/bin/env bash
# Every program named has a page man/NAME.1, which groff formats with every warning on and none
# given, and whose NAME line names the program. Skipped (77) where groff is not installed.
set -uo pipefail
pages=$1; shift
if ! command -v groff >/dev/null; then
  echo "skipped: groff is not installed"
  exit 77
fi
status=0
for program in "$@"; do
  page=$pages/$program.1
  if [[ ! -f $page ]]; then
    echo "no manual page for $program ($page)"
    status=1
    continue
  fi
  # -k: the pages are UTF-8 (the console tools' Japanese messages).
  warnings=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  if [[ -n $warnings ]]; then
    echo "$page: groff warns:"
    echo "$warnings"
    status=1
  fi
  text=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g')
  if ! grep -A1 '^NAME' <<<"$text" | grep -Eq "^ *$program +- "; then
    echo "$page: its NAME section does not name $program"
    status=1
  fi
done
# A page for a program that does not exist is a page nobody installs for a reason.
for page in "$pages"/*.1; do
  name=$(basename "$page" .1)
  [[ " $* " == *" $name "* ]] || { echo "$page names no program of the kit"; status=1; }
done
[[ $status == 0 ]] && echo "manual pages: $# programs, each page formats without a warning"
exit $status
