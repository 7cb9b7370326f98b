#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Draws the placeholder avatar: a white head-and-shoulders silhouette on plain grey.

Writes pixmaps/dummy_avatar.png beside this script: 300 x 300 pixels, an 8-bit palette
of 32 colours (grey to white, the in-between shades smooth the edges), non-interlaced.
Uses only the standard library; the output is the same on every run.
"""

import os
import struct
import zlib

SIZE = 300
LEVELS = 32
SUBSAMPLES = 4
BACKGROUND = (176, 176, 176)
FOREGROUND = (255, 255, 255)

# Shapes in pixel coordinates: the head is a circle, the shoulders the top of an ellipse.
HEAD_CENTRE, HEAD_RADIUS = (150.0, 112.0), 58.0
SHOULDERS_CENTRE, SHOULDERS_RADII = (150.0, 312.0), (122.0, 122.0)


def inside(x, y):
    hx, hy = HEAD_CENTRE
    if (x - hx) ** 2 + (y - hy) ** 2 <= HEAD_RADIUS ** 2:
        return True
    sx, sy = SHOULDERS_CENTRE
    rx, ry = SHOULDERS_RADII
    return ((x - sx) / rx) ** 2 + ((y - sy) / ry) ** 2 <= 1.0


def palette_index(px, py):
    """The share of the pixel covered by the silhouette, as one of LEVELS shades."""
    step = 1.0 / SUBSAMPLES
    covered = sum(
        inside(px + (i + 0.5) * step, py + (j + 0.5) * step)
        for i in range(SUBSAMPLES)
        for j in range(SUBSAMPLES)
    )
    return round(covered * (LEVELS - 1) / (SUBSAMPLES * SUBSAMPLES))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    palette = bytearray()
    for level in range(LEVELS):
        for back, fore in zip(BACKGROUND, FOREGROUND):
            palette.append(round(back + (fore - back) * level / (LEVELS - 1)))
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter type None
        rows.extend(palette_index(x, y) for x in range(SIZE))
    # width, height, bit depth 8, colour type 3 (palette), deflate, filter 0, no interlace
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"PLTE", bytes(palette))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def main():
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pixmaps", "dummy_avatar.png")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as output:
        output.write(png())


if __name__ == "__main__":
    main()
