"""The cloud catch: the layout "game/json/p009_cloudcatch.json", the ten clouds, the wish
pictures, the big hot-air balloon, the two small balloons with their horns, the riders, the
thought bubbles, the finger that plays the computer and hints the tutorial, the smoke and
star bursts of a changed cloud, and the pictures the layout shows.

Layout (1363 x 768, the design size; the scene base centres it in the window):
- "layer_bg": the sky, one window high and seamless top to bottom (the scene scrolls it
  with a copy of itself 768 higher);
- "layer_ballon" (the scene starts it 300 below): the big balloon "ani_boat" in the
  middle (bones "time03", "time02", "time01" on its basket carry player 1's score, the
  clock and player 2's score; "qiqiu" is the envelope the scene grows), the small
  balloons "ani_balloon_horn01" (left) and "ani_balloon_horn02" (right, mirrored), each
  with its drop area "touch_player0N" (centred on the horn's mouth), its rider ("Nela"
  the girl, "Toibn" the boy) and its thought bubble "ani_want0N" (bone "guadian" holds
  the wish picture; bubble 2 is mirrored);
- "cloud_pos01" (side 1, drifting right) and "cloud_pos02" (side -1): thin strips just
  beyond the left and right edges, so a cloud starts and ends its 1500-unit drift hidden;
- "wrong01", "wrong02", "icon_tip" (an arrow above the girl), "layer_winer" with the
  signs "winer01"/"winer02" and their "Particle", and "layer_select", the mode panel
  with "frame_back", "pve" and "pvp" (each with a label "Text").

Clouds "game/skeleton/p009_cloudcatch/cloud01" to "cloud10" (kind 0 to 9): each its own
colour and kind + 1 dots, with one eye on the side it faces ("aniIdle", "aniClick",
"aniSuction", which shrinks it into the horn). The floating score's font "fonts/praise.ttf"
is the lizard hunt's too: whichever module runs first writes it.
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton
from assets.common import finger_picture
from assets.presets import number_font

LAYOUT = "game/json/p009_cloudcatch.json"
IMAGES = "game/p009_cloudcatch"
SKELETONS = "game/skeleton/p009_cloudcatch"
FINGER = "game/skeleton/common/finger/finger"
W, H = 1363, 768

# Kind k: its colour; the eye sits on the side G_CLOUD_DIR gives it (1 right, -1 left).
CLOUD_COLOURS = [(255, 255, 255), (255, 200, 210), (200, 230, 255), (255, 240, 170), (210, 255, 200),
                 (230, 210, 255), (255, 220, 170), (190, 250, 240), (250, 200, 250), (220, 220, 220)]
CLOUD_DIR = [1, -1, -1, -1, 1, -1, -1, -1, -1, -1]
CLOUD_W, CLOUD_H = 130, 90

HORN_1 = (300, 170)
HORN_2 = (W - 300, 170)
BOAT = (W / 2, 250)
CLOUD_BAND = (380, 300)  # lowest y and height of the spawn strips


def cloud_picture(kind, w, h):
    """A cloud of the kind's colour with kind + 1 dots and an eye on the side it faces."""
    colour = CLOUD_COLOURS[kind]
    lobes = [(0.3, 0.55, 0.28), (0.55, 0.4, 0.32), (0.75, 0.6, 0.24), (0.5, 0.68, 0.3)]
    eye_x = w * (0.72 if CLOUD_DIR[kind] > 0 else 0.28)
    dots = [(w * (i + 1) / (kind + 2), h * 0.78) for i in range(kind + 1)]

    def pixel(x, y):
        u, v = x / w, y / h
        inside = any((u - cx) ** 2 + (v - cy) ** 2 <= r * r for cx, cy, r in lobes)
        if not inside:
            return shapes.CLEAR
        if (x - eye_x) ** 2 + (y - h * 0.42) ** 2 <= (h * 0.09) ** 2:
            return (40, 40, 60, 255)
        if any((x - dx) ** 2 + (y - dy) ** 2 <= (h * 0.045) ** 2 for dx, dy in dots):
            return (90, 110, 160, 255)
        edge = not any((u - cx) ** 2 + (v - cy) ** 2 <= (r - 0.03) ** 2 for cx, cy, r in lobes)
        return (120, 140, 170, 255) if edge else colour + (255,)
    return pixel


def cloud(kind):
    sk = Skeleton(width=CLOUD_W, height=CLOUD_H)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.region("cloud", CLOUD_W, CLOUD_H, cloud_picture(kind, CLOUD_W, CLOUD_H))
    sk.slot("cloud", "body", attachment="cloud")
    sk.attach("default", "cloud", "cloud", "cloud")
    sk.animation("aniIdle", 2.0, bones={"body": {"translate": [(0, 0, 0), (1.0, 0, 6), (2.0, 0, 0)]}})
    sk.animation("aniClick", 0.4, bones={"body": {"scale": [(0, 1, 1), (0.2, 1.12, 0.9), (0.4, 1, 1)]}})
    sk.animation("aniSuction", 0.6, bones={"body": {"scale": [(0, 1, 1), (0.6, 0.05, 0.05)],
                                                    "translate": [(0, 0, 0), (0.6, 0, -30)]}})
    return sk


def boat():
    """The big balloon: the envelope on "qiqiu", the basket below with the clock and scores."""
    sk = Skeleton(width=420, height=470)
    sk.bone("root")
    sk.bone("basket", parent="root", y=-170)
    sk.bone("qiqiu", parent="root", y=40)
    sk.bone("time03", parent="basket", x=-120, y=0)
    sk.bone("time02", parent="basket", x=0, y=0)
    sk.bone("time01", parent="basket", x=120, y=0)
    stripes = shapes.disc(300, 330, (240, 110, 90), border=(150, 60, 40), width=5)

    def envelope(x, y):
        base = stripes(x, y)
        if base[3] and (x // 50) % 2 == 1:
            return (250, 210, 90, 255)
        return base
    sk.region("envelope", 300, 330, envelope)
    sk.region("basket", 360, 90, shapes.box(360, 90, (170, 120, 70), border=(100, 70, 40), width=5))
    sk.region("rope", 6, 110, shapes.box(6, 110, (100, 70, 40)))
    for name, x in (("ropel", -100), ("roper", 100)):
        sk.slot(name, "basket", attachment="rope")
        sk.attach("default", name, "rope", "rope", x=x, y=80)
    sk.slot("envelope", "qiqiu", attachment="envelope")
    sk.attach("default", "envelope", "envelope", "envelope", y=60)
    sk.slot("basket", "basket", attachment="basket")
    sk.attach("default", "basket", "basket", "basket")
    sk.animation("aniIdle", 3.0, bones={"basket": {"rotate": [(0, 0), (1.5, 2), (3.0, 0)]}})
    return sk


def horn():
    """A small balloon with a horn that sucks the clouds in (mouth at the bone "horn")."""
    sk = Skeleton(width=220, height=300)
    sk.bone("root")
    sk.bone("balloon", parent="root", y=110)
    sk.bone("horn", parent="root", y=0)
    sk.region("balloon", 150, 170, shapes.disc(150, 170, (120, 190, 240), border=(50, 100, 160), width=4))
    sk.region("horn", 110, 70, shapes.triangle(110, 70, (250, 200, 80), "down"))
    sk.slot("balloon", "balloon", attachment="balloon")
    sk.attach("default", "balloon", "balloon", "balloon")
    sk.slot("horn", "horn", attachment="horn")
    sk.attach("default", "horn", "horn", "horn", y=30)
    sk.animation("aniAction", 1.0, bones={"balloon": {"scale": [(0, 0.6, 0.6), (0.6, 1.08, 1.08), (1.0, 1, 1)]}})
    sk.animation("aniWork", 1.2, bones={"balloon": {"translate": [(0, 0, 0), (0.6, 0, 8), (1.2, 0, 0)]}})
    sk.animation("aniSuction", 0.6, bones={"horn": {"scale": [(0, 1, 1), (0.3, 1.3, 1.3), (0.6, 1, 1)]}})
    return sk


def rider(colour):
    """A child in a basket: "aniHappy" jumps, "aniUnhappy" droops, "aniWin" waves, "aniFail" sags."""
    sk = Skeleton(width=110, height=150)
    sk.bone("root")
    sk.bone("body", parent="root", y=20)
    sk.bone("head", parent="body", y=60)
    sk.region("body", 70, 60, shapes.box(70, 60, colour, border=(60, 60, 60), width=3))
    sk.region("head", 60, 60, shapes.disc(60, 60, (250, 220, 190), border=(120, 80, 60), width=3))
    sk.region("basket", 100, 50, shapes.box(100, 50, (170, 120, 70), border=(100, 70, 40), width=4))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "body", y=20)
    sk.slot("head", "head", attachment="head")
    sk.attach("default", "head", "head", "head", y=20)
    sk.slot("basket", "root", attachment="basket")
    sk.attach("default", "basket", "basket", "basket", y=0)
    moves = {
        "aniIdle": (1.6, {"head": {"rotate": [(0, 0), (0.8, 5), (1.6, 0)]}}),
        "aniHappy": (1.0, {"body": {"translate": [(0, 0, 0), (0.25, 0, 24), (0.5, 0, 0), (0.75, 0, 24), (1.0, 0, 0)]}}),
        "aniUnhappy": (1.0, {"head": {"rotate": [(0, 0), (0.5, -20), (1.0, 0)]}}),
        "aniWin": (1.2, {"body": {"translate": [(0, 0, 0), (0.6, 0, 30), (1.2, 0, 0)]},
                         "head": {"rotate": [(0, -10), (0.6, 10), (1.2, -10)]}}),
        "aniFail": (1.4, {"head": {"rotate": [(0, -25), (0.7, -30), (1.4, -25)]},
                          "body": {"translate": [(0, 0, -10), (1.4, 0, -10)]}}),
    }
    for name, (duration, bones) in moves.items():
        sk.animation(name, duration, bones=bones)
    return sk


def bubble():
    """A thought bubble; "guadian" is the middle of its disc, where the wish hangs."""
    sk = Skeleton(width=150, height=140)
    sk.bone("root")
    sk.bone("bubble", parent="root")
    sk.bone("guadian", parent="bubble", x=0, y=20)
    sk.region("disc", 130, 100, shapes.disc(130, 100, (255, 255, 255, 240), border=(120, 140, 170), width=4))
    sk.region("dot", 24, 20, shapes.disc(24, 20, (255, 255, 255, 240), border=(120, 140, 170), width=3))
    sk.slot("dot", "bubble", attachment="dot")
    sk.attach("default", "dot", "dot", "dot", x=-40, y=-50)
    sk.slot("disc", "bubble", attachment="disc")
    sk.attach("default", "disc", "disc", "disc", y=20)
    sk.animation("aniOpen", 0.3, bones={"bubble": {"scale": [(0, 0.1, 0.1), (0.2, 1.1, 1.1), (0.3, 1, 1)]}})
    sk.animation("aniIdle", 1.5, bones={"bubble": {"scale": [(0, 1, 1), (0.75, 1.04, 1.04), (1.5, 1, 1)]}})
    sk.animation("aniClose", 0.3, bones={"bubble": {"scale": [(0, 1, 1), (0.3, 0.05, 0.05)]}})
    return sk


def finger():
    """The finger that fetches clouds for the computer and taps in the tutorial's hint."""
    sk = Skeleton(width=64, height=96)
    sk.bone("root")
    sk.bone("hand", parent="root")
    sk.region("finger", 64, 96, finger_picture())
    sk.slot("finger", "hand", attachment="finger")
    # Its tip (the picture's top left) on the bone.
    sk.attach("default", "finger", "finger", "finger", x=28, y=-44)
    sk.animation("aniIdle", 1.0, bones={"hand": {"translate": [(0, 0, 0), (0.5, 0, 4), (1.0, 0, 0)]}})
    sk.animation("aniClick", 0.6, bones={"hand": {"scale": [(0, 1, 1), (0.3, 0.85, 0.85), (0.6, 1, 1)]}})
    return sk


def sky(x, y):
    """Light blue with pale dots laid out so the top and bottom rows meet without a seam."""
    cell = 96
    cx, cy = x % cell, y % cell
    ox = 48 + 20 * (((x // cell) * 7 + (y // cell) * 3) % 3 - 1)
    if (cx - ox) ** 2 + (cy - 48) ** 2 <= 9:
        return (235, 245, 255, 255)
    return (150, 200, 245, 255)


def wrong(w, h):
    red = (230, 60, 60, 255)

    def pixel(x, y):
        d1, d2 = abs(x - y * w / h), abs(x - (h - 1 - y) * w / h)
        return red if min(d1, d2) <= w / 9 else shapes.CLEAR
    return pixel


def layout():
    lay = Layout("p009_cloudcatch")
    bg = lay.layer(lay.root, "layer_bg", size=(W, H))
    lay.sprite(bg, "sky", IMAGES + "/sky.png", pos=(W / 2, H / 2))

    balloons = lay.layer(lay.root, "layer_ballon")
    lay.skeleton(balloons, "ani_boat", SKELETONS + "/boat", pos=BOAT, animation="aniIdle")
    back = lay.sprite(balloons, "time_back", IMAGES + "/time_back.png", pos=(BOAT[0], BOAT[1] - 170))
    lay.label(back, "time", "60", pos=(50, 30), font_size=40, colour=(255, 255, 255))
    lay.label(balloons, "player_score_01", "00", pos=(BOAT[0] - 120, BOAT[1] - 170), font_size=40,
              colour=(230, 60, 110))
    lay.label(balloons, "player_score_02", "00", pos=(BOAT[0] + 120, BOAT[1] - 170), font_size=40,
              colour=(50, 110, 220))
    for n, (x, y), flip, name, colour in ((1, HORN_1, 1, "Nela", (240, 120, 170)),
                                          (2, HORN_2, -1, "Toibn", (90, 150, 230))):
        lay.skeleton(balloons, "ani_balloon_horn%02d" % n, SKELETONS + "/horn", pos=(x, y), scale=(flip, 1))
        lay.layer(balloons, "touch_player%02d" % n, pos=(x, y + 20), size=(80, 80), anchor=(0.5, 0.5))
        lay.skeleton(balloons, name, SKELETONS + "/" + name.lower(), pos=(x - 70 * flip, y - 40),
                     animation="aniIdle")
        lay.skeleton(balloons, "ani_want%02d" % n, SKELETONS + "/want", pos=(x + 150 * flip, y + 200),
                     scale=(flip, 1))

    for n, x in ((1, -67), (2, W + 67)):
        lay.layer(lay.root, "cloud_pos%02d" % n, pos=(x - 5, CLOUD_BAND[0]), size=(10, CLOUD_BAND[1]))
    for n, (x, y) in ((1, HORN_1), (2, HORN_2)):
        lay.sprite(lay.root, "wrong%02d" % n, IMAGES + "/wrong.png", pos=(x, y + 90), visible=False)
    lay.sprite(lay.root, "icon_tip", IMAGES + "/icon_tip.png", pos=(HORN_1[0] - 70, HORN_1[1] + 90))

    winners = lay.layer(lay.root, "layer_winer", visible=False)
    for n, (x, y) in ((1, HORN_1), (2, HORN_2)):
        sign = lay.sprite(winners, "winer%02d" % n, IMAGES + "/winer.png", pos=(x, y + 300))
        lay.particle(sign, "Particle", IMAGES + "/winer.plist", pos=(60, 35))

    panel = lay.layer(lay.root, "layer_select", pos=(W / 2, H / 2), visible=False)
    lay.sprite(panel, "frame_back", IMAGES + "/frame_back.png")
    for name, y in (("pve", 60), ("pvp", -80)):
        button = lay.button(panel, name, IMAGES + "/button_%s.png" % name, pos=(0, y), size=(360, 100))
        lay.label(button, "Text", name, pos=(180, 50), font_size=40, colour=(255, 255, 255))
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "/sky.png", W, H, sky)
    pack.png(IMAGES + "/time_back.png", 100, 60, shapes.box(100, 60, (70, 90, 140), border=(40, 50, 90), width=4))
    pack.png(IMAGES + "/wrong.png", 80, 80, wrong(80, 80))
    pack.png(IMAGES + "/icon_tip.png", 60, 90, shapes.triangle(60, 90, (255, 120, 40), "down"))
    pack.png(IMAGES + "/winer.png", 120, 70, shapes.crown(120, 70))
    pack.png(IMAGES + "/star.png", 16, 16, shapes.star(16, 16, (255, 255, 255)))
    pack.plist(IMAGES + "/winer.plist", particle.flow("star.png", (1.0, 0.9, 0.3, 1.0), rate=12.0))
    pack.png(IMAGES + "/frame_back.png", 600, 380,
             shapes.box(600, 380, (235, 245, 255), border=(90, 130, 190), width=6))
    pack.png(IMAGES + "/button_pve.png", 360, 100, shapes.box(360, 100, (90, 170, 230), border=(40, 90, 140), width=4))
    pack.png(IMAGES + "/button_pvp.png", 360, 100, shapes.box(360, 100, (240, 150, 60), border=(150, 80, 20), width=4))
    for kind in range(10):
        pack.png(IMAGES + "/cloud/%02d.png" % (kind + 1), 200, 140, cloud_picture(kind, 200, 140))
        cloud(kind).write(pack, SKELETONS + "/cloud%02d" % (kind + 1))
    boat().write(pack, SKELETONS + "/boat")
    horn().write(pack, SKELETONS + "/horn")
    rider((240, 120, 170)).write(pack, SKELETONS + "/nela")
    rider((90, 150, 230)).write(pack, SKELETONS + "/toibn")
    bubble().write(pack, SKELETONS + "/want")
    finger().write(pack, FINGER)
    pack.plist("particles/smoke01.plist", particle.burst("spark.png", (0.95, 0.95, 1.0, 0.9), duration=0.4,
                                                         count=40, speed=120.0, size=40.0))
    pack.plist("particles/star02.plist", particle.burst("spark.png", (1.0, 0.9, 0.3, 1.0), duration=0.3,
                                                        count=24, speed=260.0, size=20.0))
    if "fonts/praise.ttf" not in pack.written:
        pack.write("fonts/praise.ttf", number_font())
    pack.json(LAYOUT, layout())
