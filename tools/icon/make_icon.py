#!/usr/bin/env python3
"""Draws the application icon: two stacked photo prints on a teal tile, the
front one showing a bird in flight against a dawn sky with a low sun.

Writes src/gui/resources/icons/corvina-<size>.png for the sizes Qt picks from
(16, 32, 48, 256). Python standard library only; run it from anywhere:

    python3 tools/icon/make_icon.py
"""

import math
import struct
import zlib
from pathlib import Path

SIZES = (16, 32, 48, 256)
OUT = Path(__file__).resolve().parents[2] / "src" / "gui" / "resources" / "icons"


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) / 255 for i in (1, 3, 5))


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# Shapes answer "is this point inside?" in icon units (0..1, y down).

def rounded_rect(cx, cy, w, h, r, angle=0.0):
    cos, sin = math.cos(-angle), math.sin(-angle)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        dx, dy = dx * cos - dy * sin, dx * sin + dy * cos
        qx, qy = abs(dx) - (w / 2 - r), abs(dy) - (h / 2 - r)
        if qx <= 0 or qy <= 0:
            return qx <= r and qy <= r
        return qx * qx + qy * qy <= r * r

    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                hit = not hit
        return hit

    return inside


def bird(cx, cy, span, tilt):
    # A bird in flight, wings raised and tips lowered: upper and lower outline of both wings and the body.
    outline = [(-0.52, 0.06), (-0.40, -0.10), (-0.24, -0.17), (-0.10, -0.10), (0.0, 0.02), (0.10, -0.10),
               (0.24, -0.17), (0.40, -0.10), (0.52, 0.06), (0.36, -0.02), (0.23, -0.06), (0.11, 0.01),
               (0.03, 0.13), (-0.03, 0.13), (-0.11, 0.01), (-0.23, -0.06), (-0.36, -0.02)]
    cos, sin = math.cos(tilt), math.sin(tilt)
    return polygon([(cx + span * (px * cos - py * sin), cy + span * (px * sin + py * cos)) for px, py in outline])


def scene(small):
    """Layers bottom to top: (inside test, colour function of (x, y), opacity)."""
    teal_top, teal_bottom = hex_rgb("#2f8f8a"), hex_rgb("#1b5566")
    sky_top, sky_bottom = hex_rgb("#ffe9c7"), hex_rgb("#f4a977")
    layers = [
        (rounded_rect(0.5, 0.5, 0.94, 0.94, 0.2), lambda x, y: mix(teal_top, teal_bottom, y), 1.0),
    ]
    if not small:
        layers += [
            (rounded_rect(0.47, 0.52, 0.62, 0.50, 0.03, math.radians(-11)), lambda x, y: hex_rgb("#e8dcc0"), 1.0),
            (rounded_rect(0.54, 0.57, 0.64, 0.52, 0.03, math.radians(5)), lambda x, y: (0, 0, 0), 0.25),
        ]
    card = (0.52, 0.54, 0.66, 0.54) if not small else (0.5, 0.5, 0.80, 0.66)
    cx, cy, w, h = card
    tilt = math.radians(4) if not small else 0.0
    border = 0.05 if not small else 0.07
    layers += [
        (rounded_rect(cx, cy, w, h, 0.03, tilt), lambda x, y: hex_rgb("#fbfaf6"), 1.0),
        (rounded_rect(cx, cy, w - 2 * border, h - 2 * border, 0.01, tilt),
         lambda x, y: mix(sky_top, sky_bottom, (y - (cy - h / 2)) / h), 1.0),
        (circle(cx + 0.12, cy + 0.06, 0.075 if not small else 0.09), lambda x, y: hex_rgb("#ef7f45"), 0.9),
        (bird(cx - 0.05, cy - 0.03, 0.40 if not small else 0.60, math.radians(-4)), lambda x, y: hex_rgb("#23313d"), 1.0),
    ]
    return layers


def render(size):
    small = size <= 16
    layers = scene(small)
    n = 4 if size < 128 else 3
    offsets = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type 0 for this row
        for px in range(size):
            acc_r = acc_g = acc_b = acc_a = 0.0
            for oy in offsets:
                for ox in offsets:
                    x, y = (px + ox) / size, (py + oy) / size
                    r = g = b = a = 0.0
                    for inside, colour, opacity in layers:
                        if inside(x, y):
                            cr, cg, cb = colour(x, y)
                            r, g, b = r * (1 - opacity) + cr * opacity, g * (1 - opacity) + cg * opacity, \
                                b * (1 - opacity) + cb * opacity
                            a = a * (1 - opacity) + opacity
                    # Colours are premultiplied-by-coverage for averaging.
                    acc_r, acc_g, acc_b, acc_a = acc_r + r, acc_g + g, acc_b + b, acc_a + a
            samples = n * n
            alpha = acc_a / samples
            if alpha > 0:
                pixel = [acc_r / acc_a, acc_g / acc_a, acc_b / acc_a, alpha]
            else:
                pixel = [0, 0, 0, 0]
            row += bytes(min(255, int(round(v * 255))) for v in pixel)
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(png)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        path = OUT / f"corvina-{size}.png"
        write_png(path, size, render(size))
        print(path)


if __name__ == "__main__":
    main()
