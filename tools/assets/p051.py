"""The home scene: its layout "game/json/p051_scene.json", the entry, balloon and icon
skeletons under "game/skeleton/p051_scene/", the clouds, the small windmill's parts (its
stick and pin pictures under "game/p003_windmill/"), the start page's pictures and the
tool bar's buttons. Its information dialog is the photo module's "game/json/infoDialog.json".

Gifts: every placeholder the gift table names stands as a plain node in "tings", and every
object it names (pictures under "game/p051_scene/tings/", skeletons beside the entries',
particle effects under "particles/") is written, read from app/config/tables/
gift_template.cpp. Four entries (tea party, windmill, telescope, balloon) are gift objects.
Missions: the board template "missionBoardMod" (hidden; "iconArea" 120 x 120 and "parNode"),
"missionPos001" to "009" beside the nine games' entries, the dialog "game/json/
p023_mission.json", the thirty reward icons "game/p023_mission/Icon_01" to "30" and the
board's particles "particles/missiontips.plist".

The landscape "sceneBg" is a 4800 x 2400 layer: at the scene's scale 0.4 it is 1920 x 960,
wider than the screen by more than 512 and higher by more than 100, so both margins keep
their full values (256 and 50). Its layer "tings" holds the six entries that are no gift
objects, the walk paths "path01" to "path05" (each point a plain node; "nP_sp" change
points, "np_rest" rest points), the pair layer "chefLayer" and the two z markers.
"""
import os
import re

from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout
from assets._skeleton import Skeleton

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IMAGES = "game/p051_scene/"
MISSION = "game/p023_mission/"
SKELETONS = "game/skeleton/p051_scene/"
BG_SIZE = (4800, 2400)
SPARKLE = "particles/p051_sparkle.plist"

PICTURES = {
    # name: (width, height, pixel function)
    "tings/cloud01.png": (640, 320, shapes.disc(640, 320, (255, 255, 255, 230))),
    "tings/cloud02.png": (560, 240, shapes.disc(560, 240, (245, 248, 255, 230))),
    "tings/cloud03.png": (720, 280, shapes.disc(720, 280, (235, 240, 252, 230))),
    "tings/hill.png": (300, 100, shapes.disc(300, 100, (96, 170, 80))),
    "tings/tree.png": (80, 140, shapes.disc(80, 140, (50, 130, 60), border=(30, 80, 30))),
    "tings/windmill_wheel.png": (160, 160, shapes.star(160, 160, (230, 230, 230), points=4)),
    "home/grandBgUp.png": (1363, 160, shapes.box(1363, 160, (120, 190, 90))),
    "home/grandBg.png": (1363, 220, shapes.box(1363, 220, (90, 160, 70))),
    "near/bush.png": (260, 140, shapes.disc(260, 140, (40, 120, 50), border=(20, 70, 30), width=4)),
}
BUTTONS = {
    "button/forParents.png": (120, 60, shapes.box(120, 60, (250, 200, 80), border=(150, 110, 20), width=3)),
    "button/uiButton014.png": (80, 80, shapes.disc(80, 80, (90, 160, 230), border=(255, 255, 255), width=4)),
    "button/uiButton015.png": (80, 80, shapes.disc(80, 80, (90, 200, 110), border=(255, 255, 255), width=4)),
    "button/uiButton016.png": (80, 80, shapes.disc(80, 80, (160, 160, 160), border=(255, 255, 255), width=4)),
}
# The windmill workshop's six sticks and six pins, as the small windmill shows them.
STICK_COLOURS = [(170, 110, 60), (220, 80, 80), (80, 150, 220), (240, 200, 60), (120, 200, 120), (190, 120, 220)]


def start_page_background(x, y):
    """Sky fading into a pale horizon, so the zoom-out under it shows."""
    t = y / 768.0
    return (int(120 + 100 * t), int(180 + 60 * t), int(240 + 10 * t), 255)


# ---- skeletons ----

def figure(name, w, h, colour, animations, roof=None):
    """An entry: one body picture on bone "body" (and a roof above it), with its animations.
    Each animation lasts its own time, so a test can tell them apart."""
    sk = Skeleton(width=w, height=h)
    sk.bone("root")
    sk.bone("body", parent="root", y=h / 2)
    sk.region(name, w, h, shapes.box(w, h, colour, border=(60, 40, 30), width=6))
    sk.slot("body", "body", attachment=name)
    sk.attach("default", "body", name, name)
    if roof:
        sk.bone("roof", parent="body", y=h / 2 + 60)
        sk.region(name + "_roof", w + 40, 120, shapes.triangle(w + 40, 120, roof, pointing="up"))
        sk.slot("roof", "roof", attachment=name + "_roof")
        sk.attach("default", "roof", name + "_roof", name + "_roof")
    for anim, duration in animations:
        half = round(duration / 2, 3)
        lift = 40 if anim.startswith("aniClick") else 12
        sk.animation(anim, duration, bones={"body": {"scale": [(0, 1, 1), (half, 1.08, 0.94), (duration, 1, 1)],
                                                     "translate": [(0, 0, 0), (half, 0, lift), (duration, 0, 0)]}})
    return sk


# Entry node, picture size, colour, roof colour, animations (name, seconds).
ENTRIES = [
    ("musichouse", (420, 360), (230, 150, 200), (180, 60, 120), [("aniIdle", 1.6), ("aniClick", 0.7)]),
    ("gopherGame", (220, 180), (170, 120, 70), None,
     [("aniIdle01", 1.2), ("aniIdle02", 1.45), ("aniClick", 0.75)]),
    ("monkeyGame", (260, 300), (150, 100, 60), None, [("aniIdle", 0.9), ("aniEat", 1.3), ("aniClick", 0.8)]),
    ("treehole", (360, 520), (110, 80, 50), (40, 120, 50), [("aniIdle", 2.0), ("aniClick", 0.65)]),
    ("anoleGame", (240, 120), (110, 200, 90), None,
     [("aniIdle01", 1.1), ("aniIdle02", 1.35), ("aniEat", 0.95), ("aniClick", 0.6)]),
    ("clothHouse", (400, 340), (240, 200, 120), (200, 80, 60), [("aniIdle", 1.7), ("aniClick", 0.85)]),
]
# Where each entry stands on the landscape.
ENTRY_PLACES = {
    "musichouse": (1300, 900), "gopherGame": (2300, 520), "monkeyGame": (3100, 950),
    "treehole": (3900, 900), "anoleGame": (1700, 300), "clothHouse": (600, 1000),
}


def balloon():
    """The start page's balloon: an envelope over a basket; the envelope is the slot "box"."""
    sk = Skeleton(width=240, height=360)
    sk.bone("root")
    sk.bone("balloon", parent="root")
    sk.region("envelope", 240, 280, shapes.disc(240, 280, (230, 80, 80), border=(255, 255, 255), width=5))
    sk.region("basket", 80, 60, shapes.box(80, 60, (170, 110, 60), border=(90, 60, 30), width=4))
    sk.slot("basket", "balloon", attachment="basket")
    sk.attach("default", "basket", "basket", "basket", y=30)
    sk.slot("envelope", "balloon", attachment="envelope")
    sk.attach("default", "envelope", "envelope", "envelope", y=220)
    # Only the envelope takes the tap; the basket below it does not.
    sk.box("box", "balloon", [-120, 80, 120, 80, 120, 360, -120, 360])
    sk.animation("aniIn", 1.0, bones={"balloon": {"translate": [(0, 0, -500), (1.0, 0, 0)]}})
    sk.animation("aniIdle", 2.0, bones={"balloon": {"translate": [(0, 0, 0), (1.0, 0, 16), (2.0, 0, 0)]}})
    sk.animation("aniTouch", 0.6, bones={"balloon": {"scale": [(0, 1, 1), (0.3, 1.15, 0.9), (0.6, 1, 1)]}})
    return sk


def icon(name, colour, size):
    """An interface icon with the bone "tb1" its particle follows."""
    sk = Skeleton(width=size, height=size)
    sk.bone("root")
    sk.bone("tb1", parent="root", y=size / 2)
    sk.region(name, size, size, shapes.disc(size, size, colour, border=(255, 255, 255), width=5))
    sk.slot("body", "tb1", attachment=name)
    sk.attach("default", "body", name, name)
    sk.animation("aniIdle", 1.4, bones={"tb1": {"rotate": [(0, 0), (0.7, 8), (1.4, 0)]}})
    return sk


# ---- the walk paths (points in "tings" space; each path has a change and a rest point) ----

PATHS = [
    # front paths, along the meadow
    [(800, 420, "pt"), (1150, 380, "np_rest"), (1500, 360, "pt"), (1850, 390, "nP_sp"), (2200, 430, "pt")],
    [(2000, 300, "pt"), (2400, 260, "nP_sp"), (2800, 280, "pt"), (3200, 320, "np_rest"), (3600, 300, "pt")],
    [(1400, 600, "pt"), (1900, 640, "np_rest"), (2400, 680, "nP_sp"), (2900, 660, "pt")],
    # back paths, up the hill
    [(1600, 1330, "pt"), (2000, 1360, "nP_sp"), (2400, 1350, "np_rest"), (2800, 1320, "pt")],
    [(3000, 1320, "pt"), (3300, 1350, "np_rest"), (3700, 1370, "nP_sp"), (4100, 1340, "pt")],
]


def scene_layout():
    lay = Layout("p051_scene")
    root = lay.root
    w, h = BG_SIZE
    bg = lay.layer(root, "sceneBg", pos=(DESIGN[0] / 2, DESIGN[1] / 2), size=BG_SIZE, anchor=(0.5, 0.5),
                   colour=(110, 185, 90))
    lay.layer(bg, "sky", pos=(0, 1300), size=(w, h - 1300), colour=(150, 205, 245))
    lay.layer(bg, "cloudLayerFar", pos=(0, 1500), size=(w, 800))
    for i, (x, y) in enumerate([(700, 1300), (2100, 1320), (3500, 1290), (4400, 1310)]):
        lay.sprite(bg, "hill%d" % (i + 1), IMAGES + "tings/hill.png", pos=(x, y), scale=(4, 2.5))
    lay.sprite(bg, "windmillSmall02", "game/p003_windmill/stick/stick_01.png", pos=(4300, 1050), anchor=(0.5, 1))
    lay.sprite(bg, "windmillSmall01", IMAGES + "tings/windmill_wheel.png", pos=(4300, 1050))
    lay.sprite(bg, "windmillSmall03", "game/p003_windmill/pin/pin_01.png", pos=(4300, 1050))
    tings = lay.layer(bg, "tings", size=BG_SIZE)
    lay.node(tings, "npcBackNode", pos=(0, 0))
    for i, (x, y) in enumerate([(300, 700), (2700, 800), (4500, 500), (3600, 250)]):
        lay.sprite(tings, "tree%d" % (i + 1), IMAGES + "tings/tree.png", pos=(x, y), scale=(2.5, 2.5))
    add_gift_layer(lay, tings, gift_rows())
    for name, _, _, _, _ in ENTRIES:
        x, y = ENTRY_PLACES[name]
        lay.skeleton(tings, name, SKELETONS + name, pos=(x, y))
    add_mission_places(lay, tings)
    # Both markers keep z 0, so the pair, added last, walks in front of the entries.
    lay.node(tings, "npcFrontNode", pos=(0, 0))
    # The pair's scale 0.24 inside the landscape at 0.4 would be tiny: the layer enlarges it.
    lay.layer(tings, "chefLayer", pos=(1500, 360), scale=(2.5, 2.5))
    add_entry_gift_places(lay, tings)
    for i, points in enumerate(PATHS):
        path = lay.layer(tings, "path%02d" % (i + 1))
        for x, y, name in points:
            lay.node(path, name, pos=(x, y))

    near = lay.layer(root, "layer01", size=DESIGN)
    for x in (80, 420, 980, 1300):
        lay.sprite(near, "bush", IMAGES + "near/bush.png", pos=(x, 20))

    ui = lay.layer(root, "uiLayer", size=DESIGN)
    lay.skeleton(ui, "headIcon", SKELETONS + "headIcon", pos=(1298, 640))
    hpar = lay.node(ui, "hParNode", pos=(1298, 700))
    lay.particle(hpar, "par", SPARKLE)
    gift = lay.layer(ui, "giftBtnLayer", pos=(1298, 520), size=(110, 110), anchor=(0.5, 0.5))
    lay.skeleton(gift, "giftIcon", SKELETONS + "giftIcon", pos=(55, 0))
    gpar = lay.node(gift, "gParNode", pos=(55, 80))
    lay.particle(gpar, "par", SPARKLE)

    home = lay.layer(root, "homePageLayer", size=DESIGN, visible=False)
    lay.sprite(home, "hpBg", IMAGES + "home/hpBg.png", pos=(DESIGN[0] / 2, DESIGN[1] / 2))
    lay.sprite(home, "grandBgUp", IMAGES + "home/grandBgUp.png", pos=(DESIGN[0] / 2, 260))
    lay.sprite(home, "grandBg", IMAGES + "home/grandBg.png", pos=(DESIGN[0] / 2, 110))
    lay.skeleton(home, "balloonSke", SKELETONS + "balloonSke", pos=(DESIGN[0] / 2, 300))
    lay.node(home, "girlBeginPos", pos=(-120, 150))
    lay.node(home, "boyBeginPos", pos=(DESIGN[0] + 120, 150))
    lay.node(home, "girlEndPos", pos=(480, 150))
    lay.node(home, "boyEndPos", pos=(880, 150))
    lay.layer(home, "infoLayer", size=DESIGN)
    return lay.tree()


def generate(pack):
    for name, (w, h, pixel) in PICTURES.items():
        pack.png(IMAGES + name, w, h, pixel)
    pack.png(IMAGES + "home/hpBg.png", DESIGN[0], DESIGN[1], start_page_background)
    for name, (w, h, pixel) in BUTTONS.items():
        pack.png(name, w, h, pixel)
    for i, colour in enumerate(STICK_COLOURS):
        pack.png("game/p003_windmill/stick/stick_%02d.png" % (i + 1), 20, 180,
                 shapes.box(20, 180, colour, border=(60, 40, 20)))
        pack.png("game/p003_windmill/pin/pin_%02d.png" % (i + 1), 28, 28,
                 shapes.disc(28, 28, colour, border=(255, 255, 255)))
    for name, size, colour, roof, animations in ENTRIES:
        figure(name, size[0], size[1], colour, animations, roof).write(pack, SKELETONS + name)
    balloon().write(pack, SKELETONS + "balloonSke")
    icon("headIcon", (250, 200, 160), 100).write(pack, SKELETONS + "headIcon")
    icon("giftIcon", (230, 90, 120), 90).write(pack, SKELETONS + "giftIcon")
    pack.plist(SPARKLE, particle.flow("spark.png", (1.0, 0.9, 0.4, 1.0), rate=12.0, speed=30.0, size=14.0))
    pack.json("game/json/p051_scene.json", scene_layout())
    write_gifts(pack, gift_rows())
    write_mission(pack)


# ---- gifts ----

def gift_rows():
    """The gift table's rows as dictionaries of their eight text fields."""
    path = os.path.join(ROOT, "app", "config", "tables", "gift_template.cpp")
    with open(path, encoding="utf-8") as f:
        rows = re.findall(r'\{("gift\d\d"(?:, "[^"]*"){7}), 0, 0\}', f.read())
    if len(rows) != 30:
        raise SystemExit("gen-assets: expected 30 gift rows in app/config/tables/gift_template.cpp")
    fields = ["key", "kinds", "before", "objects", "holders", "beforeHolders", "names", "group"]
    return [dict(zip(fields, re.findall(r'"([^"]*)"', row))) for row in rows]


def gift_objects(rows):
    """Every object the table names, by kind: {name: kind}."""
    out = {}
    for row in rows:
        kinds = row["kinds"].split(":")
        for key in ("before", "objects"):
            if not row[key]:
                continue
            for k, name in enumerate(row[key].split(":")):
                out[name] = kinds[k]
    return out


def gift_holders(rows):
    """Every placeholder the table names, in the table's order."""
    out = []
    for row in rows:
        for key in ("holders", "beforeHolders"):
            for name in row[key].split(":") if row[key] else []:
                if name not in out:
                    out.append(name)
    return out


# Entries that are gift objects stand at these placeholders; the other placeholders go on a
# grid over the meadow.
GIFT_ENTRY_PLACES = {
    "giftTeaparty01": (2650, 1000), "giftWindmill01": (3500, 1050), "giftTelescope01": (4400, 1000),
    "giftBalloon01": (1000, 1500),
}
# Animations of the gift skeletons (name, seconds); the others idle only.
ENTRY_ANIMATIONS = [("aniIdle", 1.5), ("aniClick", 0.7)]
GIFT_SKELETON_ANIMATIONS = {
    "bird": [("aniIdle1", 1.2), ("aniClick1", 0.6)],
    "light": [("aniIdle", 1.3), ("aniIdle2", 0.9)],
    "flower01": [("aniIdle", 1.4), ("aniClick", 0.55), ("aniIdle1", 1.1), ("aniClick1", 0.45)],
    "flower02": [("aniIdle", 1.4), ("aniClick", 0.55), ("aniIdle1", 1.1), ("aniClick1", 0.45)],
    "butterfly01": ENTRY_ANIMATIONS, "butterfly02": ENTRY_ANIMATIONS, "butterfly03": ENTRY_ANIMATIONS,
}
GIFT_ENTRY_OBJECTS = ["telescope01", "telescope02", "telescope03", "table01", "table02", "balloon01", "balloon02",
                      "windmill01", "windmill02"]


def gift_colour(index):
    """Gifts go round a warm colour wheel, so neighbours differ."""
    return (90 + (index * 47) % 160, 80 + (index * 83) % 170, 70 + (index * 29) % 180)


def gift_holder_place(index, name):
    return (300 + (index % 9) * 500, 200 + (index // 9) * 380)


# Where each game's mission board hangs, by game index (beside its entry).
MISSION_PLACES = [(2650, 1240), (1300, 1400), (3500, 1290), (2300, 720), (3100, 1270), (3900, 1560),
                  (1700, 440), (4400, 1240), (1000, 1740)]


def add_gift_layer(lay, tings, rows):
    """The decorations' placeholders in a layer of their own under the entries and the pair,
    so what they place never covers an entry or the walking pair."""
    layer = lay.layer(tings, "giftLayer", size=BG_SIZE)
    others = [name for name in gift_holders(rows) if name not in GIFT_ENTRY_PLACES]
    for i, name in enumerate(others):
        lay.node(layer, name, pos=gift_holder_place(i, name))


def add_entry_gift_places(lay, tings):
    """The entries' gift placeholders, in "tings" where the entries are looked up."""
    for name, place in GIFT_ENTRY_PLACES.items():
        lay.node(tings, name, pos=place)


def add_mission_places(lay, tings):
    """The board template and the boards' places above the nine games' entries, in a layer
    over the entries but under the walking pair, which stays tappable in front of a board."""
    layer = lay.layer(tings, "missionLayer", size=BG_SIZE)
    board = lay.layer(layer, "missionBoardMod", pos=(-2000, -2000), size=(160, 200), anchor=(0.5, 0),
                      colour=(170, 120, 70), visible=False)
    lay.layer(board, "iconArea", pos=(80, 120), size=(120, 120), anchor=(0.5, 0.5))
    lay.node(board, "parNode", pos=(80, 200))
    for game, place in enumerate(MISSION_PLACES, start=1):
        lay.node(layer, "missionPos%03d" % game, pos=place)


def write_gifts(pack, rows):
    for index, (name, kind) in enumerate(sorted(gift_objects(rows).items())):
        colour = gift_colour(index)
        if kind == "1":
            pack.png(IMAGES + "tings/%s.png" % name, 120, 90, shapes.disc(120, 90, colour, border=(60, 40, 30)))
        elif kind == "2":
            animations = ENTRY_ANIMATIONS if name in GIFT_ENTRY_OBJECTS else \
                GIFT_SKELETON_ANIMATIONS.get(name, [("aniIdle", 1.6)])
            figure(name, 200, 220, colour, animations).write(pack, SKELETONS + name)
        elif kind == "3":
            pack.plist("particles/%s.plist" % name,
                       particle.flow("spark.png", tuple(c / 255.0 for c in colour) + (1.0,), rate=10.0))


# ---- the mission dialog ----

MISSION_SIZE = (760, 520)


def head(index):
    colour = [(250, 190, 150), (170, 210, 250), (200, 240, 160)][index - 1]
    sk = Skeleton(width=180, height=180)
    sk.bone("root")
    sk.bone("head", parent="root", y=90)
    sk.region("head%02d" % index, 180, 180, shapes.disc(180, 180, colour, border=(90, 60, 40), width=5))
    sk.slot("head", "head", attachment="head%02d" % index)
    sk.attach("default", "head", "head%02d" % index, "head%02d" % index)
    sk.animation("aniIdle", 1.0 + 0.2 * index, bones={"head": {"rotate": [(0, 0), (0.5, 6), (1.0, 0)]}})
    return sk


def mission_layout():
    w, h = MISSION_SIZE
    lay = Layout("p023_mission", size=MISSION_SIZE)
    root = lay.root
    lay.sprite(root, "missionBg", MISSION + "missionBg.png", pos=(w / 2, h / 2))
    lay.sprite(root, "mission_1", MISSION + "mission_1.png", pos=(w / 2, h - 50))
    lay.sprite(root, "mission_2", MISSION + "mission_2.png", pos=(w / 2, h - 50))
    for i in range(1, 4):
        lay.skeleton(root, "headIcon%02d" % i, MISSION_SKELETONS + "headIcon%02d" % i, pos=(160, 200))
    lay.label(root, "missionIntro", "", pos=(480, 320), font_size=28, colour=(80, 50, 30), size=(440, 150))
    lay.sprite(root, "itemIcon", MISSION + "Icon_01.png", pos=(480, 170))
    lay.sprite(root, "playBtn", MISSION + "playBtn.png", pos=(300, 60))
    lay.sprite(root, "cancelBtn", MISSION + "cancelBtn.png", pos=(560, 60))
    lay.sprite(root, "GO", MISSION + "GO.png", pos=(w / 2, 60))
    lay.sprite(root, "closeBtn", MISSION + "closeBtn.png", pos=(w - 40, h - 40))
    return lay.tree()


MISSION_SKELETONS = "game/skeleton/p023_mission/"


def write_mission(pack):
    w, h = MISSION_SIZE
    pack.png(MISSION + "missionBg.png", w, h, shapes.box(w, h, (250, 235, 200), border=(150, 100, 60), width=8))
    pack.png(MISSION + "mission_1.png", 300, 60, shapes.box(300, 60, (240, 170, 80)))
    pack.png(MISSION + "mission_2.png", 300, 60, shapes.box(300, 60, (120, 200, 120)))
    pack.png(MISSION + "playBtn.png", 160, 70, shapes.box(160, 70, (90, 200, 110), border=(255, 255, 255), width=4))
    pack.png(MISSION + "cancelBtn.png", 160, 70, shapes.box(160, 70, (220, 110, 100), border=(255, 255, 255), width=4))
    pack.png(MISSION + "GO.png", 180, 80, shapes.box(180, 80, (250, 190, 60), border=(255, 255, 255), width=4))
    pack.png(MISSION + "closeBtn.png", 60, 60, shapes.disc(60, 60, (200, 80, 80), border=(255, 255, 255), width=4))
    for i in range(1, 31):
        pack.png(MISSION + "Icon_%02d.png" % i, 160, 140, shapes.star(160, 140, gift_colour(i)))
    for i in range(1, 4):
        head(i).write(pack, MISSION_SKELETONS + "headIcon%02d" % i)
    pack.plist("particles/missiontips.plist", particle.flow("spark.png", (1.0, 0.85, 0.3, 1.0), rate=14.0))
    pack.json("game/json/p023_mission.json", mission_layout())
