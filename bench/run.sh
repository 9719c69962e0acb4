#!/bin/sh
# Builds the benchmarks, runs every one of them pinned to one processor, and prints one table:
# operation, our time, the reference and its time, the ratio, the goal, and whether it is met.
#
#   bench/run.sh [BUILD_DIR]      (default: build; configured as Release when it does not exist)
#
# TESSEL_BENCH_CPU picks the processor (default: the last one online); TESSEL_BENCH_ROUNDS and
# TESSEL_BENCH_BATCH_US set the rounds of each comparison and the length of a batch of calls.
# The live view is shown on an Xvfb of its own (depth 24, MIT-SHM), pinned to TESSEL_BENCH_X_CPU
# (default: the processor before the benchmarks'), so that the server and the program that talks
# to it do not take turns on one processor; without Xvfb that row is left out.
# The simulated boards run on the fast clock (register accesses take no time), except where a row
# says the real clock (the capture stream): on the real clock every register access lasts a bus
# cycle. The loads' and saves' references are their floors: what a program doing the same by hand,
# with the same guarantees, would ask of the system (bench/exports/exports_bench.cpp says what).
# Each operation and its reference run in one process, on the same memory, taking turns batch by
# batch; times are medians of the rounds, the ratio is the median of the rounds' ratios. The exports'
# and processing benchmarks run in TESSEL_BENCH_PROCESSES fresh processes (default 3), and their
# rows show the median over the processes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cpu=${TESSEL_BENCH_CPU:-$(($(nproc) - 1))}
xcpu=${TESSEL_BENCH_X_CPU:-$((cpu > 0 ? cpu - 1 : cpu + 1))}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  echo "run.sh: $build is not a Release build; figures of other builds say little" >&2
fi
# What the configuration offers of the benchmarks (some need OpenCV or Google Benchmark).
known=$(cmake --build "$build" --target help)
targets=""
for target in exports_bench first_load_bench processing_bench text_bench startup_bench startup_nothing grabpaint grabletter tesselctl tesselsim \
  panel_bench liveview_bench capture_bench gst_bench tessel_python copy_out_stand_in; do
  if printf '%s\n' "$known" | grep -q "\b$target\b"; then targets="$targets $target"; fi
done
# shellcheck disable=SC2086
cmake --build "$build" --target $targets >/dev/null
bin=$build/bin

work=$(mktemp -d)
xvfb=""
finish() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM
# A private simulated board for the tools, so the run touches no one's store.
TESSEL_SIM_DIR="$work/sim" "$bin/tesselsim" init --fast-clock >/dev/null

rows=$work/rows
: >"$rows"
run() {
  if [ -x "$1" ]; then taskset -c "$cpu" "$@" >>"$rows"; else echo "run.sh: $1 was not built, left out" >&2; fi
}
# The exports' figures depend on where a process's pages land (each run makes a new board), so
# these two run in several fresh processes and the table shows the median of their rows.
processes=${TESSEL_BENCH_PROCESSES:-3}
i=0
while [ "$i" -lt "$processes" ]; do
  run "$bin/exports_bench"
  run "$bin/processing_bench"
  i=$((i + 1))
done
run "$bin/text_bench"
# The capture API: a frame copied out, and streaming at the real clock for 5 s (150 frames).
run "$bin/capture_bench"
run "$bin/gst_bench"
# The Python package: capture()'s copy-out and board.memory beside numpy (needs numpy).
python=""
for candidate in ${TESSEL_PYTHON:-} python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c 'import numpy' 2>/dev/null; then python=$candidate; break; fi
done
if [ -n "$python" ] && [ -f "$build/bench/libcopy_out_stand_in.so" ]; then
  PYTHONPATH=$build/python taskset -c "$cpu" "$python" "$root/bench/python/capture_bench.py" "$bin/tesselsim" \
    "$build/bench/libcopy_out_stand_in.so" >>"$rows"
else
  echo "run.sh: no python3 with numpy (or no stand-in built), the Python package's rows left out" >&2
fi
run "$bin/first_load_bench"
TESSEL_SIM_DIR="$work/sim" run "$bin/startup_bench" "$bin" "$bin/startup_nothing"
# Xvfb chooses a free display number and writes it to the file once it takes clients.
display=""
if command -v Xvfb >/dev/null 2>&1; then
  taskset -c "$xcpu" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  while kill -0 "$xvfb" 2>/dev/null && ! grep -q '^[0-9]' "$work/display"; do sleep 0.1; done
  if grep -q '^[0-9]' "$work/display"; then
    display=:$(head -n 1 "$work/display")
  else
    echo "run.sh: Xvfb did not start, the live view's show left out" >&2
  fi
else
  echo "run.sh: Xvfb is not installed, the live view's show left out" >&2
fi
DISPLAY=$display run "$bin/liveview_bench" Xvfb
# Google Benchmark programs time their operations alone: their rows are shown for scale.
for program in panel_bench; do
  case " $targets " in *" $program "*) ;; *) continue ;; esac
  taskset -c "$cpu" "$bin/$program" --benchmark_format=csv 2>/dev/null | awk -F, -v program="$program" '
    $1 == "name" || NF < 5 { next }
    { name = $1; gsub(/"/, "", name)
      scale = $5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : $5 == "s" ? 1e9 : 1
      printf "row\t%s %s\t%.1f\t-\t0\t0\t0\n", program, name, $3 * scale }' >>"$rows"
done

echo "Processor $cpu: $(lscpu | sed -n 's/^Model name: *//p')"
if [ -n "$display" ]; then echo "Xvfb $display on processor $xcpu"; fi
awk -F '\t' '
  function shown(ns) {
    if (ns <= 0) return "-"
    if (ns >= 1e6) return sprintf("%.2f ms", ns / 1e6)
    return sprintf("%.1f us", ns / 1e3)
  }
  BEGIN { format = "%-52s %10s  %-38s %10s %7s %6s  %s\n"
          printf format, "operation", "ours", "reference", "ref time", "ratio", "goal", "met"
          missed = 0 }
  # The median of the values a row had in the processes that gave it.
  function median(list,    n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  # A row is known by its operation and its reference: one operation may stand beside several.
  $1 == "row" {
    key = $2 SUBSEP $4
    if (!(key in seen)) { seen[key] = 1; order[++count] = key; name[key] = $2; reference[key] = $4; goalOf[key] = $7 }
    ours[key] = ours[key] " " $3; refTime[key] = refTime[key] " " $5; ratios[key] = ratios[key] " " $6
  }
  END {
    for (k = 1; k <= count; k++) {
      key = order[k]; r = median(refTime[key]); q = median(ratios[key]); g = goalOf[key]
      ratio = r > 0 ? sprintf("%.2fx", q) : "-"
      goal = g > 0 ? sprintf("<=%.2f", g) : "-"
      met = "-"
      if (g > 0 && r > 0) { met = (q <= g) ? "yes" : "NO"; if (met == "NO") missed++ }
      if (g > 0 && r <= 0) met = "no reference"
      printf format, name[key], shown(median(ours[key])), reference[key], shown(r), ratio, goal, met
    }
    # Binarisation into destinations at several offsets from a page boundary: the worst of each.
    for (k = 1; k <= count; k++) {
      key = order[k]
      if (!match(name[key], /, destination at 4096n\+[0-9]+$/)) continue
      kind = substr(name[key], 1, RSTART - 1); q = median(ratios[key])
      if (!(kind in worst) || q > worst[kind]) { worst[kind] = q; worstAt[kind] = substr(name[key], RSTART + 23) }
    }
    for (kind in worst) printf "%s: worst destination 4096n+%s, %.2fx\n", kind, worstAt[kind], worst[kind]
    if (missed) printf "%d goal(s) not met\n", missed; else print "every goal met"
  }' "$rows"
