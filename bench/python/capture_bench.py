"""The Python package's costs beside numpy's own, as rows for bench/run.sh's table.

    PYTHONPATH=build/python python3 bench/python/capture_bench.py build/bin/tesselsim

Copy-out: a stream's frame that the board has already captured, taken from the stream
(board.frames(), whose copy-out capture() shares: a fresh array, the library's tessel_stream_next
into it, the frame's info), beside numpy's copy of the same (512, 640) view of frame memory
(np.array(board.page(p))). The simulated capture is left out by waiting, on the real clock, until
the board has captured the next frame (45 ms, more than a frame) before each timed call: what is
timed is the copy-out and the bookkeeping around it. Both start from cold caches (a 16 MB buffer
is written before each), take turns round by round, and the ratio is the median of the rounds'.

board.memory: making the 2 MB view, beside numpy's copy of the window it shows (goal: under 1 %,
which no copy can meet).
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

ROUNDS = int(os.environ.get("TESSEL_BENCH_ROUNDS", "61"))


def row(operation, ours, reference, reference_ns, ratio, goal):
    print(f"row\t{operation}\t{ours:.1f}\t{reference}\t{reference_ns:.1f}\t{ratio:.3f}\t{goal:.2f}", flush=True)


def timed(call):
    start = time.perf_counter_ns()
    call()
    return time.perf_counter_ns() - start


def batched(call, count):
    start = time.perf_counter_ns()
    for _ in range(count):
        call()
    return (time.perf_counter_ns() - start) / count


def compare(operation, reference, goal, ours_call, reference_call, count=1, before=None):
    """Rounds of `count` calls each, ours and the reference taking turns; medians."""
    ours_ns, reference_ns, ratios = [], [], []
    for i in range(ROUNDS):
        pair = []
        for call in (ours_call, reference_call) if i % 2 == 0 else (reference_call, ours_call):
            if before:
                before()
            pair.append(batched(call, count))
        ours, ref = pair if i % 2 == 0 else pair[::-1]
        ours_ns.append(ours)
        reference_ns.append(ref)
        ratios.append(ours / ref)
    row(operation, statistics.median(ours_ns), reference, statistics.median(reference_ns), statistics.median(ratios),
        goal)


def main(tesselsim):
    work = tempfile.mkdtemp(prefix="tessel-python-bench-")
    os.environ["TESSEL_SIM_DIR"] = work
    os.environ["TESSEL_SIM_CLOCK"] = "real"
    subprocess.run([tesselsim, "init"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tesselsim, "input", "scene"], check=True, stdout=subprocess.DEVNULL)
    import tessel

    scratch = np.empty(16 << 20, np.uint8)

    def cold():
        scratch.fill(1)

    with tessel.Board(0) as board:
        # A frame the board has captured, copied out by the stream; the reference copies the
        # page the board captured its latest frame into, also after a frame's wait.
        stream = board.frames()
        last = next(stream)
        pages = {}

        def ours():
            pages["last"] = next(stream).page

        def reference():
            np.array(board.page(1 - pages.get("last", last.page)))

        def settle():
            time.sleep(0.045)
            cold()

        compare("python frames(): copy-out of a captured 8-bit frame", "numpy copy of the (512, 640) page view",
                1.2, ours, reference, before=settle)
        stream.close()

        compare("python board.memory: the 2 MB view, made", "numpy copy of the 2 MB window", 0.01,
                lambda: board.memory, lambda: np.array(board.memory), count=20)


if __name__ == "__main__":
    main(sys.argv[1])
