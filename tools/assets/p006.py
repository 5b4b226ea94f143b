"""The tree hole, "game/json/p006_treehole.json": the inside of a hollow tree, the two
characters "nela" and "tobin" (skeletons with the eye bones "eyel" and "eyer"), sixteen
animals "ani1" to "ani16" (each a skeleton with the bone "guadian" and a child layer "area"),
the partner "ani1W" beside "bg23" and "bg23_back", the flashlight "targetlight" and the two
eye lights with their "pos" children (the light and eye radii), the black layer, the
"wholelight" picture, the tray "layer_shadowpos" with five places "goods1" to "goods5", the
pick spot "pos_clickgood" and the full-screen "touchlayer".

Each animal N has its shadow and light pictures under "game/p006_treehole/shadow/" and
"light/" and a colour of its own, so a screenshot tells them apart. The sparkles of a right
drop are "particles/correct05.plist".

Children of one parent are stacked in the order written here (the reader gives them z
10, 20, ...): the darkness the scene draws sits at the black layer's place, so the tray
written after it stays visible in the dark.
"""
import colorsys

from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout
from assets._skeleton import Skeleton

FOLDER = "game/p006_treehole"
SKELETONS = "game/skeleton/p006_treehole"
ANIMALS = 16
PLACES = 5
LIGHT_RADIUS = 90
EYE_RADIUS = 22
AREA = 120
# Character's feet and its eyes in its own space (the eye lights sit over them).
CHARACTER_AT = (230, 150)
EYES = ((-20, 232), (20, 232))

# Each animation lasts its own time, so a test can tell which one ran by its length.
CHARACTER_ANIMATIONS = [("aniIn", 1.6), ("aniSmile01", 1.0), ("aniSmile02", 1.2), ("aniIdle", 1.5)]
ANIMAL_ANIMATIONS = [("aniIdle", 1.0), ("aniIn", 0.9), ("aniOut", 0.8), ("aniLook", 0.7), ("aniClick", 0.6),
                     ("aniClick2", 0.5), ("aniClick3", 0.3)]

# Where the animals wait in the dark, in design units.
ANIMAL_PLACES = [(470 + 150 * (i % 6), 300 + 130 * (i // 6)) for i in range(ANIMALS)]
ANIMAL_PLACES = [(x - 60 * (i // 6), y) for i, (x, y) in enumerate(ANIMAL_PLACES)]


def colour(n):
    r, g, b = colorsys.hsv_to_rgb((n * 0.137) % 1.0, 0.7, 0.95)
    return (int(r * 255), int(g * 255), int(b * 255))


def character(pack, name, body):
    sk = Skeleton(width=140, height=300)
    sk.bone("root")
    sk.bone("body", parent="root", y=80)
    sk.bone("head", parent="body", y=140)
    for bone, (x, y) in zip(("eyel", "eyer"), EYES):
        sk.bone(bone, parent="head", x=x, y=y - 220)
    sk.region("body", 100, 160, shapes.box(100, 160, body, border=(40, 30, 20)))
    sk.region("head", 110, 110, shapes.disc(110, 110, (250, 215, 180), border=(90, 60, 40)))
    sk.region("eye", 16, 16, shapes.disc(16, 16, (30, 30, 40)))
    for slot, bone, region in (("body", "body", "body"), ("head", "head", "head"), ("eyel", "eyel", "eye"),
                               ("eyer", "eyer", "eye")):
        sk.slot(slot, bone, attachment=slot)
        sk.attach("default", slot, slot, region)
    moves = {
        "aniIn": {"root": {"translate": [(0, -300, 0), (1.6, 0, 0)]}},
        "aniSmile01": {"head": {"rotate": [(0, 0), (0.5, 8), (1.0, 0)]}},
        "aniSmile02": {"head": {"rotate": [(0, 0), (0.6, -8), (1.2, 0)]}},
        "aniIdle": {"body": {"scale": [(0, 1, 1), (0.75, 1.02, 0.98), (1.5, 1, 1)]}},
    }
    for anim, duration in CHARACTER_ANIMATIONS:
        sk.animation(anim, duration, bones=moves[anim])
    sk.write(pack, SKELETONS + "/" + name)


def animal(pack, n):
    """Hidden at the start of "aniIn" and at the end of "aniOut" (its body scaled to 0)."""
    sk = Skeleton(width=100, height=100)
    sk.bone("root")
    sk.bone("guadian", parent="root", y=50)
    sk.bone("body", parent="guadian")
    sk.region("body", 90, 90, shapes.disc(90, 90, colour(n), border=(255, 255, 255)))
    sk.region("eye", 14, 14, shapes.disc(14, 14, (20, 20, 20)))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "body")
    for slot, x in (("eyel", -16), ("eyer", 16)):
        sk.slot(slot, "body", attachment=slot)
        sk.attach("default", slot, slot, "eye", x=x, y=12)
    moves = {
        "aniIdle": {"body": {"rotate": [(0, 0), (0.5, 5), (1.0, 0)]}},
        "aniIn": {"body": {"scale": [(0, 0, 0), (0.9, 1, 1)]}},
        "aniOut": {"body": {"scale": [(0, 1, 1), (0.8, 0, 0)]}},
        "aniLook": {"body": {"rotate": [(0, 0), (0.35, -15), (0.7, 0)]}},
        "aniClick": {"body": {"scale": [(0, 1, 1), (0.3, 1.3, 1.3), (0.6, 1, 1)]}},
        "aniClick2": {"body": {"rotate": [(0, 0), (0.25, 10), (0.5, 0)]}},
        "aniClick3": {"body": {"scale": [(0, 1, 1), (0.15, 1.15, 1.15), (0.3, 1, 1)]}},
    }
    for anim, duration in ANIMAL_ANIMATIONS:
        sk.animation(anim, duration, bones=moves[anim])
    sk.write(pack, "%s/ani%02d" % (SKELETONS, n))


def partner(pack):
    sk = Skeleton(width=80, height=60)
    sk.bone("root")
    sk.bone("body", parent="root", y=30)
    sk.region("nest", 80, 40, shapes.disc(80, 40, (150, 100, 50), border=(90, 60, 30)))
    sk.slot("nest", "body", attachment="nest")
    sk.attach("default", "nest", "nest", "nest")
    moves = {"body": {"scale": [(0, 1, 1), (0.3, 1.1, 0.9), (0.6, 1, 1)]}}
    for anim, duration in ANIMAL_ANIMATIONS:
        sk.animation(anim, duration, bones=moves)
    sk.write(pack, SKELETONS + "/ani1W")


def glow(w, h):
    """The lit inside of the tree: warm rings round the middle."""
    cx, cy = w / 2, h / 2

    def pixel(x, y):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        band = 30 if int(d / 12) % 2 else 0
        return (255, 225 - band, 120 - band, 255)
    return pixel


def layout():
    lay = Layout("p006_treehole")
    root = lay.root
    lay.layer(root, "layer_bg", size=DESIGN, colour=(70, 45, 25))
    lay.layer(root, "touchlayer", size=DESIGN)
    for name, base in (("nela", "nela"), ("tobin", "tobin")):
        lay.skeleton(root, name, SKELETONS + "/" + base, pos=CHARACTER_AT)
    lay.node(root, "girlScoreNode", pos=(CHARACTER_AT[0] + 60, CHARACTER_AT[1] + 330))
    lay.node(root, "boyScoreNode", pos=(CHARACTER_AT[0] + 60, CHARACTER_AT[1] + 330))
    animals = lay.layer(root, "layer_animals", size=DESIGN)
    group = lay.node(animals, "group_ani1W", pos=(0, 0))
    lay.sprite(group, "bg23_back", FOLDER + "/bg23_back.png", pos=(1210, 640))
    lay.sprite(group, "bg23", FOLDER + "/bg23.png", pos=(1210, 620))
    x1, y1 = ANIMAL_PLACES[0]
    lay.skeleton(group, "ani1W", SKELETONS + "/ani1W", pos=(x1, y1 - 20))
    for n in range(1, ANIMALS + 1):
        x, y = ANIMAL_PLACES[n - 1]
        entry = lay.skeleton(animals, "ani%d" % n, "%s/ani%02d" % (SKELETONS, n), pos=(x, y))
        lay.layer(entry, "area", size=(AREA, AREA))
    lay.node(root, "pos_clickgood", pos=(1050, 470))
    eye_x = CHARACTER_AT[0] + (EYES[0][0] + EYES[1][0]) / 2
    eye_y = CHARACTER_AT[1] + EYES[0][1]
    for name in ("eyelight_boy", "eeylight_gril"):
        eye = lay.sprite(root, name, FOLDER + "/eyelight.png", pos=(eye_x, eye_y))
        lay.node(eye, "pos", pos=(EYE_RADIUS * 2, EYE_RADIUS))
    light = lay.sprite(root, "targetlight", FOLDER + "/targetlight.png", pos=(700, 420))
    lay.node(light, "pos", pos=(LIGHT_RADIUS * 2, LIGHT_RADIUS))
    lay.sprite(root, "wholelight", FOLDER + "/wholelight.png", pos=(DESIGN[0] / 2, DESIGN[1] / 2), scale=(4, 4))
    lay.layer(root, "layer_blackbg_mask", size=DESIGN, colour=(0, 0, 0))
    tray = lay.layer(root, "layer_shadowpos", pos=(0, -320), size=(DESIGN[0], 240), colour=(120, 80, 40))
    for i in range(1, PLACES + 1):
        lay.sprite(tray, "goods%d" % i, FOLDER + "/goods.png", pos=(230 * i, 120))
    return lay.tree()


def generate(pack):
    character(pack, "nela", (230, 90, 140))
    character(pack, "tobin", (70, 120, 220))
    for n in range(1, ANIMALS + 1):
        animal(pack, n)
        pack.png("%s/shadow/shadow%02d.png" % (FOLDER, n), 110, 110, shapes.disc(110, 110, (25, 20, 15)))
        pack.png("%s/light/light%02d.png" % (FOLDER, n), 110, 110,
                 shapes.disc(110, 110, colour(n), border=(255, 255, 200), width=5))
    partner(pack)
    pack.png(FOLDER + "/goods.png", 110, 110, shapes.disc(110, 110, (90, 60, 30)))
    pack.png(FOLDER + "/bg23.png", 120, 40, shapes.box(120, 40, (100, 70, 40)))
    pack.png(FOLDER + "/bg23_back.png", 120, 40, shapes.box(120, 40, (60, 40, 20)))
    size = 2 * LIGHT_RADIUS
    pack.png(FOLDER + "/targetlight.png", size, size, shapes.disc(size, size, (255, 255, 255)))
    pack.png(FOLDER + "/eyelight.png", 2 * EYE_RADIUS, 2 * EYE_RADIUS,
             shapes.disc(2 * EYE_RADIUS, 2 * EYE_RADIUS, (255, 255, 255)))
    w, h = DESIGN[0] // 4 + 1, DESIGN[1] // 4
    pack.png(FOLDER + "/wholelight.png", w, h, glow(w, h))
    pack.plist("particles/correct05.plist", particle.burst("spark.png", (1.0, 0.9, 0.3, 1.0), duration=0.4))
    pack.json("game/json/p006_treehole.json", layout())
