"""The message pop-up: a 2.x layout "game/json/popup.json" of a 600 x 400 panel with the
label "text" (centred, 520 x 120), the sprite "icon" above it, the buttons "yes" and "no"
along the bottom, "ok" between them, and the round "close" button in the top right corner
(tag 3103, which the back key presses); plus a star icon the pop-up can show.
"""
import math

from assets.dialog import cross, document, rounded

PANEL = "game/popup/panel.png"
YES = "game/popup/yes.png"
NO = "game/popup/no.png"
OK = "game/popup/ok.png"
CLOSE = "game/popup/close.png"
ICON = "game/popup/icon_star.png"

WIDTH, HEIGHT = 600, 400


def star(size, fill, edge):
    """A five-pointed star on a transparent square."""
    c = size / 2.0
    outer, inner = size * 0.48, size * 0.2
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.pi / 2 + i * math.pi / 5
        points.append((c + r * math.cos(a), c - r * math.sin(a)))

    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        if not inside(px, py):
            return (0, 0, 0, 0)
        near_edge = any(not inside(px + dx, py + dy) for dx, dy in ((2, 0), (-2, 0), (0, 2), (0, -2)))
        return edge if near_edge else fill
    return pixel


def entry(name, ctype, x, y, tag=-1, **keys):
    node = {
        "Name": name,
        "ctype": ctype,
        "Tag": tag,
        "AnchorPoint": {"ScaleX": 0.5, "ScaleY": 0.5},
        "Position": {"X": x, "Y": y},
    }
    node.update(keys)
    return node


def image(path):
    return {"Type": "Normal", "Path": path}


def button(name, path, x, y, tag=-1):
    return entry(name, "ButtonObjectData", x, y, tag=tag,
                 NormalFileData=image(path), PressedFileData=image(path), DisabledFileData=image(path))


def layout():
    text = entry("text", "TextObjectData", 300, 230, LabelText="", FontSize=30,
                 IsCustomSize=True, Size={"X": 520, "Y": 120},
                 HorizontalAlignmentType="HT_Center", VerticalAlignmentType="VT_Center",
                 CColor={"R": 255, "G": 255, "B": 255})
    return document("popup", WIDTH, HEIGHT, [
        entry("panel", "SpriteObjectData", 300, 200, FileData=image(PANEL)),
        entry("icon", "SpriteObjectData", 300, 300, FileData=image(ICON)),
        text,
        button("yes", YES, 170, 70),
        button("no", NO, 430, 70),
        button("ok", OK, 300, 70),
        button("close", CLOSE, 560, 360, tag=3103),
    ])


def generate(pack):
    pack.png(PANEL, WIDTH, HEIGHT, rounded(WIDTH, HEIGHT, 32, (70, 96, 168, 255), (250, 220, 120, 255)))
    pack.png(YES, 140, 64, rounded(140, 64, 20, (92, 180, 92, 255), (40, 110, 40, 255)))
    pack.png(NO, 140, 64, rounded(140, 64, 20, (214, 64, 52, 255), (130, 30, 24, 255)))
    pack.png(OK, 140, 64, rounded(140, 64, 20, (240, 190, 60, 255), (150, 110, 20, 255)))
    pack.png(CLOSE, 56, 56, cross(56, (214, 64, 52, 255), (255, 255, 255, 255)))
    pack.png(ICON, 96, 96, star(96, (255, 210, 60, 255), (200, 130, 20, 255)))
    pack.json("game/json/popup.json", layout())
