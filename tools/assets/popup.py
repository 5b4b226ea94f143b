"""The message pop-up: a 2.x layout "game/json/popup.json" of a 600 x 400 panel with the
label "text" (centred, 520 x 120), the sprite "icon" above it, the buttons "yes" (green)
and "no" (red) along the bottom, "ok" (yellow) between them, and the round "close" button
in the top right corner (tag 3103, which the back key presses); plus a star icon the
pop-up can show.
"""
from assets import _shapes as shapes
from assets._layout import Layout

IMAGES = "game/popup/"
ICON = IMAGES + "icon_star.png"
SIZE = (600, 400)
BORDER = (250, 220, 120)

PICTURES = {
    # name: (width, height, maker of the pixel function from the size)
    "panel.png": (600, 400, lambda w, h: shapes.box(w, h, (70, 96, 168), BORDER, 4)),
    "yes.png": (140, 64, lambda w, h: shapes.box(w, h, (92, 180, 92), (40, 110, 40), 3)),
    "no.png": (140, 64, lambda w, h: shapes.box(w, h, (214, 64, 52), (130, 30, 24), 3)),
    "ok.png": (140, 64, lambda w, h: shapes.box(w, h, (240, 190, 60), (150, 110, 20), 3)),
    "close.png": (56, 56, lambda w, h: shapes.disc(w, h, (214, 64, 52), (255, 255, 255), 4)),
    "icon_star.png": (96, 96, lambda w, h: shapes.star(w, h, (255, 210, 60))),
}


def layout():
    lay = Layout("popup", size=SIZE)
    root = lay.root
    lay.sprite(root, "panel", IMAGES + "panel.png", pos=(300, 200))
    lay.sprite(root, "icon", ICON, pos=(300, 300))
    lay.label(root, "text", "", pos=(300, 230), font_size=30, size=(520, 120))
    lay.button(root, "yes", IMAGES + "yes.png", pos=(170, 70), size=(140, 64))
    lay.button(root, "no", IMAGES + "no.png", pos=(430, 70), size=(140, 64))
    lay.button(root, "ok", IMAGES + "ok.png", pos=(300, 70), size=(140, 64))
    lay.button(root, "close", IMAGES + "close.png", pos=(560, 360), size=(56, 56), tag=3103)
    return lay.tree()


def generate(pack):
    for name, (w, h, maker) in PICTURES.items():
        pack.png(IMAGES + name, w, h, maker(w, h))
    pack.json("game/json/popup.json", layout())
