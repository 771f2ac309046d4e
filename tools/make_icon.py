#!/usr/bin/env python3
"""Draws the launcher's icon and writes it as a .ico file with ten images, in this order:
48, 32 and 16 px at 4 bpp; the same at 8 bpp; 256 px at 32 bpp stored as PNG; 48, 32 and
16 px at 32 bpp. The picture is a serial-port connector on a blue tile.

Standard library only; the output is byte-for-byte the same on every run.
"""

import math
import struct
import sys
import zlib

# (size, bits per pixel, stored as PNG)
IMAGES = [(48, 4, False), (32, 4, False), (16, 4, False),
          (48, 8, False), (32, 8, False), (16, 8, False),
          (256, 32, True),
          (48, 32, False), (32, 32, False), (16, 32, False)]

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette256():
    pal = list(VGA16)
    pal += [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    pal += [(8 + 10 * i, 8 + 10 * i, 8 + 10 * i) for i in range(24)]
    assert len(pal) == 256
    return pal


def _rounded_rect(u, v, x0, y0, x1, y1, r):
    cx = min(max(u, x0 + r), x1 - r)
    cy = min(max(v, y0 + r), y1 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r and x0 <= u <= x1 and y0 <= v <= y1


def _in_connector(u, v, inset):
    top, bottom = 0.33 + inset, 0.67 - inset
    if not top <= v <= bottom:
        return False
    t = (v - 0.33) / 0.34
    half = 0.32 - 0.07 * t - inset
    return abs(u - 0.5) <= half


PINS = ([(0.30 + 0.10 * i, 0.45) for i in range(5)] +
        [(0.35 + 0.10 * i, 0.56) for i in range(4)])


# Colours of the full-colour pictures, and of the 16-colour ones, which keep to the VGA palette
# (the nearest VGA colour of the blue gradient would be teal).
FULL = {'face': (236, 240, 246), 'border': (20, 35, 70), 'pin': (40, 60, 100)}
VGA = {'tile': (0, 0, 128), 'face': (255, 255, 255), 'border': (0, 0, 0), 'pin': (0, 0, 128)}


def sample(u, v, scheme):
    """Colour (r, g, b, a) at point (u, v) of the unit square, v growing downwards."""
    if not _rounded_rect(u, v, 0.04, 0.04, 0.96, 0.96, 0.18):
        return (0, 0, 0, 0)
    if 'tile' in scheme:
        color = scheme['tile']
    else:
        color = (int(45 - 25 * v), int(120 - 60 * v), int(215 - 75 * v))
    if _in_connector(u, v, 0.0):
        color = scheme['border']
        if _in_connector(u, v, 0.025):
            color = scheme['face']
            for px, py in PINS:
                if (u - px) ** 2 + (v - py) ** 2 <= 0.033 ** 2:
                    color = scheme['pin']
                    break
    if 0.66 <= v <= 0.80 and 0.42 <= u <= 0.58:  # the cable's stub below the connector
        color = scheme['face']
    return color + (255,)


def render(size, scheme):
    """Rows of (r, g, b, a), top row first, anti-aliased by supersampling."""
    k = 1 if scheme is VGA else 2 if size > 64 else 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(k):
                for sx in range(k):
                    r, g, b, a = sample((x + (sx + 0.5) / k) / size, (y + (sy + 0.5) / k) / size,
                                        scheme)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(c / acc[3])) for c in acc[:3]) +
                           (int(round(acc[3] / (k * k))),))
        rows.append(row)
    return rows


def nearest(pal, rgb, cache):
    if rgb not in cache:
        cache[rgb] = min(range(len(pal)),
                         key=lambda i: sum((pal[i][c] - rgb[c]) ** 2 for c in range(3)))
    return cache[rgb]


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def _dither(rgb, x, y):
    # Ordered dithering over one step of the 6x6x6 cube keeps the gradient free of bands.
    d = (BAYER4[y % 4][x % 4] + 0.5) / 16 - 0.5
    return tuple(min(255, max(0, int(round(c + d * 51)))) for c in rgb)


def _stride(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def dib(size, bpp, rows):
    """BITMAPINFOHEADER, palette, XOR bits and AND mask, rows bottom-up."""
    pal = VGA16 if bpp == 4 else palette256() if bpp == 8 else []
    cache = {}
    xor = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = rows[y]
        line = bytearray()
        if bpp == 32:
            for r, g, b, a in row:
                line += bytes((b, g, r, a))
        else:
            idx = [nearest(pal, _dither(p[:3], x, y) if bpp == 8 else p[:3], cache)
                   if p[3] >= 128 else 0 for x, p in enumerate(row)]
            if bpp == 8:
                line += bytes(idx)
            else:
                for i in range(0, size, 2):
                    line.append((idx[i] << 4) | (idx[i + 1] if i + 1 < size else 0))
        line += bytes(_stride(size * bpp) - len(line))
        xor += line
        bits = bytearray(_stride(size))
        for x, p in enumerate(row):
            if p[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
    return header + palette + bytes(xor) + bytes(mask)


def png(size, rows):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b''.join(b'\x00' + b''.join(bytes(p) for p in row) for row in rows)
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def build_ico():
    renders = {}
    blobs = []
    for size, bpp, as_png in IMAGES:
        scheme = VGA if bpp == 4 else FULL
        key = (size, id(scheme))
        if key not in renders:
            renders[key] = render(size, scheme)
        rows = renders[key]
        blobs.append(png(size, rows) if as_png else dib(size, bpp, rows))
    out = struct.pack('<HHH', 0, 1, len(IMAGES))
    offset = 6 + 16 * len(IMAGES)
    for (size, bpp, _), blob in zip(IMAGES, blobs):
        dim = 0 if size >= 256 else size
        colors = 1 << bpp if bpp < 8 else 0
        out += struct.pack('<BBBBHHII', dim, dim, colors, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    return out + b''.join(blobs)


def main():
    if len(sys.argv) != 2:
        print('usage: make_icon.py OUTPUT.ico', file=sys.stderr)
        return 2
    data = build_ico()
    with open(sys.argv[1], 'wb') as f:
        f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
