#!/usr/bin/env python3
"""Pack square RGBA PNGs into a Windows icon file.

Each PNG goes into the icon three times: with a 16-colour palette (4 bits per
pixel), with a 256-colour palette (8 bits per pixel) and as 32-bit colour with
alpha, so that every version of Windows finds a form it can show. All twelve
images are stored as BMP bitmaps (BITMAPINFOHEADER, bitmap of doubled height:
the colour bitmap followed by the 1-bit transparency mask, both bottom-up).

ImageMagick reduces the colours; this script builds the palettes, the masks and
the file itself, so the output depends only on its input.

Usage: make-ico.py OUT.ico IN.png...
"""

import struct
import subprocess
import sys

CONVERT = "/usr/bin/convert"
BLACK = (0, 0, 0)


def run_convert(args):
    return subprocess.run([CONVERT] + args, check=True, stdout=subprocess.PIPE).stdout


def image_size(png):
    out = run_convert([png, "-format", "%w %h", "info:"]).split()
    width, height = int(out[0]), int(out[1])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"{png}: icon images must be square and at most 256 px, not {width}x{height}")
    return width


def read_rgba(png, n, extra=()):
    """Pixels of PNG, top row first, as (r, g, b, a) tuples."""
    raw = run_convert([png] + list(extra) + ["-depth", "8", "rgba:-"])
    if len(raw) != n * n * 4:
        sys.exit(f"{png}: expected {n * n * 4} bytes of RGBA, got {len(raw)}")
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def row_bytes(n, bpp):
    """Bytes in one bitmap row of n pixels, padded to a multiple of 4."""
    return (n * bpp + 31) // 32 * 4


def and_mask(n, transparent):
    """The 1-bit mask, bottom row first: a set bit lets the screen show through."""
    out = bytearray()
    for y in reversed(range(n)):
        row = bytearray(row_bytes(n, 1))
        for x in range(n):
            if transparent[y * n + x]:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def bitmap_header(n, bpp, image_bytes):
    return struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, bpp, 0, image_bytes, 0, 0, 0, 0)


def palettized(png, n, bpp):
    """A 4- or 8-bit palette image of PNG, as (colour count, DIB bytes)."""
    slots = 1 << bpp
    # Alpha becomes all or nothing, then the colours are reduced without
    # dithering (dither noise looks bad at 16 px). One slot stays free so
    # that black, which transparent pixels need, always fits.
    pixels = read_rgba(
        png, n, ["-channel", "A", "-threshold", "50%", "+channel", "+dither", "-colors",
                 str(slots - 1)])
    transparent = []
    for p in pixels:
        if p[3] not in (0, 255):
            sys.exit(f"{png}: alpha {p[3]} left after thresholding")
        transparent.append(p[3] == 0)

    # Where the mask shows the screen, the colour bitmap must be black so that
    # the screen is XORed with nothing.
    colours = sorted({p[:3] for p, t in zip(pixels, transparent) if not t} | {BLACK})
    if len(colours) > slots:
        sys.exit(f"{png}: {len(colours)} colours do not fit a {bpp}-bit palette")
    index = {c: i for i, c in enumerate(colours)}

    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    palette += bytes(4 * (slots - len(colours)))

    xor = bytearray()
    per_byte = 8 // bpp
    for y in reversed(range(n)):
        row = bytearray(row_bytes(n, bpp))
        for x in range(n):
            p = pixels[y * n + x]
            i = index[BLACK] if transparent[y * n + x] else index[p[:3]]
            shift = (per_byte - 1 - x % per_byte) * bpp
            row[x // per_byte] |= i << shift
        xor += row

    mask = and_mask(n, transparent)
    body = bytes(xor) + mask
    return (slots if bpp < 8 else 0), bitmap_header(n, bpp, len(body)) + palette + body


def true_colour(png, n):
    """A 32-bit BGRA image of PNG, as (colour count, DIB bytes)."""
    pixels = read_rgba(png, n)
    xor = bytearray()
    for y in reversed(range(n)):
        for r, g, b, a in pixels[y * n:(y + 1) * n]:
            xor += bytes((b, g, r, a))
    mask = and_mask(n, [p[3] < 128 for p in pixels])
    body = bytes(xor) + mask
    return 0, bitmap_header(n, 32, len(body)) + body


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    out, pngs = argv[1], argv[2:]

    entries = []  # (size, colour count, bits per pixel, DIB bytes)
    for png in pngs:
        n = image_size(png)
        for bpp in (4, 8):
            count, dib = palettized(png, n, bpp)
            entries.append((n, count, bpp, dib))
        count, dib = true_colour(png, n)
        entries.append((n, count, 32, dib))

    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory = b""
    for n, count, bpp, dib in entries:
        directory += struct.pack("<BBBBHHII", n % 256, n % 256, count, 0, 1, bpp, len(dib), offset)
        offset += len(dib)

    with open(out, "wb") as f:
        f.write(header + directory + b"".join(e[3] for e in entries))


if __name__ == "__main__":
    main(sys.argv)
