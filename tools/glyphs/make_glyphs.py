#!/usr/bin/env python3
"""Draws the button-kind glyphs and the 4 x 3 check-box strip of the platform controls as PNG files
(platform/controls/glyphs/), which the controls' Qt resource file compiles in. Run it again after a
change and commit what it writes."""
import os, struct, sys, zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "controls", "glyphs")
KEY = (0, 128, 128)  # the lower-left pixel's colour is the glyph's transparent colour


def png(path, w, h, px):
    raw = b"".join(b"\0" + b"".join(bytes(px[y][x]) for x in range(w)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(w, h, fill=KEY):
    return [[fill for _ in range(w)] for _ in range(h)]


def line(px, x0, y0, x1, y1, c, width=2):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n)
        y = round(y0 + (y1 - y0) * i / n)
        for dx in range(width):
            for dy in range(width):
                if 0 <= y + dy < len(px) and 0 <= x + dx < len(px[0]):
                    px[y + dy][x + dx] = c


def disc(px, cx, cy, r, c, ring=None):
    for y in range(len(px)):
        for x in range(len(px[0])):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= r * r:
                px[y][x] = c
            if ring and r * r - 2 * r < d <= r * r:
                px[y][x] = ring


GREEN, RED, BLUE, BLACK, YELLOW = (0, 128, 0), (192, 0, 0), (0, 0, 160), (0, 0, 0), (224, 176, 0)


def glyph(kind):
    px = canvas(18, 18)
    if kind in ("ok", "yes", "all"):
        line(px, 3, 9, 7, 13, GREEN)
        line(px, 7, 13, 14, 4, GREEN)
        if kind == "all":
            line(px, 1, 5, 4, 8, GREEN, 1)
    elif kind in ("cancel", "abort"):
        line(px, 4, 4, 13, 13, RED)
        line(px, 13, 4, 4, 13, RED)
    elif kind == "no":
        disc(px, 8.5, 8.5, 7, KEY, ring=RED)
        line(px, 4, 13, 13, 4, RED)
    elif kind == "help":
        disc(px, 8.5, 8.5, 7.5, BLUE)
        line(px, 6, 5, 8, 4, (255, 255, 255), 1)
        line(px, 8, 4, 11, 6, (255, 255, 255), 1)
        line(px, 11, 6, 9, 9, (255, 255, 255), 1)
        line(px, 9, 9, 9, 11, (255, 255, 255), 1)
        px[13][9] = (255, 255, 255)
    elif kind == "close":
        for y in range(2, 16):
            for x in range(4, 13):
                px[y][x] = (128, 64, 0) if x in (4, 12) or y in (2, 15) else (255, 224, 160)
        px[9][10] = BLACK
    elif kind == "retry":
        disc(px, 8.5, 8.5, 6, KEY, ring=GREEN)
        line(px, 12, 2, 14, 6, GREEN, 1)
        line(px, 10, 6, 14, 6, GREEN, 1)
    elif kind == "ignore":
        disc(px, 8.5, 8.5, 7, YELLOW)
        line(px, 8, 4, 8, 10, BLACK)
        line(px, 8, 12, 8, 13, BLACK)
    return px


def checkboxes():
    # 4 columns (empty, checked, empty pushed, checked pushed) by 3 rows (check box, radio, 3-D).
    cw, ch = 13, 13
    px = canvas(cw * 4, ch * 3, (192, 192, 192))
    for row in range(3):
        for col in range(4):
            x0, y0 = col * cw, row * ch
            inside = (192, 192, 192) if col >= 2 else (255, 255, 255)
            for y in range(ch):
                for x in range(cw):
                    edge = x == 0 or y == 0 or x == cw - 1 or y == ch - 1
                    if row == 1:
                        d = (x - 6) ** 2 + (y - 6) ** 2
                        if d <= 36:
                            px[y0 + y][x0 + x] = (128, 128, 128) if d > 25 else inside
                    else:
                        px[y0 + y][x0 + x] = (128, 128, 128) if edge else inside
            if col % 2 == 1:
                if row == 1:
                    disc_px = [(x, y) for y in range(ch) for x in range(cw) if (x - 6) ** 2 + (y - 6) ** 2 <= 4]
                    for x, y in disc_px:
                        px[y0 + y][x0 + x] = BLACK
                else:
                    for i, (x, y) in enumerate([(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]):
                        for dy in range(3):
                            px[y0 + y + dy - 1][x0 + x] = BLACK
    return px, cw * 4, ch * 3


def main():
    os.makedirs(OUT, exist_ok=True)
    for kind in ("ok", "cancel", "help", "yes", "no", "close", "abort", "retry", "ignore", "all"):
        png(os.path.join(OUT, kind + ".png"), 18, 18, glyph(kind))
    px, w, h = checkboxes()
    png(os.path.join(OUT, "checkboxes.png"), w, h, px)
    return 0


if __name__ == "__main__":
    sys.exit(main())
