"""The four bars of play/utils: the progress bar with its star, the timing bar, the doneness
bar and the fill bar. Each layout is a window-sized root holding the layer "progress", which
the slides "progressIn" (frames 0-30) and "progressOut" (30-60) move on and off the screen;
frame 0 shows it off the screen, where the bars' set-up finds it.
"""
import math

DESIGN = (1363, 768)
SLIDE_IN = (0, 30)
SLIDE_OUT = (30, 60)
IMAGES = "game/progress/"


def _xy(x, y, a="X", b="Y"):
    return {a: x, b: y}


class _Layout:
    """A 2.x layout as toolkit/layout reads it; every entry gets its own action tag."""

    def __init__(self, name):
        self.name = name
        self.tags = {}
        self.tracks = []
        self.root = {"Name": name, "ctype": "LayerObjectData", "Size": _xy(*DESIGN), "Children": []}

    def add(self, parent, name, ctype, pos, anchor=(0.5, 0.5), **keys):
        self.tags[name] = len(self.tags) + 1
        entry = {"Name": name, "ctype": ctype, "ActionTag": self.tags[name],
                 "AnchorPoint": _xy(anchor[0], anchor[1], "ScaleX", "ScaleY"), "Position": _xy(*pos)}
        entry.update(keys)
        parent.setdefault("Children", []).append(entry)
        return entry

    def layer(self, parent, name, pos, size, anchor=(0, 0), **keys):
        return self.add(parent, name, "PanelObjectData", pos, anchor, Size=_xy(*size), **keys)

    def sprite(self, parent, name, image, pos, **keys):
        if image:
            keys["FileData"] = {"Type": "Normal", "Path": IMAGES + image}
        return self.add(parent, name, "SpriteObjectData", pos, **keys)

    def marker(self, parent, name, pos):
        return self.add(parent, name, "SingleNodeObjectData", pos, (0, 0))

    def slides(self, name, hidden, shown):
        """The two slides of one entry between its hidden and its shown position."""
        (a, b), (_, c) = SLIDE_IN, SLIDE_OUT
        self.tracks.append({"ActionTag": self.tags[name], "Property": "Position", "Frames": [
            {"FrameIndex": a, "X": hidden[0], "Y": hidden[1]},
            {"FrameIndex": b, "X": shown[0], "Y": shown[1]},
            {"FrameIndex": c, "X": hidden[0], "Y": hidden[1]}]})

    def sliding_layer(self, hidden, shown, size, **keys):
        """The layer "progress" at its hidden position, with the slides between the two."""
        progress = self.layer(self.root, "progress", hidden, size, **keys)
        self.slides("progress", hidden, shown)
        return progress

    def tree(self):
        content = {
            "Animation": {"Duration": SLIDE_OUT[1], "Speed": 1.0, "Timelines": self.tracks},
            "AnimationList": [{"Name": "progressIn", "StartIndex": SLIDE_IN[0], "EndIndex": SLIDE_IN[1]},
                              {"Name": "progressOut", "StartIndex": SLIDE_OUT[0], "EndIndex": SLIDE_OUT[1]}],
            "ObjectData": self.root,
        }
        return {"ID": "kq-" + self.name, "Version": "2.3.3.0", "Name": self.name, "Type": "Layer",
                "Content": {"ShaderFolder": "Shaders", "Content": content}}


# ---- pictures: each maker takes the size and gives the pixel function ----

CLEAR = (0, 0, 0, 0)


def framed(colour, border=(60, 60, 60), width=3):
    """A filled rectangle with a border."""
    def maker(w, h):
        def pixel(x, y):
            edge = x < width or y < width or x >= w - width or y >= h - width
            return (border if edge else colour) + (255,)
        return pixel
    return maker


def star(colour):
    """A five-pointed star on a clear ground."""
    def maker(w, h):
        cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
        outer, inner = min(w, h) / 2.0 - 1, min(w, h) / 5.0
        step = 2 * math.pi / 5

        def pixel(x, y):
            angle = math.atan2(x - cx, cy - y) % step
            spoke = 1 - abs(angle - step / 2) / (step / 2)  # 1 on a point, 0 between points
            inside = math.hypot(x - cx, y - cy) <= inner + (outer - inner) * spoke
            return colour + (255,) if inside else CLEAR
        return pixel
    return maker


def disc(colour):
    def maker(w, h):
        r = min(w, h) / 2.0
        return lambda x, y: colour + (255,) if (x + 0.5 - w / 2.0) ** 2 + (y + 0.5 - h / 2.0) ** 2 <= r * r else CLEAR
    return maker


def doneness(w, h):
    """The doneness bar's areas left to right: not good, half good, good, burnt."""
    bands = [(0.5, (120, 200, 240)), (0.65, (250, 220, 90)), (0.85, (110, 200, 90)), (1.01, (150, 80, 50))]

    def pixel(x, y):
        f = (x + 0.5) / w
        return next(c for end, c in bands if f < end) + (255,)
    return pixel


PICTURES = {
    # name: (width, height, colour or maker)
    "default_frame.png": (500, 60, framed((250, 240, 220))),
    "default_bar.png": (480, 36, (240, 120, 60)),
    "default_star.png": (50, 50, star((255, 210, 40))),
    "pointer_frame.png": (600, 80, framed((235, 235, 245))),
    "pointer_track.png": (560, 24, (170, 170, 190)),
    "pointer_part.png": (8, 24, (120, 210, 110)),
    "pointer_no.png": (32, 32, disc((220, 80, 70))),
    "pointer_yes.png": (32, 32, disc((80, 190, 90))),
    "pointer.png": (12, 64, (60, 60, 200)),
    "special_frame.png": (600, 80, framed((240, 235, 225))),
    "special_bar.png": (560, 30, doneness),
    "special_mark1.png": (16, 56, (200, 60, 60)),
    "special_mark2.png": (16, 56, (60, 60, 200)),
    "vertical_frame.png": (500, 80, framed((230, 240, 250))),
    "vertical_bar.png": (480, 40, (90, 170, 240)),
}


def progress_default():
    lay = _Layout("ProgressDefault")
    # The tests know these two positions of "progress".
    progress = lay.sliding_layer((431.5, 868), (431.5, 680), (500, 60))
    lay.sprite(progress, "frame", "default_frame.png", (250, 30))
    lay.sprite(progress, "bar", "default_bar.png", (250, 30))
    # The star travels the area's width less 50: the bar's 480.
    area = lay.layer(progress, "starArea", (10, 5), (530, 50))
    star_node = lay.layer(area, "starNode", (0, 25), (50, 50), anchor=(0.5, 0.5))
    lay.sprite(star_node, "star", "default_star.png", (25, 25))
    return lay.tree()


def progress_pointer():
    lay = _Layout("progressPointer")
    progress = lay.sliding_layer((381.5, 868), (381.5, 660), (600, 80))
    lay.sprite(progress, "frame", "pointer_frame.png", (300, 40))
    lay.sprite(progress, "track", "pointer_track.png", (300, 40))
    # Image templates of the area bars and their marks.
    lay.sprite(progress, "partSprite", "pointer_part.png", (300, 28), VisibleForFrame=False)
    lay.sprite(progress, "noSprite", "pointer_no.png", (300, 40), VisibleForFrame=False)
    lay.sprite(progress, "yesSprite", "pointer_yes.png", (300, 40), VisibleForFrame=False)
    # The pointer runs 560 units, from x 20 to the end mark at x 580.
    lay.sprite(progress, "pointer", "pointer.png", (20, 40))
    lay.marker(progress, "endPos", (580, 28))
    return lay.tree()


def progress_special():
    lay = _Layout("progressSpecial")
    progress = lay.sliding_layer((381.5, 868), (381.5, 660), (600, 80))
    lay.sprite(progress, "bar_01", "special_frame.png", (300, 40))
    lay.sprite(progress, "bar_02", "special_bar.png", (300, 40))
    # The marks travel bar_02's 560 units from x 20.
    lay.sprite(progress, "youbiao_01", "special_mark1.png", (20, 40))
    lay.sprite(progress, "youbiao_02", "special_mark2.png", (20, 40))
    return lay.tree()


def progress_vertical():
    lay = _Layout("progressVertical")
    # The layer stands on end, so the bar fills upwards along its own x axis.
    progress = lay.sliding_layer((1463, 384), (1263, 384), (500, 80), anchor=(0.5, 0.5), RotationSkewX=-90,
                                 RotationSkewY=-90)
    lay.sprite(progress, "frame", "vertical_frame.png", (250, 40))
    lay.sprite(progress, "bar", "vertical_bar.png", (250, 40))
    return lay.tree()


def generate(pack):
    for name, (w, h, look) in sorted(PICTURES.items()):
        pack.png(IMAGES + name, w, h, look(w, h) if callable(look) else look)
    pack.json("game/json/ProgressDefault.json", progress_default())
    pack.json("game/json/progressPointer.json", progress_pointer())
    pack.json("game/json/progressSpecial.json", progress_special())
    pack.json("game/json/progressVertical.json", progress_vertical())
