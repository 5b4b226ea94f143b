"""The think bubbles and the tap hint: the bubble skeletons (bone "guadian" carries the
picture; animations "aniApp", "aniIdle", "aniTap"), the pictures a bubble shows (the seat,
the face, the foods and the guests' food icons) and the tap-hint particles
"particles/taphint.plist".
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._skeleton import Skeleton

# Base name: the bubble's colour. The first is the one a bubble is created with; the other
# two are the ones it changes to (the plain dialog bubble for type -1).
BUBBLES = {
    "game/skeleton/UI/hint_wants/hint_wants": (255, 255, 255),
    "game/skeleton/general/hint_wants": (255, 245, 220),
    "game/skeleton/general/hint_dialog": (220, 240, 255),
}
# Each animation lasts its own time, so a test can tell them apart.
ANIMATIONS = [("aniApp", 0.4), ("aniIdle", 1.0), ("aniTap", 0.5)]
BUBBLE_SIZE = (140, 110)
FOODS = 4


def bubble(colour):
    w, h = BUBBLE_SIZE
    sk = Skeleton(width=w, height=h + 30)
    sk.bone("root")
    sk.bone("body", parent="root", y=30 + h // 2)
    sk.bone("guadian", parent="body", y=6)
    sk.region("cloud", w, h, shapes.disc(w, h, colour, border=(80, 80, 80), width=3))
    sk.region("tail", 24, 20, shapes.disc(24, 20, colour, border=(80, 80, 80), width=2))
    sk.slot("tail", "root", attachment="tail")
    sk.attach("default", "tail", "tail", "tail", x=-30, y=12)
    sk.slot("cloud", "body", attachment="cloud")
    sk.attach("default", "cloud", "cloud", "cloud")
    sk.box("box", "root", [-w / 2, 0, w / 2, 0, w / 2, h + 30, -w / 2, h + 30])
    for name, duration in ANIMATIONS:
        half = round(duration / 2, 3)
        grow = {"aniApp": 0.2, "aniTap": 1.2}.get(name, 1.05)
        sk.animation(name, duration, bones={"body": {"scale": [(0, 1, 1), (half, grow, grow), (duration, 1, 1)]}})
    return sk


def picture(w, h, colour, shape):
    if shape == "box":
        return shapes.box(w, h, colour, border=(60, 60, 60))
    if shape == "star":
        return shapes.star(w, h, colour)
    return shapes.disc(w, h, colour, border=(60, 60, 60))


def generate(pack):
    for base, colour in BUBBLES.items():
        bubble(colour).write(pack, base)
    pack.png("game/common/think/seat.png", 70, 50, picture(70, 50, (160, 110, 70), "box"))
    pack.png("game/common/think/face.png", 60, 60, picture(60, 60, (250, 214, 180), "disc"))
    hues = [(230, 80, 80), (240, 170, 50), (90, 190, 90), (80, 140, 230)]
    for i in range(1, FOODS + 1):
        pack.png("game/p051_scene/food/p%03d.png" % i, 80, 80, picture(80, 80, hues[i - 1], "disc"))
        pack.png("game/k01_ui/guestIcon/foodicon_%02d.png" % i, 60, 60, picture(60, 60, hues[i - 1], "box"))
    pack.png("game/k01_ui/guestIcon/tip.png", 60, 60, picture(60, 60, (250, 210, 60), "star"))
    pack.plist("particles/taphint.plist", particle.flow("spark.png", (1.0, 1.0, 0.6, 1.0), rate=30.0, size=20.0))
