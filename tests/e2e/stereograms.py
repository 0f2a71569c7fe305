"""Generated random-dot stereograms and the image Mirelight must reveal from
them, computed independently of the program with PIL."""

import os
import random

from PIL import Image, ImageChops


def rectangle(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r


def make_stereogram(width, height, period, shape, depth, seed=1):
    """A width x height RGB random-dot stereogram repeating every `period`
    pixels, every `period - depth` where shape(x, y) holds (the hidden shape)."""
    rng = random.Random(seed)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            sep = period - depth if shape(x, y) else period
            if x < sep:
                row.append((rng.randrange(256), rng.randrange(256), rng.randrange(256)))
            else:
                row.append(row[x - sep])
        rows.append(row)
    image = Image.new("RGB", (width, height))
    image.putdata([p for row in rows for p in row])
    return image


def _truncating_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def clip_count(n):
    # (0.5 as a float / 100) * n, rounded half to even, as Python's round does.
    return round((0.5 / 100.0) * n)


def stretch(image):
    """Levels stretched between the 0.5 % clip limits of each channel, or the
    image unchanged when one channel's limits are equal."""
    n = image.width * image.height
    clip = clip_count(n)
    tables = []
    for channel in image.split():
        histogram = channel.histogram()
        total, low = 0, 0
        for level in range(256):
            total += histogram[level]
            if total > clip:
                low = level
                break
        total, high = 0, 255
        for level in range(255, -1, -1):
            total += histogram[level]
            if total > clip:
                high = level
                break
        if low == high:
            return image
        tables.append([min(255, max(0, _truncating_div((v - low) * 255, high - low))) for v in range(256)])
    return Image.merge("RGB", [c.point(t) for c, t in zip(image.split(), tables)])


def revealed(image, period):
    """The difference with the image one period to the right, stretched."""
    width, height = image.size
    left = image.crop((0, 0, width - period, height))
    right = image.crop((period, 0, width, height))
    return stretch(ImageChops.difference(left, right))


def write_stereogram(folder, name, width, height, period, depth=6, seed=3, shape=None):
    """Saves a stereogram with a centred rectangle (or `shape`) as
    folder/name; returns its path and image."""
    if shape is None:
        shape = rectangle(width // 3, height // 4, width * 2 // 3, height * 3 // 4)
    image = make_stereogram(width, height, period, shape, depth, seed)
    path = os.path.join(folder, name)
    image.save(path)
    return path, image


def write_long_search_picture(folder, name="long.bmp"):
    """Saves a picture whose period search outlasts the progress window's
    checks on a fast machine, and returns its path. It is noise, which no
    exact shortcut of the search gets through faster: every row a different
    stretch of one run of random pixels, so that no row is of one colour or
    repeats another. At 32000 x 6000 the search compares some 4.8e11 pixel
    pairs: five seconds at the 0.8e11 pairs a second that the fastest kernel
    reached here, three at the one-core bound of 1.1e11 (processing_bench),
    without counting the shifts that a bound cuts short, which noise makes
    rare."""
    width, height = 32000, 6000
    rng = random.Random(5)
    run = rng.randbytes(3 * (width + 2 * height))
    starts = rng.sample(range(2 * height + 1), height)
    rows = b"".join(run[3 * x:3 * (x + width)] for x in starts)
    path = os.path.join(folder, name)
    Image.frombytes("RGB", (width, height), rows).save(path)
    return path
