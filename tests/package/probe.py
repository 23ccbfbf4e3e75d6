#!/usr/bin/env python3
"""Says what a screenshot shows, from the colours of its pixels (read through ImageMagick):
"race" when both the light blue of the sky and the grey of the asphalt show, "track" for grass and
asphalt without sky (a shot looking down at the cars), "loading" for the loading picture (black
with a small caption), "blank" for an all-black screen, "other" for anything else. Prints the verdict and the shares of sky, road, grass and dark pixels."""
import subprocess
import sys


def shares(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    total = len(raw) // 3
    sky = road = grass = dark = 0
    for i in range(0, total * 3, 3):
        r, g, b = raw[i], raw[i + 1], raw[i + 2]
        hi, lo = max(r, g, b), min(r, g, b)
        if hi < 32:
            dark += 1
        elif b > 170 and r > 80 and b > r + 40 and g > r + 10:
            sky += 1   # light blue; the dark blue of a livery stays out
        elif g > r + 25 and g > b + 25:
            grass += 1
        elif hi - lo <= 18 and 60 <= (r + g + b) / 3 <= 170:
            road += 1
    return {k: v / max(total, 1) for k, v in (("sky", sky), ("road", road), ("grass", grass), ("dark", dark))}


def verdict(s):
    if s["sky"] >= 0.02 and s["road"] >= 0.05:
        return "race"
    if s["road"] >= 0.08 and s["grass"] >= 0.08:
        return "track"
    if s["dark"] >= 0.995:
        return "blank"
    if s["dark"] >= 0.85:
        return "loading"
    return "other"


if __name__ == "__main__":
    s = shares(sys.argv[1])
    print(verdict(s), " ".join("%s=%.1f%%" % (k, 100 * v) for k, v in s.items()))
