"""The two main characters, "game/skeleton/MC/Nela" (the girl, skin "girl") and
"game/skeleton/MC/Tobin" (the boy, skin "boy").

Every dressed slot of the characters' slot tables shows "SEX/BASE/BASE_NN" for outfit NN
(0 up to the wardrobe's page count, read from the clothes table) and "SEX/BASE/clothes00";
an outfit is one colour across its pieces, so a screenshot shows which one is worn. The
slot "box" is the figure's bounding box. Animations: the walking and resting ones of the
home scene (the walk carries the events "nP_sp" and "np_rest") and the tea party's.
"""
import colorsys
import os
import re

from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# (slot, attachment base) rows, as the dressing code sets them.
GIRL_TABLES = {
    "hat": [("hand", "hand"), ("tour", "tour"), ("toul", "toul")],
    "shoes": [("shoel", "shoel"), ("shoel2", "shoel2"), ("shoer", "shoer")],
    "cloth": [("bodyh", "bodyh"), ("bodys", "bodys"), ("bodyx", "bodyx"), ("arml1", "arml1"), ("arml2", "armr1"),
              ("armr1", "armr1"), ("armr2", "arml1"), ("legl", "legl"), ("legl2", "legl2"), ("legr", "legr")],
    "addition": [("bag", "bag"), ("chibang", "chibang"), ("arml3", "arml3"), ("arml32", "arml3"), ("armr3", "armr3"),
                 ("face", "face"), ("tour2", "tour"), ("toul2", "toul")],
}
BOY_TABLES = {
    "hat": [("hand", "hand")],
    "shoes": [("shoel", "shoel"), ("shoel2", "shoel2"), ("shoer", "shoer")],
    "cloth": [("bodyh", "bodyh"), ("bodys", "bodys"), ("arml1", "arml1"), ("arml2", "arml2"), ("armr1", "armr1"),
              ("armr2", "armr2"), ("legl", "legl"), ("legl2", "legl2"), ("legr", "legr")],
    "addition": GIRL_TABLES["addition"][:6],
}

# Picture size of each attachment base.
BASE_SIZES = {
    "hand": (70, 30), "tour": (16, 30), "toul": (16, 30), "shoel": (28, 14), "shoel2": (14, 8), "shoer": (28, 14),
    "bodyh": (40, 16), "bodys": (60, 60), "bodyx": (70, 50), "arml1": (16, 60), "armr1": (16, 60),
    "arml2": (16, 24), "armr2": (16, 24), "legl": (18, 90), "legl2": (20, 24), "legr": (18, 90),
    "bag": (26, 30), "chibang": (110, 60), "arml3": (18, 14), "armr3": (18, 14), "face": (40, 20),
}
# Where each slot sits: bone and attachment centre in bone space. The order is the draw order.
SLOT_PLACES = [
    ("chibang", "torso", 0, 60), ("legl", "legl", 0, -50), ("legr", "legr", 0, -50), ("legl2", "legl", 0, -85),
    ("shoel", "legl", 0, -102), ("shoel2", "legl", 4, -98), ("shoer", "legr", 0, -102), ("bodyx", "torso", 0, 10),
    ("bodys", "torso", 0, 55), ("bodyh", "torso", 0, 92), ("arml1", "arml", 0, -30), ("arml2", "arml", 0, -52),
    ("arml3", "arml", 0, -62), ("arml32", "arml", 0, -66), ("armr1", "armr", 0, -30), ("armr2", "armr", 0, -52),
    ("armr3", "armr", 0, -62), ("bag", "torso", 40, 30), ("head", "head", 0, 0), ("face", "head", 0, 0),
    ("hand", "head", 0, 40), ("tour", "head", 38, 10), ("toul", "head", -38, 10), ("tour2", "head", 38, -8),
    ("toul2", "head", -38, -8),
]

# Each animation lasts its own time, so a test can tell which one ran by its length.
ANIMATIONS = [
    ("aniIdle", 1.2), ("aniWalk", 0.8), ("aniRan", 0.5), ("aniSpecial", 1.6), ("aniSpecial01", 1.1),
    ("aniSpecial02", 1.3), ("aniAngry", 1.4), ("aniHappy01", 1.0), ("aniHappy02", 1.8),
    ("aniTeaidle", 1.25), ("aniTeaopenidle", 0.9), ("aniTeaeat", 1.5), ("aniTeahappy", 1.7),
    ("aniTeasinging", 2.0), ("aniTeaangry", 1.45), ("aniTeaproud", 1.9),
]
WALK_EVENTS = [(0.4, "nP_sp"), (0.8, "np_rest")]


def wardrobe_pages():
    """The number of wardrobe pages: the highest page of the clothes table's keys."""
    with open(os.path.join(ROOT, "app", "config", "tables", "cloth_template.cpp"), encoding="utf-8") as f:
        pages = [int(p) for p in re.findall(r'"cloth(\d\d):\d\d"', f.read())]
    if not pages:
        raise SystemExit("gen-assets: no clothes rows in app/config/tables/cloth_template.cpp")
    return max(pages)


def outfit_colour(index, kind, sex):
    """Outfit 0 is grey; outfits 1.. go round the colour wheel. Kinds differ in lightness."""
    light = {"hat": 0.45, "shoes": 0.3, "cloth": 0.55, "addition": 0.7}[kind]
    if index == 0:
        v = int(255 * light)
        return (v, v, v)
    hue = ((index - 1) / 9.0 + (0.0 if sex == "girl" else 0.05)) % 1.0
    r, g, b = colorsys.hls_to_rgb(hue, light, 0.8)
    return (int(r * 255), int(g * 255), int(b * 255))


def build(sex, tables, skin_colour, pages):
    sk = Skeleton(width=140, height=320)
    sk.bone("root")
    sk.bone("hip", parent="root", y=110)
    sk.bone("torso", parent="hip")
    sk.bone("head", parent="torso", y=140)
    sk.bone("arml", parent="torso", x=-38, y=90)
    sk.bone("armr", parent="torso", x=38, y=90)
    sk.bone("legl", parent="hip", x=-15)
    sk.bone("legr", parent="hip", x=15)
    # The tea party's guests: the mouth, and where the think bubble hangs.
    sk.bone("mouth", parent="head", y=-12)
    sk.bone("guadian2", parent="head", x=60, y=70)

    rows = {}
    for kind, table in tables.items():
        for slot, base in table:
            rows[slot] = (kind, base)
    sk.region("head", 60, 60, shapes.disc(60, 60, skin_colour, border=(90, 60, 40)))
    for slot, bone, x, y in SLOT_PLACES:
        if slot == "head":
            sk.slot("head", "head", attachment="head")
            sk.attach("default", "head", "head", "head")
            continue
        if slot not in rows:
            continue
        kind, base = rows[slot]
        first = "%s/%s/%s_00" % (sex, base, base)
        sk.slot(slot, bone, attachment=first)
        w, h = BASE_SIZES[base]
        for index in range(pages + 1):
            region = "%s/%s/%s_%02d" % (sex, base, base, index)
            sk.region(region, w, h, shapes.box(w, h, outfit_colour(index, kind, sex), border=(40, 40, 40), width=1))
            sk.attach(sex, slot, region, region, x=x, y=y)
        sk.attach(sex, slot, "%s/%s/clothes00" % (sex, base), first, x=x, y=y)
        if base != slot:
            # The tea party dresses a slot by its own name: the same pictures under that name.
            for index in range(pages + 1):
                sk.attach(sex, slot, "%s/%s/%s_%02d" % (sex, slot, slot, index), "%s/%s/%s_%02d" % (sex, base, base, index),
                          x=x, y=y)
    sk.box("box", "root", [-70, 0, 70, 0, 70, 320, -70, 320])

    for _, name in WALK_EVENTS:
        sk.event(name)
    for name, duration in ANIMATIONS:
        half = round(duration / 2, 3)
        swing = {"aniWalk": 20, "aniRan": 35}.get(name, 6)
        bones = {"arml": {"rotate": [(0, 0), (half, swing), (duration, 0)]},
                 "armr": {"rotate": [(0, 0), (half, -swing), (duration, 0)]},
                 "head": {"rotate": [(0, 0), (half, 3), (duration, 0)]}}
        if name in ("aniWalk", "aniRan"):
            bones["legl"] = {"rotate": [(0, 0), (half, -swing), (duration, 0)]}
            bones["legr"] = {"rotate": [(0, 0), (half, swing), (duration, 0)]}
        else:
            bones["hip"] = {"translate": [(0, 0, 0), (half, 0, 8), (duration, 0, 0)]}
        sk.animation(name, duration, bones=bones, events=WALK_EVENTS if name == "aniWalk" else ())
    return sk


# Layout file, skeleton folder and colour of the layout figures (model numbers 0 to 6).
NPC_LAYOUTS = [
    ("npc_alien", "alien", (120, 220, 120)), ("npc_grandpa", "gradpa", (200, 200, 200)),
    ("npc_mermaid", "mermaid", (90, 200, 220)), ("npc_seagull", "seagull", (240, 240, 250)),
    ("npc_sister", "sister", (240, 150, 190)), ("npc_smurf", "smurf", (80, 130, 230)),
    ("npc_uncle", "uncle", (190, 140, 90)),
]
NPC_SKELETONS = [("game/skeleton/npc/haiou/haiou01", (240, 240, 250)),
                 ("game/skeleton/npc/alien/alien02", (150, 240, 150))]
NPC_ANIMATIONS = [("aniIdle", 1.5), ("aniHappy01", 0.7)]
# Where the bubbles stand beside a layout figure, in the layout's space.
BUBBLE_STAND = (110, 300)
BUBBLE_SIT = (-110, 240)


def animate(sk, animations, events=None):
    """A head nod for every (name, duration); events: {animation: [(time, event name)]}."""
    events = events or {}
    for name in sorted({n for keys in events.values() for _, n in keys}):
        sk.event(name)
    for name, duration in animations:
        half = round(duration / 2, 3)
        sk.animation(name, duration, bones={"head": {"rotate": [(0, 0), (half, 8), (duration, 0)]}},
                     events=events.get(name, ()))


def npc(colour, animations=NPC_ANIMATIONS, events=None):
    """A plain figure: one body with a head, a bounding box and its animations."""
    sk = Skeleton(width=120, height=260)
    sk.bone("root")
    sk.bone("body", parent="root", y=90)
    sk.bone("head", parent="body", y=120)
    sk.region("body", 90, 180, shapes.disc(90, 180, colour, border=(60, 60, 60)))
    sk.region("head", 70, 70, shapes.disc(70, 70, colour, border=(60, 60, 60)))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "body")
    sk.slot("head", "head", attachment="head")
    sk.attach("default", "head", "head", "head")
    sk.box("box", "root", [-60, 0, 60, 0, 60, 260, -60, 260])
    animate(sk, animations, events)
    return sk


def npc_layout(name, skeleton):
    lay = Layout(name, size=(0, 0))
    lay.skeleton(lay.root, "model_sk", skeleton, pos=(0, 0), animation="aniIdle")
    lay.node(lay.root, "bubble_stand_pos", pos=BUBBLE_STAND)
    lay.node(lay.root, "bubble_sit_pos", pos=BUBBLE_SIT)
    return lay.tree()


def generate(pack):
    durations = [d for _, d in ANIMATIONS]
    assert len(set(durations)) == len(durations), "every animation needs its own duration"
    pages = wardrobe_pages()
    build("girl", GIRL_TABLES, (250, 214, 180), pages).write(pack, "game/skeleton/MC/Nela")
    build("boy", BOY_TABLES, (236, 196, 160), pages).write(pack, "game/skeleton/MC/Tobin")
    for name, folder, colour in NPC_LAYOUTS:
        skeleton = "game/skeleton/npc/%s/%s01" % (folder, folder)
        npc(colour).write(pack, skeleton)
        pack.json("game/json/%s.json" % name, npc_layout(name, skeleton))
    for base, colour in NPC_SKELETONS:
        npc(colour).write(pack, base)
