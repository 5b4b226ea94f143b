"""The windmill workshop's stick, pin and wind stages: the layout nodes they need and the
pictures, rings and wind particles they show.

p003_01.py builds the layout "game/json/p003_windmill_01.json" and calls add_nodes(lay,
parents, animations) after its own nodes, so what is added to the root here draws above
the paper book, the palette board and the decoration box. parents holds the entries:
- "root": the layout's root, for "layer_stick" with "stick_%02d" (1..6), "stick_pos",
  "pin_pos", "layer_touch_stick", "layer_touch_pin", "layer_box2" with "layer_boxLeft"
  and "particle_%02d" (1..6), and "nextScenceLayer";
- "layer_aniWindmill": the windmill work area (600 x 600, anchored at its middle on the
  windmill centre; local (300, 300) is the centre), for the wind marks
  "particle_%02d_%02d" (paper type 1..3, then 1..4);
- "layer_box": the decoration box (left side);
- "layer_boxLeft_02": the pin panel inside "layer_box", for the groups "pin_%02d" (1..6)
  with 5, 6, 7, 7, 6, 5 pins "%02d" each.
animations maps each layout animation name ("aniIn" ... "aniOut4") to its (start, end)
frames, for tracks of the nodes added here (lay.track(name, property, frames)).
add_nodes answers the entries it added.

The stick and pin pictures are the home scene's "game/p003_windmill/stick/stick_%02d.png"
and "pin/pin_%02d.png" (written by p051.py), so the small windmill there shows the same
ones; "particles/star02.plist" is the cloud catch's (p009.py). Written here: the ring
"game/p003_windmill/tips.png", the wind items "game/p003_windmill/wind/wind_%02d.png", the
endless wind particles "particles/wind01.plist" to "wind06.plist" and the stick's burst
"particles/step02.plist".

Placement: the stick panel slides in from the right at "aniIn3" and out at "aniOut3"; the
wind box does the same at "aniIn4" and "aniOut4". The stick's place hangs from the
windmill centre (anchor at its top middle), the pin's sits on the centre, and each drop
zone is a hidden layer around its place. The four marks of paper type t lie on the four
diagonals, 130 + 20 t from the centre, turned 10 t degrees, so that no two are within
160 units (two 80-unit drop circles never overlap).
"""
import math

from assets import _particle as particle
from assets import _shapes as shapes

IMAGES = "game/p003_windmill/"
STICKS = IMAGES + "stick/stick_%02d.png"
PINS = IMAGES + "pin/pin_%02d.png"
WIND = IMAGES + "wind/wind_%02d.png"
RING = IMAGES + "tips.png"
PIN_COUNTS = [5, 6, 7, 7, 6, 5]
WIND_COLOURS = [(120, 200, 255), (255, 150, 200), (255, 230, 90), (140, 230, 140), (200, 160, 255),
                (255, 170, 90)]
STICK_OUT, STICK_IN = (1500, 120), (1010, 120)
WIND_OUT, WIND_IN = (1500, 150), (1030, 150)
# The windmill centre in design space and in the work area's own space.
CENTRE = (520, 384)
AREA_CENTRE = (300, 300)


def mark_position(paper, index):
    """Mark index (0..3) of paper type paper (0..2) in the work area's space."""
    radius = 130 + 20 * paper
    angle = math.radians(45 - 90 * index + 10 * paper)
    return (round(AREA_CENTRE[0] + radius * math.cos(angle), 1), round(AREA_CENTRE[1] + radius * math.sin(angle), 1))


def slide(lay, name, animations, into, out_of, rest, away):
    frames = [(animations[into][0], away), (animations[into][1], rest), (animations[out_of][0], rest),
              (animations[out_of][1], away)]
    lay.track(name, "Position", [(f, {"X": p[0], "Y": p[1]}) for f, p in frames])


def add_nodes(lay, parents, animations):
    root, area = parents["root"], parents["layer_aniWindmill"]
    added = []

    sticks = lay.layer(root, "layer_stick", pos=STICK_OUT, size=(330, 300), visible=False)
    added.append(sticks)
    for i in range(6):
        added.append(lay.sprite(sticks, "stick_%02d" % (i + 1), STICKS % (i + 1), pos=(40 + i * 50, 240),
                                anchor=(0.5, 1), tag=i))
    slide(lay, "layer_stick", animations, "aniIn3", "aniOut3", STICK_IN, STICK_OUT)

    for g, count in enumerate(PIN_COUNTS):
        group = lay.layer(parents["layer_boxLeft_02"], "pin_%02d" % (g + 1),
                          pos=(20 + (g % 2) * 120, 460 - (g // 2) * 200), size=(100, 160))
        added.append(group)
        for s in range(count):
            added.append(lay.sprite(group, "%02d" % (s + 1), PINS % (g + 1), pos=(18 + (s % 3) * 32, 20 + (s // 3) * 44),
                                    tag=g))

    added.append(lay.sprite(root, "stick_pos", STICKS % 1, pos=CENTRE, anchor=(0.5, 1), visible=False))
    added.append(lay.sprite(root, "pin_pos", PINS % 1, pos=CENTRE, visible=False))
    added.append(lay.layer(root, "layer_touch_stick", pos=(CENTRE[0] - 100, CENTRE[1] - 240), size=(200, 280),
                           visible=False))
    added.append(lay.layer(root, "layer_touch_pin", pos=(CENTRE[0] - 80, CENTRE[1] - 80), size=(160, 160),
                           visible=False))

    box2 = lay.layer(root, "layer_box2", pos=WIND_OUT, size=(300, 460))
    items = lay.layer(box2, "layer_boxLeft", pos=(0, 0), size=(300, 460))
    added += [box2, items]
    for i in range(6):
        added.append(lay.sprite(items, "particle_%02d" % (i + 1), WIND % (i + 1),
                                pos=(80 + (i % 2) * 140, 380 - (i // 2) * 150), tag=i))
    slide(lay, "layer_box2", animations, "aniIn4", "aniOut4", WIND_IN, WIND_OUT)

    for paper in range(3):
        for i in range(4):
            added.append(lay.node(area, "particle_%02d_%02d" % (paper + 1, i + 1), pos=mark_position(paper, i), tag=0))

    added.append(lay.layer(root, "nextScenceLayer", pos=(0, 0), size=(1363, 768)))
    return added


def wind_item(colour):
    """A round wind item with a white swirl."""
    disc = shapes.disc(64, 64, colour, border=(255, 255, 255))
    swirl = shapes.ring(36, 36, (255, 255, 255), 4)

    def pixel(x, y):
        if 14 <= x < 50 and 14 <= y < 50:
            top = swirl(x - 14, y - 14)
            if top[3]:
                return top
        return disc(x, y)
    return pixel


def generate(pack):
    pack.png(RING, 120, 120, shapes.ring(120, 120, (255, 255, 255), 8))
    for i, colour in enumerate(WIND_COLOURS):
        pack.png(WIND % (i + 1), 64, 64, wind_item(colour))
        pack.plist("particles/wind%02d.plist" % (i + 1),
                   particle.flow("spark.png", tuple(c / 255 for c in colour) + (1.0,), rate=24.0, speed=80.0,
                                 size=18.0))
    pack.plist("particles/step02.plist", particle.burst("spark.png", (1.0, 0.95, 0.6, 1.0), count=28))
