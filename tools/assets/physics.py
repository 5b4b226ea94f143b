"""The physics body file of the lost gopher's first stage, "game/box2d/p004.plist", in the
physics editor's layout: "metadata" with "format" and "ptm_ratio", and "bodies" keyed by
name, each with an "anchorpoint" and its "fixtures". The dynamic body "dady_03" is the
father gopher, a rounded body and a head.

The grounds "bg01_1" to "bg01_3" are the walls of the lost gopher's three mazes (the frame
and every closed cell edge, see tools/assets/p004_01.py), one box each."""

from assets import p004_01

PTM_RATIO = 32.0


def point(x, y):
    return "{%g,%g}" % (x, y)


def fixture(kind, shapes, density=1.0, friction=0.5, restitution=0.0, category=1, mask=65535, group=0,
            sensor=False, callback=None):
    f = {
        "density": density,
        "friction": friction,
        "restitution": restitution,
        "filter_categoryBits": category,
        "filter_groupIndex": group,
        "filter_maskBits": mask,
        "isSensor": sensor,
        "fixture_type": kind,
    }
    if callback is not None:
        f["userdataCbValue"] = callback
    if kind == "POLYGON":
        f["polygons"] = [[point(x, y) for x, y in polygon] for polygon in shapes]
    else:
        radius, (x, y) = shapes
        f["circle"] = {"radius": radius, "position": point(x, y)}
    return f


def box(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def maze_ground(index):
    """One convex box per wall of the maze, in pixels about the maze layer (the world origin)."""
    return {
        "anchorpoint": point(0, 0),
        "fixtures": [fixture("POLYGON", [box(*b) for b in p004_01.wall_boxes(index)], friction=0.8)],
    }


def bodies():
    return {
        # The three mazes of the first stage, drawn by the same walls in its layout.
        "bg01_1": maze_ground(0),
        "bg01_2": maze_ground(1),
        "bg01_3": maze_ground(2),
        # The father gopher: an octagon body and a round head, the anchor at his feet. In the
        # maze he faces away from the head (his mouth is below his origin).
        "dady_03": {
            "anchorpoint": point(0.5, 0.1),
            "fixtures": [fixture("POLYGON", [[(-30, 0), (30, 0), (44, 20), (44, 60), (30, 80), (-30, 80),
                                              (-44, 60), (-44, 20)]],
                                 density=1.0, friction=0.6, restitution=0.1, category=2, callback=1),
                         fixture("CIRCLE", (26, (0, 100)), density=0.5, friction=0.6, category=2, callback=2)],
        },
    }


def generate(pack):
    pack.plist("game/box2d/p004.plist", {
        "bodies": bodies(),
        "metadata": {"format": 1, "ptm_ratio": PTM_RATIO},
    })
