"""The common pack: what every scene shares. The buttons of the scene base and the tool bar,
the next button with its particles, the count-down pictures, the hint finger, the figures'
shadow, the praise layout "game/json/common.json" with its four labels, and the particle
effects of the scene base.
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import Layout

# name: (colour, shape); the shape tells the buttons apart in a screenshot.
BUTTONS = {
    "back": ((230, 90, 70), "left"),
    "menu": ((90, 150, 230), "disc"),
    "menu_opened": ((60, 110, 200), "disc"),
    "home": ((240, 180, 60), "up"),
    "music_on": ((80, 200, 120), "disc"),
    "music_off": ((140, 140, 140), "disc"),
    "music_def_on": ((80, 200, 120), "ring"),
    "music_def_off": ((140, 140, 140), "ring"),
    "camera": ((180, 100, 220), "box"),
    "rate": ((250, 210, 60), "star"),
    "moregame": ((60, 200, 210), "box"),
    "next": ((90, 210, 90), "right"),
}
BUTTON_SIZE = 96

COUNT_FOLDERS = ["game/common/count", "game/k01_ui/count"]
COUNT_COLOURS = {"num3": (230, 80, 80), "num2": (240, 170, 50), "num1": (90, 190, 90), "go": (70, 140, 240)}

# Effect name: (colour, one-shot); every file is "particles/NAME.plist" with the spark beside it.
PARTICLES = {
    "next": ((1.0, 0.9, 0.4, 1.0), False),
    "commontips": ((1.0, 0.8, 0.2, 1.0), True),
    "correct01": ((0.4, 1.0, 0.4, 1.0), True),
    "correct02": ((0.4, 0.8, 1.0, 1.0), True),
    "step01": ((1.0, 1.0, 1.0, 1.0), True),
    "finish": ((1.0, 0.5, 0.8, 1.0), True),
}
FINISH_BURSTS = 6

PRAISE_LABELS = [("Goodjob", "Good job!"), ("Prettygood", "Pretty good!"), ("Bravo", "Bravo!"),
                 ("Welldone", "Well done!")]


def button_picture(colour, shape):
    s = BUTTON_SIZE
    back = shapes.disc(s, s, (255, 255, 255), border=(60, 60, 60), width=3)
    if shape == "disc":
        return shapes.over(_centred(shapes.disc(s // 2, s // 2, colour), s // 2), back)
    if shape == "ring":
        return shapes.over(_centred(shapes.ring(s // 2, s // 2, colour, 8), s // 2), back)
    if shape == "box":
        return shapes.over(_centred(shapes.box(s // 2, s // 2, colour), s // 2), back)
    if shape == "star":
        return shapes.over(_centred(shapes.star(s // 2, s // 2, colour), s // 2), back)
    return shapes.over(_centred(shapes.triangle(s // 2, s // 2, colour, shape), s // 2), back)


def finger_picture():
    """A pointing finger, its tip at the top left (the finger's anchor is (0, 1))."""
    skin, edge = (250, 220, 190, 255), (120, 80, 60, 255)

    def pixel(x, y):
        inside = (4 <= x < 26 and y < 60) or (4 <= x < 60 and 44 <= y < 92)
        if not inside:
            return shapes.CLEAR
        near_edge = not ((6 <= x < 24 and y >= 2 and y < 60) or (6 <= x < 58 and 46 <= y < 90))
        return edge if near_edge else skin
    return pixel


def _centred(pixel, inner):
    """An inner picture of inner x inner pixels centred on a button."""
    o = (BUTTON_SIZE - inner) // 2

    def at(x, y):
        if o <= x < o + inner and o <= y < o + inner:
            return pixel(x - o, y - o)
        return shapes.CLEAR
    return at


def praise_layout():
    lay = Layout("common", size=(400, 200))
    for i, (name, text) in enumerate(PRAISE_LABELS):
        lay.label(lay.root, name, text, pos=(0, 0), font_size=64, colour=(255, 200 - 20 * i, 40), visible=False)
    return lay.tree()


def generate(pack):
    for name, (colour, shape) in BUTTONS.items():
        pack.png("button/%s.png" % name, BUTTON_SIZE, BUTTON_SIZE, button_picture(colour, shape))
    for folder in COUNT_FOLDERS:
        for name, colour in COUNT_COLOURS.items():
            word = "GO" if name == "go" else name[-1]
            pack.png("%s/%s.png" % (folder, name), 160, 160,
                     shapes.over(shapes.text(160, 160, word, (255, 255, 255)), shapes.disc(160, 160, colour)))
    pack.png("game/common/finger.png", 64, 96, finger_picture())
    pack.png("game/common/shadow.png", 160, 48, shapes.disc(160, 48, (0, 0, 0, 110)))
    pack.png("particles/spark.png", 16, 16, shapes.disc(16, 16, (255, 255, 255)))
    for name, (colour, once) in PARTICLES.items():
        value = particle.burst("spark.png", colour) if once else particle.flow("spark.png", colour)
        pack.plist("particles/%s.plist" % name, value)
    for i in range(1, FINISH_BURSTS + 1):
        hue = [(1.0, 0.4, 0.4, 1.0), (1.0, 0.8, 0.3, 1.0), (0.5, 1.0, 0.4, 1.0), (0.4, 0.9, 1.0, 1.0),
               (0.6, 0.5, 1.0, 1.0), (1.0, 0.5, 0.9, 1.0)][i - 1]
        pack.plist("particles/finish_%02d.plist" % i, particle.burst("spark.png", hue, duration=0.5, count=40))
    pack.json("game/json/common.json", praise_layout())
