"""The scene harness's own test layout, "harness/board.json": a board with a button, a
piece to drag onto a slot, a photo to pinch, two nodes called "knob" (one inside "panel")
for path lookups, a figure with a bounding-box slot, and an editor animation "wave".
"""
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout, pulse

PICTURES = {
    "button": (96, 96, shapes.disc(96, 96, (230, 80, 80), border=(255, 255, 255))),
    "piece": (80, 80, shapes.box(80, 80, (240, 200, 40), border=(90, 60, 0))),
    "slot": (100, 100, shapes.ring(100, 100, (255, 255, 255), 6)),
    "photo": (200, 120, shapes.box(200, 120, (80, 140, 230), border=(255, 255, 255), width=4)),
    "knob": (40, 40, shapes.disc(40, 40, (200, 90, 220))),
}


def board():
    lay = Layout("board")
    lay.layer(lay.root, "board", size=DESIGN, colour=(30, 120, 60))
    lay.sprite(lay.root, "button_a", "harness/button.png", pos=(300, 400), tag=11, user="go")
    lay.sprite(lay.root, "piece", "harness/piece.png", pos=(600, 300))
    lay.sprite(lay.root, "slot", "harness/slot.png", pos=(900, 300))
    lay.sprite(lay.root, "photo", "harness/photo.png", pos=(680, 600))
    lay.sprite(lay.root, "knob", "harness/knob.png", pos=(100, 100))
    panel = lay.layer(lay.root, "panel", pos=(1100, 500), size=(200, 200))
    lay.sprite(panel, "knob", "harness/knob.png", pos=(100, 100))
    lay.skeleton(lay.root, "kid", "game/skeleton/MC/Nela", pos=(1150, 80), skin="girl", animation="aniIdle")
    pulse(lay, "button_a", 0, 45)
    lay.animation("wave", 0, 45)
    return lay.tree()


def generate(pack):
    for name, (w, h, pixel) in PICTURES.items():
        pack.png("harness/%s.png" % name, w, h, pixel)
    pack.json("harness/board.json", board())
