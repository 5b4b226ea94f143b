"""The lizard hunt: the layout "game/json/p007_anolehunt.json", the two lizards' front and
back skeletons, the four bugs, the tongue, the aim-line dot, the praise font and the
pictures and particles the layout shows.

Layout (1363 x 768, the design size; the scene base centres it in the window):
- "layer_bg" (a sand-coloured layer) with the drifting "cloud";
- "layer_burnpos" with the spawn edges "01" to "04" (bottom, left, up, right): thin
  layers just outside the screen, so a bug flies in from beyond one edge and out past
  another;
- "layer_anidragon01" (left) and "layer_anidragon02" (right), each with its back skeleton
  ("anidragon0N_back", carrying the tongue's base "shetou_pos" at the mouth) and its front
  skeleton ("anidragon0N", the head); lizard 2's skeletons are mirrored (x scale -1), so
  the head bone turned by 180 - a and the tongue by -(180 - a) point at angle a;
- "layer_time" at the top: the clock "time" and the scores "player_score_01"/"_02";
- the touch areas "player01" (left half), "player02" (right half), "player03" (all);
- the aim indicators "layer_indicator01"/"02" at the mouths, each with "indicator_arrow":
  indicator 1 is flipped upside down (y scale -1) with an arrow pointing right, so turning
  the arrow by the touch angle points it at the touch; indicator 2's arrow points down,
  so turning it by 270 minus the angle does the same on the other side;
- "layer_arrow_rotation": the tutorial's swinging hint arrow in front of lizard 1;
- "finger_pos", "icon_tip" (an arrow above lizard 1), "playcount_01"/"_02";
- "layer_winer" with the crowns "winer01"/"winer02" above the lizards, each with a
  "Particle";
- "layer_select": the mode panel, a size-less layer centred on "frame_back", with the
  buttons "pve" and "pvp", each with a label "Text".

The reach of the computer's lizard is 480 from its head bone, so the bugs' paths across
the middle of the screen pass through its band.

Skeletons "game/skeleton/p007_anolehunt/anidragon" (front: the head on "bone2" with its
jaw) and ".../anidragon_back" (back: body, tail and legs, and a "bone2" of its own at the
mouth). Colour k (bug kind k, 0 to 3) tints every slot: "aniColor01" sets colour 0 and
"aniColorII-JJ" turns colour I - 1 into J - 1, for every pair. "aniHappy", "aniUnhappy",
"aniIdle", "aniOpen" (the jaw drops), "aniClose"; none of them keys "bone2", which the
scene turns to aim. Bugs ".../bug/bug01" to "bug04" (kind 0 to 3, each its own colour and
size, with kind + 1 white spots): "aniFly" (wings) and "aniDown" (folded, falling over).
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton
from assets.presets import number_font

LAYOUT = "game/json/p007_anolehunt.json"
IMAGES = "game/p007_anolehunt"
SKELETONS = "game/skeleton/p007_anolehunt"
W, H = 1363, 768

# Colour of each bug kind; a lizard that eats kind k takes its colour.
KIND_COLOURS = [(110, 200, 90), (80, 150, 235), (235, 90, 80), (175, 100, 220)]
# Bug kind: (body width, body height); the rarer kinds are larger.
BUG_SIZES = [(110, 80), (120, 86), (128, 92), (136, 98)]

# The lizards' layers and the mouth in the back skeleton's space.
LIZARD_1 = (150, 330)
LIZARD_2 = (W - 150, 330)
MOUTH = (70, 40)
# Spawn edges (name, position, size), in the order the scene gives them their user strings.
EDGES = [("01", (330, -70), (700, 40)), ("02", (-90, 180), (40, 460)),
         ("03", (330, H + 30), (700, 40)), ("04", (W + 50, 180), (40, 460))]

ANIMATION_TIMES = {"aniHappy": 1.2, "aniUnhappy": 1.4, "aniIdle": 1.6, "aniOpen": 0.3, "aniClose": 0.25}
COLOUR_TIME = 0.5


def hex_colour(rgb):
    return "%02x%02x%02xff" % tuple(rgb)


def add_colours(sk, slots):
    """aniColor01 and aniColorII-JJ on the given slots (slot colour timelines)."""
    def timeline(keys):
        return {slot: {"color": [{"time": t, "color": hex_colour(c)} for t, c in keys]} for slot in slots}
    sk.animation("aniColor01", COLOUR_TIME)
    sk.animations["aniColor01"]["slots"] = timeline([(0, KIND_COLOURS[0]), (COLOUR_TIME, KIND_COLOURS[0])])
    for i, old in enumerate(KIND_COLOURS):
        for j, new in enumerate(KIND_COLOURS):
            if i != j:
                name = "aniColor%02d-%02d" % (i + 1, j + 1)
                sk.animation(name, COLOUR_TIME)
                sk.animations[name]["slots"] = timeline([(0, old), (COLOUR_TIME, new)])


def grey(w, h, shape="disc", border=(60, 60, 60)):
    """White pictures, so the slot colour shows through."""
    if shape == "disc":
        return shapes.disc(w, h, (255, 255, 255), border=border, width=4)
    return shapes.box(w, h, (255, 255, 255), border=border, width=4)


def eye(w, h):
    def pixel(x, y):
        d = ((x - w / 2) ** 2 + (y - h / 2) ** 2) ** 0.5
        if d <= w / 5:
            return (20, 20, 20, 255)
        if d <= w / 2 - 1:
            return (255, 255, 255, 255)
        return shapes.CLEAR
    return pixel


def lizard_back():
    sk = Skeleton(width=260, height=200)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.bone("tail", parent="body", x=-90, y=-20)
    sk.bone("bone2", parent="root", x=MOUTH[0], y=MOUTH[1])
    sk.region("back/tail", 110, 40, grey(110, 40))
    sk.region("back/body", 190, 120, grey(190, 120))
    sk.region("back/leg", 36, 56, grey(36, 56, "box"))
    sk.slot("tail", "tail", attachment="back/tail")
    sk.attach("default", "tail", "back/tail", "back/tail", x=-40)
    for name, x in (("legb", -50), ("legf", 40)):
        sk.slot(name, "body", attachment="back/leg")
        sk.attach("default", name, "back/leg", "back/leg", x=x, y=-60)
    sk.slot("body", "body", attachment="back/body")
    sk.attach("default", "body", "back/body", "back/body")
    moves = {
        "aniHappy": {"body": {"translate": [(0, 0, 0), (0.3, 0, 18), (0.6, 0, 0), (0.9, 0, 18), (1.2, 0, 0)]}},
        "aniUnhappy": {"body": {"scale": [(0, 1, 1), (0.7, 1.05, 0.85), (1.4, 1, 1)]},
                       "tail": {"rotate": [(0, 0), (0.7, -25), (1.4, 0)]}},
        "aniIdle": {"body": {"scale": [(0, 1, 1), (0.8, 1, 1.04), (1.6, 1, 1)]},
                    "tail": {"rotate": [(0, 0), (0.8, 8), (1.6, 0)]}},
        "aniOpen": {"body": {"translate": [(0, 0, 0), (0.15, 4, 0), (0.3, 0, 0)]}},
        "aniClose": {"body": {"translate": [(0, 0, 0), (0.25, 0, 0)]}},
    }
    for name, bones in moves.items():
        sk.animation(name, ANIMATION_TIMES[name], bones=bones)
    add_colours(sk, ["tail", "legb", "legf", "body"])
    return sk


def lizard_front():
    sk = Skeleton(width=160, height=140)
    sk.bone("root")
    sk.bone("bone2", parent="root", x=MOUTH[0], y=MOUTH[1])
    sk.bone("jaw", parent="bone2", x=-10, y=-4)
    sk.region("front/head", 110, 70, grey(110, 70))
    sk.region("front/jaw", 90, 30, grey(90, 30))
    sk.region("front/eye", 26, 26, eye(26, 26))
    sk.slot("jaw", "jaw", attachment="front/jaw")
    sk.attach("default", "jaw", "front/jaw", "front/jaw", x=40, y=-10)
    sk.slot("head", "bone2", attachment="front/head")
    sk.attach("default", "head", "front/head", "front/head", x=10, y=22)
    sk.slot("eye", "bone2", attachment="front/eye")
    sk.attach("default", "eye", "front/eye", "front/eye", x=14, y=42)
    moves = {
        "aniHappy": {"jaw": {"rotate": [(0, 0), (0.3, -20), (0.6, 0), (0.9, -20), (1.2, 0)]}},
        "aniUnhappy": {"jaw": {"rotate": [(0, 0), (0.7, 6), (1.4, 0)]}},
        "aniIdle": {"jaw": {"rotate": [(0, 0), (0.8, -4), (1.6, 0)]}},
        "aniOpen": {"jaw": {"rotate": [(0, -35), (0.3, -35)]}},
        "aniClose": {"jaw": {"rotate": [(0, -35), (0.25, 0)]}},
    }
    for name, bones in moves.items():
        sk.animation(name, ANIMATION_TIMES[name], bones=bones)
    add_colours(sk, ["jaw", "head"])
    return sk


def bug(kind):
    bw, bh = BUG_SIZES[kind]
    colour = KIND_COLOURS[kind]
    sk = Skeleton(width=bw + 40, height=bh + 40)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.bone("wingl", parent="body", x=-8, y=bh // 3)
    sk.bone("wingr", parent="body", x=8, y=bh // 3)
    sk.region("bug/wing", 44, 30, shapes.disc(44, 30, (230, 240, 255, 190), border=(120, 130, 160), width=2))
    sk.region("bug/body", bw, bh, spots(bw, bh, kind + 1, shapes.disc(bw, bh, colour, border=(40, 40, 40), width=3)))
    for name, x in (("wingl", -14), ("wingr", 14)):
        sk.slot(name, name, attachment="bug/wing")
        sk.attach("default", name, "bug/wing", "bug/wing", x=x, y=10)
    sk.slot("body", "body", attachment="bug/body")
    sk.attach("default", "body", "bug/body", "bug/body")
    sk.animation("aniFly", 0.2, bones={"wingl": {"rotate": [(0, 0), (0.1, 35), (0.2, 0)]},
                                       "wingr": {"rotate": [(0, 0), (0.1, -35), (0.2, 0)]}})
    sk.animation("aniDown", 0.4, bones={"body": {"rotate": [(0, 0), (0.4, 90)]},
                                        "wingl": {"rotate": [(0, 0), (0.4, -20)]},
                                        "wingr": {"rotate": [(0, 0), (0.4, 20)]}})
    return sk


def spots(w, h, n, under):
    """n white spots in a row across the body (they read the same mirrored)."""
    r = h / 7
    centres = [(w * (i + 1) / (n + 1), h / 2) for i in range(n)]

    def pixel(x, y):
        for cx, cy in centres:
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                return (255, 255, 255, 255)
        return under(x, y)
    return pixel


def tongue(x, y):
    """96 x 48: a pink strip whose right end is a round tip (the nine-slice keeps it)."""
    body, edge = (240, 110, 140, 255), (170, 50, 80, 255)
    if x >= 48:
        d = ((x - 48) ** 2 + (y - 23.5) ** 2) ** 0.5
        if d > 24:
            return shapes.CLEAR
        return edge if d > 20 else body
    if 12 <= y < 36:
        return edge if y < 15 or y >= 33 else body
    return shapes.CLEAR


def arrow(w, h, colour, pointing):
    """A shaft and a triangular head, pointing right or down; transparent around it."""
    fill = colour + (255,)
    long_, short = (w, h) if pointing == "right" else (h, w)

    def pixel(x, y):
        u, v = (x, y) if pointing == "right" else (y, x)
        head = long_ * 0.35
        c = (short - 1) / 2
        if u >= long_ - head:
            return fill if abs(v - c) <= (long_ - u) / head * c else shapes.CLEAR
        return fill if abs(v - c) <= short / 6 else shapes.CLEAR
    return pixel


def layout():
    lay = Layout("p007_anolehunt")
    bg = lay.layer(lay.root, "layer_bg", size=(W, H), colour=(236, 214, 160))
    lay.sprite(bg, "ground", IMAGES + "/ground.png", pos=(W / 2, 80))
    lay.sprite(bg, "cloud", IMAGES + "/cloud.png", pos=(420, 660))

    edges = lay.layer(lay.root, "layer_burnpos")
    for name, pos, size in EDGES:
        lay.layer(edges, name, pos=pos, size=size)

    for n, (x, y), flip in ((1, LIZARD_1, 1), (2, LIZARD_2, -1)):
        layer = lay.layer(lay.root, "layer_anidragon%02d" % n, pos=(x, y))
        back = lay.skeleton(layer, "anidragon%02d_back" % n, SKELETONS + "/anidragon_back", scale=(flip, 1))
        lay.node(back, "shetou_pos", pos=MOUTH)
        lay.skeleton(layer, "anidragon%02d" % n, SKELETONS + "/anidragon", scale=(flip, 1))

    clock = lay.layer(lay.root, "layer_time", pos=(W / 2, 712))
    lay.sprite(clock, "time_back", IMAGES + "/time_back.png")
    lay.label(clock, "time", "60", font_size=44, colour=(255, 255, 255))
    score_x = W / 2 - LIZARD_1[0] - 120  # inside the back button's corner
    lay.label(clock, "player_score_01", "00", pos=(-score_x, -10), font_size=48, colour=(60, 40, 20))
    lay.label(clock, "player_score_02", "00", pos=(score_x, -10), font_size=48, colour=(60, 40, 20))

    lay.layer(lay.root, "player01", size=(W / 2, H))
    lay.layer(lay.root, "player02", pos=(W / 2, 0), size=(W / 2, H))
    lay.layer(lay.root, "player03", size=(W, H))

    mouth_1 = (LIZARD_1[0] + MOUTH[0], LIZARD_1[1] + MOUTH[1])
    mouth_2 = (LIZARD_2[0] - MOUTH[0], LIZARD_2[1] + MOUTH[1])
    ind = lay.layer(lay.root, "layer_indicator01", pos=mouth_1, scale=(1, -1), visible=False)
    lay.sprite(ind, "indicator_arrow", IMAGES + "/indicator_right.png", anchor=(0, 0.5))
    ind = lay.layer(lay.root, "layer_indicator02", pos=mouth_2, visible=False)
    lay.sprite(ind, "indicator_arrow", IMAGES + "/indicator_down.png", anchor=(0.5, 1))

    hint = lay.layer(lay.root, "layer_arrow_rotation", pos=(mouth_1[0] + 120, mouth_1[1]), alpha=0)
    lay.sprite(hint, "arrow", IMAGES + "/hint_arrow.png", anchor=(0, 0.5))
    lay.sprite(lay.root, "finger_pos", IMAGES + "/finger_pos.png", pos=(W / 2, H / 2), visible=False, alpha=0)
    lay.sprite(lay.root, "icon_tip", IMAGES + "/icon_tip.png", pos=(LIZARD_1[0], LIZARD_1[1] + 190), visible=False)
    lay.label(lay.root, "playcount_01", "000", pos=(LIZARD_1[0], 560), visible=False)
    lay.label(lay.root, "playcount_02", "000", pos=(LIZARD_2[0], 560), visible=False)

    winners = lay.layer(lay.root, "layer_winer")
    for n, (x, _) in ((1, LIZARD_1), (2, LIZARD_2)):
        mark = lay.sprite(winners, "winer%02d" % n, IMAGES + "/winer.png", pos=(x, 560))
        lay.particle(mark, "Particle", IMAGES + "/winer.plist", pos=(60, 30))

    panel = lay.layer(lay.root, "layer_select", pos=(W / 2, H / 2))
    lay.sprite(panel, "frame_back", IMAGES + "/frame_back.png")
    for name, y in (("pve", 60), ("pvp", -80)):
        button = lay.button(panel, name, IMAGES + "/button_%s.png" % name, pos=(0, y), size=(360, 100))
        lay.label(button, "Text", name, pos=(180, 50), font_size=40, colour=(255, 255, 255))
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "/ground.png", W, 160, shapes.box(W, 160, (200, 170, 110)))
    pack.png(IMAGES + "/cloud.png", 220, 100, shapes.disc(220, 100, (255, 255, 255, 230)))
    pack.png(IMAGES + "/time_back.png", 140, 80, shapes.box(140, 80, (90, 120, 60), border=(50, 70, 30), width=4))
    pack.png(IMAGES + "/indicator_right.png", 160, 40, arrow(160, 40, (255, 255, 255), "right"))
    pack.png(IMAGES + "/indicator_down.png", 40, 160, arrow(40, 160, (255, 255, 255), "down"))
    pack.png(IMAGES + "/hint_arrow.png", 120, 50, arrow(120, 50, (255, 150, 40), "right"))
    pack.png(IMAGES + "/finger_pos.png", 32, 32, shapes.disc(32, 32, (255, 255, 255, 120)))
    pack.png(IMAGES + "/icon_tip.png", 60, 90, shapes.triangle(60, 90, (255, 120, 40), "down"))
    pack.png(IMAGES + "/winer.png", 120, 70, shapes.crown(120, 70))
    pack.png(IMAGES + "/star.png", 16, 16, shapes.star(16, 16, (255, 255, 255)))
    pack.plist(IMAGES + "/winer.plist", particle.flow("star.png", (1.0, 0.9, 0.3, 1.0), rate=12.0))
    pack.png(IMAGES + "/frame_back.png", 600, 380,
             shapes.box(600, 380, (250, 240, 222), border=(150, 110, 70), width=6))
    pack.png(IMAGES + "/button_pve.png", 360, 100, shapes.box(360, 100, (90, 170, 230), border=(40, 90, 140), width=4))
    pack.png(IMAGES + "/button_pvp.png", 360, 100, shapes.box(360, 100, (240, 150, 60), border=(150, 80, 20), width=4))
    pack.png(IMAGES + "/shetou.png", 96, 48, tongue)
    pack.png("pen/solid_8.png", 8, 8, shapes.disc(8, 8, (255, 255, 255)))
    pack.write("fonts/praise.ttf", number_font())
    lizard_back().write(pack, SKELETONS + "/anidragon_back")
    lizard_front().write(pack, SKELETONS + "/anidragon")
    for kind in range(4):
        bug(kind).write(pack, SKELETONS + "/bug/bug%02d" % (kind + 1))
    pack.json(LAYOUT, layout())
