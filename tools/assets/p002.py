"""The music house: the layout "game/json/p002_musichouse.json", the song chooser's layout
"game/json/p002_musichouse01.json", the six animal skeletons, the six song items, the
pictures and "particles/music.plist".

Layout (1363 x 768, bottom to top):
- "bg" (the room).
- "animalBg01" to "animalBg06" (layers at the upper left, only the first visible), each
  with the skeleton "ske" (the animal of its number) whose bounding boxes are "boxeye1",
  "boxeye2", "boxnose" (its face) and "box": the key pad's area in the skeleton's space,
  so key touches count wherever the keys are.
- "animalSelectedLayer" (the wheel, anchored on its centre at the lower left) with the
  six animal faces around it: face N at (N - 1) x 60 degrees anticlockwise from the top,
  so turning the wheel clockwise by that much brings it under "wheelPointer".
- "gamutLayer" (the whole screen) with a lane picture per key line and the markers
  "startPos01" to "startPos08" (top) and "endPos01" to "endPos08" (just above the keys).
- "candy01" to "candy10" and "fireworks": templates waiting off the left edge.
- "keyLayerTouch" (the key pad's touch layer), then for each key N the visible key
  "grayline0N_show", its hidden hit shape "grayline0N" and its pressed look
  "clickeffect0N" (hidden). The keys come after the pad in drawing order, so a key's own
  listener sees a touch before the pad's. A hit shape has transparent corners, a rim at
  alpha 200 (a touch there misses) and a body at alpha 255.
- "musicBtnLayer" with "music_btn"; "shadowBg" (black, darkens the finish); "musicfire";
  "restartBtn" and "okBtn" (below the screen until "aniIn" brings them up; "aniOut" takes
  them down again); "finishParticlesPos".

Song chooser (800 x 520): "popBg", the items "singItem01" to "singItem06" (skeletons
"game/skeleton/p002_musichouse/singItemNN" with "aniIdle"), "selectedIcon", "sureBtn" and
"closeBtn".
"""
import math

from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout
from assets._skeleton import Skeleton

LAYOUT = "game/json/p002_musichouse.json"
CHOOSER = "game/json/p002_musichouse01.json"
IMAGES = "game/p002_musichouse/"
SKELETONS = "game/skeleton/p002_musichouse/"
W, H = 1363, 768

ANIMAL_COLOURS = [(250, 200, 90), (240, 140, 150), (150, 200, 250), (170, 220, 140), (200, 160, 230),
                  (250, 170, 100)]
KEY_COLOURS = [(240, 80, 80), (250, 150, 60), (250, 220, 70), (120, 210, 90), (70, 200, 200), (80, 140, 240),
               (150, 100, 230), (230, 110, 200)]
CANDY_COLOURS = [(255, 120, 150), (255, 200, 80), (130, 220, 255), (170, 255, 140), (220, 150, 255),
                 (255, 160, 90), (255, 255, 150), (150, 255, 220), (255, 140, 220), (200, 200, 255)]
SONG_COLOURS = [(255, 170, 170), (255, 220, 140), (170, 230, 170), (160, 200, 255), (220, 180, 255),
                (255, 190, 230)]

# Key lines: x of line N, where candies start and where they stop.
LINE_X = [420 + 90 * i for i in range(8)]
START_Y, END_Y = 730, 320
KEY_Y, KEY_SIZE = 170, (80, 240)
KEY_RIM = 8
PAD_POS, PAD_SIZE = (370, 40), (730, 260)
WHEEL_POS, WHEEL_SIZE = (140, 150), 220
ANIMAL_LAYER_POS, ANIMAL_LAYER_SIZE = (20, 330), (300, 360)
SKE_POS = (150, 170)
FACE = {"eye1": (-35, 30), "eye2": (35, 30), "nose": (0, -8)}


def key_hit_shape(w, h):
    """Transparent corners, a rim at alpha 200, a body at alpha 255."""
    r = 14

    def pixel(x, y):
        cx = min(max(x, r), w - 1 - r)
        cy = min(max(y, r), h - 1 - r)
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return shapes.CLEAR
        edge = min(x, y, w - 1 - x, h - 1 - y)
        if edge < KEY_RIM or d > r - KEY_RIM:
            return (255, 255, 255, 200)
        return (255, 255, 255, 255)
    return pixel


def key_picture(w, h, colour):
    fill = tuple(colour) + (255,)
    shape = key_hit_shape(w, h)

    def pixel(x, y):
        return fill if shape(x, y)[3] else shapes.CLEAR
    return pixel


def room(w, h):
    def pixel(x, y):
        f = y / max(1, h - 1)
        if f > 0.62:
            return (150, 110, 80, 255)
        return (int(250 - 40 * f), int(235 - 40 * f), int(210 - 20 * f), 255)
    return pixel


def animal_skeleton(number):
    colour = ANIMAL_COLOURS[number - 1]
    sk = Skeleton(width=220, height=220)
    sk.bone("root")
    sk.bone("body", parent="root")
    for part, (x, y) in FACE.items():
        sk.bone(part, parent="body", x=x, y=y)
    name = "animal%02d/" % number
    sk.region(name + "ear", 70, 70, shapes.disc(70, 70, tuple(max(0, c - 40) for c in colour)))
    sk.region(name + "body", 190, 180, shapes.disc(190, 180, colour, border=(90, 60, 40), width=3))
    sk.region(name + "eye", 30, 30, shapes.disc(30, 30, (40, 30, 30), border=(255, 255, 255), width=4))
    sk.region(name + "nose", 30, 22, shapes.disc(30, 22, (200, 70, 80)))
    for slot, bone, region, x, y in (("earl", "body", "ear", -65, 70), ("earr", "body", "ear", 65, 70),
                                     ("body", "body", "body", 0, 0), ("eye1", "eye1", "eye", 0, 0),
                                     ("eye2", "eye2", "eye", 0, 0), ("nose", "nose", "nose", 0, 0)):
        sk.slot(slot, bone, attachment=name + region)
        sk.attach("default", slot, name + region, name + region, x=x, y=y)
    for box, part in (("boxeye1", "eye1"), ("boxeye2", "eye2"), ("boxnose", "nose")):
        sk.box(box, part, [-20, -18, 20, -18, 20, 18, -20, 18])
    # The key pad, from the skeleton's place in the scene.
    sx = ANIMAL_LAYER_POS[0] + SKE_POS[0]
    sy = ANIMAL_LAYER_POS[1] + SKE_POS[1]
    left, bottom = PAD_POS[0] - sx - 10, PAD_POS[1] - sy - 10
    right, top = left + PAD_SIZE[0] + 20, bottom + PAD_SIZE[1] + 20
    sk.box("box", "root", [left, bottom, right, bottom, right, top, left, top])
    blink = {"eye1": {"scale": [(0, 1, 1), (1.7, 1, 1), (1.85, 1, 0.1), (2.0, 1, 1)]},
             "eye2": {"scale": [(0, 1, 1), (1.7, 1, 1), (1.85, 1, 0.1), (2.0, 1, 1)]}}
    sk.animation("aniActionidleeye", 2.0, bones=blink)
    sk.animation("aniActioneye", 0.6, bones={"eye1": {"scale": [(0, 1, 1), (0.3, 1.6, 1.6), (0.6, 1, 1)]},
                                             "eye2": {"scale": [(0, 1, 1), (0.3, 1.6, 1.6), (0.6, 1, 1)]}})
    sk.animation("aniCryeye", 0.8, bones={"eye1": {"translate": [(0, 0, 0), (0.4, 0, -8), (0.8, 0, 0)]},
                                          "eye2": {"translate": [(0, 0, 0), (0.4, 0, -8), (0.8, 0, 0)]},
                                          "body": {"rotate": [(0, 0), (0.2, -5), (0.4, 5), (0.6, -5), (0.8, 0)]}})
    sk.animation("aniActionnose", 0.6, bones={"nose": {"scale": [(0, 1, 1), (0.3, 1.5, 1.3), (0.6, 1, 1)]}})
    sk.animation("aniIdlenose", 1.0, bones={"nose": {"translate": [(0, 0, 0), (0.5, 0, 3), (1.0, 0, 0)]}})
    return sk


def song_skeleton(number):
    sk = Skeleton(width=150, height=150)
    sk.bone("root")
    sk.bone("disc", parent="root")
    name = "song%02d/" % number
    sk.region(name + "disc", 130, 130, shapes.over(shapes.text(130, 130, str(number), (90, 60, 120)),
                                                   shapes.disc(130, 130, SONG_COLOURS[number - 1],
                                                               border=(90, 60, 120), width=4)))
    sk.slot("disc", "disc", attachment=name + "disc")
    sk.attach("default", "disc", name + "disc", name + "disc")
    sk.animation("aniIdle", 0.8, bones={"disc": {"scale": [(0, 1, 1), (0.4, 1.12, 1.12), (0.8, 1, 1)],
                                                 "rotate": [(0, 0), (0.2, 6), (0.6, -6), (0.8, 0)]}})
    return sk


def layout():
    lay = Layout("p002_musichouse")
    root = lay.root
    lay.sprite(root, "bg", IMAGES + "bg.png", pos=(W / 2, H / 2), scale=(4, 4))

    for n in range(1, 7):
        animal = lay.layer(root, "animalBg%02d" % n, pos=ANIMAL_LAYER_POS, size=ANIMAL_LAYER_SIZE, visible=n == 1)
        lay.skeleton(animal, "ske", SKELETONS + "animal%02d" % n, pos=SKE_POS, animation="aniActionidleeye")

    cx, cy = WHEEL_POS
    wheel = lay.layer(root, "animalSelectedLayer", pos=WHEEL_POS, size=(WHEEL_SIZE, WHEEL_SIZE), anchor=(0.5, 0.5))
    half = WHEEL_SIZE / 2
    lay.sprite(wheel, "wheelBg", IMAGES + "wheel.png", pos=(half, half))
    for n in range(1, 7):
        a = math.radians(60 * (n - 1))
        lay.sprite(wheel, "wheelFace%02d" % n, IMAGES + "face%02d.png" % n,
                   pos=(round(half - 80 * math.sin(a), 2), round(half + 80 * math.cos(a), 2)),
                   rotation=-60 * (n - 1))
    lay.sprite(root, "wheelPointer", IMAGES + "pointer.png", pos=(cx, cy + half + 14))

    gamut = lay.layer(root, "gamutLayer", size=(W, H))
    for n, x in enumerate(LINE_X, start=1):
        lay.sprite(gamut, "lane%02d" % n, IMAGES + "lane.png", pos=(x, (START_Y + END_Y) / 2))
        lay.node(gamut, "startPos%02d" % n, pos=(x, START_Y))
        lay.node(gamut, "endPos%02d" % n, pos=(x, END_Y))
    for n in range(1, 11):
        lay.sprite(root, "candy%02d" % n, IMAGES + "candy%02d.png" % n, pos=(-120, 100 + 50 * n))
    lay.sprite(root, "fireworks", IMAGES + "fireworks.png", pos=(-200, 600))

    lay.layer(root, "keyLayerTouch", pos=PAD_POS, size=PAD_SIZE)
    for n, x in enumerate(LINE_X, start=1):
        lay.sprite(root, "grayline%02d_show" % n, IMAGES + "key%02d.png" % n, pos=(x, KEY_Y))
        lay.sprite(root, "grayline%02d" % n, IMAGES + "keyshape.png", pos=(x, KEY_Y), visible=False)
        lay.sprite(root, "clickeffect%02d" % n, IMAGES + "keypressed.png", pos=(x, KEY_Y), visible=False)

    music = lay.layer(root, "musicBtnLayer", pos=(W - 150, 600), size=(150, 150))
    lay.sprite(music, "music_btn", IMAGES + "music_btn.png", pos=(75, 75))

    lay.layer(root, "shadowBg", size=(W, H), colour=(0, 0, 0, 255))
    lay.particle(root, "musicfire", "particles/p002_musicfire.plist", pos=(W / 2, 700))
    lay.sprite(root, "restartBtn", IMAGES + "restart.png", pos=(560, -120))
    lay.sprite(root, "okBtn", IMAGES + "ok.png", pos=(800, -120))
    lay.node(root, "finishParticlesPos", pos=(W / 2, 520))

    lay.animation("aniIn", 0, 20)
    lay.animation("aniOut", 30, 50)
    for name, x in (("restartBtn", 560), ("okBtn", 800)):
        lay.track(name, "Position", [(0, {"X": x, "Y": -120}), (20, {"X": x, "Y": 300}),
                                     (30, {"X": x, "Y": 300}), (50, {"X": x, "Y": -120})])
    return lay.tree()


def chooser():
    size = (800, 520)
    lay = Layout("p002_musichouse01", size=size)
    root = lay.root
    lay.sprite(root, "popBg", IMAGES + "popbg.png", pos=(400, 260))
    lay.sprite(root, "selectedIcon", IMAGES + "selected.png", pos=(160, 360), visible=False)
    for n in range(1, 7):
        row, col = divmod(n - 1, 3)
        lay.skeleton(root, "singItem%02d" % n, SKELETONS + "singItem%02d" % n, pos=(160 + 240 * col, 360 - 170 * row))
    lay.button(root, "sureBtn", IMAGES + "sure.png", pos=(400, 60), size=(180, 70))
    lay.button(root, "closeBtn", IMAGES + "close.png", pos=(760, 480), size=(64, 64))
    return lay.tree()


def generate(pack):
    pack.png(IMAGES + "bg.png", W // 4 + 1, H // 4, room(W // 4 + 1, H // 4))
    pack.png(IMAGES + "wheel.png", WHEEL_SIZE, WHEEL_SIZE,
             shapes.disc(WHEEL_SIZE, WHEEL_SIZE, (240, 230, 200), border=(140, 100, 60), width=6))
    pack.png(IMAGES + "pointer.png", 30, 26, shapes.triangle(30, 26, (200, 60, 60), "down"))
    for n, colour in enumerate(ANIMAL_COLOURS, start=1):
        pack.png(IMAGES + "face%02d.png" % n, 56, 56, shapes.disc(56, 56, colour, border=(90, 60, 40), width=3))
    pack.png(IMAGES + "lane.png", 10, START_Y - END_Y, shapes.box(10, START_Y - END_Y, (230, 220, 200, 140)))
    for n, colour in enumerate(CANDY_COLOURS, start=1):
        pixel = shapes.star(60, 60, colour) if n % 2 else shapes.disc(60, 60, colour, border=(255, 255, 255), width=5)
        pack.png(IMAGES + "candy%02d.png" % n, 60, 60, pixel)
    pack.png(IMAGES + "fireworks.png", 120, 120, shapes.star(120, 120, (255, 240, 120), points=8))
    w, h = KEY_SIZE
    for n, colour in enumerate(KEY_COLOURS, start=1):
        pack.png(IMAGES + "key%02d.png" % n, w, h, key_picture(w, h, colour))
    pack.png(IMAGES + "keyshape.png", w, h, key_hit_shape(w, h))
    pack.png(IMAGES + "keypressed.png", w, h, key_picture(w, h, (255, 255, 255)))
    pack.png(IMAGES + "music_btn.png", 120, 120,
             shapes.over(shapes.text(120, 120, "8", (255, 255, 255)),
                         shapes.disc(120, 120, (120, 90, 220), border=(255, 255, 255), width=5)))
    pack.png(IMAGES + "restart.png", 160, 80, shapes.box(160, 80, (250, 170, 60), border=(255, 255, 255), width=4))
    pack.png(IMAGES + "ok.png", 160, 80, shapes.over(shapes.text(160, 80, "O", (255, 255, 255)),
                                                    shapes.box(160, 80, (90, 200, 90), border=(255, 255, 255),
                                                               width=4)))
    pack.png(IMAGES + "popbg.png", 800, 520, shapes.box(800, 520, (255, 245, 225), border=(170, 120, 80), width=8))
    pack.png(IMAGES + "selected.png", 170, 170, shapes.ring(170, 170, (255, 120, 60), 8))
    pack.png(IMAGES + "sure.png", 180, 70, shapes.box(180, 70, (90, 200, 90), border=(255, 255, 255), width=4))
    pack.png(IMAGES + "close.png", 64, 64, shapes.disc(64, 64, (230, 80, 80), border=(255, 255, 255), width=4))
    for n in range(1, 7):
        animal_skeleton(n).write(pack, SKELETONS + "animal%02d" % n)
        song_skeleton(n).write(pack, SKELETONS + "singItem%02d" % n)
    pack.plist("particles/music.plist", particle.burst("spark.png", (1.0, 0.85, 0.4, 1.0), count=20))
    pack.plist("particles/p002_musicfire.plist",
               particle.flow("spark.png", (1.0, 0.6, 0.9, 1.0), rate=30.0, speed=160.0, size=20.0))
    pack.json(LAYOUT, layout())
    pack.json(CHOOSER, chooser())
