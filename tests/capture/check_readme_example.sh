#!/usr/bin/env bash
# The README's capture example, as it stands there: compiled as C99 against the public header
# alone, linked with the library of the build, and run on a private simulated board. A fourth
# argument gives compiler flags the library's build needs of its programs (the sanitizers).
set -euo pipefail
source_dir=$1 lib_dir=$2 bin_dir=$3 extra_flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The README's C block that uses the capture API.
awk '/^```c$/ { on = 1; text = ""; next }
     /^```$/ { if (on && text ~ /tessel_open/) printf "%s", text; on = 0; next }
     on { text = text $0 "\n" }' "$source_dir/README.md" >"$work/capture.c"
grep -q tessel_stream_next "$work/capture.c" || { echo "no capture example found in the README"; exit 1; }
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror -pedantic $extra_flags "$work/capture.c" -I "$source_dir/lib" -L "$lib_dir" -ltessel \
  -Wl,-rpath,"$lib_dir" -o "$work/capture"
export TESSEL_SIM_DIR=$work/sim
"$bin_dir/tesselsim" init --fast-clock >/dev/null
"$bin_dir/tesselsim" input flat 512 >/dev/null
output=$("$work/capture")
echo "$output"
grep -q '^640x512, 8-bit, centre 512$' <<<"$output" || { echo "unexpected output"; exit 1; }
