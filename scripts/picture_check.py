#!/usr/bin/env python3
"""Fails when a picture is mostly one colour: a window pictured before it painted, or
covered by a black area, is no picture of what a user sees.

Usage: picture_check.py PICTURE... (any format ImageMagick reads)."""
import subprocess
import sys
from collections import Counter

# A window's picture has its background as the largest area, but text, frames and
# controls cover more than this share of it.
MOST_OF_ONE_COLOUR = 0.9


def dominant_share(path):
    """The share of the picture's pixels that have its most frequent colour."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    pixels = Counter(raw[i:i + 3] for i in range(0, len(raw) - 2, 3))
    colour, count = pixels.most_common(1)[0]
    return count / (len(raw) // 3), colour


def main(paths):
    failed = False
    for path in paths:
        share, colour = dominant_share(path)
        if share > MOST_OF_ONE_COLOUR:
            print(f"{path}: {share:.0%} of the picture is the one colour #{colour.hex()}: "
                  "the window was not painted when it was taken", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
