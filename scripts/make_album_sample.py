#!/usr/bin/python3
"""Draws the sample data of the album example: photos, a background, a mask, the
six decoration bitmaps of the thumbnail shadow and the five templates.

Usage: make_album_sample.py SAMPLE_FOLDER RESOURCE_FOLDER

Everything is drawn here with the standard library alone (PNG through zlib, BMP by
hand), so the sample needs no file from anywhere else. The decoration bitmaps go to
RESOURCE_FOLDER, which the library reads beside the host program.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel, grey=False):
    """pixel(x, y) gives (r, g, b), or a grey level when grey."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            value = pixel(x, y)
            if grey:
                rows.append(value)
            else:
                rows.extend(value)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 0 if grey else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def write_bmp(path, width, height, pixel):
    """24-bit bottom-up BMP; pixel(x, y) gives (r, g, b)."""
    row_bytes = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row.extend((b, g, r))
        data.extend(row.ljust(row_bytes, b"\0"))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def sunset(x, y, w=800, h=600):
    sky = mix((40, 60, 140), (250, 150, 80), y / (h * 0.6))
    if math.hypot(x - w * 0.65, y - h * 0.45) < h * 0.12:
        sky = (255, 220, 120)
    hill = h * 0.62 + math.sin(x / w * 6.0) * h * 0.06
    if y > hill:
        return mix((60, 120, 50), (20, 60, 30), (y - hill) / (h - hill))
    return sky


def tower(x, y, w=480, h=720):
    colour = mix((150, 200, 240), (230, 240, 255), y / h)
    if abs(x - w / 2) < w * 0.12 + (y / h) * w * 0.08 and y > h * 0.2:
        colour = mix((120, 110, 100), (70, 60, 55), y / h)
    if y > h * 0.85:
        colour = (90, 140, 70)
    return colour


def tiles(x, y):
    palette = [(200, 60, 60), (60, 160, 80), (60, 90, 200), (230, 200, 60)]
    return palette[(x // 80 + y // 80) % 4]


def rings(x, y, w=640, h=480):
    d = math.hypot(x - w / 2, y - h / 2)
    return mix((20, 20, 60), (120, 220, 255), 0.5 + 0.5 * math.sin(d / 12.0))


def background(x, y, w=640, h=480):
    return mix((245, 235, 210), (200, 180, 150), (x / w + y / h) / 2)


def mask(x, y, w=320, h=240):
    # White ellipse with a soft edge: the photo shows inside it.
    d = math.hypot((x - w / 2) / (w * 0.45), (y - h / 2) / (h * 0.45))
    return int(round(255 * max(0.0, min(1.0, (1.1 - d) / 0.2))))


def shadow(level):
    return (level, level, level)


# The shadow fades from grey at the thumbnail's edge to the white margin.
def fade(t):
    return shadow(int(round(130 + 125 * max(0.0, min(1.0, t)))))


DECORATIONS = {
    "Horizon.bmp": (16, 5, lambda x, y: fade(y / 4)),
    "Vert.bmp": (5, 16, lambda x, y: fade(x / 4)),
    "leftbottom.bmp": (5, 5, lambda x, y: fade(max(y / 4, 1 - x / 4))),
    "rightbottom.bmp": (7, 5, lambda x, y: fade(max(y / 4, (x - 2) / 4))),
    "rightbottomup.bmp": (5, 3, lambda x, y: fade(x / 4)),
    "righttop.bmp": (5, 4, lambda x, y: fade(max(x / 4, 1 - y / 3))),
}

ALBUM_TEMPLATE = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title><&ALBUM_TITLE&></title>
<link rel="stylesheet" href="Res/album.css">
<script src="albumlist.js"></script>
<script src="slidelist.js"></script>
<script><&INDEX_INIT&>;</script>
</head>
<body>
<h1><&ALBUM_TITLE&></h1>
<p class="home"><a href="<&HOME_URL&>"><&HOME_PAGE&></a></p>
<table class="thumbs"><&THUMB_TABLE&></table>
<p class="pages"><&PAGE_INFO&> <span id="pager"></span></p>
<script>
var pager = document.getElementById("pager");
if (index > 0) pager.innerHTML += '<a id="previous" href="' + albums[index - 1] + '">Previous</a> ';
if (index + 1 < albums.length) pager.innerHTML += '<a id="next" href="' + albums[index + 1] + '">Next</a>';
</script>
</body>
</html>
"""

THUMB_TEMPLATE = """<a class="slide" href="<&LINK_SLIDE&>"><img class="thumb" src="<&THUMB_NAME&>" \
alt="<&THUMB_CAPTION&>" title="<&THUMB_SIZE&>"></a><br><&THUMB_CAPTION&>"""

SLIDE_TEMPLATE = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title><&THUMB_TITLE&></title>
<link rel="stylesheet" href="Res/album.css">
<script src="slidelist.js"></script>
<script><&INDEX_INIT&>; <&DURATION_INIT&>;</script>
</head>
<body class="slide">
<p><a id="back" href="<&HOME_ALBUM&>">Back to the album</a> <span id="pager"></span></p>
<h2><&THUMB_TITLE&></h2>
<img id="picture" alt="<&THUMB_TITLE&>">
<script>
document.getElementById("picture").src = slides[index][0];
var pager = document.getElementById("pager");
if (index > 0) pager.innerHTML += '<a id="previous" href="' + slides[index - 1][2] + '">Previous</a> ';
if (index + 1 < slides.length) pager.innerHTML += '<a id="next" href="' + slides[index + 1][2] + '">Next</a>';
if (autotime > 0 && index + 1 < slides.length)
  setTimeout(function () { location.href = slides[index + 1][2]; }, autotime * 1000);
</script>
</body>
</html>
"""

STYLE = """body { font-family: sans-serif; background: #f4f1ea; color: #333; }
table.thumbs td { padding: 8px; text-align: center; vertical-align: top; }
body.slide img { border: 1px solid #999; }
"""

TEXTS = {
    "templates/album.htm": ALBUM_TEMPLATE,
    "templates/slide.htm": SLIDE_TEMPLATE,
    "templates/thumb.htm": THUMB_TEMPLATE,
    "templates/albumlist.js": "<&ALBUMS_DEFINITION&>\n",
    "templates/slidelist.js": "<&SLIDES_DEFINITION&>\nvar enableTrans = <&ENABLE_TRANS&>;\n",
    "res/album.css": STYLE,
}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sample, resource = sys.argv[1], sys.argv[2]
    for folder in (sample + "/photos", sample + "/templates", sample + "/res", resource):
        os.makedirs(folder, exist_ok=True)
    write_png(sample + "/photos/sunset.png", 800, 600, sunset)
    write_png(sample + "/photos/tower.png", 480, 720, tower)
    write_bmp(sample + "/photos/tiles.bmp", 400, 400, tiles)
    write_png(sample + "/photos/rings.png", 640, 480, rings)
    write_png(sample + "/background.png", 640, 480, background)
    write_png(sample + "/mask.png", 320, 240, mask, grey=True)
    for name, (width, height, pixel) in DECORATIONS.items():
        write_bmp(resource + "/" + name, width, height, pixel)
    for name, text in TEXTS.items():
        with open(sample + "/" + name, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
