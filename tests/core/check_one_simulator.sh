#!/usr/bin/env bash
# One simulated board per process: the library holds the simulator and the platform seams, and no
# program or module linked with it carries a copy of its own (a second copy would have state of its
# own, and a handle opened through one would be used through the other).
set -euo pipefail
library=$1; shift
copies() { nm -C --defined-only "$1" | grep -E ' [TDBR] tessel::(sim|platform|panel)::' || true; }
status=0
[[ -n "$(copies "$library")" ]] || { echo "$library holds no simulator"; status=1; }
for binary in "$@"; do
  found=$(copies "$binary")
  [[ -z "$found" ]] || { echo "$binary has its own copy:"; head -5 <<<"$found"; status=1; }
done
[[ $status == 0 ]] && echo "one simulator: $# programs and modules reach it through the library"
exit $status
