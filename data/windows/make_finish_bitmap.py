"""Writes the picture of the installer's finish page: a 24-bit BMP of
164 x 314 pixels, as NSIS's welcome and finish pages show it, with the
program's icon on the icon's own dark ground.

  make_finish_bitmap.py OUTPUT.bmp ICON.png

ICON is one of data/icons' square PNG images, at most 164 pixels a side.
The same icon always gives the same bytes."""

import sys

from PIL import Image

WIDTH, HEIGHT = 164, 314
# Above the icon: the page's title lies beside this part of the picture.
TOP = 48


def main(output, icon_path):
    icon = Image.open(icon_path).convert("RGBA")
    side = icon.width
    if icon.height != side or side > WIDTH:
        sys.exit(f"{icon_path}: not a square icon of at most {WIDTH} pixels")
    # The ground is the colour at the middle of the icon's top row of tiles,
    # inside its rounded border.
    red, green, blue, _ = icon.getpixel((side // 2, side // 16))
    page = Image.new("RGB", (WIDTH, HEIGHT), (red, green, blue))
    page.paste(icon, ((WIDTH - side) // 2, TOP), icon)
    page.save(output, "BMP")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
