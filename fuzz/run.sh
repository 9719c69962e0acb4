#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each on its own corpus.
#   fuzz/run.sh [seconds per harness, default 600] [build directory, default build-fuzz]
# Both harnesses run side by side; findings land as crash-*/leak-*/timeout-* files in
# <build>/findings/<harness>/.
set -euo pipefail
seconds=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${2:-$source_dir/build-fuzz}

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSEL_BUILD_FUZZ=ON -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j4 --target bmp_loader_fuzzer raw_loader_fuzzer

python3 "$here/make_seeds.py" "$build/seeds" "$source_dir/tests/crashers"
pids=()
for harness in bmp raw; do
  corpus=$build/corpus/$harness
  findings=$build/findings/$harness
  mkdir -p "$corpus" "$findings"
  max_len=4096
  [ "$harness" = raw ] && max_len=512
  "$build/bin/${harness}_loader_fuzzer" "$corpus" "$build/seeds/$harness" \
    -max_total_time="$seconds" -max_len=$max_len -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$build/$harness.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for harness in bmp raw; do
  echo "== $harness"
  grep -E "^stat::(number_of_executed_units|new_units_added|peak_rss_mb)|^(==.*ERROR|SUMMARY)" "$build/$harness.log" || true
  ls "$build/findings/$harness"
done
exit $status
