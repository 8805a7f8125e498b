#!/usr/bin/env python3
"""Draws the start-up splash picture and writes it as a PNG (standard library only).

    python3 tools/splash/make_splash.py [OUT]   (default: src/gui/resources/splash.png)

The splash window cuts every pixel of the transparent colour RGB(212, 120,
120) out of its shape, so the picture is drawn with hard edges: a smoothed
edge would blend with that colour and leave a pink fringe. The text the
window draws goes into the rectangle (30, 50)-(291, 160); the picture keeps
that area calm (a plain gradient) so white text stays readable.
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 196
TRANSPARENT = (212, 120, 120)

BODY_TOP, BODY_BOTTOM = 22, HEIGHT - 4
BODY_LEFT, BODY_RIGHT = 4, WIDTH - 4
RADIUS = 22
BADGE_CENTRE, BADGE_RADIUS = (268, 30), 26  # the lens badge rises above the body


def inside_rounded(x, y, left, top, right, bottom, r):
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + r), right - 1 - r)
    cy = min(max(y, top + r), bottom - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def pixel(x, y):
    bx, by = BADGE_CENTRE
    d_badge = math.hypot(x - bx, y - by)
    in_body = inside_rounded(x, y, BODY_LEFT, BODY_TOP, BODY_RIGHT, BODY_BOTTOM, RADIUS)
    in_inner = inside_rounded(x, y, BODY_LEFT + 3, BODY_TOP + 3, BODY_RIGHT - 3, BODY_BOTTOM - 3, RADIUS - 3)

    if d_badge <= BADGE_RADIUS:
        # A camera lens: rings of blue and a highlight.
        if d_badge > BADGE_RADIUS - 3:
            return (236, 240, 246)
        if d_badge > BADGE_RADIUS - 9:
            return (38, 54, 86)
        if d_badge > 9:
            return mix((70, 120, 190), (20, 40, 80), (d_badge - 9) / 8.0)
        if math.hypot(x - (bx - 3), y - (by - 3)) < 3.5:
            return (240, 248, 255)
        return (12, 20, 40)
    if not in_body:
        return TRANSPARENT
    if not in_inner:
        return (236, 240, 246)  # light rim
    # Deep blue gradient, darker towards the bottom.
    t = (y - BODY_TOP) / float(BODY_BOTTOM - BODY_TOP)
    colour = mix((46, 92, 150), (16, 34, 66), t)
    # Three photo frames in the top band, left of the text area.
    for i, fx in enumerate((22, 52, 82)):
        fy = 30 + (i % 2) * 2
        if fx <= x < fx + 24 and fy <= y < fy + 17:
            if fx + 2 <= x < fx + 22 and fy + 2 <= y < fy + 15:
                # a tiny landscape: sky and a hill
                hill = fy + 12 - 4 * math.sin((x - fx) / 22.0 * math.pi)
                return (92, 150, 80) if y > hill else (150, 196, 236)
            return (236, 240, 246)
    # A thin divider line under the text area.
    if 168 <= y < 170 and 30 <= x < 291:
        return (110, 150, 200)
    return colour


def png_bytes(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "src", "gui", "resources", "splash.png")
    rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    with open(out, "wb") as f:
        f.write(png_bytes(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
