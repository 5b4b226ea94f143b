"""The loading screen's three layouts, "game/json/loading1.json" to "loading3.json", each a
full-design layer that the loading screen bottom-centres, with an editor animation "loop".
The second holds the sub-layer "things" with the skeleton "ani_loading", whose events the
loading screen answers with a sound.
"""
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout, pulse
from assets._skeleton import Skeleton

LOADING_SKELETON = "game/skeleton/loading/loading"
# Background colour, dot colour and the loop's length in frames (each layout its own).
STYLES = {
    1: ((250, 236, 200), (240, 140, 60), 60),
    2: ((210, 236, 250), (60, 140, 230), 90),
    3: ((40, 40, 90), (250, 230, 120), 120),
}
DOTS = 3


def loading_skeleton():
    sk = Skeleton(width=120, height=120)
    sk.bone("root")
    sk.bone("spin", parent="root", y=60)
    sk.region("loading/wheel", 96, 96, shapes.ring(96, 96, (255, 160, 40), 14))
    sk.region("loading/dot", 24, 24, shapes.disc(24, 24, (255, 255, 255), border=(255, 160, 40)))
    sk.slot("wheel", "spin", attachment="loading/wheel")
    sk.attach("default", "wheel", "loading/wheel", "loading/wheel")
    sk.slot("dot", "spin", attachment="loading/dot")
    sk.attach("default", "dot", "loading/dot", "loading/dot", x=0, y=48)
    sk.event("tick")
    sk.animation("aniLoading", 1.0, bones={"spin": {"rotate": [(0, 0), (0.5, -180), (1.0, -360)]}},
                 events=[(0.5, "tick")])
    return sk


def loading_layout(n):
    back, dot, frames = STYLES[n]
    w, h = DESIGN
    lay = Layout("loading%d" % n)
    lay.layer(lay.root, "bg", size=DESIGN, colour=back)
    lay.sprite(lay.root, "title", "game/loading/loading%d_title.png" % n, pos=(w / 2, h / 2 + 80))
    for i in range(DOTS):
        name = "dot%02d" % (i + 1)
        lay.sprite(lay.root, name, "game/loading/loading%d_dot.png" % n, pos=(w / 2 + (i - 1) * 60, h / 2 - 80))
        start = i * frames // (2 * DOTS)
        pulse(lay, name, start, start + frames // 2, high=1.4)
    if n == 2:
        things = lay.layer(lay.root, "things", pos=(w / 2, h / 2 - 220), size=(120, 120))
        lay.skeleton(things, "ani_loading", LOADING_SKELETON, animation="aniLoading", loop=True)
    lay.animation("loop", 0, frames)
    return lay.tree()


def generate(pack):
    loading_skeleton().write(pack, LOADING_SKELETON)
    for n, (back, dot, _) in STYLES.items():
        pack.png("game/loading/loading%d_title.png" % n, 320, 80,
                 shapes.box(320, 80, dot, border=(255, 255, 255), width=4))
        pack.png("game/loading/loading%d_dot.png" % n, 40, 40, shapes.disc(40, 40, dot))
        pack.json("game/json/loading%d.json" % n, loading_layout(n))
