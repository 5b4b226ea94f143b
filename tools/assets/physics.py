"""The physics body file of the lost gopher's first stage, "game/box2d/p004.plist", in the
physics editor's layout: "metadata" with "format" and "ptm_ratio", and "bodies" keyed by
name, each with an "anchorpoint" and its "fixtures". The grounds "bg01_1" to "bg01_3" are
the tunnel's floor, walls and ledge (convex pieces in pixels about the ground node); the
dynamic body "dady_03" is the father gopher, a rounded body and a head."""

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


def bodies():
    return {
        # The floor: a long slab and two ramps up to the walls.
        "bg01_1": {
            "anchorpoint": point(0, 0),
            "fixtures": [fixture("POLYGON", [box(0, 0, 1363, 40),
                                             [(0, 40), (160, 40), (0, 200)],
                                             [(1203, 40), (1363, 40), (1363, 200)]],
                                 friction=0.8)],
        },
        # The side walls.
        "bg01_2": {
            "anchorpoint": point(0, 0),
            "fixtures": [fixture("POLYGON", [box(0, 0, 40, 768), box(1323, 0, 1363, 768)], friction=0.8)],
        },
        # A ledge halfway up, with a rounded stone on it.
        "bg01_3": {
            "anchorpoint": point(0, 0),
            "fixtures": [fixture("POLYGON", [[(420, 360), (760, 360), (740, 390), (440, 390)]], friction=0.8),
                         fixture("CIRCLE", (24, (600, 414)), friction=0.8, callback=3)],
        },
        # The father gopher: an octagon body and a round head, the anchor at his feet.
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
