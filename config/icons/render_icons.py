#!/usr/bin/env python3
"""Renders logo.svg into the committed icon files: one PNG per size, icon.png
and icon.ico. A developer tool, not run by the build: run it after editing the
logo and commit what it writes. Needs rsvg-convert (Debian: librsvg2-bin)."""

import struct
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE / "logo.svg"
# The Windows icon group holds these, in this order; the desktop's hicolor
# theme takes the same files.
ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)
LARGE_SIZE = 512  # icon.png, for packaging and the largest hicolor size


def render(size: int) -> bytes:
    png = subprocess.run(
        ["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png", str(SOURCE)],
        check=True, capture_output=True).stdout
    check_rgba(png, size)
    return png


def check_rgba(png: bytes, size: int) -> None:
    # The icon group must hold 32-bit images: 8-bit RGBA, square, of the size asked for.
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        sys.exit("rsvg-convert wrote no PNG")
    width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
    if (width, height, depth, colour) != (size, size, 8, 6):
        sys.exit(f"expected {size}x{size} 8-bit RGBA, got {width}x{height} depth {depth} colour type {colour}")


def ico(images: list[tuple[int, bytes]]) -> bytes:
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        # A dimension of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + entries + data


def main() -> None:
    images = [(size, render(size)) for size in ICO_SIZES]
    for size, png in images:
        (HERE / f"{size}x{size}.png").write_bytes(png)
    (HERE / "icon.png").write_bytes(render(LARGE_SIZE))
    (HERE / "icon.ico").write_bytes(ico(images))


if __name__ == "__main__":
    main()
