#!/usr/bin/env python3
"""Writes the gradient presets of the fill page (ui/presets/GradientPresets.txt, compiled in through
ui/presets.qrc): 84 lines of 2 to 7 colours, each "$00BBGGRR". The six fixed lines keep their
places (the first five and the last); the others are drawn here from hue wheels and tints, so that
the counts are 50 lines of 2 colours, 17 of 3, 2 of 4, 11 of 5, 2 of 6 and 2 of 7. Run it again
after a change and commit what it writes."""
import colorsys, os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ui", "presets", "GradientPresets.txt")

FIRST = [
    "$000000FF,$0000FFFF,$005DD82C",
    "$00FFFF00,$00FF00FF,$0000FFFF",
    "$004F2F4F,$00007CFF",
    "$00FF00FF,$00FF0000,$00007CFD",
    "$00008080,$0000FFFF,$00FFFFFF,$0000FFFF,$0000C0C0",
]
LAST = "$00000000,$00DCDCDC,$00000000"


def win(r, g, b):
    return "$00%02X%02X%02X" % (b, g, r)


def hsv(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return win(round(r * 255), round(g * 255), round(b * 255))


def lines():
    out = []
    # 49 of two colours: a hue to white, to black, and to its neighbour on the wheel.
    for i in range(16):
        out.append([hsv(i / 16, 0.9, 1.0), win(255, 255, 255)])
    for i in range(16):
        out.append([hsv(i / 16 + 0.03, 1.0, 0.95), win(0, 0, 0)])
    for i in range(17):
        out.append([hsv(i / 17, 0.75, 1.0), hsv(i / 17 + 0.12, 0.75, 0.85)])
    # 13 of three: dark, bright, dark of one hue, and three hues a third apart.
    for i in range(7):
        h = i / 7
        out.append([hsv(h, 1.0, 0.35), hsv(h, 0.6, 1.0), hsv(h, 1.0, 0.35)])
    for i in range(6):
        h = i / 18
        out.append([hsv(h, 0.8, 1.0), hsv(h + 1 / 3, 0.8, 1.0), hsv(h + 2 / 3, 0.8, 1.0)])
    # 2 of four, 10 of five, 2 of six, 2 of seven: bands across the wheel and metal-like tints.
    out.append([hsv(0.55 + k * 0.05, 0.7, 1.0 - k * 0.15) for k in range(4)])
    out.append([win(255, 240, 200), win(220, 170, 90), win(255, 240, 200), win(160, 110, 40)])
    for i in range(5):
        out.append([hsv(i / 5 + k * 0.08, 0.85, 1.0) for k in range(5)])
    for i in range(5):
        g = [255, 200, 140, 200, 255]
        h = 0.1 + i * 0.17
        out.append([hsv(h, 0.25 + 0.5 * (1 - v / 255), v / 255) for v in g])
    out.append([hsv(k / 6, 1.0, 1.0) for k in range(6)])
    out.append([win(v, v, v) for v in (40, 120, 220, 255, 160, 60)])
    out.append([hsv(k / 7, 1.0, 1.0) for k in range(7)])
    out.append([hsv(0.6 - k * 0.05, 0.3 + k * 0.1, 1.0 - k * 0.1) for k in range(7)])
    return [",".join(c) for c in out]


def main():
    body = lines()
    assert len(body) == 78, len(body)
    all_lines = FIRST + body + [LAST]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(all_lines) + "\n")


if __name__ == "__main__":
    main()
