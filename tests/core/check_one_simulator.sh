#!/usr/bin/env bash
# One simulated board per process: the library holds the simulator and the platform seams, and no
# program or module linked with it carries a copy of its own (a second copy would have state of its
# own, and a handle opened through one would be used through the other). A program that stands
# apart from the library (it neither links it nor is loaded by it: the curve demo, which reaches the
# board through ts_vbas) may hold a private copy of a stateless seam, such as the code page, but
# never a simulator of its own.
set -euo pipefail
library=$1; shift
# The display probe is the programs' own, asked before the toolkit starts; it holds no state of the
# library (the linker leaves its constructor and destructor global, though hidden).
copies() { nm -C --defined-only "$1" | grep -E " [TDBR] tessel::($2)::" | grep -v " tessel::platform::DisplayProbe::" || true; }
# The library is needed by its name, or by its place ("$ORIGIN/../lib/<name>", as the console tools).
links_library() { readelf -d "$1" | grep -q "NEEDED.*[[/]$(basename "$library" | sed 's/\.so.*/.so/')"; }
status=0
[[ -n "$(copies "$library" 'sim|platform')" ]] || { echo "$library holds no simulator"; status=1; }
for binary in "$@"; do
  what='sim|platform|panel'
  if [[ "$binary" != */lib/tessel/* ]] && ! links_library "$binary"; then what='sim'; fi
  found=$(copies "$binary" "$what")
  [[ -z "$found" ]] || { echo "$binary has its own copy:"; head -5 <<<"$found"; status=1; }
done
[[ $status == 0 ]] && echo "one simulator: $# programs and modules reach it through the library"
exit $status
