"""The package as users meet it: the README's example, and an installed copy that finds the
installed library."""

import os
import re
import struct
import subprocess
import zlib

import numpy as np

from conftest import BUILD_DIR, SOURCE_DIR, run, run_python


def read_png(path):
    """An 8-bit grey PNG without interlace, whose lines all use filter 0: its pixels."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    chunks, at = {}, 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        assert struct.unpack(">I", data[at + 8 + length : at + 12 + length])[0] == zlib.crc32(kind + body)
        chunks[kind] = chunks.get(kind, b"") + body
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 0) and b"IEND" in chunks
    rows = np.frombuffer(zlib.decompress(chunks[b"IDAT"]), np.uint8).reshape(height, width + 1)
    assert (rows[:, 0] == 0).all()
    return rows[:, 1:]


def test_the_readme_example_captures_and_writes_a_png(board, tmp_path):
    readme = open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8").read()
    examples = [block for block in re.findall(r"```python\n(.*?)```", readme, re.S) if "import" in block]
    assert len(examples) == 1, "the README has one Python example"
    run("tesselsim", "input", "flat", 601)
    output = run_python(examples[0], cwd=tmp_path, env=os.environ)
    assert output == "mean level 150.0\n"
    picture = read_png(tmp_path / "picture.png")
    assert picture.shape == (512, 640) and (picture == 150).all()


def test_an_installed_package_finds_the_installed_library(tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", str(prefix)], capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    site = prefix / "lib" / "python3" / "dist-packages"
    assert (site / "tessel" / "__init__.py").is_file()
    # From another directory, with nothing of the build tree on the paths.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(site)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    run("tesselsim", "input", "flat", 1020)
    output = run_python(
        "import os, tessel\n"
        "print(tessel.__file__)\n"
        "print(os.path.realpath(tessel._library.path))\n"
        "with tessel.Board(0) as board:\n"
        "    print(int(board.capture().min()))\n",
        cwd=elsewhere, env=env)
    package, library, level = output.splitlines()
    assert package.startswith(str(site))
    assert library.startswith(str(prefix)) and not library.startswith(os.path.realpath(BUILD_DIR))
    assert level == "255"
    # Nothing else of the build is loaded: the process maps the installed library only.
    output = run_python(
        "import tessel\n"
        "print(''.join(l for l in open('/proc/self/maps') if 'libtessel' in l))\n",
        cwd=elsewhere, env=env)
    assert str(prefix) in output and os.path.realpath(BUILD_DIR) + "/" not in output
