"""Binding, errors, frame memory and the kit's files."""

import gc
import os
import pydoc

import numpy as np
import pytest

import tessel
from conftest import run


def read_pgm(path):
    """An 8-bit binary PGM as `tesselsim dump` writes it."""
    with open(path, "rb") as file:
        data = file.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P5" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(fields[4][: width * height], np.uint8).reshape(height, width)


def mappings_of_the_board():
    """Mappings of the simulated board's files in this process."""
    with open("/proc/self/maps") as maps:
        return sum(os.environ["TESSEL_SIM_DIR"] in line for line in maps)


def test_a_board_that_is_not_there_raises_with_the_library_code():
    with pytest.raises(tessel.TesselError) as caught:
        tessel.Board(9)
    assert caught.value.code == -4
    assert "board" in caught.value.message and str(caught.value.code) in str(caught.value)


def test_use_after_close_raises_and_an_old_view_stays_safe(board):
    view = board.memory
    page = board.page(1)
    board.close()
    board.close()  # twice does nothing
    assert board.closed
    calls = [
        lambda: board.capture(),
        lambda: board.frames(1),
        lambda: board.memory,
        lambda: board.page(0),
        lambda: board.status(),
        lambda: board.get("format"),
        lambda: board.set(format="frame"),
        lambda: board.save("never.raw"),
        lambda: board.load("never.raw"),
    ]
    for call in calls:
        with pytest.raises(tessel.TesselError) as caught:
            call()
        assert "closed" in caught.value.message
    # The views made before keep the mapping: reading and writing them touches no unmapped memory.
    view[0, 0, 0] = 7
    assert view[0, 0, 0] == 7 and page.sum() >= 0
    # The last view gone, the handle is released and its window unmapped.
    gc.collect()
    held = mappings_of_the_board()
    del view
    gc.collect()
    assert mappings_of_the_board() == held
    del page
    gc.collect()
    assert mappings_of_the_board() < held


def test_a_stream_under_way_stops_when_the_board_closes(board):
    stream = board.frames()
    next(stream)
    board.close()
    with pytest.raises(tessel.TesselError):
        next(stream)
    with tessel.Board(0) as again:
        again.capture()  # no stream holds the board


def test_memory_is_a_writable_view_that_tesselsim_dump_sees(board, tmp_path):
    memory = board.memory
    assert memory.shape == (4, 512, 1024) and memory.dtype == np.uint8 and memory.flags.writeable
    assert np.shares_memory(board.page(2), memory[2])
    assert board.page(3).shape == (512, 640)
    ramp = (np.arange(640) % 251).astype(np.uint8)
    board.page(2)[100] = ramp
    memory[2, 101, :640] = 255 - ramp
    run("tesselsim", "dump", tmp_path / "page2.pgm", "--page", 2)
    dumped = read_pgm(tmp_path / "page2.pgm")
    assert (dumped[100] == ramp).all() and (dumped[101] == 255 - ramp).all()
    for outside in (-1, 4):
        with pytest.raises(tessel.TesselError):
            board.page(outside)


@pytest.mark.parametrize("name", ["frame.raw", "frame.bmp"])
def test_save_and_load_round_trip_through_the_kit_files(board, tmp_path, name):
    page = board.page(0)
    picture = (np.add.outer(np.arange(512), np.arange(640)) % 256).astype(np.uint8)
    page[:] = picture
    board.save(tmp_path / name)
    page[:] = 0
    board.load(tmp_path / name)
    assert (page == picture).all()
    # The kit's programs read the same file.
    page[:] = 0
    run("grabrestore", tmp_path / name)
    assert (page == picture).all()


def test_a_file_that_cannot_be_written_or_read_raises_with_the_export_code(board, tmp_path):
    before = board.page(0).copy()
    with pytest.raises(tessel.TesselError) as caught:
        board.save(tmp_path / "missing" / "frame.raw")
    assert caught.value.code == 3 and "missing" in caught.value.message
    with pytest.raises(tessel.TesselError) as caught:
        board.load(tmp_path / "absent.bmp")
    assert caught.value.code == 3
    assert (board.page(0) == before).all()


def test_help_reads_well_and_every_public_name_has_an_example():
    text = pydoc.render_doc(tessel, renderer=pydoc.plaintext)
    for name in ("Board", "TesselError", "Frame", "boards", "capture", "frames", "memory"):
        assert name in text
    public = [tessel.boards, tessel.Board, tessel.Frame, tessel.TesselError]
    public += [getattr(tessel.Board, n) for n in dir(tessel.Board) if not n.startswith("_")]
    for thing in public:
        assert "Example" in (thing.__doc__ or ""), f"{thing} has no example"
