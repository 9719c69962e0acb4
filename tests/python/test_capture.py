"""Frames: one capture, its type and shape in each precision and format, and streams."""

import os

import numpy as np
import pytest

import tessel
from conftest import BIN_DIR, run, run_python


@pytest.mark.parametrize("level", [0, 1, 601, 1023])
def test_a_flat_input_is_captured_as_its_level(board, level):
    run("tesselsim", "input", "flat", level)
    picture = board.capture()
    assert picture.dtype == np.uint8 and picture.shape == (512, 640)
    assert (picture == level >> 2).all()  # 8-bit precision keeps the level's upper 8 bits

    # Another program changes the precision between captures: the next capture follows it.
    run("tesselctl", "set", "precision=10")
    picture = board.capture()
    assert picture.dtype == np.uint16 and picture.shape == (512, 640)
    assert (picture == level).all()

    run("tesselctl", "set", "precision=8")
    picture = board.capture()
    assert picture.dtype == np.uint8 and (picture == level >> 2).all()

    board.set(precision=10)
    assert board.capture().dtype == np.uint16


@pytest.mark.parametrize("format, lines", [("mix", 512), ("frame", 512), ("even", 256), ("odd", 256)])
def test_the_shape_follows_the_memory_format(board, format, lines):
    run("tesselctl", "set", f"format={format}")
    assert board.capture().shape == (lines, 640)


def test_a_capture_is_a_fresh_array_in_display_order(board):
    # Frame memory holds the picture in memory-line order; in the frame format the even field's
    # lines come first, so display line 1 is memory line 256.
    run("tesselctl", "set", "format=frame")
    run("tesselsim", "input", "scene")
    picture = board.capture()
    page = board.page(0)
    assert not np.shares_memory(picture, page)
    assert (picture[0::2] == page[:256]).all() and (picture[1::2] == page[256:]).all()
    picture[:] = 0
    assert page.any(), "the captured array is not frame memory"


def test_frames_count_their_sequence_and_stop_the_stream_when_left(board):
    frames = list(board.frames(5))
    assert [f.sequence for f in frames] == list(range(5))
    assert all(f.missed == 0 and f.array.shape == (512, 640) and (f.array == 128).all() for f in frames)

    # Broken off: the stream stops, so a capture may follow (a stream refuses one).
    for frame in board.frames():
        break
    del frame
    board.capture()
    stream = board.frames()
    next(stream)
    stream.close()
    assert list(stream) == []
    board.capture()
    # Started and never iterated: dropped, it stops too.
    board.frames()
    board.capture()
    with board.frames() as stream:
        next(stream)
    board.capture()


def test_frames_in_10_bit_precision_are_uint16(board):
    run("tesselctl", "set", "precision=10")
    run("tesselsim", "input", "flat", 777)
    frame = next(iter(board.frames(1)))
    assert frame.bits == 10 and frame.array.dtype == np.uint16 and (frame.array == 777).all()


def test_a_stream_at_the_real_clock_gives_consecutive_sequences(tmp_path):
    # A machine of its own on the real clock: frames at the video rate, with the capture engine.
    env = dict(os.environ, TESSEL_SIM_DIR=str(tmp_path / "sim"), TESSEL_SIM_CLOCK="real")
    os.mkdir(tmp_path / "sim", 0o700)
    run("tesselsim", "init", env=env)
    run("tesselsim", "input", "flat", 400, env=env)
    output = run_python(
        "import tessel\n"
        "with tessel.Board(0) as board:\n"
        "    for f in board.frames(30):\n"
        "        print(f.sequence, f.missed, f.timestamp_ns, int(f.array.min()), int(f.array.max()))\n",
        cwd=tmp_path, env=env)
    rows = [tuple(map(int, line.split())) for line in output.splitlines()]
    assert len(rows) == 30
    assert rows[0][0] == 0
    for (sequence, _, time, _, _), (next_sequence, missed, next_time, _, _) in zip(rows, rows[1:]):
        assert next_sequence == sequence + missed + 1
        assert next_time > time
    if not os.environ.get("TESSEL_TEST_SANITIZED"):
        # Uninstrumented, the stream keeps up with the video: no frame missed, 33.37 ms apart.
        assert [sequence for sequence, *_ in rows] == list(range(30))
        mean_gap = (rows[-1][2] - rows[0][2]) / 29
        assert abs(mean_gap - 1001e9 / 30000) < 0.5e6, mean_gap
    assert all(low == high == 100 for *_, low, high in rows)
