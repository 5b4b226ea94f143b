"""The sky mirror: the layout "game/json/p008_skymirror.json", the fairy and the pop-up
thing skeletons, the stars, the sky pictures and the particles.

Layout (1363 x 768, bottom to top):
- "bg01" (the night sky) holds the back layers "bg01_back" (x 0) and "bg01_back_1"
  (x -1363) and the hills "bg_mid1" to "bg_mid4" (512 wide, x -512 to 1024); "bg02" (the
  super-mode sky, hidden) holds "bg02_back", "bg02_back_0" and hills of the same names. The
  scroll wraps them exactly there, so each pair and each row of four covers the screen.
- "things01" (a skeleton, hidden: it pops up between "thing1Left" and "thing1Right"),
  "things02" (a sprite on a fixed loop) and "things03" to "things07" (sprites drifting one
  at a time), all waiting off the left edge.
- "cloud01N" and "cloud02N" (1363 wide strips, anchored on their left) and the super-mode
  strips "cloud01S" and "cloud02S" (hidden).
- "starLayer" (the normal stars' parent), "obstaclearea1" to "obstaclearea4" (one picture
  each, waiting off screen), "touchNpcLayer" (off the left edge: the fairy's touch area,
  holding the skeleton "npcAni" with its catching area "starArea" and the hint finger's
  start "beginPos", and the particle "fairy"), the star figures "starLove", "starSmile",
  "starTree", "starStar" (off the left edge; their stars are sprites), "noviceStar",
  "warning" (hidden), and the markers "noviceNpcNode", "normalStarY1", "normalStarY2",
  "waringNodeX", "waringNodeY", "thing1Left", "thing1Right" and "progressBar_pos".

Fairy "game/skeleton/p008_skymirror/fairy": "aniIdle" (1.0 s) and "aniActiondizzy1" to
"aniActiondizzy3" (0.5 s each). Thing "game/skeleton/p008_skymirror/things01": "aniIdle"
(2.4 s) grows it from nothing, holds it and shrinks it away.
"""
import math

from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p008_skymirror.json"
IMAGES = "game/p008_skymirror/"
FAIRY = "game/skeleton/p008_skymirror/fairy"
THING1 = "game/skeleton/p008_skymirror/things01"
W, H = 1363, 768
# Sky pictures are drawn at a quarter of their size and shown four times as large.
SKY_SCALE = 4
STAR_COLOURS = [(255, 230, 90), (255, 170, 70), (150, 230, 255), (255, 140, 200), (170, 255, 150)]
# Figure: (x, y) of each star in a 420 x 360 layer.
FIGURE_SIZE = (420, 360)
FIGURE_X = -480  # off the left edge; the 1900 move carries it past the right one


def _heart():
    pts = []
    for i in range(14):
        t = 2 * math.pi * i / 14
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((210 + x * 11, 190 + y * 11))
    return pts


def _smile():
    pts = [(210 + 150 * math.cos(2 * math.pi * i / 12), 180 + 150 * math.sin(2 * math.pi * i / 12)) for i in range(12)]
    pts += [(160, 230), (260, 230)]
    pts += [(210 + 80 * math.cos(math.pi * (1.15 + 0.7 * i / 4)), 160 + 80 * math.sin(math.pi * (1.15 + 0.7 * i / 4)))
            for i in range(5)]
    return pts


def _tree():
    pts = [(210, 330)]
    for i in range(1, 5):
        pts += [(210 - 38 * i, 330 - 55 * i), (210 + 38 * i, 330 - 55 * i)]
    pts += [(210 - 76, 110), (210, 110), (210 + 76, 110), (210, 60), (210, 20)]
    return pts


def _star():
    pts = []
    for i in range(10):
        a = math.pi / 2 + math.pi * i / 5
        r = 170 if i % 2 == 0 else 70
        pts.append((210 + r * math.cos(a), 180 + r * math.sin(a)))
    for i in range(0, 10, 2):
        a0, a1 = math.pi / 2 + math.pi * i / 5, math.pi / 2 + math.pi * (i + 1) / 5
        pts.append((210 + 120 * math.cos(a0) * 0.5 + 70 * math.cos(a1) * 0.5,
                    180 + 120 * math.sin(a0) * 0.5 + 70 * math.sin(a1) * 0.5))
    return pts


FIGURES = [("starLove", "love", 430, _heart), ("starSmile", "smile", 400, _smile), ("starTree", "tree", 380, _tree),
           ("starStar", "star", 410, _star)]

# Obstacle areas: (size, picture colour, shape).
OBSTACLES = [((180, 120), (200, 200, 210), "disc"), ((220, 110), (230, 90, 80), "box"),
             ((140, 180), (150, 110, 220), "disc"), ((200, 140), (120, 200, 120), "triangle")]
# Drifting things 2 to 7: (picture size, colour, shape, y).
THINGS = [((120, 60), (250, 240, 200), "disc", 640), ((90, 90), (255, 220, 120), "star", 520),
          ((110, 70), (200, 160, 255), "disc", 450), ((80, 80), (140, 220, 255), "star", 690),
          ((140, 50), (255, 200, 230), "disc", 300), ((100, 100), (255, 250, 170), "star", 600)]


def _hash(x, y, salt):
    h = (x * 73856093) ^ (y * 19349663) ^ (salt * 83492791)
    return (h ^ (h >> 13)) & 0xFFFF


def sky(w, h, top, bottom, salt, dots):
    """A vertical gradient with scattered dots (stars), w x h pixels."""
    def pixel(x, y):
        if _hash(x, y, salt) < dots:
            return (255, 255, 230, 255)
        f = y / max(1, h - 1)
        return tuple(int(top[i] + (bottom[i] - top[i]) * f) for i in range(3)) + (255,)
    return pixel


def hills(w, h, colour, cycles):
    """Rolling hills along the bottom, transparent above them; whole cycles across the
    picture, so tiles of any two such pictures meet without a step."""
    fill = tuple(colour) + (255,)

    def pixel(x, y):
        f = x / w
        crest = h * (0.5 - 0.22 * math.sin(2 * math.pi * cycles * f) - 0.08 * math.sin(2 * math.pi * 5 * f))
        return fill if y >= crest else shapes.CLEAR
    return pixel


def cloud_strip(w, h, colour, salt):
    """A few soft puffs spread over a strip."""
    fill = tuple(colour[:3]) + (colour[3] if len(colour) > 3 else 200,)
    puffs = []
    for i in range(6):
        cx = (i + 0.5) * w / 6 + (salt * 37 + i * 53) % 40 - 20
        for dx, dy, r in ((-0.6, 0.15, 0.55), (0, -0.1, 0.8), (0.6, 0.15, 0.55)):
            puffs.append((cx + dx * h, h / 2 + dy * h, r * h / 2))

    def pixel(x, y):
        for cx, cy, r in puffs:
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                return fill
        return shapes.CLEAR
    return pixel


def fairy_skeleton():
    sk = Skeleton(width=120, height=150)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.bone("head", parent="body", y=38)
    sk.bone("wingl", parent="body", x=-20, y=10)
    sk.bone("wingr", parent="body", x=20, y=10)
    sk.region("fairy/wing", 60, 80, shapes.disc(60, 80, (190, 230, 255, 200)))
    sk.region("fairy/body", 44, 70, shapes.triangle(44, 70, (255, 150, 200), "up"))
    sk.region("fairy/head", 40, 40, shapes.disc(40, 40, (255, 225, 190), border=(150, 100, 60), width=2))
    for slot, bone, region, x in (("wingl", "wingl", "fairy/wing", -20), ("wingr", "wingr", "fairy/wing", 20),
                                  ("body", "body", "fairy/body", 0), ("head", "head", "fairy/head", 0)):
        sk.slot(slot, bone, attachment=region)
        sk.attach("default", slot, region, region, x=x)
    flap = {"wingl": {"rotate": [(0, 0), (0.25, 25), (0.5, 0), (0.75, 25), (1.0, 0)]},
            "wingr": {"rotate": [(0, 0), (0.25, -25), (0.5, 0), (0.75, -25), (1.0, 0)]},
            "body": {"translate": [(0, 0, 0), (0.5, 0, 8), (1.0, 0, 0)]}}
    sk.animation("aniIdle", 1.0, bones=flap)
    sk.animation("aniActiondizzy1", 0.5, bones={"body": {"rotate": [(0, 0), (0.25, 20), (0.5, -20)]}})
    sk.animation("aniActiondizzy2", 0.5, bones={"body": {"rotate": [(0, -20), (0.25, 20), (0.5, -20)]},
                                                "head": {"rotate": [(0, 0), (0.25, 30), (0.5, 0)]}})
    sk.animation("aniActiondizzy3", 0.5, bones={"body": {"rotate": [(0, -20), (0.5, 0)]}})
    return sk


def thing1_skeleton():
    sk = Skeleton(width=120, height=120)
    sk.bone("root")
    sk.bone("moon", parent="root")
    sk.region("things01/moon", 110, 110, shapes.disc(110, 110, (255, 245, 170), border=(220, 190, 90), width=4))
    sk.slot("moon", "moon", attachment="things01/moon")
    sk.attach("default", "moon", "things01/moon", "things01/moon")
    sk.animation("aniIdle", 2.4, bones={"moon": {"scale": [(0, 0, 0), (0.4, 1.1, 1.1), (0.6, 1, 1), (2.0, 1, 1),
                                                           (2.4, 0, 0)]}})
    return sk


def layout():
    lay = Layout("p008_skymirror")
    root = lay.root
    for sky_name, backs, tint in (("bg01", ("bg01_back", "bg01_back_1"), "night"),
                                  ("bg02", ("bg02_back", "bg02_back_0"), "magic")):
        bg = lay.layer(root, sky_name, size=(W, H), visible=sky_name == "bg01")
        for i, name in enumerate(backs):
            back = lay.layer(bg, name, pos=(-W * i, 0), size=(W, H))
            lay.sprite(back, name + "_img", IMAGES + "%s_back%d.png" % (tint, i + 1), anchor=(0, 0),
                       scale=(SKY_SCALE, SKY_SCALE))
        for i in range(1, 5):
            mid = lay.layer(bg, "bg_mid%d" % i, pos=(-512 + 512 * (i - 1), 0), size=(512, 260))
            lay.sprite(mid, "%s_mid%d_img" % (sky_name, i), IMAGES + "%s_mid.png" % tint,
                       anchor=(0, 0), scale=(SKY_SCALE, SKY_SCALE))
    lay.skeleton(root, "things01", THING1, pos=(600, 560), visible=False, tag=1)
    for n, (_, _, _, y) in enumerate(THINGS, start=2):
        lay.sprite(root, "things%02d" % n, IMAGES + "things%02d.png" % n, pos=(-160, y), tag=n)
    lay.node(root, "thing1Left", pos=(250, 560))
    lay.node(root, "thing1Right", pos=(1110, 560))
    for n, y in ((1, 560), (2, 240)):
        lay.sprite(root, "cloud0%dN" % n, IMAGES + "cloud0%dN.png" % n, pos=(-W * (n - 1) / 2, y), anchor=(0, 0.5))
        lay.sprite(root, "cloud0%dS" % n, IMAGES + "cloud0%dS.png" % n, pos=(-W * (n - 1) / 2, y), anchor=(0, 0.5),
                   visible=False)

    lay.layer(root, "starLayer", size=(W, H))
    for n, ((w, h), _, _) in enumerate(OBSTACLES, start=1):
        area = lay.layer(root, "obstaclearea%d" % n, pos=(-700, 100 + 150 * n), size=(w, h))
        lay.sprite(area, "obstacle%d" % n, IMAGES + "obstacle%d.png" % n, pos=(w / 2, h / 2))

    npc = lay.layer(root, "touchNpcLayer", pos=(-260, 300), size=(140, 170))
    ani = lay.skeleton(npc, "npcAni", FAIRY, pos=(70, 70), animation="aniIdle")
    lay.layer(ani, "starArea", pos=(-45, -40), size=(90, 110))
    lay.node(ani, "beginPos", pos=(0, 10))
    lay.particle(npc, "fairy", "particles/p008_fairy.plist", pos=(70, 90))

    for name, word, _, points in FIGURES:
        fig = lay.layer(root, name, pos=(FIGURE_X, 200), size=FIGURE_SIZE)
        for i, (x, y) in enumerate(points(), start=1):
            lay.sprite(fig, "%s%02d" % (word, i), IMAGES + "figure_star.png", pos=(round(x, 1), round(y, 1)))

    lay.sprite(root, "noviceStar", IMAGES + "star01.png", pos=(-100, 384), scale=(1.2, 1.2))
    lay.sprite(root, "warning", IMAGES + "warning.png", pos=(80, 384), visible=False)
    lay.node(root, "noviceNpcNode", pos=(300, 384))
    lay.node(root, "normalStarY1", pos=(0, 140))
    lay.node(root, "normalStarY2", pos=(0, 640))
    lay.node(root, "waringNodeX", pos=(70, 0))
    lay.node(root, "waringNodeY", pos=(0, 130))
    lay.node(root, "progressBar_pos", pos=(0, 0))
    return lay.tree()


def generate(pack):
    quarter = (W // SKY_SCALE + 1, H // SKY_SCALE)
    pack.png(IMAGES + "night_back1.png", *quarter, sky(*quarter, (10, 20, 60), (40, 60, 120), 1, 300))
    pack.png(IMAGES + "night_back2.png", *quarter, sky(*quarter, (10, 20, 60), (40, 60, 120), 2, 300))
    pack.png(IMAGES + "magic_back1.png", *quarter, sky(*quarter, (60, 20, 90), (160, 70, 150), 3, 500))
    pack.png(IMAGES + "magic_back2.png", *quarter, sky(*quarter, (60, 20, 90), (160, 70, 150), 4, 500))
    mid = (128, 65)
    pack.png(IMAGES + "night_mid.png", *mid, hills(*mid, (20, 50, 70), 2))
    pack.png(IMAGES + "magic_mid.png", *mid, hills(*mid, (90, 40, 110), 2))
    for n in (1, 2):
        pack.png(IMAGES + "cloud0%dN.png" % n, W, 140, cloud_strip(W, 140, (200, 210, 240, 170), n))
        pack.png(IMAGES + "cloud0%dS.png" % n, W, 140, cloud_strip(W, 140, (255, 200, 240, 190), n + 2))
    for i, colour in enumerate(STAR_COLOURS, start=1):
        pack.png(IMAGES + "star%02d.png" % i, 56, 56, shapes.star(56, 56, colour))
    pack.png(IMAGES + "figure_star.png", 40, 40, shapes.star(40, 40, (255, 250, 200)))
    pack.png(IMAGES + "warning.png", 90, 90, shapes.over(shapes.text(90, 90, "0", (255, 255, 255)),
                                                         shapes.triangle(90, 90, (240, 60, 50), "up")))
    for n, ((w, h), colour, shape) in enumerate(OBSTACLES, start=1):
        if shape == "box":
            pixel = shapes.box(w, h, colour, border=(90, 40, 40), width=4)
        elif shape == "triangle":
            pixel = shapes.triangle(w, h, colour, "right")
        else:
            pixel = shapes.disc(w, h, colour, border=(80, 80, 90), width=4)
        pack.png(IMAGES + "obstacle%d.png" % n, w, h, pixel)
    for n, ((w, h), colour, shape, _) in enumerate(THINGS, start=2):
        pack.png(IMAGES + "things%02d.png" % n, w, h, shapes.star(w, h, colour) if shape == "star"
                 else shapes.disc(w, h, colour))
    fairy_skeleton().write(pack, FAIRY)
    thing1_skeleton().write(pack, THING1)
    pack.plist("particles/eatstar.plist", particle.burst("spark.png", (1.0, 0.95, 0.5, 1.0), count=24))
    pack.plist("particles/follow.plist", particle.burst("spark.png", (1.0, 1.0, 0.8, 1.0), duration=0.5, count=16,
                                                        speed=60.0, size=14.0))
    pack.plist("particles/p008_fairy.plist", particle.flow("spark.png", (0.8, 0.9, 1.0, 1.0), rate=14.0, speed=30.0,
                                                           size=12.0))
    pack.json(LAYOUT, layout())
