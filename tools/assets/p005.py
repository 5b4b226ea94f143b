"""The monkeys' meal: the layout "game/json/p005_monkeyeat.json", the monkey, thrower and
finger skeletons, the fruit, the spotlights, the throw paths and the scene's pictures.

Layout (1363 x 768, bottom to top):
- "bg" (jungle and ground), the drifting clouds "cloud01" (drifts right) and "cloud02",
  "cloud03" (drift left);
- the plates "layer_wood01" to "layer_wood04" under the monkeys, each with grey star
  sockets and the lit stars "star01_front" to "star03_front";
- the skeletons "monkey1" to "monkey4" (x 330, 560, 800, 1030), each with its mouth area
  "mouseArea" (a child layer round the bone "zui1"); the thrower skeletons "boy" (left)
  and "girl" (right), each holding the fruit on its bone "fruit2";
- "layer_monkeyTouch" with the touch areas "01" to "04" round the monkeys' bodies;
- the throw end markers "boyend1" to "boyend3" (monkeys 2 to 4) and "girlend1" to
  "girlend3" (monkeys 3, 2, 1); each lies where the two-jump flight from the thrower's
  hand passes the target's mouth at CATCH_AT of the way;
- "noviceline" (a band in front of monkey 2 on the girl's side, where the guided fruit
  stops), "blackbg_mask" (hidden, the dark veil), "monkeyMask" and "fruitMask" (hidden
  spotlights that erase the veil where they are drawn), the label "text_holdOn" and the
  finger skeleton "ani_finger" (transparent until the hint fades it in).

Skeletons under "game/skeleton/p005_monkeyeat/": "monkey" ("aniIn" 0.8 s, "aniIdle" 1.6 s,
"aniMouseopen" 0.6 s, "aniMouseidle" 0.8 s, "aniMouseclose" 0.3 s, "aniEat" 0.8 s with one
event, "aniHappy" 0.8 s, "aniSpit" 0.6 s, "aniSleep01" 0.6 s, "aniSleep02" 2.0 s,
"aniSleep03" 0.8 s); "boy" and "girl" ("aniAction" 1.2 s, "aniIdle" 1.5 s, "aniThrow"
0.8 s with its one event "throw" at THROW_EVENT, "aniHappy" 1.0 s); "finger" ("aniAction"
0.8 s, "aniActionidle" 1.0 s).
"""
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p005_monkeyeat.json"
IMAGES = "game/p005_monkeyeat/"
SKELETONS = "game/skeleton/p005_monkeyeat/"
W, H = 1363, 768
BG_SCALE = 4

MONKEY_X = (330, 560, 800, 1030)
MONKEY_Y = 230
# The mouth bone "zui1" and the mouth area round it, in the monkey's space.
MOUTH = (0, 95)
MOUTH_AREA = (90, 80)
THROWERS = {"boy": (140, 190), "girl": (1223, 190)}
# The hand bone "fruit2" in each thrower's space (the boy faces right, the girl left).
HAND = {"boy": (60, 130), "girl": (-60, 130)}
JUMP_HEIGHT = 180  # the scene's jump height of every pair it uses
CATCH_AT = 0.85
THROW_EVENT = 0.45
SERVES = {"boy": (1, 2, 3), "girl": (0, 1, 2)}

FRUIT_COLOURS = [(230, 50, 50), (250, 220, 60), (250, 150, 40), (150, 70, 200), (150, 210, 70)]


def hand(who):
    (x, y), (dx, dy) = THROWERS[who], HAND[who]
    return x + dx, y + dy


def end_point(who, m):
    """The end point E whose flight S + (E - S) t + (0, 8 h t (1 - t)) meets the mouth at CATCH_AT."""
    sx, sy = hand(who)
    mx, my = MONKEY_X[m] + MOUTH[0], MONKEY_Y + MOUTH[1]
    t = CATCH_AT
    arc = 8 * JUMP_HEIGHT * t * (1 - t)
    return round(sx + (mx - sx) / t, 1), round(sy + (my - arc - sy) / t, 1)


def marker(who, m):
    """The end marker's number: the boy's by monkey, the girl's counted from her side."""
    return m if who == "boy" else 3 - m


def jungle(w, h):
    def pixel(x, y):
        f = y / max(1, h - 1)
        if f > 0.72:
            return (120, 85, 50, 255) if (x * 7 + y * 3) % 23 else (100, 70, 40, 255)
        if f > 0.6:
            return (60, 140, 60, 255)
        return (int(120 + 80 * f), int(190 + 30 * f), 240, 255)
    return pixel


def cloud(w, h):
    puffs = [(0.3, 0.6, 0.3), (0.55, 0.45, 0.35), (0.75, 0.6, 0.25)]

    def pixel(x, y):
        for cx, cy, r in puffs:
            if ((x / w - cx) / r) ** 2 + ((y / h - cy) / (r * 1.6)) ** 2 <= 1:
                return (255, 255, 255, 230)
        return shapes.CLEAR
    return pixel


def soft_disc(w, h):
    """A disc whose alpha falls off towards its rim: a spotlight."""
    cx, cy = (w - 1) / 2, (h - 1) / 2

    def pixel(x, y):
        d = ((x - cx) / (w / 2)) ** 2 + ((y - cy) / (h / 2)) ** 2
        if d >= 1:
            return shapes.CLEAR
        a = 255 if d < 0.6 else int(255 * (1 - d) / 0.4)
        return (255, 255, 255, a)
    return pixel


def fruit(colour, bad):
    body = shapes.disc(56, 56, colour, border=(60, 40, 20), width=2)
    if not bad:
        return body

    def pixel(x, y):
        p = body(x, y)
        if p[3] and ((x - 18) ** 2 + (y - 22) ** 2 < 60 or (x - 36) ** 2 + (y - 34) ** 2 < 80):
            return (70, 50, 30, 255)
        if p[3]:
            return (p[0] // 2 + 40, p[1] // 2 + 30, p[2] // 3, 255)
        return p
    return pixel


def monkey_skeleton():
    sk = Skeleton(width=180, height=220)
    sk.bone("root")
    sk.bone("body", parent="root", y=50)
    sk.bone("head", parent="body", y=60)
    sk.bone("zui1", parent="head", x=MOUTH[0], y=MOUTH[1] - 110)
    sk.bone("eyes", parent="head", y=12)
    sk.bone("arml", parent="body", x=-50, y=20)
    sk.bone("armr", parent="body", x=50, y=20)
    brown, light = (140, 90, 50), (230, 190, 150)
    sk.region("monkey/body", 110, 120, shapes.disc(110, 120, brown, border=(90, 55, 30), width=3))
    sk.region("monkey/arm", 30, 80, shapes.disc(30, 80, brown))
    sk.region("monkey/head", 110, 100, shapes.disc(110, 100, brown, border=(90, 55, 30), width=3))
    sk.region("monkey/face", 80, 64, shapes.disc(80, 64, light))
    sk.region("monkey/eyes", 56, 14, eyes(56, 14))
    sk.region("monkey/mouth", 40, 30, shapes.disc(40, 30, (120, 20, 30), border=(60, 10, 10), width=2))
    for slot, bone, region, x, y in (("arml", "arml", "monkey/arm", 0, -30), ("armr", "armr", "monkey/arm", 0, -30),
                                     ("body", "body", "monkey/body", 0, 0), ("head", "head", "monkey/head", 0, 0),
                                     ("face", "head", "monkey/face", 0, -10), ("eyes", "eyes", "monkey/eyes", 0, 0),
                                     ("mouth", "zui1", "monkey/mouth", 0, 0)):
        sk.slot(slot, bone, attachment=region)
        sk.attach("default", slot, region, region, x=x, y=y)
    closed = [(0, 1, 0.15)]
    sk.animation("aniIn", 0.8, bones={"body": {"translate": [(0, 0, -200), (0.5, 0, 20), (0.8, 0, 0)]},
                                      "zui1": {"scale": closed + [(0.8, 1, 0.15)]}})
    level = [(0, 0)]
    sk.animation("aniIdle", 1.6, bones={"body": {"translate": [(0, 0, 0), (0.8, 0, 4), (1.6, 0, 0)]},
                                        "head": {"rotate": level + [(1.6, 0)]},
                                        "zui1": {"scale": closed + [(1.6, 1, 0.15)]}})
    sk.animation("aniMouseopen", 0.6, bones={"zui1": {"scale": [(0, 1, 0.15), (0.6, 1.3, 1.3)]},
                                             "head": {"rotate": [(0, 0), (0.6, 8)]}})
    sk.animation("aniMouseidle", 0.8, bones={"zui1": {"scale": [(0, 1.3, 1.3), (0.4, 1.2, 1.4), (0.8, 1.3, 1.3)]},
                                             "head": {"rotate": [(0, 8), (0.8, 8)]}})
    sk.animation("aniMouseclose", 0.3, bones={"zui1": {"scale": [(0, 1.3, 1.3), (0.3, 1, 0.15)]},
                                              "head": {"rotate": [(0, 8), (0.3, 0)]}})
    chew = [(0, 1, 0.6), (0.2, 1, 0.15), (0.4, 1, 0.6), (0.6, 1, 0.15), (0.8, 1, 0.15)]
    sk.event("chew")
    sk.animation("aniEat", 0.8, bones={"zui1": {"scale": chew}, "head": {"rotate": level + [(0.8, 0)]}},
                 events=[(0.2, "chew")])
    sk.animation("aniHappy", 0.8, bones={"arml": {"rotate": [(0, 0), (0.4, -150), (0.8, 0)]},
                                         "armr": {"rotate": [(0, 0), (0.4, 150), (0.8, 0)]},
                                         "zui1": {"scale": [(0, 1, 0.5), (0.8, 1, 0.15)]}})
    sk.animation("aniSpit", 0.6, bones={"head": {"rotate": [(0, 0), (0.2, -15), (0.4, 15), (0.6, 0)]},
                                        "zui1": {"scale": [(0, 1, 0.15), (0.2, 1.4, 1.0), (0.6, 1, 0.15)]}})
    asleep = (1, 0.1)
    sk.animation("aniSleep01", 0.6, bones={"eyes": {"scale": [(0, 1, 1), (0.6, *asleep)]},
                                           "head": {"rotate": [(0, 0), (0.6, -12)]},
                                           "zui1": {"scale": [(0, 1, 0.15), (0.6, 1, 0.15)]}})
    sk.animation("aniSleep02", 2.0, bones={"eyes": {"scale": [(0, *asleep), (2.0, *asleep)]},
                                           "head": {"rotate": [(0, -12), (1.0, -9), (2.0, -12)]},
                                           "body": {"scale": [(0, 1, 1), (1.0, 1.04, 1.04), (2.0, 1, 1)]},
                                           "zui1": {"scale": [(0, 1, 0.15), (2.0, 1, 0.15)]}})
    sk.animation("aniSleep03", 0.8, bones={"eyes": {"scale": [(0, *asleep), (0.2, 1, 1), (0.6, 1, 1), (0.8, *asleep)]},
                                           "head": {"rotate": [(0, -12), (0.2, 0), (0.8, -12)]},
                                           "zui1": {"scale": [(0, 1, 0.15), (0.8, 1, 0.15)]}})
    return sk


def eyes(w, h):
    """Two dark eyes on a clear strip; scaled flat they read as closed."""
    def pixel(x, y):
        for cx in (w * 0.25, w * 0.75):
            if ((x - cx) / (h * 0.6)) ** 2 + ((y - h / 2) / (h / 2)) ** 2 <= 1:
                return (20, 20, 20, 255)
        return shapes.CLEAR
    return pixel


def thrower_skeleton(who):
    side = 1 if who == "boy" else -1
    sk = Skeleton(width=160, height=260)
    sk.bone("root")
    sk.bone("body", parent="root", y=70)
    sk.bone("head", parent="body", y=110)
    # The throwing arm; the hand bone sits where the fruit is held.
    sk.bone("arm", parent="root", x=side * 40, y=110)
    sk.bone("fruit2", parent="arm", x=HAND[who][0] - side * 40, y=HAND[who][1] - 110)
    shirt = (70, 120, 220) if who == "boy" else (235, 110, 170)
    sk.region(who + "/body", 90, 150, shapes.box(90, 150, shirt, border=(40, 40, 60), width=3))
    sk.region(who + "/head", 84, 84, shapes.disc(84, 84, (250, 215, 180), border=(120, 80, 50), width=3))
    sk.region(who + "/arm", 24, 70, shapes.box(24, 70, shirt))
    sk.region(who + "/hand", 26, 26, shapes.disc(26, 26, (250, 215, 180)))
    parts = [("body", "body", who + "/body", 0, 0), ("head", "head", who + "/head", 0, 0),
             ("arm", "arm", who + "/arm", side * 12, 10), ("hand", "fruit2", who + "/hand", 0, -12)]
    if who == "boy":
        sk.region("boy/pipe", 60, 14, shapes.box(60, 14, (200, 160, 80), border=(120, 90, 40), width=2))
        sk.bone("pipe", parent="head", x=50, y=-10)
        parts.append(("pipe", "pipe", "boy/pipe", 0, 0))
    for slot, bone, region, x, y in parts:
        sk.slot(slot, bone, attachment=region)
        sk.attach("default", slot, region, region, x=x, y=y)
    swing = side * 40
    sk.event("throw")
    sk.animation("aniThrow", 0.8, bones={"arm": {"rotate": [(0, 0), (0.25, swing), (0.35, 0), (0.55, 0),
                                                            (0.65, -swing / 2), (0.8, 0)]}},
                 events=[(THROW_EVENT, "throw")])
    sk.animation("aniIdle", 1.5, bones={"body": {"translate": [(0, 0, 0), (0.75, 0, 3), (1.5, 0, 0)]}})
    sk.animation("aniAction", 1.2, bones={"head": {"rotate": [(0, 0), (0.3, side * 10), (0.9, side * 10),
                                                              (1.2, 0)]},
                                          "body": {"scale": [(0, 1, 1), (0.6, 1.05, 1.05), (1.2, 1, 1)]}})
    sk.animation("aniHappy", 1.0, bones={"body": {"translate": [(0, 0, 0), (0.5, 0, 30), (1.0, 0, 0)]},
                                         "arm": {"rotate": [(0, 0), (0.5, side * 120), (1.0, 0)]}})
    return sk


def pointing_hand(w, h):
    """A fist at the top with one finger pointing down."""
    skin, edge = (255, 235, 210, 255), (150, 110, 80, 255)
    palm = shapes.disc(w, h // 2, skin[:3], border=edge[:3], width=3)
    fx0, fx1 = w * 0.36, w * 0.64

    def pixel(x, y):
        if y < h // 2:
            p = palm(x, y)
            if p[3]:
                return p
        if fx0 <= x <= fx1 and h * 0.35 <= y:
            tip = h - (fx1 - fx0) / 2
            if y > tip and (x - w / 2) ** 2 + (y - tip) ** 2 > ((fx1 - fx0) / 2) ** 2:
                return shapes.CLEAR
            return edge if x - fx0 < 2 or fx1 - x < 2 else skin
        return shapes.CLEAR
    return pixel


def finger_skeleton():
    sk = Skeleton(width=80, height=120)
    sk.bone("root")
    sk.bone("finger", parent="root", y=40)
    sk.region("finger/hand", 50, 100, pointing_hand(50, 100))
    sk.slot("finger", "finger", attachment="finger/hand")
    sk.attach("default", "finger", "finger/hand", "finger/hand", y=20)
    sk.animation("aniAction", 0.8, bones={"finger": {"translate": [(0, 0, 40), (0.4, 0, 0), (0.8, 0, 0)],
                                                     "scale": [(0, 1, 1), (0.4, 0.9, 0.9), (0.8, 0.9, 0.9)]}})
    sk.animation("aniActionidle", 1.0, bones={"finger": {"translate": [(0, 0, 0), (0.5, 0, 6), (1.0, 0, 0)],
                                                         "scale": [(0, 0.9, 0.9), (1.0, 0.9, 0.9)]}})
    return sk


def layout():
    lay = Layout("p005_monkeyeat")
    root = lay.root
    lay.sprite(root, "bg", IMAGES + "bg.png", pos=(W / 2, H / 2), scale=(BG_SCALE, BG_SCALE))
    for n, (x, y) in enumerate(((150, 690), (1200, 640), (900, 720)), start=1):
        lay.sprite(root, "cloud0%d" % n, IMAGES + "cloud.png", pos=(x, y))
    for m, x in enumerate(MONKEY_X, start=1):
        wood = lay.layer(root, "layer_wood%02d" % m, pos=(x - 90, MONKEY_Y - 100), size=(180, 70),
                         image=IMAGES + "wood.png")
        for s in range(1, 4):
            lay.sprite(wood, "star%02d_back" % s, IMAGES + "star_back.png", pos=(45 * s, 28))
        for s in range(1, 4):
            lay.sprite(wood, "star%02d_front" % s, IMAGES + "star_front.png", pos=(45 * s, 28))
    for m, x in enumerate(MONKEY_X, start=1):
        monkey = lay.skeleton(root, "monkey%d" % m, SKELETONS + "monkey", pos=(x, MONKEY_Y), animation="aniIdle")
        lay.layer(monkey, "mouseArea", pos=(MOUTH[0] - MOUTH_AREA[0] / 2, MOUTH[1] - MOUTH_AREA[1] / 2),
                  size=MOUTH_AREA)
    for who, pos in THROWERS.items():
        lay.skeleton(root, who, SKELETONS + who, pos=pos, animation="aniIdle")
    touch = lay.layer(root, "layer_monkeyTouch", size=(W, H))
    for m, x in enumerate(MONKEY_X, start=1):
        lay.layer(touch, "%02d" % m, pos=(x - 80, MONKEY_Y - 40), size=(160, 230))
    for who, monkeys in SERVES.items():
        for m in monkeys:
            lay.node(root, "%send%d" % (who, marker(who, m)), pos=end_point(who, m))
    lay.layer(root, "noviceline", pos=(650, 300), size=(40, 400))
    lay.layer(root, "blackbg_mask", size=(W, H), colour=(0, 0, 0, 170), visible=False)
    erase = {"BlendFunc": {"Src": 0, "Dst": 771}}
    lay.sprite(root, "monkeyMask", IMAGES + "spot.png", pos=(MONKEY_X[1], MONKEY_Y + 70), scale=(0.2, 0.2),
               visible=False, **erase)
    lay.sprite(root, "fruitMask", IMAGES + "spot_small.png", pos=(680, 480), scale=(0.2, 0.2), visible=False,
               **erase)
    lay.label(root, "text_holdOn", "Hold on", pos=(MONKEY_X[1], 560), font_size=44, colour=(255, 240, 120),
              size=(600, 70))
    lay.skeleton(root, "ani_finger", SKELETONS + "finger", pos=(MONKEY_X[1] + 40, MONKEY_Y + 40), alpha=0)
    return lay.tree()


def path(who, m):
    """A throw-path list: from the hand to the end marker, its controls above the line."""
    (sx, sy), (ex, ey) = hand(who), end_point(who, m)
    lift = 2 * JUMP_HEIGHT
    start = "{%g,%g}|{%g,%g}|{%g,%g}" % (sx, sy, sx, sy, sx + (ex - sx) / 3, sy + lift)
    end = "{%g,%g}|{%g,%g}|{%g,%g}" % (ex, ey, ex - (ex - sx) / 3, ey + lift, ex, ey)
    return {"points": [start, end]}


def generate(pack):
    quarter = (W // BG_SCALE + 1, H // BG_SCALE + 1)
    pack.png(IMAGES + "bg.png", *quarter, jungle(*quarter))
    pack.png(IMAGES + "cloud.png", 220, 110, cloud(220, 110))
    pack.png(IMAGES + "wood.png", 180, 70, shapes.box(180, 70, (170, 110, 60), border=(110, 70, 35), width=4))
    pack.png(IMAGES + "star_back.png", 40, 40, shapes.star(40, 40, (120, 100, 80)))
    pack.png(IMAGES + "star_front.png", 40, 40, shapes.star(40, 40, (255, 220, 60)))
    pack.png(IMAGES + "spot.png", 260, 300, soft_disc(260, 300))
    pack.png(IMAGES + "spot_small.png", 150, 150, soft_disc(150, 150))
    for kind, colour in enumerate(FRUIT_COLOURS, start=1):
        for variant in (1, 2):
            pack.png(IMAGES + "food/food0%d_%d.png" % (kind, variant), 56, 56, fruit(colour, variant == 2))
    monkey_skeleton().write(pack, SKELETONS + "monkey")
    for who in THROWERS:
        thrower_skeleton(who).write(pack, SKELETONS + who)
    finger_skeleton().write(pack, SKELETONS + "finger")
    for who, monkeys in SERVES.items():
        for m in monkeys:
            pack.plist("game/plist/%s%d.plist" % (who, m + 1), path(who, m))
    pack.json(LAYOUT, layout())
