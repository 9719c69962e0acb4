#!/usr/bin/env bash
# Installs the kit into a staging /usr (multiarch library directory, as Debian lays it out), then
# builds the README's example program against it twice, through pkg-config and through
# find_package(Tessel), and runs both on the simulated board.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
stage=$work/stage

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
DESTDIR=$stage cmake --install "$work/build" >/dev/null
libdir=$stage/usr/lib/$multiarch
test -f "$libdir/libtessel.so" || { echo "no library in $libdir"; exit 1; }
test -f "$libdir/tessel/libtessel_fonts.so" || { echo "no font module in $libdir/tessel"; exit 1; }
test -f "$libdir/tessel/libtessel_png.so" || { echo "no PNG module in $libdir/tessel"; exit 1; }
test -f "$stage/usr/lib/udev/rules.d/70-tessel.rules" || { echo "no udev rule in $stage/usr/lib/udev/rules.d"; exit 1; }

# The README's example, as it stands there: its first C block.
awk '/^```c$/ { n++; next } /^```$/ { if (n == 1) exit; next } n == 1' "$source_dir/README.md" >"$work/demo.c"
grep -q frmOpen "$work/demo.c" || { echo "no example found in the README"; exit 1; }

export TESSEL_SIM_DIR=$work/sim
cc "$work/demo.c" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs tessel) \
  -Wl,-rpath,"$libdir" -o "$work/demo-pc"
echo "pkg-config libs: $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --libs tessel)"
(cd "$work" && ./demo-pc && test -s picture.bmp && rm picture.bmp)

mkdir -p "$work/consumer"
cp "$work/demo.c" "$work/consumer/"
cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(demo C)
find_package(Tessel REQUIRED)
add_executable(demo demo.c)
target_link_libraries(demo PRIVATE Tessel::tessel)
set_target_properties(demo PROPERTIES BUILD_RPATH_USE_ORIGIN OFF)
CMAKE
cmake -S "$work/consumer" -B "$work/consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" >/dev/null
cmake --build "$work/consumer/build" >/dev/null
(cd "$work" && LD_LIBRARY_PATH=$libdir ./consumer/build/demo && test -s picture.bmp)
# The README's capture example against the installed kit, on a board of flat level 512.
awk '/^```c$/ { on = 1; text = ""; next }
     /^```$/ { if (on && text ~ /tessel_open/) printf "%s", text; on = 0; next }
     on { text = text $0 "\n" }' "$source_dir/README.md" >"$work/capture.c"
cc "$work/capture.c" $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs tessel) \
  -Wl,-rpath,"$libdir" -o "$work/capture-pc"
"$stage/usr/bin/tesselsim" input flat 512 >/dev/null
"$work/capture-pc" | grep -q 'centre 512' || { echo "the capture example did not capture"; exit 1; }
# The Python package, installed beside the library, finds it relative to itself (where DESTDIR put
# it), from another directory and with nothing of a build tree on the paths.
python=""
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import numpy' 2>/dev/null; then python=$candidate; break; fi
done
if [[ -n $python ]]; then
  "$stage/usr/bin/tesselsim" input flat 1020 >/dev/null
  level=$(cd "$work" && PYTHONPATH=$stage/usr/lib/python3/dist-packages "$python" -c '
import tessel
assert tessel._library.path.startswith("'"$libdir"'"), tessel._library.path
with tessel.Board(0) as board:
    print(int(board.capture().min()))')
  [[ $level == 255 ]] || { echo "the installed Python package did not capture: $level"; exit 1; }
else
  echo "install: no numpy, the Python package is not tried"
fi
# An installed program finds the library relative to itself.
"$stage/usr/bin/tesselsim" status >/dev/null
# tesselctl grab writes a PNG through the PNG module; the library itself never links libpng.
(cd "$work" && "$stage/usr/bin/tesselctl" grab -o flat.png 2>/dev/null && test -s flat.png) ||
  { echo "the installed tesselctl grab wrote no picture"; exit 1; }
if readelf -d "$libdir/libtessel.so" | grep -q 'NEEDED.*libpng'; then
  echo "libtessel.so links libpng"; exit 1
fi
# A manual page for every installed program, and the completions where bash-completion looks.
for program in "$stage"/usr/bin/*; do
  [[ $(basename "$program") == tesselsim-* ]] && continue  # helpers that tesselsim runs, on its page
  test -f "$stage/usr/share/man/man1/$(basename "$program").1" ||
    { echo "no manual page installed for $(basename "$program")"; exit 1; }
done
for program in tesselctl tesselsim; do
  test -f "$stage/usr/share/bash-completion/completions/$program" ||
    { echo "no bash completion installed for $program"; exit 1; }
done
# The GStreamer plugin, where it is built, lies in <libdir>/gstreamer-1.0 and finds the library
# one level up.
if pkg-config --exists gstreamer-1.0 gstreamer-base-1.0 && command -v gst-launch-1.0 >/dev/null; then
  test -f "$libdir/gstreamer-1.0/libgsttessel.so" || { echo "no GStreamer plugin in $libdir/gstreamer-1.0"; exit 1; }
  GST_REGISTRY=$work/gst-registry.bin GST_PLUGIN_PATH=$libdir/gstreamer-1.0 \
    gst-launch-1.0 -q tesselsrc num-buffers=2 ! fakesink || { echo "the installed plugin did not stream"; exit 1; }
fi
echo "install: staging /usr with lib/$multiarch builds and runs the README's example both ways, and the Python package"
