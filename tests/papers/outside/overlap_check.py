#!/usr/bin/python3
"""Independent answer to "the first face that overlaps the faces before it", with shapely.

Input (standard input), one layout per line: faces separated by ";", each
"shape left top right bottom margin roundsize" with shape rect, ellipse or roundrect; the face is
grown by its margin. Output, one line per layout: the index of the first face whose intersection
with the union of the faces before it has an area, -1 when there is none, or "?" when the answer
hangs on how curves are rasterised (an overlap of less than 20 square units, or curved faces nearer
than 2 units without overlapping). Faces that only touch along an edge do not overlap."""
import sys

from shapely.affinity import scale
from shapely.geometry import Point, box
from shapely.ops import unary_union


def face(shape, l, t, r, b, margin, roundsize):
    l, t, r, b = l - margin, t - margin, r + margin, b + margin
    if shape == "rect":
        return box(l, t, r, b)
    if shape == "ellipse":
        circle = Point((l + r) / 2, (t + b) / 2).buffer(1, resolution=256)
        return scale(circle, (r - l) / 2, (b - t) / 2)
    if shape == "roundrect":
        radius = min(roundsize, r - l, b - t) / 2
        return box(l + radius, t + radius, r - radius, b - radius).buffer(radius, resolution=256)
    raise ValueError(shape)


def first_overlap(faces):
    covered, curved = None, False
    for i, (shape, geom) in enumerate(faces):
        if covered is not None:
            area = geom.intersection(covered).area
            exact = not curved and shape == "rect"
            if exact:
                if area > 0:
                    return str(i)
            elif area >= 20:
                return str(i)
            elif area > 0 or geom.distance(covered) < 2:
                return "?"
        covered = geom if covered is None else unary_union([covered, geom])
        curved = curved or shape != "rect"
    return "-1"


for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    faces = []
    for item in line.split(";"):
        parts = item.split()
        numbers = [int(v) for v in parts[1:]]
        faces.append((parts[0], face(parts[0], *numbers)))
    print(first_overlap(faces))
