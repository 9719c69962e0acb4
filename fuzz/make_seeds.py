#!/usr/bin/env python3
"""Writes the seed corpora of the two harnesses into the folder given (bmp/ and raw/).

With a second argument, the crash files of that folder join the corpora: each BMP file there is
tried with every memory format and a rectangle over the whole frame that starts left of and above
it."""
import os
import struct
import sys


def bmp(width, height, bits, rows, palette=None, offset=None, colours=None, info_size=40):
    """A BMP file; rows are the stored rows, bottom-up, already padded."""
    palette = palette if palette is not None else b""
    if offset is None:
        offset = 54 + len(palette)
    if colours is None:
        colours = len(palette) // 4
    data = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, 0, len(data), 0, 0, colours, colours)
    return header + info + palette + data


def row(length, seed):
    return bytes((seed * 7 + i * 13) & 0xFF for i in range(length))


def stored(width, bits):
    return (width * bits + 31) // 32 * 4


def rect(reg0, x, y, w, h):
    return struct.pack("<Bhhhh", reg0, x, y, w, h)


def grey(n):
    return b"".join(bytes((i, i, i, 0)) for i in range(n))


def bmp_seeds():
    seeds = {}
    for bits in (1, 4, 8, 24, 16, 32, 2):
        w, h = 9, 5
        rows = [row(stored(w, bits), r) for r in range(h)]
        pal = grey(1 << bits) if bits <= 8 else b""
        seeds[f"b{bits}_palette"] = rect(0, 3, 2, 20, 20) + bmp(w, h, bits, rows, pal)
        seeds[f"b{bits}_nopalette"] = rect(6, -2, -1, 640, 512) + bmp(w, h, bits, rows, offset=54, colours=0)
    # A whole palette that the header counts as 0 colours.
    seeds["b8_palette_counted_0"] = rect(0, 3, 2, 20, 20) + bmp(9, 5, 8, [row(12, r) for r in range(5)], grey(256), colours=0)
    seeds["negative_height"] = rect(0, 0, 10, 50, 50) + bmp(4, -3, 8, [row(4, r) for r in range(3)], grey(256))
    seeds["palette_257"] = rect(0, 0, 0, 10, 10) + bmp(4, 1, 8, [row(4, 0)], grey(256), colours=257)
    seeds["short_palette"] = rect(2, 0, 0, 10, 10) + bmp(4, 1, 8, [row(4, 0)], grey(16), colours=16)[:80]
    seeds["wide_24"] = rect(0, 600, 500, 100, 100) + bmp(900, 2, 24, [row(stored(900, 24), r) for r in range(2)])
    seeds["huge_dimensions"] = rect(0, 0, 0, 640, 512) + bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, [row(16, 0)])
    seeds["offset_past_end"] = rect(4, 0, 0, 8, 8) + bmp(8, 8, 8, [row(8, 0)], offset=100000)
    seeds["header_only"] = rect(0, 0, 0, 8, 8) + bmp(8, 8, 8, [])[:14]
    return seeds


def raw_seeds():
    seeds = {}
    for reg0 in (0, 2, 4, 6):
        for reg1 in (0, 3, 0x10, 0x12, 0x13):
            frame = (327680 if reg0 in (0, 6) else 163840) * (2 if reg1 & 0x10 else 1)
            seeds[f"r{reg0}_{reg1:02x}_full"] = struct.pack("<BB", reg0, reg1) + frame.to_bytes(3, "little") + row(64, reg0 + reg1)
            seeds[f"r{reg0}_{reg1:02x}_short"] = struct.pack("<BB", reg0, reg1) + (1000).to_bytes(3, "little") + row(7, reg1)
    return seeds


def crasher_seeds(folder):
    seeds = {}
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith(".bmp"):
            continue
        with open(os.path.join(folder, name), "rb") as bmp_file:
            data = bmp_file.read()
        for reg0 in (0, 2, 4, 6):
            seeds[f"crasher_{name}_{reg0}"] = rect(reg0, -2, -1, 640, 512) + data
    return seeds


def main():
    root = sys.argv[1]
    bmp_corpus = bmp_seeds()
    if len(sys.argv) > 2:
        bmp_corpus.update(crasher_seeds(sys.argv[2]))
    for name, seeds in (("bmp", bmp_corpus), ("raw", raw_seeds())):
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        for seed_name, data in seeds.items():
            with open(os.path.join(folder, seed_name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
