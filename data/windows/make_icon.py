"""Writes a Windows icon file whose images are the given PNG files, stored as
they are (Windows reads PNG-compressed icon images since Vista).

  make_icon.py OUTPUT.ico IMAGE.png...

Every image must be a square PNG of 1 to 256 pixels a side, each size once."""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ICON_TYPE = 1
DIRECTORY_SIZE = 6
ENTRY_SIZE = 16
MAX_SIDE = 256


def png_side(path, data):
    """The side of the square PNG image in data; exits naming path if it is not one."""
    # The signature, then the IHDR chunk: length 13, type, width, height.
    if len(data) < 24 or data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"{path}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= MAX_SIDE:
        sys.exit(f"{path}: {width} x {height} is not a square icon of at most {MAX_SIDE} pixels")
    return width


def main(output, paths):
    images = {}
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        side = png_side(path, data)
        if side in images:
            sys.exit(f"{path}: a second image of {side} pixels")
        images[side] = data
    if not images:
        sys.exit("no images given")

    sides = sorted(images)
    offset = DIRECTORY_SIZE + ENTRY_SIZE * len(sides)
    parts = [struct.pack("<HHH", 0, ICON_TYPE, len(sides))]
    for side in sides:
        size = len(images[side])
        # A side of 256 does not fit the entry's byte and is written as 0.
        # Colour count 0 (no palette), 1 plane, 32 bits per pixel.
        parts.append(struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, size, offset))
        offset += size
    parts.extend(images[side] for side in sides)
    with open(output, "wb") as f:
        f.write(b"".join(parts))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
