"""The finish dialog: the layout "game/json/p021_finish.json", the cheering head and the
prize holder skeletons, and the prize pictures of the clothes that levels grant.

Layout (a 760 x 600 layer; the dialog centres it in the window):
- "headLayer" (hidden) holds the head skeleton "headSke" near the top;
- "progressLayer" (a size-less layer, so presets scale it about the bar's centre) holds the
  bar frame, the fill "frame_add" (in a layer of its own), a star cap over the fill's empty
  part (its left 10.828 %) and the label "levelLb";
- "itemSke01" to "itemSke04" and "icon01" to "icon04": the prize holders and their icons,
  placed every frame on the head's bones, so where the layout puts them does not matter;
- "iconArea": a 110 x 110 layer, the box every prize icon is fitted into;
- "closeBtn": the OK button at the bottom (no tag: the back key closes the dialog itself).

Head skeleton "game/skeleton/p021_finish/head": skins "skin1" to "skin4" (a face of its own
colour, showing the skin's number), animations "aniIn" (0.8 s) and "aniIdle" (1.2 s), bones
"guadian1" to "guadian4" in a row under the face. Item skeleton
"game/skeleton/p021_finish/item": "aniFinish" (0.6 s) grows the holder from nothing; the
icon sits on the bone "guadian5".

Prize pictures "game/p031_cloth/cloth/PART_g/NN.png" and "PART_b/NN.png" for every clothes
row a level grants (read from the clothes table). Each part has its own size against the
icon box, so the fitting shows: "cloth" is larger both ways, "head" only wider, "shoes"
only taller and "item" smaller.
"""
import os
import re

from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

LAYOUT = "game/json/p021_finish.json"
HEAD = "game/skeleton/p021_finish/head"
ITEM = "game/skeleton/p021_finish/item"
IMAGES = "game/p021_finish"
SIZE = (760, 600)
ICON_AREA = (110, 110)
BAR = (400, 28)
EMPTY_PART = 0.10828  # the bar's share hidden under its star cap

# Skin: face colour.
SKINS = {"skin1": (250, 210, 80), "skin2": (250, 160, 70), "skin3": (120, 210, 110), "skin4": (120, 170, 240)}
# The head's bones that carry the four prize holders, in the head's space.
HOLDER_BONES = [(-240, -90), (-80, -90), (80, -90), (240, -90)]
# Part: (width, height, shape) of its prize pictures.
PRIZE_LOOKS = {"cloth": (150, 130, "box"), "head": (130, 90, "disc"), "shoes": (100, 140, "triangle"),
               "item": (90, 90, "star")}
SEX_COLOURS = {"g": (240, 120, 170), "b": (90, 140, 230)}


def prize_rows():
    """(page, item, part) of every clothes row that a level grants (unlock type 2)."""
    path = os.path.join(ROOT, "app", "config", "tables", "cloth_template.cpp")
    with open(path, encoding="utf-8") as f:
        rows = re.findall(r'\{"cloth(\d\d):(\d\d)",\s*(\d+),\s*(\d+),\s*"(\w*)"\}', f.read())
    granted = [(int(p), int(q), part) for p, q, kind, _, part in rows if kind == "2"]
    if not granted:
        raise SystemExit("gen-assets: no granted clothes rows in app/config/tables/cloth_template.cpp")
    return granted


def prize_picture(part, page, sex):
    w, h, shape = PRIZE_LOOKS[part]
    colour = SEX_COLOURS[sex]
    if shape == "box":
        back = shapes.box(w, h, colour, border=(60, 60, 60), width=3)
    elif shape == "disc":
        back = shapes.disc(w, h, colour, border=(60, 60, 60), width=3)
    elif shape == "triangle":
        back = shapes.triangle(w, h, colour, "up")
    else:
        back = shapes.star(w, h, colour)
    return w, h, shapes.over(shapes.text(w, h, "%02d" % page, (255, 255, 255)), back)


def head_skeleton():
    sk = Skeleton(width=560, height=260)
    sk.bone("root")
    sk.bone("head", parent="root", y=30)
    for i, (x, y) in enumerate(HOLDER_BONES):
        sk.bone("guadian%d" % (i + 1), parent="root", x=x, y=y)
    sk.slot("face", "head", attachment="face")
    for n, (skin, colour) in enumerate(SKINS.items()):
        region = "head/face_%d" % (n + 1)
        sk.region(region, 180, 160, shapes.over(shapes.text(180, 160, str(n + 1), (90, 60, 40)),
                                                shapes.disc(180, 160, colour, border=(90, 60, 40), width=4)))
        sk.attach(skin, "face", "face", region)
    sk.animation("aniIn", 0.8, bones={"head": {"scale": [(0, 0.2, 0.2), (0.5, 1.15, 1.15), (0.8, 1, 1)],
                                               "translate": [(0, 0, 120), (0.5, 0, -10), (0.8, 0, 0)]}})
    sk.animation("aniIdle", 1.2, bones={"head": {"rotate": [(0, 0), (0.6, 5), (1.2, 0)]}})
    return sk


def item_skeleton():
    sk = Skeleton(width=140, height=140)
    sk.bone("root")
    sk.bone("holder", parent="root")
    sk.bone("guadian5", parent="holder", y=4)
    sk.region("item/glow", 140, 140, shapes.star(140, 140, (255, 230, 120), points=8))
    sk.region("item/plate", 118, 118, shapes.disc(118, 118, (255, 255, 255), border=(230, 170, 60), width=4))
    sk.slot("glow", "holder", attachment="item/glow")
    sk.attach("default", "glow", "item/glow", "item/glow")
    sk.slot("plate", "holder", attachment="item/plate")
    sk.attach("default", "plate", "item/plate", "item/plate")
    sk.animation("aniFinish", 0.6, bones={"holder": {"scale": [(0, 0, 0), (0.35, 1.2, 1.2), (0.6, 1, 1)],
                                                     "rotate": [(0, -90), (0.35, 10), (0.6, 0)]}})
    return sk


def layout():
    w, h = SIZE
    lay = Layout("p021_finish", size=SIZE)
    lay.sprite(lay.root, "board", IMAGES + "/board.png", pos=(w / 2, h / 2 - 40))
    head = lay.layer(lay.root, "headLayer", pos=(w / 2, 470), visible=False)
    lay.skeleton(head, "headSke", HEAD, skin="skin1")

    bar = lay.layer(lay.root, "progressLayer", pos=(w / 2, 250), visible=False)
    lay.sprite(bar, "frame_bg", IMAGES + "/frame_bg.png")
    # The fill sits in a layer of its own, so the bar node that replaces it stays under the cap.
    fill = lay.layer(bar, "fillLayer")
    lay.sprite(fill, "frame_add", IMAGES + "/frame_add.png")
    cap = BAR[0] * EMPTY_PART
    lay.sprite(bar, "frame_star", IMAGES + "/frame_star.png", pos=(-BAR[0] / 2 + cap / 2, 0))
    lay.label(bar, "levelLb", "Lv.1", pos=(0, 52), font_size=34, colour=(120, 70, 30))

    for i in range(1, 5):
        lay.skeleton(lay.root, "itemSke%02d" % i, ITEM, pos=(w / 2, 360), visible=False)
    for i in range(1, 5):
        lay.sprite(lay.root, "icon%02d" % i, IMAGES + "/icon.png", pos=(w / 2, 360), visible=False)
    lay.layer(lay.root, "iconArea", pos=(0, 0), size=ICON_AREA)
    lay.sprite(lay.root, "closeBtn", IMAGES + "/ok.png", pos=(w / 2, 80), visible=False)
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "/board.png", 700, 460,
             shapes.box(700, 460, (250, 240, 222), border=(150, 110, 70), width=6))
    pack.png(IMAGES + "/frame_bg.png", BAR[0] + 16, BAR[1] + 16,
             shapes.box(BAR[0] + 16, BAR[1] + 16, (110, 70, 40), border=(70, 40, 20), width=3))
    pack.png(IMAGES + "/frame_add.png", BAR[0], BAR[1], shapes.box(BAR[0], BAR[1], (250, 200, 60)))
    pack.png(IMAGES + "/frame_star.png", 64, 64, shapes.star(64, 64, (255, 170, 40)))
    pack.png(IMAGES + "/icon.png", 80, 80, shapes.box(80, 80, (200, 200, 200), border=(120, 120, 120)))
    pack.png(IMAGES + "/ok.png", 160, 64,
             shapes.over(shapes.text(160, 64, "O", (255, 255, 255)),
                         shapes.box(160, 64, (90, 190, 90), border=(40, 110, 40), width=4)))
    head_skeleton().write(pack, HEAD)
    item_skeleton().write(pack, ITEM)
    pack.json(LAYOUT, layout())
    for page, _, part in prize_rows():
        for sex in SEX_COLOURS:
            w, h, pixel = prize_picture(part, page, sex)
            pack.png("game/p031_cloth/cloth/%s_%s/%02d.png" % (part, sex, page), w, h, pixel)
