"""The four bars of play/utils: the progress bar with its star, the timing bar, the doneness
bar and the fill bar. Each layout is a window-sized root holding the layer "progress", which
the slides "progressIn" (frames 0-30) and "progressOut" (30-60) move on and off the screen;
frame 0 shows it off the screen, where the bars' set-up finds it.
"""
from assets import _shapes as shapes
from assets._layout import Layout

SLIDE_IN = (0, 30)
SLIDE_OUT = (30, 60)
IMAGES = "game/progress/"
BORDER = (60, 60, 60)


def sliding_layer(lay, hidden, shown, size, **kw):
    """The layer "progress" at its hidden position, with the two slides between the two places."""
    progress = lay.layer(lay.root, "progress", pos=hidden, size=size, **kw)
    lay.animation("progressIn", *SLIDE_IN)
    lay.animation("progressOut", *SLIDE_OUT)
    lay.track("progress", "Position", [(SLIDE_IN[0], _at(hidden)), (SLIDE_IN[1], _at(shown)),
                                       (SLIDE_OUT[1], _at(hidden))])
    return progress


def _at(pos):
    return {"X": pos[0], "Y": pos[1]}


def image(name):
    return IMAGES + name


def doneness(w, h):
    """The doneness bar's areas left to right: not good, half good, good, burnt."""
    bands = [(0.5, (120, 200, 240)), (0.65, (250, 220, 90)), (0.85, (110, 200, 90)), (1.01, (150, 80, 50))]

    def pixel(x, y):
        f = (x + 0.5) / w
        return next(c for end, c in bands if f < end) + (255,)
    return pixel


PICTURES = {
    # name: (width, height, maker of the pixel function from the size)
    "default_frame.png": (500, 60, lambda w, h: shapes.box(w, h, (250, 240, 220), BORDER, 3)),
    "default_bar.png": (480, 36, lambda w, h: shapes.box(w, h, (240, 120, 60))),
    "default_star.png": (50, 50, lambda w, h: shapes.star(w, h, (255, 210, 40))),
    "pointer_frame.png": (600, 80, lambda w, h: shapes.box(w, h, (235, 235, 245), BORDER, 3)),
    "pointer_track.png": (560, 24, lambda w, h: shapes.box(w, h, (170, 170, 190))),
    "pointer_part.png": (8, 24, lambda w, h: shapes.box(w, h, (120, 210, 110))),
    "pointer_no.png": (32, 32, lambda w, h: shapes.disc(w, h, (220, 80, 70))),
    "pointer_yes.png": (32, 32, lambda w, h: shapes.disc(w, h, (80, 190, 90))),
    "pointer.png": (12, 64, lambda w, h: shapes.box(w, h, (60, 60, 200))),
    "special_frame.png": (600, 80, lambda w, h: shapes.box(w, h, (240, 235, 225), BORDER, 3)),
    "special_bar.png": (560, 30, doneness),
    "special_mark1.png": (16, 56, lambda w, h: shapes.box(w, h, (200, 60, 60))),
    "special_mark2.png": (16, 56, lambda w, h: shapes.box(w, h, (60, 60, 200))),
    "vertical_frame.png": (500, 80, lambda w, h: shapes.box(w, h, (230, 240, 250), BORDER, 3)),
    "vertical_bar.png": (480, 40, lambda w, h: shapes.box(w, h, (90, 170, 240))),
}


def progress_default():
    lay = Layout("ProgressDefault")
    # The tests know these two positions of "progress".
    progress = sliding_layer(lay, (431.5, 868), (431.5, 680), (500, 60))
    lay.sprite(progress, "frame", image("default_frame.png"), pos=(250, 30))
    lay.sprite(progress, "bar", image("default_bar.png"), pos=(250, 30))
    # The star travels the area's width less 50: the bar's 480.
    area = lay.layer(progress, "starArea", pos=(10, 5), size=(530, 50))
    star_node = lay.layer(area, "starNode", pos=(0, 25), size=(50, 50), anchor=(0.5, 0.5))
    lay.sprite(star_node, "star", image("default_star.png"), pos=(25, 25))
    # Where the stars a scene sends to the bar land.
    lay.node(star_node, "pos", pos=(25, 25))
    return lay.tree()


def progress_pointer():
    lay = Layout("progressPointer")
    progress = sliding_layer(lay, (381.5, 868), (381.5, 660), (600, 80))
    lay.sprite(progress, "frame", image("pointer_frame.png"), pos=(300, 40))
    lay.sprite(progress, "track", image("pointer_track.png"), pos=(300, 40))
    # Image templates of the area bars and their marks.
    lay.sprite(progress, "partSprite", image("pointer_part.png"), pos=(300, 28), visible=False)
    lay.sprite(progress, "noSprite", image("pointer_no.png"), pos=(300, 40), visible=False)
    lay.sprite(progress, "yesSprite", image("pointer_yes.png"), pos=(300, 40), visible=False)
    # The pointer runs 560 units, from x 20 to the end mark at x 580.
    lay.sprite(progress, "pointer", image("pointer.png"), pos=(20, 40))
    lay.node(progress, "endPos", pos=(580, 28))
    return lay.tree()


def progress_special():
    lay = Layout("progressSpecial")
    progress = sliding_layer(lay, (381.5, 868), (381.5, 660), (600, 80))
    lay.sprite(progress, "bar_01", image("special_frame.png"), pos=(300, 40))
    lay.sprite(progress, "bar_02", image("special_bar.png"), pos=(300, 40))
    # The marks travel bar_02's 560 units from x 20.
    lay.sprite(progress, "youbiao_01", image("special_mark1.png"), pos=(20, 40))
    lay.sprite(progress, "youbiao_02", image("special_mark2.png"), pos=(20, 40))
    return lay.tree()


def progress_vertical():
    lay = Layout("progressVertical")
    # The layer stands on end, so the bar fills upwards along its own x axis.
    progress = sliding_layer(lay, (1463, 384), (1263, 384), (500, 80), anchor=(0.5, 0.5), RotationSkewX=-90,
                             RotationSkewY=-90)
    lay.sprite(progress, "frame", image("vertical_frame.png"), pos=(250, 40))
    lay.sprite(progress, "bar", image("vertical_bar.png"), pos=(250, 40))
    return lay.tree()


def generate(pack):
    for name, (w, h, maker) in sorted(PICTURES.items()):
        pack.png(image(name), w, h, maker(w, h))
    pack.json("game/json/ProgressDefault.json", progress_default())
    pack.json("game/json/progressPointer.json", progress_pointer())
    pack.json("game/json/progressSpecial.json", progress_special())
    pack.json("game/json/progressVertical.json", progress_vertical())
