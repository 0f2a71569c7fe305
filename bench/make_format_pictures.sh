#!/bin/sh
# Writes a legitimate 4000 x 3000 picture of random colour dots (what a
# random-dot stereogram holds, and the hardest content for every coder) in
# each format the loaders read, into DIR, for the loading benchmark:
#
#   bench/make_format_pictures.sh DIR && build/default/bench/loading_bench DIR/*
#
# Uses Python, ImageMagick and opj_compress (scripts/packages/decoders.txt).
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
python3 - <<'PY'
import random, struct
random.seed(2024)
width, height = 4000, 3000
rgb = random.randbytes(width * height * 3)
open("dots.ppm", "wb").write(b"P6\n%d %d\n255\n" % (width, height) + rgb)
# An icon of one 32-bit bitmap image (ImageMagick writes none over 256).
rows = []
for y in range(height - 1, -1, -1):
    row = rgb[y * width * 3:(y + 1) * width * 3]
    bgra = bytearray(width * 4)
    bgra[0::4], bgra[1::4], bgra[2::4] = row[2::3], row[1::3], row[0::3]
    bgra[3::4] = b"\xff" * width
    rows.append(bytes(bgra))
mask = bytes((width + 31) // 32 * 4 * height)
dib = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
dib += b"".join(rows) + mask
entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(dib), 22)
open("dots.ico", "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + dib)
PY
convert dots.ppm -type TrueColor BMP3:dots.bmp
convert dots.ppm -quality 90 dots.jpg
convert dots.ppm -quality 90 -interlace JPEG dots_progressive.jpg
opj_compress -i dots.ppm -o dots.j2k >/dev/null
convert dots.ppm -type TrueColor dots.png
convert dots.ppm -type TrueColor -compress None dots.tga
convert dots.ppm -type TrueColor -compress RLE dots_rle.tga
convert dots.ppm -type TrueColor -compress LZW dots_lzw.tif
convert dots.ppm -type TrueColor -compress Zip dots_deflate.tif
convert dots.ppm +dither -colors 256 dots.gif
rm dots.ppm
