"""The tea party: the layout "game/json/p001_teaparty.json", its pictures under
"game/p001_teaparty/p001_teaparty/" and the skeletons of the cups, radios, candle, teapots,
bell, bubbles and the two guests (monkey and hamster).

Layout (1363 x 768), in draw order:
- "bg01" and "bg02" (the egg's background, hidden), "common _node" (where the active step's
  layer stands, left of the table) with the markers "radioNode", "tissueboxNode" and
  "cakeplateNode";
- "table": "circle_table", the large cloths "tablecloth01" to "tablecloth08" (transparent),
  "maxclothzorder" (the z order a spread cloth takes), "glow" and "glowEndNode";
- "chairTouchLayer" with "chairLayer1" to "chairLayer5", each holding "chair1" to "chair3"
  (child "pos": where the seat card sits) and their frames "chair%dshadow";
- the places on the table: "plateLayer%d" (hint outlines "shadow01" to "shadow05" and the
  table shadow "plateShadows"), "teacuplayer%d" (outline "shadow"), "npc_headlayer%d"
  (outline "shadow"), "npcMouseArea%d";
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
- "candle", "teapot1", "teapot2", "bell" (off screen right, it rings in at "bellNode"), "cakeplateLayer" (off screen, the
  serving stand), "readyPlate1" to "readyPlate8" (hidden);
- the clearing: "dishesplateLayer" (the dish tub, off screen right until it comes to
  "dishesplateLayer_note") holding the picture "dishesplate", the drop area "dishArea", the
  places "dishNode1" to "dishNode6" and the soap skeleton "bubbles" ("aniIdle01",
  "aniIdle02"). Stains on the table are "stainsdesk01"/"stainsdesk02" (by the teapot that
  filled the cup), a dirty tissue "stains01"/"stains02"; a thing lands in the tub with
  "particles/waterdrop.plist".
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p001_teaparty.json"
IMAGES = "game/p001_teaparty/p001_teaparty/"
SKELETONS = "game/skeleton/p001_teaparty/"
SKELETON_NAMES = ["teacup", "raido", "music", "candle", "teapot", "bell", "bubbles", "monkey", "hamster"]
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
            lay.skeleton(cups, "teacup%02d_%d" % (k, p), SKELETONS + "teacup", pos=at, skin="A" if k % 2 else "B")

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

    lay.skeleton(root, "candle", SKELETONS + "candle", pos=(TABLE[0], TABLE[1] + 20), animation="aniAction")
    lay.skeleton(root, "teapot1", SKELETONS + "teapot", pos=(1250, 420))
    lay.skeleton(root, "teapot2", SKELETONS + "teapot", pos=(1250, 300))
    lay.skeleton(root, "bell", SKELETONS + "bell", pos=(1500, 660))
    lay.node(root, "bellNode", pos=(1260, 660))
    stand = lay.layer(root, "cakeplateLayer", pos=(-400, 360), size=(240, 300))
    for n in range(1, 9):
        lay.sprite(stand, "readyPlate%d" % n, img("plate01"), pos=(60 + 60 * ((n - 1) % 3), 40 + 90 * ((n - 1) // 3)),
                   visible=False)
    clearing(lay, root)
    return lay.tree()


def part(w, h, colour):
    return shapes.box(w, h, colour, border=(80, 60, 40))


def skeleton(kind):
    """The small prop skeletons: one region that bobs in "aniAction"; the cup's two skins,
    the radio's five, the candle's "aniOpen" and "aniClose"."""
    size = {"teacup": (60, 50), "raido": (120, 90), "music": (60, 50), "candle": (30, 80), "teapot": (110, 90),
            "bell": (70, 80), "bubbles": (200, 80), "monkey": (120, 200), "hamster": (110, 160)}[kind]
    sk = Skeleton(width=size[0], height=size[1])
    sk.bone("root")
    sk.bone("body", parent="root", y=size[1] / 2)
    sk.slot("body", "body", attachment="body")
    skins = {"teacup": ["A", "B"], "raido": ["r%d" % n for n in range(1, RADIOS + 1)]}.get(kind, ["default"])
    for i, skin in enumerate(skins):
        sk.region("%s_%s" % (kind, skin), size[0], size[1], part(size[0], size[1], COLOURS[(i + len(kind)) % 8]))
        sk.attach(skin, "body", "body", "%s_%s" % (kind, skin))
    bob = {"body": {"translate": [(0, 0, 0), (0.3, 0, 6), (0.6, 0, 0)]}}
    sk.animation("aniAction", 0.6, bones=bob)
    sk.animation("aniIdle", 1.0, bones=bob)
    if kind == "bubbles":
        sk.animation("aniIdle01", 1.0, bones={"body": {"scale": [(0, 1, 1), (0.5, 1.1, 1.1), (1.0, 1, 1)]}})
        sk.animation("aniIdle02", 0.8, bones=bob)
    if kind == "candle":
        sk.animation("aniOpen", 0.4, bones={"body": {"scale": [(0, 1, 0.8), (0.4, 1, 1)]}})
        sk.animation("aniClose", 0.4, bones={"body": {"scale": [(0, 1, 1), (0.4, 1, 0.8)]}})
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
    for kind in SKELETON_NAMES:
        skeleton(kind).write(pack, SKELETONS + kind)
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
