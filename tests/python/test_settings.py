"""Settings in tesselctl's words: the package gives what tesselctl gives, writes what it writes,
and refuses what it refuses, writing nothing."""

import json
import os
import subprocess

import pytest

import tessel
from conftest import BIN_DIR, DEFAULTS, registers, run


def test_boards_and_status_are_tesselctl_objects(board):
    assert tessel.boards() == json.loads(run("tesselctl", "list", "--json"))
    board.set(format="frame", precision=10)
    ours, theirs = board.status(), json.loads(run("tesselctl", "status", "--json"))
    # Register 0's bit 7 is the field toggle, which moves as the board is read.
    ours["registers"][0] &= 0x7F
    theirs["registers"][0] &= 0x7F
    assert ours == theirs
    for name in ("format", "precision", "page", "averaging", "write-page", "continuous"):
        assert board.get(name) == run("tesselctl", "get", name).strip()
    assert (board.get("format"), board.get("precision")) == ("frame", "10")


# Each as positional assignments and as the keywords that say the same.
ASSIGNMENTS = [
    (("format=frame precision=10",), {"format": "frame", "precision": 10}),
    (("averaging=average", "count=16"), {"averaging": "average", "count": 16}),
    (("write-page=exclusive1 burst=on",), {"write_page": "exclusive1", "burst": True}),
    (("page=3 camera=off",), {"page": 3, "camera": False}),
    (("display=superimpose",), {"display": "superimpose"}),
]


@pytest.mark.parametrize("words, keywords", ASSIGNMENTS)
def test_set_writes_the_registers_tesselctl_set_writes(board, words, keywords):
    run("tesselctl", "set", *" ".join(words).split())
    expected = registers()
    for call in (lambda: board.set(*words), lambda: board.set(**keywords)):
        run("tesselctl", "set", *DEFAULTS.split())
        assert registers() != expected
        call()
        assert registers() == expected


REFUSALS = [
    "format=square",
    "precision=12",
    "precision=10 page=3",  # pages 2 and 3 need 8-bit precision
    "count=3",
    "format=frame volume=11",  # the first would be valid: still nothing is applied
    "averaging=average count=1024",
]


@pytest.mark.parametrize("assignments", REFUSALS)
def test_a_refused_set_raises_and_writes_nothing(board, assignments):
    # What tesselctl leaves, exactly, and what the board shows: the settings as they were.
    # (A refusal that depends on the board comes after the unit probes, which restore register 1
    # with its latch bit, 0x80, set: a bit the board never reads back.)
    def settings():
        values = registers()
        return values[0], values[1] & 0x7F, values[2], values[3]

    for caller in ("tesselctl", "tessel"):
        run("tesselctl", "set", "format=even", "page=1")
        before = registers()
        if caller == "tesselctl":
            done = subprocess.run([os.path.join(BIN_DIR, "tesselctl"), "set", *assignments.split()],
                                  capture_output=True, text=True)
            assert done.returncode == 2
            refusal = done.stderr.strip().removeprefix("tesselctl: ")
            left_by_tesselctl = registers()
        else:
            with pytest.raises(tessel.TesselError) as caught:
                board.set(assignments)
            assert (caught.value.code, caught.value.message) == (-11, refusal)
            assert registers() == left_by_tesselctl
        assert settings() == (before[0], before[1] & 0x7F, before[2], before[3])


def test_unknown_names_and_settings_during_a_stream_raise(board):
    with pytest.raises(tessel.TesselError) as caught:
        board.get("volume")
    assert caught.value.code == -11
    stream = board.frames()
    next(stream)
    before = registers()
    with pytest.raises(tessel.TesselError) as caught:
        board.set(format="frame")
    assert caught.value.code == -8
    assert registers() == before
    stream.close()
    board.set(format="frame")
    assert board.get("format") == "frame"
