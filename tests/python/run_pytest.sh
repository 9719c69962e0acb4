#!/usr/bin/env bash
# Runs the Python package's tests with the package of BUILD_DIR (build/python), which finds the
# library beside it. The interpreter is the first of $TESSEL_PYTHON, python3 and /usr/bin/python3
# that has numpy and pytest (Debian's python3-numpy and python3-pytest, which scripts/setup.sh
# installs); without one the tests are skipped (exit 77).
#   run_pytest.sh BUILD_DIR SOURCE_DIR [pytest arguments...]
set -euo pipefail
build_dir=$1 source_dir=$2
shift 2
python=""
for candidate in ${TESSEL_PYTHON:-} python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import numpy, pytest' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "skipped: no python3 with numpy and pytest (scripts/setup.sh installs python3-numpy and python3-pytest)"
  exit 77
fi
# A library built with the sanitizers needs their runtime first in the process: the interpreter
# is not built with it, so it is preloaded (and leaks are not looked for: the interpreter keeps
# its objects to the end on purpose).
asan_runtime=$(ldd "$build_dir/lib/libtessel.so" | awk '/libasan|libclang_rt.asan/ { print $3; exit }')
if [[ -n $asan_runtime ]]; then
  export LD_PRELOAD=$asan_runtime${LD_PRELOAD:+:$LD_PRELOAD}
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  # Instrumented, the simulated board's work in the process can outlast a frame: frames may be
  # missed, which the stream tests then allow.
  export TESSEL_TEST_SANITIZED=1
fi
export PYTHONPATH=$build_dir/python
export PYTHONDONTWRITEBYTECODE=1
export TESSEL_TEST_BUILD_DIR=$build_dir TESSEL_TEST_SOURCE_DIR=$source_dir
exec "$python" -m pytest -q -p no:cacheprovider "$source_dir/tests/python" "$@"
