"""Images and the number font of the animation presets and the hint arrow.

- game/general/arrowSmall.png: the hint arrow's default image, pointing left (its nudge
  and its default slide go that way at rotation 0), and the same arrow as
  "game/common/arrowSmall.png", the file the scenes that make their own arrows name.
- game/general/tipItem.png and its "_blink" variant: a sprite the highlight hint swaps.
- fonts/textnum.fnt: the score's default font. The score reads its font as TrueType, so
  the file holds a small TrueType font (the content tells the format, not the name, as
  with the sound files): digits, "+", "-" and the space, drawn as seven-segment figures.
"""
import struct


def generate(pack):
    pack.png("game/general/arrowSmall.png", 64, 40, arrow_pixel)
    pack.png("game/common/arrowSmall.png", 64, 40, arrow_pixel)
    pack.png("game/general/tipItem.png", 48, 48, disc((70, 140, 230)))
    pack.png("game/general/tipItem_blink.png", 48, 48, disc((255, 240, 120)))
    pack.write("fonts/textnum.fnt", number_font())


def arrow_pixel(x, y):
    """A left-pointing arrow: a triangular head of 24 px and a shaft 16 px high."""
    fill = (255, 150, 40, 255)
    none = (0, 0, 0, 0)
    cy = 19.5
    if x < 24:
        return fill if abs(y - cy) <= 20 * x / 24.0 else none
    return fill if abs(y - cy) <= 8 else none


def disc(colour):
    def pixel(x, y):
        inside = (x - 23.5) ** 2 + (y - 23.5) ** 2 <= 22 ** 2
        return tuple(colour) + (255,) if inside else (0, 0, 0, 0)
    return pixel


# ---- a small TrueType font ----

UNITS = 1000
ADVANCE = 600
# Seven segments in font units (x0, y0, x1, y1), y up from the baseline.
SEGMENTS = {
    "a": (50, 600, 550, 700), "b": (450, 350, 550, 700), "c": (450, 0, 550, 350), "d": (50, 0, 550, 100),
    "e": (50, 0, 150, 350), "f": (50, 350, 150, 700), "g": (50, 300, 550, 400),
}
DIGITS = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]


def glyph_boxes():
    """(character or None, advance, boxes) in glyph order; glyph 0 is .notdef."""
    glyphs = [(None, ADVANCE, []), (" ", 300, []),
              ("+", ADVANCE, [(100, 300, 500, 400), (250, 150, 350, 550)]),
              ("-", ADVANCE, [(100, 300, 500, 400)])]
    for digit, segments in enumerate(DIGITS):
        glyphs.append((str(digit), ADVANCE, [SEGMENTS[s] for s in segments]))
    return glyphs


def glyph_data(boxes):
    """A simple glyph of one clockwise contour per box, every point on the curve."""
    if not boxes:
        return b""
    xs = [v for b in boxes for v in (b[0], b[2])]
    ys = [v for b in boxes for v in (b[1], b[3])]
    out = struct.pack(">hhhhh", len(boxes), min(xs), min(ys), max(xs), max(ys))
    points = []
    for x0, y0, x1, y1 in boxes:
        points += [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    out += b"".join(struct.pack(">H", 4 * i + 3) for i in range(len(boxes)))
    out += struct.pack(">H", 0)  # no instructions
    out += bytes([1] * len(points))  # on curve, x and y as 16-bit deltas
    px = py = 0
    dx, dy = b"", b""
    for x, y in points:
        dx += struct.pack(">h", x - px)
        dy += struct.pack(">h", y - py)
        px, py = x, y
    out += dx + dy
    return out + b"\0" * (-len(out) % 4)


def cmap_table(glyphs):
    codes = sorted((ord(ch), gid) for gid, (ch, _, _) in enumerate(glyphs) if ch)
    segments = []  # (start, end, delta) runs of consecutive codes and glyph ids
    for code, gid in codes:
        if segments and segments[-1][1] == code - 1 and segments[-1][2] == (gid - code) % 65536:
            segments[-1] = (segments[-1][0], code, segments[-1][2])
        else:
            segments.append((code, code, (gid - code) % 65536))
    segments.append((0xFFFF, 0xFFFF, 1))
    n = len(segments)
    power = 1
    while power * 2 <= n:
        power *= 2
    body = struct.pack(">HHH", 2 * n, 2 * power, power.bit_length() - 1) + struct.pack(">H", 2 * n - 2 * power)
    body += b"".join(struct.pack(">H", s[1]) for s in segments) + struct.pack(">H", 0)
    body += b"".join(struct.pack(">H", s[0]) for s in segments)
    body += b"".join(struct.pack(">H", s[2]) for s in segments)
    body += b"".join(struct.pack(">H", 0) for _ in segments)
    subtable = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable


def name_table():
    names = [(1, "KQ Numbers"), (2, "Regular"), (4, "KQ Numbers Regular"), (6, "KQNumbers-Regular")]
    strings = b""
    records = b""
    for name_id, text in names:
        data = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(data), len(strings))
        strings += data
    return struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def number_font():
    glyphs = glyph_boxes()
    glyf = b""
    offsets = []
    for _, _, boxes in glyphs:
        offsets.append(len(glyf))
        glyf += glyph_data(boxes)
    offsets.append(len(glyf))
    all_boxes = [b for _, _, boxes in glyphs for b in boxes]
    x_min = min(b[0] for b in all_boxes)
    y_min = min(b[1] for b in all_boxes)
    x_max = max(b[2] for b in all_boxes)
    y_max = max(b[3] for b in all_boxes)
    max_contours = max(len(boxes) for _, _, boxes in glyphs)
    lsbs = [min(b[0] for b in boxes) if boxes else 0 for _, _, boxes in glyphs]
    tables = {
        b"cmap": cmap_table(glyphs),
        b"glyf": glyf,
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS, 0, 0,
                             x_min, y_min, x_max, y_max, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, ADVANCE, min(lsbs),
                             min(adv - (max(b[2] for b in boxes) if boxes else 0) for _, adv, boxes in glyphs),
                             x_max, 1, 0, 0, 0, 0, 0, 0, 0, len(glyphs)),
        b"hmtx": b"".join(struct.pack(">Hh", adv, lsb) for (_, adv, _), lsb in zip(glyphs, lsbs)),
        b"loca": b"".join(struct.pack(">I", o) for o in offsets),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 4 * max_contours, max_contours,
                             0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"name": name_table(),
        b"post": struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    tags = sorted(tables)
    n = len(tags)
    power = 1
    while power * 2 <= n:
        power *= 2
    header = struct.pack(">IHHHH", 0x00010000, n, 16 * power, power.bit_length() - 1, 16 * n - 16 * power)
    offset = len(header) + 16 * n
    directory = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(header + directory + body)
    # The head table's checkSumAdjustment makes the whole file sum to 0xB1B0AFBA.
    head_at = offset + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index(b"head")])
    struct.pack_into(">I", font, head_at + 8, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)
