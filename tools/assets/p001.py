"""The tea party: the layout "game/json/p001_teaparty.json", its pictures under
"game/p001_teaparty/p001_teaparty/", the skeletons of the cups, radios, candle, teapots,
bell, bubbles and the two guests (monkey and hamster), and the particles "smoke" and
"waterdrop".

Layout (1363 x 768), in draw order:
- "bg01" and "bg02" (the egg's background, hidden), "common _node" (where the active step's
  layer stands, left of the table) with the markers "radioNode", "tissueboxNode" and
  "cakeplateNode";
- "table": "circle_table", the large cloths "tablecloth01" to "tablecloth08" (transparent),
  "maxclothzorder" (the z order a spread cloth takes), "glow" and "glowEndNode";
- "chairTouchLayer" with "chairLayer1" to "chairLayer5", each holding "chair1" to "chair3"
  (child "pos": where the seat card sits) and their frames "chair%dshadow";
- "pet_skelLayer" (behind the table) with "npcnode1" to "npcnode3", where the guests rise;
- the places on the table: "plateLayer%d" (hint outlines "shadow01" to "shadow05" and the
  table shadow "plateShadows"), "teacuplayer%d" (outline "shadow"), "npc_headlayer%d"
  (outline "shadow"; the think bubble "think" with its "wannaThing"), "npcMouseArea%d";
- the step layers, each off screen to the left until its step: "tableclothLayer" (the
  chooser "tableclothBoard" with small cloths "tablecloth01" to "tablecloth08"),
  "plateLayer" (stacks "plate%02d_%d" of kinds 1 to 5, each plate with a "shadow", and the
  floor shadows "shadow0%d"), "teacupLayer" (cup skeletons "teacup%02d_%d", skins "A" and
  "B", floor shadows "cupshadow0%d_%d"), "cakeLayer" ("cake01" to "cake08") and
  "npcheadLayer" (cards "npcHead1" to "npcHead4");
- "raidosLayer" (off screen below) with "raido1" to "raido5" (each with the notes skeleton
  "music") and their frames "raidoK%d"; "tissuebox" (off screen) with "tissuebox01" to
  "tissuebox06" (child "tissue"), their frames "tissuebox0%dshadow" and floor shadows
  "shadow%d";
- "candle" (off screen, it comes to "candlePos"), "teapotLayer1" and "teapotLayer2" (off
  screen right, each a "shadow" and "teapot1" or "teapot2", they come to "teapotNode1" and
  "teapotNode2"), "bell" (off screen right, it rings in at "bellNode"),
  "cakeplateLayer" (off screen, the serving stand) with "readyPlate1" to "readyPlate8"
  (hidden; plate n holds the pieces "eatcake1" to "eatcake3" of cake n; 3, 4 and 7 stand
  where the three kinds go);
- the clearing: "dishesplateLayer" (the dish tub, off screen right until it comes to
  "dishesplateLayer_note") holding the picture "dishesplate", the drop area "dishArea", the
  places "dishNode1" to "dishNode6" and the soap skeleton "bubbles" ("aniIdle01",
  "aniIdle02"). Stains on the table are "stainsdesk01"/"stainsdesk02" (by the teapot that
  filled the cup), a dirty tissue "stains01"/"stains02"; a thing lands in the tub with
  "particles/waterdrop.plist".

Skeletons: the cup's bone "bone" is its rim, "aniUp0" shows it empty and "aniUp" fills it;
the teapot's bone "guadian" is its spout, inside the bounding box "box", with "aniActionup",
"aniAction01", "aniActionidle", "aniAction02" and "aniActiondown"; the bell's "aniAction01",
"aniIdle" and "aniAction02"; the guests' bones "mouth" and "guadian2" (where the think
bubble hangs) and the "aniTea" animations, each of its own length.
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p001_teaparty.json"
IMAGES = "game/p001_teaparty/p001_teaparty/"
SKELETONS = "game/skeleton/p001_teaparty/"
SKELETON_NAMES = ["teacup", "raido", "music", "candle", "teapot", "bell", "bubbles"]
GUESTS = {"monkey": ((120, 200), (150, 110, 70)), "hamster": ((110, 160), (230, 180, 120))}
# The guests' tea animations, each of its own length so a test can tell them apart.
GUEST_ANIMATIONS = [("aniTeaidle", 1.25), ("aniTeaopenidle", 0.9), ("aniTeaeat", 1.5), ("aniTeahappy", 1.7),
                    ("aniTeasinging", 2.0), ("aniTeaangry", 1.45), ("aniTeaproud", 1.9)]
CUP_FILL_SECONDS = 1.2
TEAPOT_ANIMATIONS = [("aniActionup", 0.3), ("aniAction01", 0.4), ("aniActionidle", 0.5), ("aniAction02", 0.35),
                     ("aniActiondown", 0.3)]
BELL_ANIMATIONS = [("aniAction01", 0.6), ("aniIdle", 1.0), ("aniAction02", 0.5)]
# The teapot's spout and the box round it, in its skeleton's space.
SPOUT = (-55, 70)
SPOUT_BOX = [-75, 40, -30, 40, -30, 95, -75, 95]
# Where the three kinds stand on the serving stand (readyPlate3, 4 and 7), and the pieces on a plate.
STAND_PLACES = {3: (120, 50), 4: (120, 150), 7: (120, 250)}
PIECES = [(15, 30), (45, 30), (75, 30)]
# Where the guests start, below their seats (root space).
GUEST_STARTS = [(700, 330), (860, 360), (1020, 330)]
TABLE = (860, 330)
TABLE_SIZE = (520, 300)
COMMON = (40, 60)  # the step layers' place
OFF = (-700, 60)  # where a step layer waits
CLOTHS = 8
PLATE_KINDS = 5
CAKES = 8
CARDS = 4
CHAIRS = 5
RADIOS = 5
BOXES = 6
# Places on the table, seat 1 to 3 (table space).
SEATS = [(-160, 40), (0, 90), (160, 40)]
CHAIR_AT = [(-230, 170), (0, 220), (230, 170)]
COLOURS = [(230, 90, 90), (90, 160, 230), (120, 200, 110), (240, 190, 60), (190, 110, 220),
           (240, 140, 60), (90, 200, 200), (200, 200, 200)]


def img(name):
    return IMAGES + name + ".png"


def layout():
    lay = Layout("p001_teaparty")
    root = lay.root
    for name, visible in (("bg01", True), ("bg02", False)):
        bg = lay.layer(root, name, size=(1363, 768), visible=visible)
        lay.sprite(bg, name + "_picture", img(name), pos=(681.5, 384), scale=(4, 4))
    common = lay.node(root, "common _node", pos=COMMON)
    lay.node(root, "radioNode", pos=(1120, 40))
    lay.node(root, "tissueboxNode", pos=(560, 40))
    lay.node(root, "cakeplateNode", pos=(40, 360))
    del common

    chairs = lay.layer(root, "chairTouchLayer", pos=TABLE)
    for n in range(1, CHAIRS + 1):
        layer = lay.layer(chairs, "chairLayer%d" % n)
        for c in range(1, 4):
            x, y = CHAIR_AT[c - 1]
            chair = lay.sprite(layer, "chair%d" % c, img("chair%02d" % n), pos=(x, y))
            lay.node(chair, "pos", pos=(40, 10))
            lay.sprite(layer, "chair%dshadow" % c, img("frame_chair"), pos=(x, y))
    pets = lay.layer(root, "pet_skelLayer")
    for s, at in enumerate(GUEST_STARTS, 1):
        lay.node(pets, "npcnode%d" % s, pos=at)

    table = lay.layer(root, "table", pos=TABLE)
    lay.sprite(table, "circle_table", img("circle_table"))
    for n in range(1, CLOTHS + 1):
        lay.sprite(table, "tablecloth%02d" % n, img("tablecloth%02d" % n), alpha=0)
    lay.node(table, "maxclothzorder")
    lay.sprite(table, "glow", img("glow"), pos=(-TABLE_SIZE[0] / 2 - 40, 0))
    lay.node(table, "glowEndNode", pos=(TABLE_SIZE[0] / 2 + 40, 0))
    for s, (x, y) in enumerate(SEATS, 1):
        place = lay.layer(table, "plateLayer%d" % s, pos=(x - 45, y - 75), size=(90, 60))
        for k in range(1, PLATE_KINDS + 1):
            lay.sprite(place, "shadow%02d" % k, img("plate%02d_s" % k), pos=(45, 30), visible=False)
        lay.sprite(place, "plateShadows", img("plate_s"), pos=(45, 26), visible=False)
        cup = lay.layer(table, "teacuplayer%d" % s, pos=(x + 35, y - 40), size=(50, 50))
        lay.sprite(cup, "shadow", img("cup_s"), pos=(25, 25), visible=False)
        card = lay.layer(table, "npc_headlayer%d" % s, size=(60, 60))
        lay.sprite(card, "shadow", img("card_s"), pos=(30, 30), visible=False)
        think = lay.sprite(card, "think", img("think"), anchor=(0, 0), visible=False)
        lay.sprite(think, "wannaThing", img("needs02"), pos=(40, 50))
        lay.layer(table, "npcMouseArea%d" % s, pos=(x - 40, y + 100), size=(80, 60))

    cloth = lay.layer(root, "tableclothLayer", pos=OFF, size=(260, 620))
    board = lay.sprite(cloth, "tableclothBoard", img("board"), pos=(130, 310))
    for n in range(1, CLOTHS + 1):
        lay.sprite(board, "tablecloth%02d" % n, img("cloth_small%02d" % n),
                   pos=(70 + 120 * ((n - 1) % 2), 560 - 140 * ((n - 1) // 2)))

    plates = lay.layer(root, "plateLayer", pos=OFF, size=(260, 620))
    for k in range(1, PLATE_KINDS + 1):
        x, y = 70 + 120 * ((k - 1) % 2), 540 - 200 * ((k - 1) // 2)
        lay.sprite(plates, "shadow0%d" % k, img("plate_s"), pos=(x, y - 8))
        for p in range(1, 4):
            plate = lay.sprite(plates, "plate%02d_%d" % (k, p), img("plate%02d" % k), pos=(x, y + 8 * p))
            lay.sprite(plate, "shadow", img("plate_s"), pos=(45, 10))

    cups = lay.layer(root, "teacupLayer", pos=OFF, size=(260, 620))
    for k in range(1, PLATE_KINDS + 1):
        x, y = 70 + 120 * ((k - 1) % 2), 540 - 200 * ((k - 1) // 2)
        for p in range(1, 4):
            at = (x - 30 + 30 * (p - 1), y - 40 * (p - 1))
            lay.sprite(cups, "cupshadow0%d_%d" % (k, p), img("cup_s"), pos=(at[0], at[1] - 20))
            lay.skeleton(cups, "teacup%02d_%d" % (k, p), SKELETONS + "teacup", pos=at, skin="A" if k % 2 else "B",
                         animation="aniUp0", loop=False)

    cakes = lay.layer(root, "cakeLayer", pos=OFF, size=(260, 620))
    for n in range(1, CAKES + 1):
        lay.sprite(cakes, "cake%02d" % n, img("cake%02d" % n),
                   pos=(70 + 120 * ((n - 1) % 2), 560 - 140 * ((n - 1) // 2)))

    heads = lay.layer(root, "npcheadLayer", pos=OFF, size=(260, 620))
    for n in range(1, CARDS + 1):
        lay.sprite(heads, "npcHead%d" % n, img("npcHead%d" % n), pos=(130, 560 - 140 * (n - 1)))

    radios = lay.layer(root, "raidosLayer", pos=(1120, -300))
    for n in range(1, RADIOS + 1):
        lay.sprite(radios, "raidoK%d" % n, img("frame_radio"), pos=(90, 80), visible=n == 1)
        radio = lay.skeleton(radios, "raido%d" % n, SKELETONS + "raido", pos=(90, 80), skin="r%d" % n,
                             visible=n == 1)
        lay.skeleton(radio, "music", SKELETONS + "music", pos=(0, 80), visible=False)

    boxes = lay.layer(root, "tissuebox", pos=(560, -300))
    for n in range(1, BOXES + 1):
        lay.sprite(boxes, "shadow%d" % n, img("box_s"), pos=(80, 40))
        lay.sprite(boxes, "tissuebox0%dshadow" % n, img("frame_box"), pos=(80, 70))
        box = lay.sprite(boxes, "tissuebox0%d" % n, img("tissuebox0%d" % n), pos=(80, 70))
        lay.sprite(box, "tissue", img("tissue"), pos=(50, 70))

    lay.skeleton(root, "candle", SKELETONS + "candle", pos=(TABLE[0], -200), animation="aniAction")
    lay.node(root, "candlePos", pos=(TABLE[0], TABLE[1] - 110))
    for n, y in ((1, 420), (2, 250)):
        pot = lay.layer(root, "teapotLayer%d" % n, pos=(1600, y))
        lay.sprite(pot, "shadow", img("teapot_s"), pos=(0, 0))
        lay.skeleton(pot, "teapot%d" % n, SKELETONS + "teapot", pos=(0, 0))
        lay.node(root, "teapotNode%d" % n, pos=(1250, y))
    lay.skeleton(root, "bell", SKELETONS + "bell", pos=(1500, 660))
    lay.node(root, "bellNode", pos=(1260, 660))
    stand = lay.layer(root, "cakeplateLayer", pos=(-400, 360), size=(240, 300))
    for n in range(1, 9):
        at = STAND_PLACES.get(n, (60 + 60 * ((n - 1) % 3), 40 + 90 * ((n - 1) // 3)))
        plate = lay.sprite(stand, "readyPlate%d" % n, img("plate01"), pos=at, visible=False)
        for p, piece in enumerate(PIECES, 1):
            lay.sprite(plate, "eatcake%d" % p, img("cake%02d" % n), pos=piece, scale=(0.5, 0.5))
    clearing(lay, root)
    return lay.tree()


def part(w, h, colour):
    return shapes.box(w, h, colour, border=(80, 60, 40))


def skeleton(kind):
    """The small prop skeletons: one region that bobs in "aniAction"; the cup's two skins,
    the radio's five, the candle's "aniOpen" and "aniClose"; the cup, teapot and bell as
    the module's text says."""
    size = {"teacup": (60, 50), "raido": (120, 90), "music": (60, 50), "candle": (30, 80), "teapot": (110, 90),
            "bell": (70, 80), "bubbles": (200, 80)}[kind]
    sk = Skeleton(width=size[0], height=size[1])
    sk.bone("root")
    sk.bone("body", parent="root", y=size[1] / 2)
    if kind == "teacup":
        sk.bone("bone", parent="root", y=size[1])
        sk.bone("tea", parent="root", y=size[1] - 12)
    if kind == "teapot":
        sk.bone("guadian", parent="root", x=SPOUT[0], y=SPOUT[1])
    sk.slot("body", "body", attachment="body")
    skins = {"teacup": ["A", "B"], "raido": ["r%d" % n for n in range(1, RADIOS + 1)]}.get(kind, ["default"])
    for i, skin in enumerate(skins):
        sk.region("%s_%s" % (kind, skin), size[0], size[1], part(size[0], size[1], COLOURS[(i + len(kind)) % 8]))
        sk.attach(skin, "body", "body", "%s_%s" % (kind, skin))
    bob = {"body": {"translate": [(0, 0, 0), (0.3, 0, 6), (0.6, 0, 0)]}}
    sk.animation("aniAction", 0.6, bones=bob)
    if kind != "bell":
        sk.animation("aniIdle", 1.0, bones=bob)
    if kind == "teacup":
        # The tea: a flat disc on the rim that grows to full while the cup fills.
        sk.slot("tea", "tea", attachment="tea")
        for skin, colour in (("A", (120, 170, 60)), ("B", (170, 80, 40))):
            sk.region("tea_" + skin, 50, 12, shapes.disc(50, 12, colour))
            sk.attach(skin, "tea", "tea", "tea_" + skin)
        sk.animation("aniUp0", 0.1, bones={"tea": {"scale": [(0, 0, 0), (0.1, 0, 0)]}})
        sk.animation("aniUp", CUP_FILL_SECONDS, bones={"tea": {"scale": [(0, 0, 0), (CUP_FILL_SECONDS, 1, 1)]}})
    if kind == "teapot":
        sk.region("spout", 36, 16, part(36, 16, (200, 200, 220)))
        sk.slot("spout", "guadian", attachment="spout")
        sk.attach("default", "spout", "spout", "spout", x=8)
        sk.box("box", "root", SPOUT_BOX)
        tilt = {"aniAction01": (0, 30), "aniActionidle": (30, 30), "aniAction02": (30, 0)}
        for name, duration in TEAPOT_ANIMATIONS:
            a, b = tilt.get(name, (0, 0))
            lift = {"aniActionup": (0, 12), "aniActiondown": (12, 0)}.get(name, (12, 12))
            sk.animation(name, duration, bones={"body": {"rotate": [(0, a), (duration, b)],
                                                         "translate": [(0, 0, lift[0]), (duration, 0, lift[1])]}})
    if kind == "bell":
        for name, duration in BELL_ANIMATIONS:
            half = round(duration / 2, 3)
            swing = 0 if name == "aniIdle" else 20
            sk.animation(name, duration, bones={"body": {"rotate": [(0, 0), (half, swing), (duration, 0)]}})
    if kind == "bubbles":
        sk.animation("aniIdle01", 1.0, bones={"body": {"scale": [(0, 1, 1), (0.5, 1.1, 1.1), (1.0, 1, 1)]}})
        sk.animation("aniIdle02", 0.8, bones=bob)
    if kind == "candle":
        sk.animation("aniOpen", 0.4, bones={"body": {"scale": [(0, 1, 0.8), (0.4, 1, 1)]}})
        sk.animation("aniClose", 0.4, bones={"body": {"scale": [(0, 1, 1), (0.4, 1, 0.8)]}})
    return sk


def guest(kind):
    """A guest of the table: a body and a head with its mouth; the think bubble hangs on
    "guadian2" above the head."""
    (w, h), colour = GUESTS[kind]
    sk = Skeleton(width=w, height=h)
    sk.bone("root")
    sk.bone("body", parent="root", y=h * 0.3)
    sk.bone("head", parent="body", y=h * 0.45)
    sk.bone("mouth", parent="head", y=-12)
    sk.bone("guadian2", parent="head", x=w * 0.4, y=h * 0.3)
    sk.region(kind + "_body", int(w * 0.8), int(h * 0.6), shapes.disc(int(w * 0.8), int(h * 0.6), colour,
                                                                      border=(60, 40, 20), width=3))
    sk.region(kind + "_head", int(w * 0.6), int(h * 0.4), shapes.disc(int(w * 0.6), int(h * 0.4), colour,
                                                                      border=(60, 40, 20), width=3))
    sk.region(kind + "_mouth", 24, 12, shapes.disc(24, 12, (150, 40, 40)))
    for slot, bone in (("body", "body"), ("head", "head"), ("mouth", "mouth")):
        sk.slot(slot, bone, attachment=kind + "_" + slot)
        sk.attach("default", slot, kind + "_" + slot, kind + "_" + slot)
    for name, duration in GUEST_ANIMATIONS:
        half = round(duration / 2, 3)
        sk.animation(name, duration, bones={"head": {"rotate": [(0, 0), (half, 8), (duration, 0)]}})
    return sk


def generate(pack):
    w, h = 341, 192
    pack.png(img("bg01"), w, h, lambda x, y: (250, 236, 210, 255) if y < 130 else (190, 150, 110, 255))
    pack.png(img("bg02"), w, h, lambda x, y: (220, 236, 250, 255) if y < 130 else (150, 170, 210, 255))
    pack.png(img("circle_table"), *TABLE_SIZE, shapes.disc(*TABLE_SIZE, (200, 150, 100), border=(120, 80, 50), width=8))
    for n in range(1, CLOTHS + 1):
        pack.png(img("tablecloth%02d" % n), TABLE_SIZE[0] - 20, TABLE_SIZE[1] - 20,
                 shapes.disc(TABLE_SIZE[0] - 20, TABLE_SIZE[1] - 20, COLOURS[n - 1], border=(255, 255, 255), width=6))
        pack.png(img("cloth_small%02d" % n), 100, 100, part(100, 100, COLOURS[n - 1]))
    pack.png(img("glow"), 60, 300, lambda x, y: (255, 255, 255, 120))
    pack.png(img("board"), 260, 600, shapes.box(260, 600, (160, 110, 70), border=(100, 70, 40), width=6))
    for k in range(1, PLATE_KINDS + 1):
        pack.png(img("plate%02d" % k), 90, 60, shapes.disc(90, 60, COLOURS[k - 1], border=(255, 255, 255), width=4))
        pack.png(img("plate%02d_s" % k), 90, 60, shapes.ring(90, 60, COLOURS[k - 1], 4))
    pack.png(img("plate_s"), 90, 40, shapes.disc(90, 40, (0, 0, 0, 60)))
    pack.png(img("cup_s"), 50, 24, shapes.disc(50, 24, (0, 0, 0, 60)))
    pack.png(img("card_s"), 60, 60, shapes.ring(60, 60, (255, 255, 255), 4))
    pack.png(img("box_s"), 120, 30, shapes.disc(120, 30, (0, 0, 0, 60)))
    for n in range(1, CAKES + 1):
        pack.png(img("cake%02d" % n), 60, 50, shapes.disc(60, 50, COLOURS[n - 1], border=(120, 60, 40), width=3))
        pack.png(img("cake%02d_s" % n), 60, 24, shapes.disc(60, 24, (0, 0, 0, 60)))
    for n in (2, 5):
        pack.png(img("cake%02d_02_s" % n), 40, 20, shapes.disc(40, 20, (0, 0, 0, 60)))
    for n in range(1, CARDS + 1):
        pack.png(img("npcHead%d" % n), 60, 60, shapes.disc(60, 60, COLOURS[n + 3], border=(255, 255, 255), width=3))
    for n in range(1, CHAIRS + 1):
        pack.png(img("chair%02d" % n), 80, 90, part(80, 90, COLOURS[n + 2]))
    for name, size in (("frame_chair", (90, 100)), ("frame_radio", (130, 100)), ("frame_box", (110, 80))):
        pack.png(img(name), *size, shapes.ring(*size, (255, 255, 255), 4))
    for n in range(1, BOXES + 1):
        pack.png(img("tissuebox0%d" % n), 100, 70, part(100, 70, COLOURS[n]))
    pack.png(img("tissue"), 40, 30, shapes.box(40, 30, (255, 255, 255)))
    pack.png(img("teapot_s"), 110, 30, shapes.disc(110, 30, (0, 0, 0, 60)))
    pack.png(img("think"), 110, 100, shapes.disc(110, 100, (255, 255, 255), border=(120, 120, 120), width=3))
    for n in range(1, CAKES + 1):
        colour = COLOURS[n - 1]
        pack.png(img("%02d" % n), 24, 20, shapes.disc(24, 20, colour, border=(120, 60, 40), width=2))
        for bites, width in ((1, 44), (2, 30)):
            pack.png(img("cake%02d_%02d" % (n, bites)), width, 50 - 10 * bites,
                     shapes.disc(width, 50 - 10 * bites, colour, border=(120, 60, 40), width=3))
    for n, colour in ((2, (120, 170, 60)), (3, (170, 80, 40))):
        pack.png(img("needs%02d" % n), 50, 50, shapes.disc(50, 50, colour, border=(250, 250, 250), width=5))
    pack.plist("particles/smoke.plist", particle.burst("spark.png", (0.9, 0.9, 0.9, 0.8), count=16, speed=60.0))
    for kind in SKELETON_NAMES:
        skeleton(kind).write(pack, SKELETONS + kind)
    for kind in GUESTS:
        guest(kind).write(pack, SKELETONS + kind)
    clearing_pictures(pack)
    pack.json(LAYOUT, layout())


# ---- the clearing ----

TUB = (240, 200)
TUB_AT = (60, 240)  # where the tub stands while the table is cleared
DISH_PLACES = [(50, 70), (120, 70), (190, 70), (50, 130), (120, 130), (190, 130)]
TEAS = [(200, 140, 60), (120, 70, 40)]  # the teapot tagged 0, then 1


def clearing(lay, root):
    lay.node(root, "dishesplateLayer_note", pos=TUB_AT)
    tub = lay.layer(root, "dishesplateLayer", pos=(1500, TUB_AT[1]), size=TUB)
    lay.sprite(tub, "dishesplate", img("dishesplate"), pos=(TUB[0] / 2, TUB[1] / 2))
    lay.layer(tub, "dishArea", size=TUB)
    for n, at in enumerate(DISH_PLACES, 1):
        lay.node(tub, "dishNode%d" % n, pos=at)
    lay.skeleton(tub, "bubbles", SKELETONS + "bubbles", pos=(TUB[0] / 2, TUB[1] - 20))


def clearing_pictures(pack):
    pack.png(img("dishesplate"), *TUB, shapes.box(*TUB, (150, 190, 220), border=(80, 110, 140), width=8))
    for n, colour in enumerate(TEAS, 1):
        pack.png(img("stainsdesk0%d" % n), 110, 60, shapes.disc(110, 60, colour + (200,)))
        pack.png(img("stains0%d" % n), 40, 30, shapes.box(40, 30, colour))
    pack.plist("particles/waterdrop.plist", particle.burst("spark.png", (0.5, 0.8, 1.0, 1.0), duration=0.3))
