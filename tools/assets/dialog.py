"""The dialog kit's sample pop-up: a 2.x layout of a 400 x 300 panel with a close button
(tag 3103) inside a top bar, two levels below the root, and three buttons along the bottom
that pop in one after another ("btn_a", "btn_b", "btn_c"; the last one at scale 0.8).
"""

PANEL = "dialog/panel.png"
CLOSE = "dialog/close.png"
BUTTON = "dialog/button.png"


def rounded(width, height, radius, fill, edge):
    """A rounded rectangle with a two-pixel edge; transparent outside the corners."""
    def pixel(x, y):
        cx = min(max(x, radius), width - 1 - radius)
        cy = min(max(y, radius), height - 1 - radius)
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 > radius * radius:
            return (0, 0, 0, 0)
        inner = radius - 2
        near_side = x < 2 or y < 2 or x >= width - 2 or y >= height - 2
        if near_side or d2 > inner * inner:
            return edge
        return fill
    return pixel


def cross(size, fill, mark):
    """A round button with a diagonal cross."""
    r = size / 2.0

    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        if dx * dx + dy * dy > r * r:
            return (0, 0, 0, 0)
        if abs(abs(dx) - abs(dy)) < 3 and abs(dx) < r * 0.55:
            return mark
        return fill
    return pixel


def sprite(name, path, x, y, tag=-1, scale=1.0):
    node = {
        "Name": name,
        "ctype": "SpriteObjectData",
        "Tag": tag,
        "AnchorPoint": {"ScaleX": 0.5, "ScaleY": 0.5},
        "Position": {"X": x, "Y": y},
        "FileData": {"Type": "Normal", "Path": path},
    }
    if scale != 1.0:
        node["Scale"] = {"ScaleX": scale, "ScaleY": scale}
    return node


def layout():
    top_bar = {
        "Name": "top_bar",
        "ctype": "PanelObjectData",
        "Size": {"X": 400, "Y": 60},
        "Position": {"X": 0, "Y": 240},
        "Children": [sprite("close", CLOSE, 370, 30, tag=3103)],
    }
    root = {
        "Name": "dialog_kit",
        "ctype": "LayerObjectData",
        "Size": {"X": 400, "Y": 300},
        "AnchorPoint": {"ScaleX": 0.5, "ScaleY": 0.5},
        "Position": {"X": 681.5, "Y": 384},
        "Children": [
            sprite("panel", PANEL, 200, 150),
            top_bar,
            sprite("btn_a", BUTTON, 80, 60),
            sprite("btn_b", BUTTON, 200, 60),
            sprite("btn_c", BUTTON, 320, 60, scale=0.8),
        ],
    }
    return {
        "Version": "2.3.3.0",
        "Name": "dialog_kit",
        "Type": "Layer",
        "Content": {"Content": {"ObjectData": root}},
    }


def generate(pack):
    pack.png(PANEL, 400, 300, rounded(400, 300, 24, (250, 240, 222, 255), (150, 110, 70, 255)))
    pack.png(CLOSE, 40, 40, cross(40, (214, 64, 52, 255), (255, 255, 255, 255)))
    pack.png(BUTTON, 80, 40, rounded(80, 40, 12, (92, 180, 92, 255), (40, 110, 40, 255)))
    pack.json("dialog/kit.json", layout())
