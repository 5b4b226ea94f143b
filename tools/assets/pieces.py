"""The shared play pieces that no scene opens yet.

- The player survey's layouts under "survey/": "GenderSurvey.json" (a 700 x 420 panel with
  "girl_button" and "boy_button") and the two age layouts "AgeSurveyGirls.json" and
  "AgeSurveyKids.json" (a keypad "number_0" to "number_9", "ok_button", the sprite
  "delete_button" and the label "age_input_label"), each on its own panel colour.
- The older snapshot screen's background "snapshotBg.png" (1024 x 768, a frame with a
  lighter inner field) and its flash "snapshotEffect.png" (a small white square, scaled up).
- The yes/no pop-up "game/json/p106_popup.json": a 600 x 400 panel at the window centre
  holding the label "text" and the sprites "yes", "no", "back" (a round button in the top
  right corner) and "ok"; the animations "popIn" (frames 0 to 12, the panel growing in)
  and "popOut" (frames 15 to 27, shrinking away).
- The guest figures of model numbers 3 ("game/skeleton/npc/pangdun/pangdun01") and 10
  ("game/skeleton/npc/xiaochouyu/xiaochouyu01") with their front figures ("...02"): the
  sitting, eating, drinking and standing animations, each of its own length; "aniEating"
  carries the event "k" at 0.3 s; the front figure has the cup slot "p070_001". Plus a
  cup picture "game/guest/cup.png" to put in it.
"""
from assets import _shapes as shapes
from assets import characters
from assets._layout import DESIGN, Layout
from assets._skeleton import Skeleton

SURVEY = "survey/"
KEY = SURVEY + "key.png"
PANEL_SIZE = (700, 420)
KEY_SIZE = (72, 72)

POPUP = "game/p106_popup/"
POPUP_SIZE = (600, 400)

GUESTS = [("game/skeleton/npc/pangdun/pangdun", (236, 170, 120)),
          ("game/skeleton/npc/xiaochouyu/xiaochouyu", (250, 150, 90))]
# Each animation lasts its own time, so a test can tell which one ran by its length.
GUEST_ANIMATIONS = [
    ("aniIdle", 1.3), ("aniSit", 0.6), ("aniIdle_sit", 1.1), ("aniReady_sit", 0.9), ("aniHappy_sit", 0.75),
    ("aniScore_end", 0.85), ("aniScore", 0.95), ("aniEating", 0.8), ("aniEating_end_01", 0.5),
    ("aniEating_end_02", 0.55), ("aniDrink", 1.2), ("aniWalk", 0.7), ("aniHappy", 1.05), ("aniHello", 1.15),
    ("aniWalk_back", 0.65),
]
GUEST_EVENTS = {"aniEating": [(0.3, "k")]}
CUP_SLOT = "p070_001"


def survey_panel(name):
    lay = Layout(name, size=PANEL_SIZE)
    lay.sprite(lay.root, "panel", SURVEY + name + "_panel.png", pos=(PANEL_SIZE[0] / 2, PANEL_SIZE[1] / 2))
    return lay


def gender_layout():
    lay = survey_panel("GenderSurvey")
    lay.label(lay.root, "title", "", pos=(350, 350), font_size=32)
    lay.button(lay.root, "girl_button", SURVEY + "girl.png", pos=(230, 180), size=(160, 160))
    lay.button(lay.root, "boy_button", SURVEY + "boy.png", pos=(470, 180), size=(160, 160))
    return lay.tree()


def age_layout(name):
    lay = survey_panel(name)
    lay.label(lay.root, "age_input_label", "", pos=(300, 370), font_size=40, size=(200, 60))
    lay.sprite(lay.root, "delete_button", SURVEY + "delete.png", pos=(460, 370))
    # A keypad of 1 to 9 in three rows, then 0 beside OK.
    for digit in range(1, 10):
        row, column = divmod(digit - 1, 3)
        lay.button(lay.root, "number_%d" % digit, KEY, pos=(230 + 120 * column, 290 - 85 * row), size=KEY_SIZE,
                   text=str(digit))
    lay.button(lay.root, "number_0", KEY, pos=(350, 35), size=KEY_SIZE, text="0")
    lay.button(lay.root, "ok_button", SURVEY + "ok.png", pos=(560, 35), size=(120, 64))
    return lay.tree()


def popup_layout():
    lay = Layout("p106_popup", size=DESIGN)
    panel = lay.layer(lay.root, "panel", pos=(DESIGN[0] / 2, DESIGN[1] / 2), size=POPUP_SIZE, anchor=(0.5, 0.5),
                      image=POPUP + "panel.png")
    lay.label(panel, "text", "", pos=(300, 230), font_size=30)
    lay.sprite(panel, "yes", POPUP + "yes.png", pos=(170, 70))
    lay.sprite(panel, "no", POPUP + "no.png", pos=(430, 70))
    lay.sprite(panel, "ok", POPUP + "ok.png", pos=(300, 70))
    lay.sprite(panel, "back", POPUP + "back.png", pos=(570, 370))
    lay.animation("popIn", 0, 12)
    lay.animation("popOut", 15, 27)
    lay.track("panel", "Scale", [(0, {"X": 0.3, "Y": 0.3}), (12, {"X": 1, "Y": 1}), (15, {"X": 1, "Y": 1}),
                                 (27, {"X": 0.3, "Y": 0.3})])
    return lay.tree()


def front_figure():
    """The table-side part of a guest: a table and the cup slot, with the guest's animations."""
    sk = Skeleton(width=160, height=120)
    sk.bone("root")
    sk.bone("body", parent="root", y=80)
    sk.bone("head", parent="body", y=110)
    sk.region("table", 160, 40, shapes.box(160, 40, (150, 110, 70), border=(90, 60, 30)))
    sk.slot("table", "root", attachment="table")
    sk.attach("default", "table", "table", "table", y=20)
    sk.region("cup", 30, 36, shapes.box(30, 36, (230, 230, 240), border=(120, 120, 140)))
    sk.slot(CUP_SLOT, "body", attachment="cup")
    sk.attach("default", CUP_SLOT, "cup", "cup", x=40, y=-20)
    characters.animate(sk, GUEST_ANIMATIONS, GUEST_EVENTS)
    return sk


def generate(pack):
    durations = [d for _, d in GUEST_ANIMATIONS]
    assert len(set(durations)) == len(durations), "every animation needs its own duration"

    pack.png(SURVEY + "GenderSurvey_panel.png", *PANEL_SIZE, shapes.box(*PANEL_SIZE, (120, 170, 230), (250, 250, 250), 4))
    for name, colour in (("AgeSurveyGirls", (240, 160, 200)), ("AgeSurveyKids", (140, 210, 140))):
        pack.png(SURVEY + name + "_panel.png", *PANEL_SIZE, shapes.box(*PANEL_SIZE, colour, (250, 250, 250), 4))
    pack.png(SURVEY + "girl.png", 160, 160, shapes.disc(160, 160, (240, 130, 180), (255, 255, 255), 4))
    pack.png(SURVEY + "boy.png", 160, 160, shapes.disc(160, 160, (90, 140, 230), (255, 255, 255), 4))
    pack.png(KEY, *KEY_SIZE, shapes.box(*KEY_SIZE, (250, 250, 250), (90, 90, 90), 3))
    pack.png(SURVEY + "ok.png", 120, 64, shapes.box(120, 64, (92, 180, 92), (40, 110, 40), 3))
    pack.png(SURVEY + "delete.png", 56, 56, shapes.triangle(56, 56, (214, 64, 52), pointing="left"))
    pack.json(SURVEY + "GenderSurvey.json", gender_layout())
    pack.json(SURVEY + "AgeSurveyGirls.json", age_layout("AgeSurveyGirls"))
    pack.json(SURVEY + "AgeSurveyKids.json", age_layout("AgeSurveyKids"))

    def frame(x, y):
        edge = x < 40 or y < 40 or x >= 984 or y >= 728
        return (200, 170, 120, 255) if edge else (250, 240, 220, 255)
    pack.png("snapshotBg.png", 1024, 768, frame)
    pack.png("snapshotEffect.png", 4, 4, (255, 255, 255))

    pack.png(POPUP + "panel.png", *POPUP_SIZE, shapes.box(*POPUP_SIZE, (80, 120, 190), (250, 220, 120), 4))
    pack.png(POPUP + "yes.png", 140, 64, shapes.box(140, 64, (92, 180, 92), (40, 110, 40), 3))
    pack.png(POPUP + "no.png", 140, 64, shapes.box(140, 64, (214, 64, 52), (130, 30, 24), 3))
    pack.png(POPUP + "ok.png", 140, 64, shapes.box(140, 64, (240, 190, 60), (150, 110, 20), 3))
    pack.png(POPUP + "back.png", 56, 56, shapes.disc(56, 56, (214, 64, 52), (255, 255, 255), 4))
    pack.json("game/json/p106_popup.json", popup_layout())

    for base, colour in GUESTS:
        characters.npc(colour, GUEST_ANIMATIONS, GUEST_EVENTS).write(pack, base + "01")
        front_figure().write(pack, base + "02")
    pack.png("game/guest/cup.png", 30, 36, shapes.box(30, 36, (250, 200, 80), (140, 100, 20), 2))
