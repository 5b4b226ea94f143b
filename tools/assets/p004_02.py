"""The lost gopher's second stage: the layout "game/json/p004_gopherlost_02.json", the
skeletons of the father, the keys, the door, the mother and the baby under
"game/skeleton/p004_02/", and the pictures under "game/p004_02/".

Layout (design size; the scene reads every node by name):
- "layer_bg": the tunnel "bg", the mother "ani_mom" and the baby "ani_baby" standing behind
  the closed door "ani_door" (drawn over them until it opens);
- "layer_hole": "hole01" to "hole03", round lock plates with the rim in their key's colour.
  Each has a hidden stencil "mask%02d" (an ellipse that starts at the keyhole and reaches
  right, so a key pushed left into the lock loses its tip) and the node "ani_key", where a
  fitted key stops before it slides 40 units into the lock;
- "layer_soil": the father "ani_dady";
- "layer_key": the keys "ani_key01" to "ani_key03" (skins "key1" to "key3"), each with a
  36 x 36 layer "touchlayer" over its tip, the part that has to meet a hole.

Father "game/skeleton/p004_02/dady": his origin is the middle of his belly. For each key n
the bone "ys%d" and "guadian%d" (the same place, turned to the key's rest angle), the slots
"ys%d" (bow) and "ys%d_1" (shaft) with the key's picture at scale 1.2, and the bounding box
"ys%d_2" around it. Skins "mz0" (no hat: a tuft of hair) and "mz1" to "mz3" (the three
hats of stage 1) dress the slot "hat". Animations "aniIdle", "aniHappy", "aniGood" and
"aniBad", each of its own length.

Key "game/skeleton/p004_02/key": shaft pointing down from the bow at rotation 0, so the
scene's lift to 90 degrees points the tip left; "aniRotation" turns the bow.
Door "game/skeleton/p004_02/door" ("aniOpen" swings it aside); mother and baby
"game/skeleton/p004_02/mom" and "baby" ("aniAction", "aniIdle").
"""
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p004_gopherlost_02.json"
SKELETONS = "game/skeleton/p004_02/"
IMAGES = "game/p004_02/"

KEY_COLOURS = [(225, 70, 60), (70, 185, 80), (70, 120, 230)]
# Where the keys hang on the father (his space) and their rest angles there: the scene
# turns a returning key to minus these (339, 360, 20), which is the same pose.
KEY_BONES = [(-72, -10, 339), (0, -22, 360), (72, -10, 20)]
HOLE_POSITIONS = [(600, 540), (790, 540), (980, 540)]
HOLE_SIZE = (120, 120)
# In the hole's space: the keyhole in the middle, the stencil from there to the right.
MASK_SIZE = (160, 130)
MASK_POSITION = (HOLE_SIZE[0] / 2 + MASK_SIZE[0] / 2, HOLE_SIZE[1] / 2)
KEY_STOP = (105, HOLE_SIZE[1] / 2)
DADY_POSITION = (260, 300)

FATHER_ANIMATIONS = [("aniIdle", 1.6), ("aniHappy", 1.2), ("aniGood", 0.8), ("aniBad", 0.9)]
HATS = {"mz0": ("tuft", 40, 22, (110, 70, 40)), "mz1": ("cap", 120, 48, (220, 60, 60)),
        "mz2": ("tophat", 90, 84, (60, 60, 70)), "mz3": ("beanie", 120, 62, (70, 130, 220))}


# ---- the key picture: bow on top, shaft and teeth below, origin in the middle ----

def key_parts(skeleton, colour, scale, prefix):
    """Adds the bow and shaft regions of one key at the scale; answers the shaft picture's
    width (the shaft and the teeth that stick out to its right near the tip)."""
    bow, shaft_w, shaft_h = int(44 * scale), int(12 * scale), int(62 * scale)
    dark = tuple(max(0, c - 70) for c in colour)
    skeleton.region(prefix + "bow", bow, bow,
                    shapes.over(shapes.ring(bow, bow, dark, max(2, bow // 12)), shapes.disc(bow, bow, colour)))
    width = shaft_w + int(10 * scale)

    def pixel(x, y):
        if x < shaft_w:
            return colour + (255,)
        tooth = y >= shaft_h - int(8 * scale) or shaft_h - int(20 * scale) <= y < shaft_h - int(14 * scale)
        return dark + (255,) if tooth else shapes.CLEAR
    skeleton.region(prefix + "shaft", width, shaft_h, pixel)
    return width


def key_skeleton():
    sk = Skeleton(width=70, height=110)
    sk.bone("root")
    sk.bone("bow", parent="root", y=32)
    sk.bone("shaft", parent="root", y=-19)
    sk.slot("shaft", "shaft", attachment="shaft")
    sk.slot("bow", "bow", attachment="bow")
    for n, colour in enumerate(KEY_COLOURS):
        skin = "key%d" % (n + 1)
        teeth_w = key_parts(sk, colour, 1.0, skin + "/")
        sk.attach(skin, "bow", "bow", skin + "/bow")
        sk.attach(skin, "shaft", "shaft", skin + "/shaft", x=(teeth_w - 12) / 2)
    sk.animation("aniRotation", 0.5, bones={"bow": {"scale": [(0, 1, 1), (0.25, 1, 0.2), (0.5, 1, 1)]}})
    return sk


# ---- the father ----

def hat_picture(kind, w, h, colour):
    if kind == "tuft":
        return shapes.triangle(w, h, colour, "up")
    if kind == "cap":
        return shapes.over(shapes.box(w, h // 3, colour), shapes.disc(w, h, colour))
    if kind == "tophat":
        return shapes.box(w, h, colour, border=(200, 40, 40), width=6)
    return shapes.disc(w, h, colour, border=(240, 240, 240), width=5)


def dady_skeleton():
    sk = Skeleton(width=260, height=420)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.bone("head", parent="body", y=165)
    sk.bone("hat", parent="head", y=70)
    sk.region("dady/body", 220, 250, shapes.disc(220, 250, (150, 105, 70), border=(90, 60, 40), width=4))
    sk.region("dady/head", 150, 130, shapes.over(shapes.text(150, 130, "00", (40, 30, 20)),
                                                 shapes.disc(150, 130, (170, 125, 85), border=(90, 60, 40), width=4)))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "dady/body")
    sk.slot("head", "head", attachment="head")
    sk.attach("default", "head", "head", "dady/head")
    sk.slot("hat", "hat", attachment="hat")
    for skin, (kind, w, h, colour) in HATS.items():
        sk.region("dady/" + kind, w, h, hat_picture(kind, w, h, colour))
        sk.attach(skin, "hat", "hat", "dady/" + kind)
    for n, ((x, y, angle), colour) in enumerate(zip(KEY_BONES, KEY_COLOURS), start=1):
        sk.bone("ys%d" % n, parent="root", x=x, y=y, rotation=angle)
        sk.bone("guadian%d" % n, parent="root", x=x, y=y, rotation=angle)
        teeth_w = key_parts(sk, colour, 1.2, "dady/key%d_" % n)
        sk.slot("ys%d" % n, "ys%d" % n, attachment="bow")
        sk.attach("default", "ys%d" % n, "bow", "dady/key%d_bow" % n, y=32 * 1.2)
        sk.slot("ys%d_1" % n, "ys%d" % n, attachment="shaft")
        sk.attach("default", "ys%d_1" % n, "shaft", "dady/key%d_shaft" % n, x=(teeth_w - 14) / 2, y=-19 * 1.2)
        sk.box("ys%d_2" % n, "ys%d" % n, [-32, -62, 32, -62, 32, 68, -32, 68])
    sk.animation("aniIdle", 1.6, bones={"body": {"scale": [(0, 1, 1), (0.8, 1.03, 0.97), (1.6, 1, 1)]}})
    sk.animation("aniHappy", 1.2, bones={"body": {"translate": [(0, 0, 0), (0.3, 0, 40), (0.6, 0, 0), (0.9, 0, 30),
                                                                (1.2, 0, 0)]}})
    sk.animation("aniGood", 0.8, bones={"head": {"rotate": [(0, 0), (0.2, -12), (0.5, 12), (0.8, 0)]}})
    sk.animation("aniBad", 0.9, bones={"head": {"translate": [(0, 0, 0), (0.15, -12, 0), (0.45, 12, 0),
                                                              (0.75, -12, 0), (0.9, 0, 0)]}})
    return sk


# ---- the door and the family ----

def door_skeleton():
    sk = Skeleton(width=220, height=330)
    sk.bone("root")
    sk.bone("door", parent="root", x=-110)
    sk.region("door/door", 220, 330, shapes.box(220, 330, (160, 100, 50), border=(90, 55, 25), width=8))
    sk.slot("door", "door", attachment="door")
    sk.attach("default", "door", "door", "door/door", x=110, y=165)
    sk.animation("aniOpen", 1.0, bones={"door": {"scale": [(0, 1, 1), (1.0, 0.08, 1)]}})
    return sk


def figure_skeleton(w, h, colour, action, idle):
    sk = Skeleton(width=w, height=h)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.region("body", w, h, shapes.disc(w, h, colour, border=(90, 60, 40), width=4))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "body", y=h / 2)
    sk.animation("aniAction", action, bones={"body": {"translate": [(0, 0, 0), (action / 2, 0, 50), (action, 0, 0)]}})
    sk.animation("aniIdle", idle, bones={"body": {"scale": [(0, 1, 1), (idle / 2, 1.04, 0.96), (idle, 1, 1)]}})
    return sk


# ---- pictures ----

def tunnel(x, y):
    """Soil above and below a lighter tunnel band."""
    if 150 <= y <= 640:
        return (176, 132, 88, 255)
    return (96, 64, 40, 255)


def hole_picture(colour):
    """A lock plate with its rim in the key's colour and a dark keyhole in the middle."""
    w, h = HOLE_SIZE
    plate = shapes.disc(w, h, (215, 205, 185), border=colour, width=10)
    cx, cy = (w - 1) / 2, (h - 1) / 2

    def pixel(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 <= 14 ** 2:
            return (40, 30, 25, 255)
        return plate(x, y)
    return pixel


def layout():
    lay = Layout("p004_gopherlost_02")
    bg = lay.layer(lay.root, "layer_bg")
    lay.sprite(bg, "bg", IMAGES + "bg.png", pos=(DESIGN[0] / 2, DESIGN[1] / 2))
    lay.skeleton(bg, "ani_mom", SKELETONS + "mom", pos=(1125, 170))
    lay.skeleton(bg, "ani_baby", SKELETONS + "baby", pos=(1200, 170))
    lay.skeleton(bg, "ani_door", SKELETONS + "door", pos=(1150, 165))

    holes = lay.layer(lay.root, "layer_hole")
    for n, pos in enumerate(HOLE_POSITIONS, start=1):
        hole = lay.sprite(holes, "hole%02d" % n, IMAGES + "hole%02d.png" % n, pos=pos)
        lay.sprite(hole, "mask%02d" % n, IMAGES + "mask.png", pos=MASK_POSITION)
        lay.node(hole, "ani_key", pos=KEY_STOP)

    soil = lay.layer(lay.root, "layer_soil")
    lay.skeleton(soil, "ani_dady", SKELETONS + "dady", pos=DADY_POSITION, skin="mz0")

    keys = lay.layer(lay.root, "layer_key")
    for n, (x, y, angle) in enumerate(KEY_BONES, start=1):
        key = lay.skeleton(keys, "ani_key%02d" % n, SKELETONS + "key", skin="key%d" % n,
                           pos=(DADY_POSITION[0] + x, DADY_POSITION[1] + y), rotation=-angle)
        lay.layer(key, "touchlayer", pos=(-18, -68), size=(36, 36))
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "bg.png", DESIGN[0], DESIGN[1], tunnel)
    for n, colour in enumerate(KEY_COLOURS, start=1):
        pack.png(IMAGES + "hole%02d.png" % n, HOLE_SIZE[0], HOLE_SIZE[1], hole_picture(colour))
    pack.png(IMAGES + "mask.png", MASK_SIZE[0], MASK_SIZE[1], shapes.disc(MASK_SIZE[0], MASK_SIZE[1], (0, 0, 0)))
    dady_skeleton().write(pack, SKELETONS + "dady")
    key_skeleton().write(pack, SKELETONS + "key")
    door_skeleton().write(pack, SKELETONS + "door")
    figure_skeleton(150, 200, (190, 140, 110), 0.8, 1.3).write(pack, SKELETONS + "mom")
    figure_skeleton(90, 120, (210, 165, 130), 0.6, 1.0).write(pack, SKELETONS + "baby")
    pack.json(LAYOUT, layout())
