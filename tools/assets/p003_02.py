"""The windmill flight: the layout "game/json/p003_windmill_02.json", the three white clouds
and the black one, the still cloud's picture, the rainbow, the cloud's burst and the wind.

Layout (1363 x 768, the design size):
- "layer_bg": the sky, one window high and seamless top to bottom (the scene scrolls it
  with a copy of itself 768 higher, and gives the two tiles z orders 10 and 9 once they
  swap, which the reader's z orders keep below the rest);
- "layer_hand": the hand holding the layout's own windmill "layer_aniWindmill" up on
  its needle "handneedleA" (320 x 320, centred anchor, so it spins about its
  hub). The windmill holds four sails, the hub, the two hint arrows "arrow_rotation01"
  and "arrow_rotation02", and the wind marks "particle_%02d_%02d" of the three papers at
  the sail tips, each tagged with the wind it blows (0 to 5);
- "layer_ui": "time_back" with "text_time" (the scene moves both to the right edge) and
  "count_back" with "text", the white clouds broken;
- "ani_rainbow": the rainbow, hidden until the end ("aniShow").
"aniIn" (1 s) raises the hand from below while it fades in.

Clouds "game/skeleton/p003_windmill/cloud/cloud01" to "cloud03" (white) and "blackcloud":
"aniIdle" bobs, "aniBoom" swells and shrinks to nothing. The wind lists
"particles/wind01.plist" to "wind06.plist" the marks blow are the workshop's
(p003_01_wind.py).
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p003_windmill_02.json"
IMAGES = "game/p003_windmill/flight"
STILL_CLOUD = "game/p003_windmill/bg/cloud_03.png"
CLOUDS = "game/skeleton/p003_windmill/cloud"
RAINBOW = "game/skeleton/p003_windmill/rainbow/rainbow"
W, H = 1363, 768
FPS = 60

WINDMILL = (W / 2, 430)
WINDMILL_SIZE = 320
SAIL = 130
PAPER_COLOURS = [(240, 110, 110), (110, 180, 240), (250, 200, 80)]
CLOUD_W, CLOUD_H = 180, 110
# The layout reader adds children at z orders 10, 20, 30... in entry order. The sky comes
# first (10; its copy and the swapped tiles take 10 and 9); the hand layer holds the hand
# (10), the windmill (20) and the needle (30), so the windmill keeps 20 when it leaves the
# hand for the layout (drawn over the cloud layer, 20, added before it) and a handed one
# takes the needle's 30 minus 1: above the sky either way.


def sky(x, y):
    """Blue with pale streaks laid out so the top and bottom rows meet without a seam."""
    cell = 128
    cx, cy = x % cell, y % cell
    ox = 64 + 30 * (((x // cell) * 5 + (y // cell) * 3) % 3 - 1)
    if abs(cy - 64) <= 2 and abs(cx - ox) <= 24:
        return (230, 242, 255, 255)
    return (120, 185, 240, 255)


def cloud_picture(w, h, colour, edge):
    lobes = [(0.28, 0.5, 0.26), (0.5, 0.38, 0.3), (0.74, 0.52, 0.25), (0.5, 0.64, 0.3)]

    def pixel(x, y):
        u, v = x / w, y / h
        if not any((u - cx) ** 2 + (v - cy) ** 2 <= r * r for cx, cy, r in lobes):
            return shapes.CLEAR
        inner = any((u - cx) ** 2 + (v - cy) ** 2 <= (r - 0.03) ** 2 for cx, cy, r in lobes)
        return colour + (255,) if inner else edge + (255,)
    return pixel


def cloud(number, colour, edge):
    sk = Skeleton(width=CLOUD_W, height=CLOUD_H)
    sk.bone("root")
    sk.bone("body", parent="root")
    name = "cloud%02d" % number
    sk.region(name, CLOUD_W, CLOUD_H, cloud_picture(CLOUD_W, CLOUD_H, colour, edge))
    sk.slot("cloud", "body", attachment=name)
    sk.attach("default", "cloud", name, name)
    sk.animation("aniIdle", 2.0, bones={"body": {"translate": [(0, 0, 0), (1.0, 0, 8), (2.0, 0, 0)]}})
    sk.animation("aniBoom", 0.5, bones={"body": {"scale": [(0, 1, 1), (0.2, 1.3, 1.3), (0.5, 0.01, 0.01)]}})
    return sk


def rainbow():
    # Within one atlas page (512 wide).
    w, h = 500, 250
    bands = [(230, 60, 60), (245, 150, 50), (250, 220, 60), (90, 200, 90), (70, 140, 230), (140, 90, 210)]

    def pixel(x, y):
        d = ((x - w / 2) ** 2 + (h - y) ** 2) ** 0.5
        band = int((w / 2 - d) // 18)
        return bands[band] + (230,) if 0 <= band < len(bands) else shapes.CLEAR
    sk = Skeleton(width=w, height=h)
    sk.bone("root")
    sk.bone("arc", parent="root")
    sk.region("rainbow", w, h, pixel)
    sk.slot("rainbow", "arc", attachment="rainbow")
    sk.attach("default", "rainbow", "rainbow", "rainbow", y=h / 2)
    sk.animation("aniShow", 1.0, bones={"arc": {"scale": [(0, 0.05, 0.05), (0.7, 1.08, 1.08), (1.0, 1, 1)]}})
    return sk


def sail(colour):
    """A quarter of the windmill: a triangle from the hub out to the tip, upwards."""
    def pixel(x, y):
        # Wide at the top (the tip), narrowing to the hub at the bottom.
        half = (SAIL - y) * 0.5
        if abs(x - SAIL / 2) <= half:
            edge = abs(x - SAIL / 2) >= half - 3 or y <= 3
            return (90, 60, 60, 255) if edge else colour + (255,)
        return shapes.CLEAR
    return pixel


def hand(w, h):
    """A fist holding the stick."""
    skin = (250, 215, 180, 255)

    def pixel(x, y):
        u, v = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
        return skin if u * u + v * v <= 1 else shapes.CLEAR
    return pixel


def needle(w, h):
    """The stick from the fist up to the hub, with the pin's head on top."""
    def pixel(x, y):
        if y <= 16 and (x - w / 2) ** 2 + (y - 8) ** 2 <= 64:
            return (220, 60, 60, 255)
        return (150, 110, 70, 255) if abs(x - w / 2) <= 4 else shapes.CLEAR
    return pixel


def curved_arrow(w, h):
    """A quarter ring with a head: "turn me round"."""
    colour = (255, 140, 40, 255)

    def pixel(x, y):
        d = ((x - w) ** 2 + (y - h) ** 2) ** 0.5
        if w - 18 <= d <= w - 4 and x < w - 10:
            return colour
        if y >= h - 30 and abs(x - (w - 10)) <= (y - (h - 30)) * 0.6:
            return colour
        return shapes.CLEAR
    return pixel


def turned(angle):
    """The editor writes a rotation as the two rotation skews."""
    return {"RotationSkewX": angle, "RotationSkewY": angle}


def layout():
    lay = Layout("p003_windmill_02")
    bg = lay.layer(lay.root, "layer_bg", size=(W, H))
    lay.sprite(bg, "sky", IMAGES + "/sky.png", pos=(W / 2, H / 2))

    hand_layer = lay.layer(lay.root, "layer_hand", size=(W, H))
    lay.sprite(hand_layer, "hand", IMAGES + "/hand.png", pos=(WINDMILL[0], WINDMILL[1] - 290))
    mill = lay.layer(hand_layer, "layer_aniWindmill", pos=WINDMILL, size=(WINDMILL_SIZE, WINDMILL_SIZE),
                     anchor=(0.5, 0.5))
    hub = WINDMILL_SIZE / 2
    for k in range(4):
        lay.sprite(mill, "sail_%02d" % (k + 1), IMAGES + "/sail_%02d.png" % (k % 3 + 1), pos=(hub, hub),
                   anchor=(0.5, 0), **turned(90 * k))
    lay.sprite(mill, "hub", IMAGES + "/hub.png", pos=(hub, hub))
    tips = [(hub, hub + SAIL), (hub + SAIL, hub), (hub, hub - SAIL), (hub - SAIL, hub)]
    for paper in range(3):
        for mark, tip in enumerate(tips):
            lay.node(mill, "particle_%02d_%02d" % (paper + 1, mark + 1), pos=tip, tag=(paper * 4 + mark) % 6)
    lay.sprite(mill, "arrow_rotation01", IMAGES + "/arrow.png", pos=(hub - 150, hub + 40), **turned(-30))
    lay.sprite(mill, "arrow_rotation02", IMAGES + "/arrow.png", pos=(hub + 150, hub + 40), scale=(-1, 1),
               **turned(30))
    # From the hub down to the fist; its head is the pin in the hub.
    lay.sprite(hand_layer, "handneedleA", IMAGES + "/needle.png", pos=(WINDMILL[0], WINDMILL[1] + 8),
               anchor=(0.5, 1))

    ui = lay.layer(lay.root, "layer_ui", size=(W, H))
    lay.sprite(ui, "time_back", IMAGES + "/time_back.png", pos=(W - 75, H - 50))
    lay.label(ui, "text_time", "45", pos=(W - 75, H - 50), font_size=40)
    # Clear of the back button in the upper left corner.
    lay.sprite(ui, "count_back", IMAGES + "/count_back.png", pos=(250, H - 50))
    lay.label(ui, "text", "00", pos=(250, H - 50), font_size=40, colour=(60, 90, 150))
    lay.skeleton(lay.root, "ani_rainbow", RAINBOW, pos=(W / 2, 380))

    frames = FPS
    lay.animation("aniIn", 0, frames)
    lay.track("layer_hand", "Position", [(0, {"X": 0, "Y": -400}), (frames, {"X": 0, "Y": 0})])
    lay.track("layer_hand", "Alpha", [(0, {"Value": 0}), (frames, {"Value": 255})])
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "/sky.png", W, H, sky)
    for i, colour in enumerate(PAPER_COLOURS):
        pack.png(IMAGES + "/sail_%02d.png" % (i + 1), SAIL, SAIL, sail(colour))
    pack.png(IMAGES + "/hub.png", 40, 40, shapes.disc(40, 40, (250, 250, 250), border=(90, 60, 60), width=4))
    pack.png(IMAGES + "/hand.png", 90, 90, hand(90, 90))
    pack.png(IMAGES + "/needle.png", 16, 260, needle(16, 260))
    pack.png(IMAGES + "/arrow.png", 90, 90, curved_arrow(90, 90))
    pack.png(IMAGES + "/time_back.png", 140, 70, shapes.box(140, 70, (40, 60, 110), border=(20, 30, 70), width=4))
    pack.png(IMAGES + "/count_back.png", 180, 70,
             shapes.box(180, 70, (245, 250, 255), border=(120, 150, 200), width=4))
    pack.png(STILL_CLOUD, CLOUD_W, CLOUD_H, cloud_picture(CLOUD_W, CLOUD_H, (235, 240, 250), (170, 180, 200)))
    whites = [(255, 255, 255), (250, 250, 240), (240, 248, 255)]
    for number, colour in enumerate(whites, 1):
        cloud(number, colour, (160, 180, 210)).write(pack, CLOUDS + "/cloud%02d" % number)
    cloud(4, (90, 90, 105), (40, 40, 50)).write(pack, CLOUDS + "/blackcloud")
    rainbow().write(pack, RAINBOW)
    pack.plist("particles/cloudbroken.plist", particle.burst("spark.png", (1.0, 1.0, 1.0, 0.95), duration=0.3,
                                                             count=30, speed=200.0, size=30.0))
    pack.json(LAYOUT, layout())
