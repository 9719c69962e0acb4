"""A private simulated board for the package's tests (fast clock), and helpers that look at it
through the kit's own programs, as a user would check what the package did."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

BUILD_DIR = os.environ["TESSEL_TEST_BUILD_DIR"]
SOURCE_DIR = os.environ["TESSEL_TEST_SOURCE_DIR"]
BIN_DIR = os.path.join(BUILD_DIR, "bin")

# Before the package is imported anywhere: the library reads these when it first opens the board.
_sim_dir = tempfile.mkdtemp(prefix="tessel-python-")
os.environ["TESSEL_SIM_DIR"] = _sim_dir
os.environ["TESSEL_SIM_CLOCK"] = "fast"
os.environ["TESSEL_BACKEND"] = "sim"


def run(program, *args, env=None, check=True):
    """Runs a program of the build; its standard output."""
    done = subprocess.run([os.path.join(BIN_DIR, program), *map(str, args)], capture_output=True, text=True,
                          env=env, check=False)
    if check and done.returncode != 0:
        raise AssertionError(f"{program} {' '.join(map(str, args))}: exit {done.returncode}\n{done.stderr}")
    return done.stdout


def registers(board=0):
    """Registers 0 to 3 of a board as `tesselsim status` shows them, without register 0's bit 7
    (the field toggle, which moves as programs read the board)."""
    status = run("tesselsim", "status")
    section = status.split(f"board {board}:", 1)[1]
    values = [int(v, 16) for v in re.search(r"registers: (\S+) (\S+) (\S+) (\S+)", section).groups()]
    values[0] &= 0x7F
    return tuple(values)


def run_python(code, cwd, env):
    """Runs Python code in a fresh interpreter (this one); its standard output."""
    done = subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env, capture_output=True, text=True,
                          timeout=300, check=False)
    assert done.returncode == 0, f"exit {done.returncode}\n{done.stdout}\n{done.stderr}"
    return done.stdout


run("tesselsim", "init", "--fast-clock")


def pytest_unconfigure(config):
    shutil.rmtree(_sim_dir, ignore_errors=True)


# The settings every test starts from (what a fresh machine has), written by tesselctl.
DEFAULTS = "format=mix precision=8 page=0 averaging=off write-page=off continuous=off display=live"


@pytest.fixture
def board():
    """Board 0 in the default settings, with a flat input of level 512; closed afterwards."""
    import tessel

    run("tesselctl", "set", *DEFAULTS.split())
    run("tesselsim", "input", "flat", 512)
    b = tessel.Board(0)
    yield b
    b.close()
