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
"""


def add_nodes(lay, parents, animations):
    return []


def generate(pack):
    pass
