"""The Python package's costs beside numpy's own, as rows for bench/run.sh's table.

    PYTHONPATH=build/python python3 bench/python/capture_bench.py build/bin/tesselsim \
        build/bench/libcopy_out_stand_in.so

capture()'s copy-out: on the simulated board the process that captures also computes the frame,
work a real board does itself, so a capture's time is mostly the simulation's. After one real
capture, capture() is timed with the library's tessel_capture replaced by a stand-in that does
only its copy-out part (copy_out_row says how), beside numpy's own copy of the same (512, 640) view of
frame memory (np.array(board.page(0)), a fresh array as capture()'s is). The two take turns batch
by batch (5 calls) for the rounds; times are medians, the ratio the median of the rounds' ratios.

board.memory: making the 2 MB view, beside numpy's copy of the window it shows (goal: under 1 %,
which no copy can meet).
"""

import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

ROUNDS = int(os.environ.get("TESSEL_BENCH_ROUNDS", "61"))


def row(operation, ours, reference, reference_ns, ratio, goal):
    print(f"row\t{operation}\t{ours:.1f}\t{reference}\t{reference_ns:.1f}\t{ratio:.3f}\t{goal:.2f}",
          flush=True)


def timed(call, count=1):
    start = time.perf_counter_ns()
    for _ in range(count):
        call()
    return (time.perf_counter_ns() - start) / count


def copy_out_row(board, stand_in_path):
    """capture() of the frame a real capture left in page 0, the capture left out: the package's
    tessel_capture is replaced for the run by copy_out_stand_in (bench/python), the library's own
    copy-out (capture::copyFrameOut, built from its source) of that page into the array capture()
    gives, with the frame's info. Everything capture() does around it (the fresh array, the call
    through ctypes, the checks) runs as it is."""
    import tessel
    from tessel import _library

    lib = _library.lib
    real = lib.tessel_capture
    board.capture()  # a frame in page 0; and the precision asked, as every later capture() finds it
    page = board.page(0)
    stand_in_library = ctypes.CDLL(stand_in_path)
    stand_in_library.copy_out_stand_in_page.argtypes = [ctypes.c_void_p]
    stand_in_library.copy_out_stand_in_page(page.ctypes.data)
    stand_in = stand_in_library.copy_out_stand_in
    stand_in.restype, stand_in.argtypes = real.restype, real.argtypes

    ours, references, ratios = [], [], []
    lib.tessel_capture = stand_in
    try:
        if not (board.capture() == page).all():
            raise SystemExit("capture_bench.py: the stand-in does not copy the frame out")
        for i in range(ROUNDS):
            if i % 2 == 0:
                mine, numpy_copy = timed(board.capture, 5), timed(lambda: np.array(page), 5)
            else:
                numpy_copy, mine = timed(lambda: np.array(page), 5), timed(board.capture, 5)
            ours.append(mine)
            references.append(numpy_copy)
            ratios.append(mine / numpy_copy)
    finally:
        lib.tessel_capture = real
    row("python capture(): copy-out of a captured 8-bit frame", statistics.median(ours),
        "numpy copy of the (512, 640) page view", statistics.median(references), statistics.median(ratios),
        1.2)


def memory_row(board):
    ours, references, ratios = [], [], []
    for _ in range(ROUNDS):
        made = timed(lambda: board.memory, 50)
        copied = timed(lambda: np.array(board.memory), 2)
        ours.append(made)
        references.append(copied)
        ratios.append(made / copied)
    row("python board.memory: the 2 MB view, made", statistics.median(ours), "numpy copy of the 2 MB window",
        statistics.median(references), statistics.median(ratios), 0.01)


def main(tesselsim, stand_in_path):
    work = tempfile.mkdtemp(prefix="tessel-python-bench-")
    try:
        os.environ.update(TESSEL_SIM_DIR=work, TESSEL_SIM_CLOCK="fast", TESSEL_BACKEND="sim")
        subprocess.run([tesselsim, "init", "--fast-clock"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([tesselsim, "input", "flat", "600"], check=True, stdout=subprocess.DEVNULL)
        import tessel

        with tessel.Board(0) as board:
            board.set(format="mix", precision=8)
            copy_out_row(board, stand_in_path)
            memory_row(board)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
