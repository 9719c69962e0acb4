#!/usr/bin/env bash
# The kit's main job on the simulated board: paint a picture into frame memory with the fill and
# text tools, save it with grabstore as a BMP and a raw frame, load it back with grabrestore, then
# capture frames of the simulated camera with tesselctl grab, and say where everything is.
# Usage: scripts/demo.sh [OUTPUT_DIRECTORY]   (default: a new directory under $TMPDIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-$(mktemp -d "${TMPDIR:-/tmp}/tessel-demo.XXXXXX")}

scripts/setup.sh
echo "== building the programs the demo runs"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target tesselsim tesselctl grabpaint grabletter grabstore grabrestore
bin=$root/build/bin
mkdir -p "$out"
rm -f "$out/picture.bmp" "$out/picture.raw" "$out/picture.png" "$out/reloaded.bmp"

# Run a tool with a script on standard input; show its output only when it had something to say.
run() {
  local text
  text=$("$@" | tr -d '>') || { echo "$text"; return 1; }
  [[ -z "${text//[$'\n ']/}" ]] || echo "$text"
}

echo "== the simulated board"
"$bin/tesselsim" status

echo "== painting with grabpaint"
run "$bin/grabpaint" <<'SCRIPT'
x:0
y:0
w:640
h:512
i:32
m:2
fill
i:64
x:16
y:16
w:608
h:480
fill
i:255
x:32
y:392
w:576
h:8
fill
x:32
y:400
w:576
h:72
i:0
fill
SCRIPT
for step in 0 1 2 3 4 5 6 7; do
  printf 'x:%d\ny:%d\nw:72\nh:72\ni:%d\nm:2\nfill\n' $((32 + step * 72)) 400 $((step * 36)) | run "$bin/grabpaint"
done

echo "== drawing text with grabletter"
run "$bin/grabletter" <<'SCRIPT'
textout
height:40
facename:Arial
weight:700
x:50
y:170
inten:255
mode:1
string:Tessel image board
textout
height:28
weight:400
y:230
string:frame memory 640 x 512, 8-bit grey
textout
SCRIPT

echo "== saving with grabstore"
"$bin/grabstore" "$out/picture.bmp"
"$bin/grabstore" "$out/picture.raw"

echo "== loading the raw frame back with grabrestore and saving it again"
"$bin/grabrestore" /i "$out/picture.raw"
"$bin/grabstore" "$out/reloaded.bmp"
if cmp -s "$out/picture.bmp" "$out/reloaded.bmp"; then
  echo "the reloaded frame is identical to the saved one"
else
  echo "the reloaded frame differs from the saved one" >&2
  exit 1
fi

if command -v convert >/dev/null; then convert "$out/picture.bmp" "$out/picture.png"; fi

echo "== capturing the simulated camera with tesselctl grab"
"$bin/tesselsim" input scene >/dev/null
"$bin/tesselctl" grab --force -o "$out/camera.png"
# The same averaged over 16 frames, where the board has the averaging unit: less noise.
if "$bin/tesselctl" set averaging=average count=16 2>/dev/null; then
  "$bin/tesselctl" grab --force -o "$out/camera-averaged.png"
  "$bin/tesselctl" set averaging=off
fi

echo
echo "Wrote:"
ls -l "$out"/picture.* "$out"/camera*.png | awk '{print "  " $NF " (" $5 " bytes)"}'
echo "Open $out/picture.png (or picture.bmp) to see the painted frame, $out/camera.png for the camera."
