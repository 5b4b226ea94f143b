"""The windmill workshop: the layout "game/json/p003_windmill_01.json", the corner, sail and
scissors skeletons under "game/skeleton/p003_01/", the book, palette, stamp and windmill
pictures under "game/p003_windmill/", the pen images "pen/002.png" to "pen/008.png"
("pen/001.png" is the colouring module's white one) and the particles "change02" and
"wipe". The stick, pin and wind nodes and pictures come from p003_01_wind.py.

Layout (design size 1363 x 768; the scene reads every node by name):
- "layer_aniWindmill": the windmill work area, 600 x 600 anchored at its middle on the
  windmill centre CENTRE, so local (300, 300) is the centre and the corner points are
  300 +- 200. Per corner k (1..4) the corner skeletons "%02d_down_%02d" and sail
  skeletons "%02d_up_%02d" (k, 1..3), turned by 90 (k - 1) degrees about the centre so
  that corner k lies at corner point k mod 4; the sail pictures "mase_down1_%02d" (k)
  over the folded sails and "mase_up_%02d" (k); the scissors "layer_scissors%02d" with
  their skeletons "ani_scissors%02d".
- "layer_book" (right): "layer_colorIcon" with the six icons and highlights, the pages
  "layer_show01" to "03" with four sheets "layer_01_%d", each a "back" (the sheet's shape)
  and a "front" (its lines), and "particle_node". "layer_type" with "book_type", the
  arrows "button_arrowLeft" and "button_arrowRight".
- "layer_wood" (right, in from the edge at "aniIn2"): the palette rows "layer_wood04"
  (colours 1..4) and "layer_wood03" (5..8), each colour with its "palette_light_%02d",
  "palette_pen" (its child "touch" is the tip) and "layer_wood02" with "palette_grater"
  (child "touch").
- "layer_box" (left, in at "aniIn2"): "layer_boxLeft_01" with the stamp groups
  "printing_%02d" (4, 5, 6, 6, 5, 4 stamps "%02d") and the pin panel "layer_boxLeft_02".
- "pen_touch_layer": the painting area over the windmill; "test", "test2".

Corner skeleton "down" (drawn for the lower right corner): slot "yepian03" is the paper
quarter (dressed by the scene), slot "slit" the cut, which "aniClick01" (1 s) draws from
the corner 55 % of the way to the centre; "aniClick02" (1 s) folds the outer half of the
quarter onto the centre. Sail skeleton "up": slot "yepian00" is the folded sail, which
"aniClick02" (1 s) grows out of the centre. Scissors: "aniClick" (0.3 s) snaps the blades.

Pictures with real alpha shapes: the three sail pictures "muban1" to "muban3" (what the
colouring layers count and paint) are a triangle, a rounded petal and a notched sail;
the sheets are the paper types' shapes.
"""
import math

from assets import _particle as particle
from assets import _shapes as shapes
from assets import p003_01_wind as wind
from assets._layout import DESIGN, Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p003_windmill_01.json"
IMAGES = "game/p003_windmill/"
BOOK = IMAGES + "book/"
PALETTE = IMAGES + "palette/"
SKELETONS = "game/skeleton/p003_01/"

CENTRE = (520, 384)
AREA = 600
HALF = AREA / 2
QUARTER = 200
PAPER_COLOURS = [(235, 80, 80), (245, 160, 60), (240, 220, 80), (90, 190, 100), (80, 150, 230), (170, 110, 220)]
TYPE_TINTS = [(250, 250, 245), (235, 230, 210), (225, 240, 250)]
PALETTE_COLOURS = [(255, 255, 255), (230, 60, 60), (250, 150, 40), (250, 220, 50), (70, 180, 80),
                   (60, 140, 230), (150, 90, 210), (240, 120, 180)]
STAMP_COUNTS = [4, 5, 6, 6, 5, 4]
STAMP_COLOURS = [(240, 90, 120), (250, 200, 60), (90, 200, 230), (120, 210, 110), (200, 120, 230), (250, 150, 70)]
# The slit's and the sail's rest scale is 1 / UNCUT: out of sight until cut or folded.
UNCUT = 100
# Layout animations: name -> (start, end) frames at 60 a second.
ANIMATIONS = {"aniIn": (0, 30), "aniOut": (40, 70), "aniIn2": (80, 110), "aniOut2": (120, 150),
              "aniIn3": (160, 190), "aniOut3": (200, 230), "aniIn4": (240, 270), "aniOut4": (280, 310)}
BOOK_IN, BOOK_OUT = (880, 120), (1500, 120)
WOOD_IN, WOOD_OUT = (1010, 60), (1500, 60)
BOX_IN, BOX_OUT = (10, 60), (-300, 60)
# The type picture and the arrows above the book: (in, out), sliding with it.
TYPE_POS = ((1090, 690), (1710, 690))
ARROW_LEFT_POS = ((960, 690), (1580, 690))
ARROW_RIGHT_POS = ((1220, 690), (1840, 690))


# ---- pictures ----

def sail_shape(kind, size, colour):
    """The sail of paper type kind (0..2) in a size x size picture: a right triangle with
    its right angle at the top left, rounded into a petal, or notched."""
    fill = colour + (255,) if len(colour) == 3 else colour

    def pixel(x, y):
        u, v = x / size, y / size
        if kind == 0:
            inside = u + v <= 1
        elif kind == 1:
            inside = math.hypot(u, v) <= 1 and u + v <= 1.25
        else:
            inside = u + v <= 1 and not (abs(u - v) < 0.08 and u + v > 0.6)
        return fill if inside else shapes.CLEAR
    return pixel


def sheet_shape(kind, w, h, colour):
    """A book sheet of paper type kind: square, round-cornered or scalloped."""
    fill = colour + (255,)
    r = min(w, h) / 4

    def pixel(x, y):
        if kind == 1:
            cx, cy = min(max(x, r), w - r), min(max(y, r), h - r)
            return fill if math.hypot(x - cx, y - cy) <= r else shapes.CLEAR
        if kind == 2:
            if (x % 20 - 10) ** 2 + min(y, h - 1 - y) ** 2 < 36 and min(y, h - 1 - y) < 6:
                return shapes.CLEAR
        return fill
    return pixel


def stripes(w, h, colour):
    """The sheet's lines: transparent but for a few stripes."""
    line = colour + (160,)
    return lambda x, y: line if y % 24 < 3 else shapes.CLEAR


def quarter_picture(type_index, colour):
    """The paper quarter under a corner skeleton, tinted by the paper type."""
    tint = TYPE_TINTS[type_index]
    mixed = tuple((a * 3 + b) // 4 for a, b in zip(colour, tint))
    return shapes.box(QUARTER, QUARTER, mixed, border=tuple(max(0, v - 40) for v in mixed), width=2)


def pen_picture(colour):
    """A crayon pointing down left; the tip is the child "touch" at the lower left."""
    w, h = 40, 120
    body = colour + (255,)

    def pixel(x, y):
        if y > h - 24:
            return body if abs(x - w / 2) <= (h - y) * (w / 2) / 24 else shapes.CLEAR
        return (60, 60, 60, 255) if y < 10 else body
    return w, h, pixel


# ---- skeletons ----

def down_skeleton():
    sk = Skeleton(width=QUARTER * 2, height=QUARTER * 2)
    sk.bone("root")
    sk.bone("paper", parent="root")
    # The slit starts at the corner (200, -200) and points at the centre.
    sk.bone("slit", parent="root", x=QUARTER, y=-QUARTER, rotation=135)
    length = int(0.55 * QUARTER * math.sqrt(2))
    sk.region("quarter", QUARTER, QUARTER, quarter_picture(0, (240, 240, 240)))
    sk.region("slit", length, 4, shapes.box(length, 4, (60, 60, 60)))
    sk.slot("yepian03", "paper", attachment="quarter")
    sk.attach("default", "yepian03", "quarter", "quarter", x=QUARTER / 2, y=-QUARTER / 2)
    sk.slot("slit", "slit", attachment="slit")
    sk.attach("default", "slit", "slit", "slit", x=length / 2)
    # Uncut at rest: the animations scale the slit against its rest scale.
    sk.bones[-1]["scaleX"] = 1 / UNCUT
    sk.animation("aniClick01", 1.0, bones={"slit": {"scale": [(0, 1, 1), (1.0, UNCUT, 1)]}})
    sk.animation("aniClick02", 1.0, bones={"paper": {"scale": [(0, 1, 1), (1.0, 0.5, 0.5)]},
                                            "slit": {"scale": [(0, UNCUT, 1), (1.0, UNCUT / 2, 1)]}})
    return sk


def up_skeleton():
    sk = Skeleton(width=QUARTER, height=QUARTER)
    sk.bone("root")
    sk.bone("sail", parent="root")
    sk.region("sail", QUARTER, QUARTER, sail_shape(0, QUARTER, (240, 240, 240)))
    sk.slot("yepian00", "sail", attachment="sail")
    # The sail's right angle sits on the centre, its face toward the lower right.
    sk.attach("default", "yepian00", "sail", "sail", x=QUARTER / 2, y=-QUARTER / 2)
    # Unfolded at rest: the fold grows it against its rest scale.
    sk.bones[-1]["scaleX"] = sk.bones[-1]["scaleY"] = 1 / UNCUT
    sk.animation("aniClick02", 1.0, bones={"sail": {"scale": [(0, 1, 1), (1.0, UNCUT, UNCUT)]}})
    return sk


def scissors_skeleton():
    sk = Skeleton(width=90, height=90)
    sk.bone("root")
    sk.bone("blade1", parent="root", rotation=15)
    sk.bone("blade2", parent="root", rotation=-15)
    sk.region("blade", 70, 12, shapes.box(70, 12, (180, 190, 200), border=(90, 90, 100)))
    sk.region("handle", 26, 26, shapes.ring(26, 26, (220, 70, 70), 6))
    for n in (1, 2):
        sk.slot("blade%d" % n, "blade%d" % n, attachment="blade")
        sk.attach("default", "blade%d" % n, "blade", "blade", x=20)
        sk.slot("handle%d" % n, "blade%d" % n, attachment="handle")
        sk.attach("default", "handle%d" % n, "handle", "handle", x=-26)
    sk.animation("aniClick", 0.3, bones={"blade1": {"rotate": [(0, 0), (0.15, -15), (0.3, 0)]},
                                          "blade2": {"rotate": [(0, 0), (0.15, 15), (0.3, 0)]}})
    return sk


# ---- layout ----

def turned(angle):
    """The layout reader takes a turn from the two skew keys (they override "Rotation")."""
    return {"RotationSkewX": angle, "RotationSkewY": angle}


def windmill(lay):
    area = lay.layer(lay.root, "layer_aniWindmill", pos=CENTRE, size=(AREA, AREA), anchor=(0.5, 0.5),
                     visible=False)
    for k in range(1, 5):
        angle = 90 * (k - 1)
        for n in range(1, 4):
            lay.skeleton(area, "%02d_down_%02d" % (k, n), SKELETONS + "down", pos=(HALF, HALF), **turned(angle),
                         visible=False)
        for n in range(1, 4):
            lay.skeleton(area, "%02d_up_%02d" % (k, n), SKELETONS + "up", pos=(HALF, HALF), **turned(angle),
                         visible=False)
    # The sail pictures cover the folded sails: a QUARTER square with its right angle on
    # the centre, turned like the corner.
    for k in range(1, 5):
        angle = 90 * (k - 1)
        a = math.radians(angle)
        dx, dy = QUARTER / 2, -QUARTER / 2
        pos = (HALF + dx * math.cos(a) + dy * math.sin(a), HALF - dx * math.sin(a) + dy * math.cos(a))
        lay.sprite(area, "mase_down1_%02d" % k, IMAGES + "muban1.png", pos=pos, **turned(angle), visible=False)
        lay.sprite(area, "mase_up_%02d" % k, IMAGES + "muban1.png", pos=pos, **turned(angle), visible=False)
    for i in range(1, 5):
        scissors = lay.layer(area, "layer_scissors%02d" % i, pos=(HALF, HALF), size=(90, 90), anchor=(0.5, 0.5),
                             tag=i - 1, visible=False)
        lay.skeleton(scissors, "ani_scissors%02d" % i, SKELETONS + "scissors", pos=(45, 45))
    return area


def book(lay):
    layer = lay.layer(lay.root, "layer_book", pos=BOOK_OUT, size=(440, 560), image=BOOK + "book_bg.png")
    icons = lay.layer(layer, "layer_colorIcon", pos=(20, 20), size=(400, 90))
    for i in range(6):
        pos = (36 + i * 66, 45)
        lay.sprite(icons, "book_colorIcon_%02d" % (i + 1), BOOK + "book_colorIcon_%02d.png" % (i + 1), pos=pos, tag=i)
        lay.sprite(icons, "book_color_light_%02d" % (i + 1), BOOK + "book_color_light.png", pos=pos, visible=False)
    for t in range(3):
        page = lay.layer(layer, "layer_show%02d" % (t + 1), pos=(40, 140), size=(360, 360), visible=t == 0)
        for s in range(1, 5):
            sheet = lay.layer(page, "layer_01_%d" % s, pos=(180 + (s - 2.5) * 14, 180 - (s - 2.5) * 10),
                              size=(300, 300), anchor=(0.5, 0.5), **turned((s - 2.5) * 4))
            lay.sprite(sheet, "back", BOOK + "book_type_%02d.png" % (t + 1), pos=(150, 150))
            lay.sprite(sheet, "front", BOOK + "book_colorItem_up.png", pos=(150, 150))
    lay.node(layer, "particle_node", pos=(220, 320))
    kind = lay.layer(lay.root, "layer_type", pos=TYPE_POS[1], size=(0, 0))
    lay.sprite(kind, "book_type", BOOK + "book_type_04.png", pos=(0, 0))
    lay.sprite(lay.root, "button_arrowLeft", BOOK + "button_arrowLeft.png", pos=ARROW_LEFT_POS[1])
    lay.sprite(lay.root, "button_arrowRight", BOOK + "button_arrowRight.png", pos=ARROW_RIGHT_POS[1])
    return layer


def wood(lay):
    layer = lay.layer(lay.root, "layer_wood", pos=WOOD_OUT, size=(330, 640), image=PALETTE + "wood.png")
    for row, name in enumerate(("layer_wood04", "layer_wood03")):
        line = lay.layer(layer, name, pos=(20, 500 - row * 110), size=(290, 90))
        for c in range(4):
            n = row * 4 + c + 1
            colour = lay.sprite(line, "palette_color_%02d" % n, PALETTE + "palette_color_%02d.png" % n,
                                pos=(36 + c * 72, 45), tag=n - 1)
            lay.sprite(colour, "palette_light_%02d" % n, PALETTE + "palette_light.png", pos=(32, 32), visible=False)
    pen = lay.sprite(layer, "palette_pen", PALETTE + "palette_pen_01.png", pos=(90, 190))
    lay.node(pen, "touch", pos=(20, 0))
    grater_home = lay.layer(layer, "layer_wood02", pos=(200, 120), size=(120, 160))
    grater = lay.sprite(grater_home, "palette_grater", PALETTE + "palette_grater.png", pos=(60, 80))
    lay.node(grater, "touch", pos=(40, 10))
    return layer


def box(lay):
    layer = lay.layer(lay.root, "layer_box", pos=BOX_OUT, size=(260, 640), image=IMAGES + "box.png")
    stamps = lay.layer(layer, "layer_boxLeft_01", pos=(0, 0), size=(260, 640))
    for g, count in enumerate(STAMP_COUNTS):
        group = lay.layer(stamps, "printing_%02d" % (g + 1), pos=(20 + (g % 2) * 120, 480 - (g // 2) * 200),
                          size=(100, 160))
        for s in range(count):
            lay.sprite(group, "%02d" % (s + 1), IMAGES + "printing/printing_%02d.png" % (g + 1),
                       pos=(25 + (s % 2) * 50, 20 + (s // 2) * 48))
    pins = lay.layer(layer, "layer_boxLeft_02", pos=(0, 0), size=(260, 640), visible=False)
    return layer, pins


def slide(lay, name, frames):
    """A Position track: frames are (frame, (x, y)) pairs."""
    lay.track(name, "Position", [(f, {"X": p[0], "Y": p[1]}) for f, p in frames])


def layout():
    lay = Layout("p003_windmill_01")
    lay.sprite(lay.root, "bg", IMAGES + "bg.png", pos=(DESIGN[0] / 2, DESIGN[1] / 2),
               scale=(DESIGN[0] / 64, DESIGN[1] / 36))
    lay.layer(lay.root, "pen_touch_layer", pos=(CENTRE[0] - HALF, CENTRE[1] - HALF), size=(AREA, AREA),
              visible=False)
    area = windmill(lay)
    book(lay)
    layer_box, pins = box(lay)
    wood(lay)
    lay.node(lay.root, "test", visible=False)
    lay.node(lay.root, "test2", visible=False)
    for name, (start, end) in ANIMATIONS.items():
        lay.animation(name, start, end)
    a = ANIMATIONS
    slide(lay, "layer_book", [(a["aniIn"][0], BOOK_OUT), (a["aniIn"][1], BOOK_IN), (a["aniOut"][0], BOOK_IN),
                              (a["aniOut"][1], BOOK_OUT)])
    for name, (inside, outside) in (("layer_type", TYPE_POS), ("button_arrowLeft", ARROW_LEFT_POS),
                                    ("button_arrowRight", ARROW_RIGHT_POS)):
        slide(lay, name, [(a["aniIn"][0], outside), (a["aniIn"][1], inside), (a["aniOut"][0], inside),
                          (a["aniOut"][1], outside)])
    slide(lay, "layer_wood", [(a["aniIn2"][0], WOOD_OUT), (a["aniIn2"][1], WOOD_IN), (a["aniOut2"][0], WOOD_IN),
                              (a["aniOut2"][1], WOOD_OUT)])
    slide(lay, "layer_box", [(a["aniIn2"][0], BOX_OUT), (a["aniIn2"][1], BOX_IN), (a["aniOut3"][0], BOX_IN),
                             (a["aniOut3"][1], BOX_OUT)])
    parents = {"root": lay.root, "layer_aniWindmill": area, "layer_box": layer_box, "layer_boxLeft_02": pins}
    wind.add_nodes(lay, parents, ANIMATIONS)
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "bg.png", 64, 36, shapes.box(64, 36, (200, 230, 245)))
    pack.png(IMAGES + "box.png", 260, 640, shapes.box(260, 640, (180, 130, 80), border=(110, 70, 40), width=6))
    pack.png(BOOK + "book_bg.png", 440, 560, shapes.box(440, 560, (250, 240, 220), border=(150, 90, 50), width=8))
    for t in range(3):
        pack.png(BOOK + "book_type_%02d.png" % (t + 1), 300, 300, sheet_shape(t, 300, 300, TYPE_TINTS[t]))
        pack.png(BOOK + "book_type_%02d.png" % (t + 4), 120, 60,
                 shapes.over(shapes.text(120, 60, str(t + 1), (60, 60, 60)),
                             shapes.box(120, 60, (255, 255, 255), border=(60, 60, 60))))
        pack.png(IMAGES + "muban%d.png" % (t + 1), QUARTER, QUARTER, sail_shape(t, QUARTER, (255, 255, 255)))
    pack.png(BOOK + "book_colorItem_up.png", 300, 300, stripes(300, 300, (120, 120, 120)))
    for c, colour in enumerate(PAPER_COLOURS):
        pack.png(BOOK + "book_colorIcon_%02d.png" % (c + 1), 56, 56, shapes.disc(56, 56, colour, border=(255, 255, 255)))
        pack.png(BOOK + "book_colorItem_down_%02d.png" % (c + 1), 300, 300, shapes.box(300, 300, colour))
        pack.png(BOOK + "book_colorItem_up_%02d.png" % (c + 1), 300, 300,
                 stripes(300, 300, tuple(max(0, v - 80) for v in colour)))
        pack.png(IMAGES + "fengche/shang%02d.png" % (c + 1), QUARTER, QUARTER, sail_shape(0, QUARTER, colour))
        for t in range(3):
            pack.png(IMAGES + "fengche/muban%d_yanse%02d.png" % (t + 1, c + 1), QUARTER, QUARTER,
                     quarter_picture(t, colour))
    pack.png(BOOK + "book_color_light.png", 64, 64, shapes.ring(64, 64, (255, 250, 150), 6))
    pack.png(BOOK + "button_arrowLeft.png", 64, 64, shapes.triangle(64, 64, (240, 170, 50), "left"))
    pack.png(BOOK + "button_arrowRight.png", 64, 64, shapes.triangle(64, 64, (240, 170, 50), "right"))
    pack.png(PALETTE + "wood.png", 330, 640, shapes.box(330, 640, (200, 150, 100), border=(120, 80, 50), width=6))
    pack.png(PALETTE + "palette_light.png", 64, 64, shapes.ring(64, 64, (255, 250, 150), 6))
    pack.png(PALETTE + "palette_grater.png", 60, 90, shapes.box(60, 90, (230, 120, 150), border=(120, 60, 80)))
    for n, colour in enumerate(PALETTE_COLOURS, start=1):
        pack.png(PALETTE + "palette_color_%02d.png" % n, 56, 56, shapes.disc(56, 56, colour, border=(80, 60, 40)))
        w, h, pixel = pen_picture(colour)
        pack.png(PALETTE + "palette_pen_%02d.png" % n, w, h, pixel)
        if n > 1:
            pack.png("pen/%03d.png" % n, 16, 16, shapes.disc(16, 16, colour))
    for g, colour in enumerate(STAMP_COLOURS, start=1):
        pack.png(IMAGES + "printing/printing_%02d.png" % g, 44, 44, shapes.star(44, 44, colour, points=4 + g % 3))
    down_skeleton().write(pack, SKELETONS + "down")
    up_skeleton().write(pack, SKELETONS + "up")
    scissors_skeleton().write(pack, SKELETONS + "scissors")
    pack.plist("particles/change02.plist", particle.burst("spark.png", (1.0, 0.8, 0.9, 1.0), count=24))
    pack.plist("particles/wipe.plist", particle.flow("spark.png", (1.0, 1.0, 1.0, 0.8), rate=16.0, speed=40.0,
                                                     size=12.0))
    pack.json(LAYOUT, layout())
