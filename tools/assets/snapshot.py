"""The scene base's photo and information dialogs.

"game/json/snapshot.json" (a window-sized layer; the dialog centres it):
- "mainLayer": the 1000 x 640 frame, anchored at its centre, holding the background "bg",
  the picture area "pic" (880 x 495, wider than high), the close sprite "close" in the top
  right corner and the buttons "button1" (share), "button2" (e-mail) and "button3" (album):
  72 x 72 icons, each with its label ("text1" to "text3", 160 x 40) to the right of the icon,
  so the label lies outside the icon's own rectangle;
- "flash": a white window-sized layer over everything, clear except during the flash.
Animations of distinct lengths: "aniFlash" frames 0-12 (the flash fades out), "aniShow"
13-43 (the frame drops in from above the window), "aniClose" 50-74 (it leaves downwards).
Nothing animates a scale: the dialog sets the frame's scales itself.

"game/json/infoDialog.json" (a 700 x 520 panel): the round "close" sprite, the entries
"contact_us", "like_us" and "rate_us" (360 x 84 bars), each with a label "text" of a fixed
450 x 48 box, and the layer "text_limited" (300 x 60), the box the labels are fitted into.

"appIcon.png": the app icon stamped into every photo (a magenta square), and
"game/snapshot/overlay.png": an overlay strip 2726 x 48 (twice the design width), teal.
"""
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout

IMAGES = "game/snapshot/"
ICON = "appIcon.png"
OVERLAY = IMAGES + "overlay.png"
FRAME = (1000, 640)
PIC = (880, 495)
BUTTON = (72, 72)
LABEL = (160, 40)
INFO = (700, 520)
ENTRY = (360, 84)
INFO_LABEL = (450, 48)
LIMIT = (300, 60)

ICON_COLOUR = (240, 40, 200)
OVERLAY_COLOUR = (30, 200, 190)

PICTURES = {
    # path: (width, height, pixel function)
    IMAGES + "frame.png": FRAME + (shapes.box(*FRAME, (250, 244, 230), (150, 110, 70), 12),),
    IMAGES + "close.png": (64, 64, shapes.disc(64, 64, (214, 64, 52), (255, 255, 255), 4)),
    IMAGES + "share.png": BUTTON + (shapes.disc(*BUTTON, (70, 130, 230)),),
    IMAGES + "email.png": BUTTON + (shapes.box(*BUTTON, (240, 190, 60), (150, 110, 20), 3),),
    IMAGES + "photos.png": BUTTON + (shapes.star(*BUTTON, (92, 180, 92)),),
    IMAGES + "info_panel.png": INFO + (shapes.box(*INFO, (70, 96, 168), (250, 220, 120), 4),),
    IMAGES + "entry.png": ENTRY + (shapes.box(*ENTRY, (92, 150, 220), (40, 70, 140), 3),),
    ICON: (96, 96, shapes.box(96, 96, ICON_COLOUR)),
    OVERLAY: (2 * DESIGN[0], 48, shapes.box(2 * DESIGN[0], 48, OVERLAY_COLOUR)),
}

ABOVE = DESIGN[1] / 2 + 700
BELOW = DESIGN[1] / 2 - 700


def snapshot_layout():
    lay = Layout("snapshot")
    centre = (DESIGN[0] / 2, DESIGN[1] / 2)
    frame = lay.layer(lay.root, "mainLayer", pos=centre, size=FRAME, anchor=(0.5, 0.5))
    lay.sprite(frame, "bg", IMAGES + "frame.png", pos=(FRAME[0] / 2, FRAME[1] / 2))
    lay.layer(frame, "pic", pos=((FRAME[0] - PIC[0]) / 2, 110), size=PIC)
    lay.sprite(frame, "close", IMAGES + "close.png", pos=(FRAME[0] - 30, FRAME[1] - 30))
    for i, (image, x) in enumerate((("share.png", 160), ("email.png", 440), ("photos.png", 720)), start=1):
        button = lay.sprite(frame, "button%d" % i, IMAGES + image, pos=(x, 56))
        lay.label(button, "text%d" % i, "", pos=(BUTTON[0] + 10 + LABEL[0] / 2, BUTTON[1] / 2), font_size=26,
                  colour=(60, 40, 20), size=LABEL)
    lay.layer(lay.root, "flash", size=DESIGN, colour=(255, 255, 255, 255), alpha=0)

    lay.animation("aniFlash", 0, 12)
    lay.animation("aniShow", 13, 43)
    lay.animation("aniClose", 50, 74)
    lay.track("flash", "Alpha", [(0, {"Value": 255}), (12, {"Value": 0})])
    lay.track("mainLayer", "Position", [(0, {"X": centre[0], "Y": ABOVE}), (13, {"X": centre[0], "Y": ABOVE}),
                                        (43, {"X": centre[0], "Y": centre[1]}), (50, {"X": centre[0], "Y": centre[1]}),
                                        (74, {"X": centre[0], "Y": BELOW})])
    return lay.tree()


def info_layout():
    lay = Layout("infoDialog", size=INFO)
    root = lay.root
    lay.sprite(root, "bg", IMAGES + "info_panel.png", pos=(INFO[0] / 2, INFO[1] / 2))
    lay.sprite(root, "close", IMAGES + "close.png", pos=(INFO[0] - 40, INFO[1] - 40))
    for name, y in (("contact_us", 370), ("like_us", 260), ("rate_us", 150)):
        entry = lay.sprite(root, name, IMAGES + "entry.png", pos=(INFO[0] / 2, y))
        lay.label(entry, "text", "", pos=(ENTRY[0] / 2, ENTRY[1] / 2), font_size=30, size=INFO_LABEL)
    lay.layer(root, "text_limited", pos=((INFO[0] - LIMIT[0]) / 2, 40), size=LIMIT)
    return lay.tree()


def generate(pack):
    for path, (w, h, pixel) in PICTURES.items():
        pack.png(path, w, h, pixel)
    pack.json("game/json/snapshot.json", snapshot_layout())
    pack.json("game/json/infoDialog.json", info_layout())
