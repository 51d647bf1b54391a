"""Icons without an alpha channel, for the default-icon loader.

"mask": 24-bit colour whose transparency lives only in the AND mask; the
opaque part is the lower-left triangle, so a flipped or mirrored read shows.
"monochrome": 1 bit per pixel, which the loader refuses.

Run as a script: fixture_icons.py KIND OUTPUT.ico
"""
import struct
import sys

SIZE = 32


def colour(x, y):
    """The fixture's pixel as (red, green, blue)."""
    return 0xA0, y * 8, x * 8


def opaque(x, y):
    return x <= y


def _rows_bottom_up(pixel_row):
    return b"".join(pixel_row(y) for y in reversed(range(SIZE)))


def _bit_row(bit):
    value = 0
    for x in range(SIZE):
        value = (value << 1) | bit(x)
    return struct.pack(">I", value)  # 32 pixels: one 4-byte aligned row


def _icon(bits, xor_rows, palette):
    and_rows = _rows_bottom_up(lambda y: _bit_row(lambda x: 0 if opaque(x, y) else 1))
    # The header's height counts the colour and the mask halves.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, bits, 0,
                         len(xor_rows) + len(and_rows), 0, 0, len(palette) // 4, 0)
    image = header + palette + xor_rows + and_rows
    colours = len(palette) // 4
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, colours % 256, 0, 1, bits, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def mask_icon():
    def bgr_row(y):
        return b"".join(bytes(reversed(colour(x, y))) for x in range(SIZE))
    return _icon(24, _rows_bottom_up(bgr_row), b"")


def monochrome_icon():
    stripes = _rows_bottom_up(lambda y: _bit_row(lambda x: x % 2))
    return _icon(1, stripes, b"\0\0\0\0\xff\xff\xff\0")


def expected_mask_rgba():
    """What the loader must give for the mask icon, top row first."""
    out = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            out += bytes(colour(x, y)) + bytes([255 if opaque(x, y) else 0])
    return bytes(out)


if __name__ == "__main__":
    kind, output = sys.argv[1:]
    with open(output, "wb") as f:
        f.write({"mask": mask_icon, "monochrome": monochrome_icon}[kind]())
