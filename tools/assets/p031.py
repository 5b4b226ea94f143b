"""The dressing room: the layout "game/json/p031_cloth.json", the hanger skeleton, the
pictures of every wardrobe item and the two dressing particles.

Layout (1363 x 768, in draw order):
- "bg", the curtains "leftSp" and "rightSp" (the scene puts them 175 outside the screen's
  edges, so only their inner fringe shows);
- "npcLayer" with the four places "leftBackPos", "rightBackPos", "leftFrontPos" and
  "rightFrontPos" (front places larger and drawn later); the figures join that layer;
- the wardrobe frame, then "touchArea" (a PAGE_W x PAGE_H layer, the carousel's window) and
  "clothScroll" at the same origin, holding the two full wardrobes "clothScrollgirl" and
  "clothScrollboy" (36 items, page p at x = (p - 1) * PAGE_W) and the two page layers
  "clothScrollShow" (x 0) and "clothScrollHide" (x PAGE_W) of four items each;
- the name plates "stagenela" and "stagetoibn" (same place; children "levelLb" and the
  left-anchored bar "expBar", whose x scale is the fill);
- "btn" with the camera button "camera_btn"; "headLayer" with the exchange buttons
  "head_tobin" (carrying the badge "headNew") and "head_nela".

Every item layer "item%02d" holds "hanger" (the hanger skeleton), "itemThing" (the picture),
"lock" with its label "Textlock", and "light" (the new mark). Item ids run (page - 1) * 4 +
type + 1, types 0 clothes, 1 hat, 2 accessory, 3 shoes. A page's hangers hang on one rail;
the wardrobe's hangers sit lower by the offset the scene adds per type (52, 33, 33, 0), so
both show the pictures under their hooks.

Hanger skeleton "game/skeleton/p031_cloth/hanger": the bone "hook" turns, its child
"guadian" (where the picture hangs) swings with it; "aniTurn" 0.5 s, "aniActionL03" 0.9 s,
"aniActionR03" 0.95 s.

Pictures "game/p031_cloth/cloth/PART_g/NN.png" and "PART_b/NN.png" (PART cloth, head, item,
shoes by type): the finish dialog's module writes those of the rows a level grants; this
module writes the rest (pages 1 and 2) in the same look.
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets import finish
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p031_cloth.json"
HANGER = "game/skeleton/p031_cloth/hanger"
IMAGES = "game/p031_cloth/"
PAGES = 9
PARTS = ["cloth", "head", "item", "shoes"]  # by item type
PAGE_W, PAGE_H = 560, 240
AREA = (401, 292)  # the window's lower left corner
RAIL = 224  # the page hangers' hooks, in the item layer's space
HANGER_DROP = [52, 33, 33, 0]  # by type: how much higher a page hangs than its wardrobe
SLOT_X = [70, 210, 350, 490]
GUADIAN = -34  # the picture's bone, below the hook
# By type: the wardrobe picture's scale and rotation (shoes lie on their side).
PICTURE_LOOK = [(0.8, 0), (0.85, 0), (1.0, 0), (0.8, -90)]
PLATE = (340, 84)
BAR = (180, 20)
HEAD = 88
PLACES = [("leftBackPos", (236, 176), 0.7), ("rightBackPos", (1127, 176), 0.7),
          ("leftFrontPos", (250, 70), 1.0), ("rightFrontPos", (1113, 70), 1.0)]
SEX = {"g": "girl", "b": "boy"}


def picture_file(page, kind, sex):
    return IMAGES + "cloth/%s_%s/%02d.png" % (PARTS[kind], sex, page)


def picture_height(kind):
    w, h, _ = finish.PRIZE_LOOKS[PARTS[kind]]
    scale, rotation = PICTURE_LOOK[kind]
    return (w if rotation else h) * scale


def item(lay, parent, name, x, page, kind, sex, wardrobe):
    """One item layer; the wardrobe's carry their page's picture, a page's a placeholder."""
    layer = lay.layer(parent, name, pos=(x, 0))
    hanger_y = RAIL - HANGER_DROP[kind] if wardrobe else RAIL
    lay.skeleton(layer, "hanger", HANGER, pos=(0, hanger_y))
    scale, rotation = PICTURE_LOOK[kind]
    centre = RAIL + GUADIAN - 4 - picture_height(kind) / 2
    lay.sprite(layer, "itemThing", picture_file(page, kind, sex), pos=(0, centre), scale=(scale, scale),
               rotation=rotation)
    lock = lay.sprite(layer, "lock", IMAGES + "lock.png", pos=(0, centre), visible=False)
    lay.label(lock, "Textlock", "Lv.", pos=(28, -14), font_size=22, colour=(120, 60, 20), visible=False)
    lay.sprite(layer, "light", IMAGES + "new.png", pos=(44, centre + 40), visible=False)


def layout():
    lay = Layout("p031_cloth")
    root = lay.root
    lay.sprite(root, "bg", IMAGES + "bg.png", pos=(681.5, 384), scale=(4, 4))
    lay.sprite(root, "leftSp", IMAGES + "curtain.png", pos=(0, 384))
    lay.sprite(root, "rightSp", IMAGES + "curtain.png", pos=(1363, 384), FlipX=True)
    npcs = lay.layer(root, "npcLayer")
    for name, pos, scale in PLACES:
        lay.node(npcs, name, pos=pos, scale=(scale, scale))

    lay.sprite(root, "wardrobe", IMAGES + "wardrobe.png", pos=(AREA[0] + PAGE_W / 2, AREA[1] + PAGE_H / 2))
    lay.layer(root, "touchArea", pos=AREA, size=(PAGE_W, PAGE_H))
    scroll = lay.layer(root, "clothScroll", pos=AREA)
    for sex in ("g", "b"):
        wardrobe = lay.layer(scroll, "clothScroll" + SEX[sex])
        for page in range(1, PAGES + 1):
            for kind in range(4):
                item(lay, wardrobe, "item%02d" % ((page - 1) * 4 + kind + 1), (page - 1) * PAGE_W + SLOT_X[kind],
                     page, kind, sex, True)
    for name, x in (("clothScrollShow", 0), ("clothScrollHide", PAGE_W)):
        page = lay.layer(scroll, name, pos=(x, 0))
        for kind in range(4):
            item(lay, page, "item%02d" % (kind + 1), SLOT_X[kind], 1, kind, "g", False)

    for name, sex in (("stagenela", "g"), ("stagetoibn", "b")):
        plate = lay.sprite(root, name, IMAGES + "stage_%s.png" % SEX[sex], pos=(681.5, 668))
        lay.label(plate, "levelLb", "Lv.1", pos=(70, PLATE[1] / 2), font_size=28, colour=(255, 255, 255))
        lay.sprite(plate, "expBg", IMAGES + "exp_bg.png", pos=(135 + BAR[0] / 2, PLATE[1] / 2))
        lay.sprite(plate, "expBar", IMAGES + "exp_bar.png", pos=(135, PLATE[1] / 2), anchor=(0, 0.5))

    buttons = lay.layer(root, "btn")
    lay.sprite(buttons, "camera_btn", "button/camera.png", pos=(1295, 90))
    heads = lay.layer(root, "headLayer", pos=(58, 710))
    boy = lay.sprite(heads, "head_tobin", IMAGES + "head_tobin.png", pos=(HEAD / 2 + 60, 0))
    lay.sprite(boy, "headNew", IMAGES + "head_new.png", pos=(HEAD - 8, HEAD - 8), visible=False)
    lay.sprite(heads, "head_nela", IMAGES + "head_nela.png", pos=(HEAD / 2 + 60, 0), visible=False)
    return lay.tree()


def hanger():
    sk = Skeleton(width=110, height=50)
    sk.bone("root")
    sk.bone("hook", parent="root")
    sk.bone("guadian", parent="hook", y=GUADIAN)
    sk.region("hanger", 110, 44, shapes.over(shapes.ring(110, 88, (120, 90, 60), 6),
                                            shapes.triangle(110, 44, (160, 120, 80), "up")))
    sk.slot("hanger", "hook", attachment="hanger")
    sk.attach("default", "hanger", "hanger", "hanger", y=-20)
    sk.animation("aniTurn", 0.5, bones={"hook": {"rotate": [(0, 0), (0.15, 20), (0.35, -20), (0.5, 0)]}})
    sk.animation("aniActionL03", 0.9, bones={"hook": {"rotate": [(0, 0), (0.3, 14), (0.6, -6), (0.9, 0)]}})
    sk.animation("aniActionR03", 0.95, bones={"hook": {"rotate": [(0, 0), (0.3, -14), (0.6, 6), (0.95, 0)]}})
    return sk


def generate(pack):
    for page in range(1, PAGES + 1):
        granted = {(p, PARTS.index(part)) for p, _, part in finish.prize_rows()}
        for kind in range(4):
            if (page, kind) in granted:
                continue  # the finish dialog's module writes it
            for sex in SEX:
                w, h, pixel = finish.prize_picture(PARTS[kind], page, sex)
                pack.png(picture_file(page, kind, sex), w, h, pixel)
    pack.png(IMAGES + "bg.png", 341, 192,
             lambda x, y: (246, 232, 214, 255) if y < 132 else (196, 160, 120, 255))
    pack.png(IMAGES + "curtain.png", 480, 768, shapes.box(480, 768, (170, 40, 60), border=(120, 20, 40), width=6))
    pack.png(IMAGES + "wardrobe.png", PAGE_W + 40, PAGE_H + 40,
             shapes.box(PAGE_W + 40, PAGE_H + 40, (236, 222, 196), border=(130, 90, 50), width=20))
    pack.png(IMAGES + "lock.png", 56, 64, shapes.box(56, 64, (200, 170, 60), border=(110, 80, 20), width=4))
    pack.png(IMAGES + "new.png", 40, 40, shapes.star(40, 40, (255, 80, 80)))
    for sex, colour in finish.SEX_COLOURS.items():
        pack.png(IMAGES + "stage_%s.png" % SEX[sex], PLATE[0], PLATE[1],
                 shapes.box(PLATE[0], PLATE[1], colour, border=(255, 255, 255), width=4))
    pack.png(IMAGES + "exp_bg.png", BAR[0] + 6, BAR[1] + 6, shapes.box(BAR[0] + 6, BAR[1] + 6, (80, 60, 50)))
    pack.png(IMAGES + "exp_bar.png", BAR[0], BAR[1], shapes.box(BAR[0], BAR[1], (250, 210, 60)))
    pack.png(IMAGES + "head_tobin.png", HEAD, HEAD,
             shapes.disc(HEAD, HEAD, finish.SEX_COLOURS["b"], border=(255, 255, 255), width=4))
    pack.png(IMAGES + "head_nela.png", HEAD, HEAD,
             shapes.disc(HEAD, HEAD, finish.SEX_COLOURS["g"], border=(255, 255, 255), width=4))
    pack.png(IMAGES + "head_new.png", 30, 30, shapes.disc(30, 30, (250, 60, 60), border=(255, 255, 255)))
    hanger().write(pack, HANGER)
    pack.json(LAYOUT, layout())
    pack.plist("particles/changegirl.plist", particle.burst("spark.png", (1.0, 0.6, 0.8, 1.0), count=40))
    pack.plist("particles/changeboy.plist", particle.burst("spark.png", (0.5, 0.7, 1.0, 1.0), count=40))
