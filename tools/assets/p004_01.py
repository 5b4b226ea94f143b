"""The lost gopher's first stage: the layout "game/json/p004_gopherlost_01.json", the hat box
dialog "game/json/p004_gopherlost_box.json", the skeletons under "game/skeleton/p004_01/"
and the bug "game/skeleton/p004_gopherlost/bug/bug", the pictures under "game/p004_01/" and
"game/p004_gopherlos/key/", the dig pen "pen/solid_brush.png" and the hammer particles.

The three mazes share one grid of 6 x 3 cells inside a stone frame (MAZE_X, MAZE_Y): each
maze opens its own passages between neighbouring cells, and every other cell edge is a wall
24 units thick. The walls are drawn into the maze's picture and, through wall_boxes(), are
the ground bodies "bg01_1" to "bg01_3" of the physics module; a maze layer sits at the
world origin, so its space is the world's.

Layout (design size; the scene reads every node by name):
- "layer_bg": the dug floor "bg", the soil "bg_soil" over it, then "layer_01" to "layer_03"
  (one maze each, hidden but for the chosen one). Each maze holds its walls picture, the
  father "ani_dady_test" (with the probes "touchLayer" on his body, "touchLayer_eat" at his
  mouth and "touchLayer_hat" on his head), the items "layer_box" and "layer_key01" to
  "layer_key03", the four hidden places "layer_pos01" to "layer_pos04" (each with one marker
  per item name at its centre), the bug's ends "ani_bug_01" and "ani_bug_02" (along the top
  of a row 2 corridor, above where the father's mouth reaches when he follows its middle)
  and the "door" in the right frame with "touchLayer" (the zone's centre) and
  "touchLayer_open" (the opening).
- "ani_bubble": the thought bubble (bones "guadian1" to "guadian3" for the key shadows).
- "layer_key": "ani_key01" to "ani_key03", invisible at rest; "aniAction" pops the found key.

The father faces down in his own space: the scene turns him so his -y side points at the
finger, and his physics shape "dady_03" trails behind his mouth.
"""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._layout import DESIGN, Layout
from assets._pack import png_from_rows
from assets._skeleton import Skeleton

LAYOUT = "game/json/p004_gopherlost_01.json"
BOX_LAYOUT = "game/json/p004_gopherlost_box.json"
SKELETONS = "game/skeleton/p004_01/"
BUG = "game/skeleton/p004_gopherlost/bug/bug"
FINGER = "game/skeleton/common/finger/finger"
IMAGES = "game/p004_01/"
KEY_IMAGES = "game/p004_gopherlos/key/"
PEN = "pen/solid_brush.png"

# The grid: cell edges in world units, walls WALL thick centred on them.
COLS, ROWS = 6, 3
MAZE_X = [40 + 214 * k for k in range(COLS + 1)]
MAZE_Y = [40 + 229 * k for k in range(ROWS + 1)]
WALL = 24
FRAME = [(0, 0, DESIGN[0], MAZE_Y[0]), (0, MAZE_Y[-1], DESIGN[0], DESIGN[1]),
         (0, 0, MAZE_X[0], DESIGN[1]), (MAZE_X[-1], 0, DESIGN[0], DESIGN[1])]
ITEMS = ["layer_box", "layer_key01", "layer_key02", "layer_key03"]
ITEM_SIZE = 100
KEY_COLOURS = [(225, 70, 60), (70, 185, 80), (70, 120, 230)]
BUG_Y = 690

# Per maze: the open passages (pairs of cells (column, row)), the father's start cell, the
# door's cell (on the right frame), the four item places and the bug's two cells (row 2).
MAZES = [
    {"passages": [((0, 0), (1, 0)), ((0, 1), (1, 1)), ((0, 0), (0, 1)), ((1, 0), (1, 1)), ((1, 1), (1, 2)),
                  ((1, 2), (0, 2)), ((1, 2), (2, 2)), ((2, 2), (3, 2)), ((3, 2), (3, 1)), ((3, 1), (2, 1)),
                  ((2, 1), (2, 0)), ((2, 0), (3, 0)), ((3, 0), (4, 0)), ((4, 0), (5, 0)), ((5, 0), (5, 1)),
                  ((4, 0), (4, 1)), ((4, 1), (4, 2)), ((4, 2), (5, 2)), ((3, 2), (4, 2))],
     "start": (0, 1), "door": (5, 1), "places": [(0, 2), (2, 0), (3, 1), (5, 2)], "bug": ((2, 2), (3, 2))},
    {"passages": [((0, 2), (1, 2)), ((1, 2), (2, 2)), ((2, 2), (2, 1)), ((2, 1), (1, 1)), ((1, 1), (0, 1)),
                  ((0, 1), (0, 0)), ((0, 0), (1, 0)), ((1, 0), (2, 0)), ((2, 0), (3, 0)), ((3, 0), (3, 1)),
                  ((3, 1), (3, 2)), ((3, 2), (4, 2)), ((4, 2), (5, 2)), ((5, 2), (5, 1)), ((5, 1), (4, 1)),
                  ((4, 1), (4, 0)), ((4, 0), (5, 0)), ((2, 2), (3, 2))],
     "start": (0, 2), "door": (5, 0), "places": [(0, 0), (2, 1), (4, 1), (5, 2)], "bug": ((3, 2), (4, 2))},
    {"passages": [((0, 0), (0, 1)), ((0, 1), (0, 2)), ((0, 2), (1, 2)), ((1, 2), (1, 1)), ((1, 1), (1, 0)),
                  ((1, 0), (2, 0)), ((2, 0), (3, 0)), ((3, 0), (3, 1)), ((3, 1), (2, 1)), ((2, 1), (2, 2)),
                  ((2, 2), (3, 2)), ((3, 2), (4, 2)), ((4, 2), (4, 1)), ((4, 1), (5, 1)), ((5, 1), (5, 0)),
                  ((5, 0), (4, 0)), ((5, 1), (5, 2)), ((3, 0), (4, 0))],
     "start": (0, 0), "door": (5, 2), "places": [(0, 2), (2, 1), (4, 0), (4, 2)], "bug": ((2, 2), (3, 2))},
]
# The father starts this far above his start cell's middle and walks in by (0, -80).
START_RISE = 70
# In the door's space (a 60 x 160 layer anchored at its middle, against the right frame).
DOOR_SIZE = (60, 160)
DOOR_ZONE = (-60, 80)
DOOR_OPEN = (-5, 80)
# In the father's space (he faces -y): body point, mouth and head.
DADY_PROBES = {"touchLayer": (0, 20), "touchLayer_eat": (0, -10), "touchLayer_hat": (0, 8)}


def centre(cell):
    c, r = cell
    return ((MAZE_X[c] + MAZE_X[c + 1]) / 2, (MAZE_Y[r] + MAZE_Y[r + 1]) / 2)


def wall_boxes(index):
    """The walls of maze index (0 to 2): (x0, y0, x1, y1) boxes in world units, the frame first,
    then every cell edge without a passage (each reaching half a wall past its ends, so
    corners close)."""
    maze = MAZES[index]
    open_edges = {frozenset(p) for p in maze["passages"]}
    h = WALL / 2
    boxes = list(FRAME)
    for r in range(ROWS):
        for c in range(COLS - 1):
            if frozenset(((c, r), (c + 1, r))) not in open_edges:
                boxes.append((MAZE_X[c + 1] - h, MAZE_Y[r] - h, MAZE_X[c + 1] + h, MAZE_Y[r + 1] + h))
    for r in range(ROWS - 1):
        for c in range(COLS):
            if frozenset(((c, r), (c, r + 1))) not in open_edges:
                boxes.append((MAZE_X[c] - h, MAZE_Y[r + 1] - h, MAZE_X[c + 1] + h, MAZE_Y[r + 1] + h))
    return boxes


# ---- full-screen pictures, built row by row ----

def _picture(fill_rows, width=DESIGN[0], height=DESIGN[1]):
    """fill_rows(y) gives the RGBA bytes of row y (y = 0 at the top)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(fill_rows(y))
    return png_from_rows(width, height, bytes(raw))


def maze_picture(index):
    """Stone walls with a darker rim; clear between them."""
    w, hgt = DESIGN
    rows = [bytearray(w * 4) for _ in range(hgt)]
    stone, rim = bytes((128, 120, 112, 255)), bytes((82, 76, 70, 255))
    for x0, y0, x1, y1 in wall_boxes(index):
        xa, xb = max(0, int(x0)), min(w, int(x1))
        for y in range(max(0, int(y0)), min(hgt, int(y1))):
            row = rows[hgt - 1 - y]
            edge = y - y0 < 3 or y1 - y <= 3
            row[xa * 4:xb * 4] = (rim if edge else stone) * (xb - xa)
            row[xa * 4:min(xb, xa + 3) * 4] = rim * (min(xb, xa + 3) - xa)
            row[max(xa, xb - 3) * 4:xb * 4] = rim * (xb - max(xa, xb - 3))
    return _picture(lambda y: rows[y])


def soil_picture():
    """Dark soil with lighter crumbs on a 24-unit lattice."""
    w = DESIGN[0]
    plain = bytes((92, 62, 38, 255)) * w
    crumbs = bytearray(plain)
    for x in range(5, w, 24):
        crumbs[x * 4:(x + 3) * 4] = bytes((122, 88, 58, 255)) * 3
    return _picture(lambda y: crumbs if y % 24 in (6, 7, 8) else plain)


def floor_picture():
    """The dug tunnel's floor: light sand."""
    row = bytes((196, 160, 112, 255)) * DESIGN[0]
    return _picture(lambda y: row)


# ---- skeletons ----

HAT_COLOURS = [(220, 60, 60), (60, 60, 70), (70, 130, 220)]


def dress_hats(sk, tuft, hat, rim):
    """The slot "hat" on the bone "hat", dressed by the skins "mz0" (a tuft of hair) to "mz3"."""
    sk.slot("hat", "hat", attachment="hat")
    sk.region("hat_mz0", tuft[0], tuft[1], shapes.triangle(tuft[0], tuft[1], (110, 70, 40), "up"))
    sk.attach("mz0", "hat", "hat", "hat_mz0")
    for n, colour in enumerate(HAT_COLOURS, start=1):
        name = "hat_mz%d" % n
        sk.region(name, hat[0], hat[1], shapes.disc(hat[0], hat[1], colour, border=(240, 240, 240), width=rim))
        sk.attach("mz%d" % n, "hat", "hat", name)


def dady_skeleton():
    """The father seen from above, mouth down (-y); skins "mz0" (bare) to "mz3" dress "hat"."""
    sk = Skeleton(width=100, height=150)
    sk.bone("root")
    sk.bone("body", parent="root", y=62)
    sk.bone("head", parent="root", y=10)
    sk.bone("hat", parent="head", y=4)
    sk.bone("pawL", parent="root", x=-36, y=18)
    sk.bone("pawR", parent="root", x=36, y=18)
    brown, dark = (150, 105, 70), (90, 60, 40)
    sk.region("body", 86, 112, shapes.disc(86, 112, brown, border=dark, width=4))
    sk.region("head", 70, 60, shapes.over(shapes.text(70, 60, "00", (40, 30, 20)),
                                          shapes.disc(70, 60, (170, 125, 85), border=dark, width=3)))
    sk.region("paw", 22, 22, shapes.disc(22, 22, (230, 190, 160), border=dark, width=2))
    for slot, bone, region in (("body", "body", "body"), ("pawL", "pawL", "paw"), ("pawR", "pawR", "paw"),
                               ("head", "head", "head")):
        sk.slot(slot, bone, attachment=region)
        sk.attach("default", slot, region, region)
    dress_hats(sk, (16, 12), (54, 44), 4)
    dig = {"pawL": {"translate": [(0, 0, 0), (0.45, 0, -14), (0.9, 0, 0)]},
           "pawR": {"translate": [(0, 0, -14), (0.45, 0, 0), (0.9, 0, -14)]}}
    sk.animation("aniAction", 0.9, bones=dig)
    sk.animation("aniIdle", 1.5, bones={"body": {"scale": [(0, 1, 1), (0.75, 1.04, 0.97), (1.5, 1, 1)]}})
    sk.animation("aniEat", 0.6, bones={"head": {"scale": [(0, 1, 1), (0.15, 1.15, 0.85), (0.3, 1, 1),
                                                          (0.45, 1.15, 0.85), (0.6, 1, 1)]}})
    return sk


def bug_skeleton():
    sk = Skeleton(width=60, height=40)
    sk.bone("root")
    sk.bone("body", parent="root")
    sk.region("bug", 60, 40, shapes.over(shapes.disc(20, 40, (30, 30, 30)), shapes.disc(60, 40, (60, 170, 70),
                                                                                     border=(20, 80, 30), width=3)))
    sk.slot("bug", "body", attachment="bug")
    sk.attach("default", "bug", "bug", "bug")
    sk.animation("aniRatating", 0.5, bones={"body": {"rotate": [(0, -6), (0.25, 6), (0.5, -6)]}})
    return sk


def bubble_skeleton():
    """The thought bubble above the door; invisible at rest, "aniApp" opens it, "aniTap" closes it."""
    sk = Skeleton(width=220, height=170)
    sk.bone("root")
    # Left of the door, so it stays on the screen.
    sk.bone("bubble", parent="root", x=-100, y=110, scale=0)
    for n, x in enumerate((-160, -100, -40), start=1):
        sk.bone("guadian%d" % n, parent="root", x=x, y=120)
    sk.region("disc", 210, 110, shapes.disc(210, 110, (255, 255, 255, 240), border=(120, 140, 170), width=4))
    sk.slot("disc", "bubble", attachment="disc")
    sk.attach("default", "disc", "disc", "disc", y=10)
    sk.animation("aniApp", 0.5, bones={"bubble": {"scale": [(0, 0, 0), (0.35, 1.1, 1.1), (0.5, 1, 1)]}})
    sk.animation("aniIdle", 1.4, bones={"bubble": {"scale": [(0, 1, 1), (0.7, 1.04, 1.04), (1.4, 1, 1)]}})
    sk.animation("aniTap", 0.4, bones={"bubble": {"scale": [(0, 1, 1), (0.4, 0, 0)]}})
    return sk


def found_key_skeleton():
    """A found key: nothing at rest; "aniAction" pops it up over the place and lets it go."""
    sk = Skeleton(width=90, height=90)
    sk.bone("root")
    sk.bone("key", parent="root", scale=0)
    sk.slot("key", "key", attachment="key")
    for n, colour in enumerate(KEY_COLOURS, start=1):
        sk.region("key%d" % n, 80, 80, key_picture(80, colour))
        sk.attach("key%d" % n, "key", "key", "key%d" % n)
    sk.animation("aniAction", 1.0, bones={"key": {"scale": [(0, 0, 0), (0.25, 1.4, 1.4), (0.4, 1, 1), (0.8, 1, 1),
                                                            (1.0, 0, 0)],
                                                  "translate": [(0, 0, 0), (0.8, 0, 60), (1.0, 0, 80)]}})
    return sk


def box_dady_skeleton():
    """The father in close-up in the box dialog, with the hammer; the hat lands on "pos"."""
    sk = Skeleton(width=240, height=300)
    sk.bone("root")
    sk.bone("body", parent="root", y=90)
    sk.bone("head", parent="body", y=130)
    sk.bone("hat", parent="head", y=60)
    sk.bone("arm", parent="body", x=90, y=40)
    dark = (90, 60, 40)
    sk.region("body", 180, 200, shapes.disc(180, 200, (150, 105, 70), border=dark, width=4))
    sk.region("head", 140, 120, shapes.over(shapes.text(140, 120, "00", (40, 30, 20)),
                                            shapes.disc(140, 120, (170, 125, 85), border=dark, width=4)))
    sk.region("hammer", 40, 110, shapes.box(40, 110, (120, 120, 130), border=(60, 50, 40), width=4))
    for slot, bone in (("body", "body"), ("arm", "arm"), ("head", "head")):
        region = "hammer" if slot == "arm" else slot
        sk.slot(slot, bone, attachment=region)
        sk.attach("default", slot, region, region, y=40 if slot == "arm" else 0)
    dress_hats(sk, (30, 20), (110, 70), 5)
    sk.animation("aniIdle2", 1.2, bones={"body": {"scale": [(0, 1, 1), (0.6, 1.03, 0.98), (1.2, 1, 1)]}})
    sk.animation("aniAction", 0.6, bones={"arm": {"rotate": [(0, 0), (0.25, 70), (0.3, -20), (0.6, 0)]}})
    return sk


def box_half_skeleton(side):
    """One half of the hat box: two knocks, then "aniAction03" breaks it away to its side."""
    sk = Skeleton(width=120, height=200)
    sk.bone("root")
    sk.bone("half", parent="root")
    sk.region("half", 110, 180, shapes.box(110, 180, (200, 150, 80), border=(120, 80, 40), width=6))
    sk.slot("half", "half", attachment="half")
    sk.attach("default", "half", "half", "half", x=55 * side, y=90)
    sk.animation("aniAction01", 0.4, bones={"half": {"rotate": [(0, 0), (0.1, 4 * side), (0.25, -3 * side),
                                                                (0.4, 0)]}})
    sk.animation("aniAction02", 0.45, bones={"half": {"rotate": [(0, 0), (0.1, 7 * side), (0.3, -5 * side),
                                                                 (0.45, 0)]}})
    sk.animation("aniAction03", 0.8, bones={"half": {"rotate": [(0, 0), (0.8, -40 * side)],
                                                     "translate": [(0, 0, 0), (0.8, 90 * side, -40)]}})
    return sk


# ---- small pictures ----

def key_picture(size, colour):
    """A key lying on its side: bow on the left, shaft to the right with two teeth."""
    dark = tuple(max(0, c - 70) for c in colour) + (255,)
    fill = tuple(colour) + (255,)
    bow = size * 0.4

    def pixel(x, y):
        cx, cy = bow / 2, size / 2
        if (x - cx) ** 2 + (y - cy) ** 2 <= (bow / 2) ** 2:
            return dark if (x - cx) ** 2 + (y - cy) ** 2 <= (bow / 5) ** 2 else fill
        if bow <= x < size - 2 and abs(y - cy) <= size * 0.07:
            return fill
        if x >= size * 0.7 and cy < y <= cy + size * 0.22 and int(x) % 8 < 4:
            return dark
        return shapes.CLEAR
    return pixel


def ribbon(size, colour=(220, 50, 60, 255)):
    """A ribbon crossing a present's middle both ways."""
    return lambda x, y: colour if abs(x - size / 2) < size / 10 or abs(y - size / 2) < size / 10 else shapes.CLEAR


def silhouette(pixel, colour=(60, 60, 60, 200)):
    return lambda x, y: colour if pixel(x, y)[3] else shapes.CLEAR


def hat_picture(colour):
    return shapes.over(shapes.box(120, 20, colour), shapes.disc(120, 90, colour, border=(240, 240, 240), width=5))


def brush(x, y):
    """A soft-rimmed white disc: solid inside, fading over its last 4 pixels."""
    d = ((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5
    a = 255 if d <= 28 else max(0, int(255 * (32 - d) / 4))
    return (255, 255, 255, a)


# ---- layouts ----

def maze_layer(lay, parent, index):
    maze = MAZES[index]
    layer = lay.layer(parent, "layer_%02d" % (index + 1), size=DESIGN, visible=(index == 0))
    lay.sprite(layer, "walls", IMAGES + "maze%02d.png" % (index + 1), pos=(DESIGN[0] / 2, DESIGN[1] / 2))
    door_c = centre(maze["door"])
    door = lay.layer(layer, "door", pos=(MAZE_X[-1] - DOOR_SIZE[0] / 2 + 12, door_c[1]), size=DOOR_SIZE,
                     anchor=(0.5, 0.5), image=IMAGES + "door.png")
    lay.node(door, "touchLayer", pos=DOOR_ZONE)
    lay.node(door, "touchLayer_open", pos=DOOR_OPEN)
    for n, cell in enumerate(maze["places"], start=1):
        place = lay.layer(layer, "layer_pos%02d" % n, pos=centre(cell), visible=False)
        for name in ITEMS:
            lay.node(place, name)
    for i, name in enumerate(ITEMS):
        image = IMAGES + ("box.png" if i == 0 else "key%02d.png" % i)
        lay.layer(layer, name, pos=centre(maze["places"][i]), size=(ITEM_SIZE, ITEM_SIZE), anchor=(0.5, 0.5),
                  image=image)
    for n, cell in enumerate(maze["bug"], start=1):
        lay.node(layer, "ani_bug_%02d" % n, pos=(centre(cell)[0], BUG_Y))
    sx, sy = centre(maze["start"])
    dady = lay.skeleton(layer, "ani_dady_test", SKELETONS + "dady", pos=(sx, sy + START_RISE), skin="mz0")
    for name, pos in DADY_PROBES.items():
        lay.node(dady, name, pos=pos)


def layout():
    lay = Layout("p004_gopherlost_01")
    bg = lay.layer(lay.root, "layer_bg")
    lay.sprite(bg, "bg", IMAGES + "floor.png", pos=(DESIGN[0] / 2, DESIGN[1] / 2))
    lay.sprite(bg, "bg_soil", IMAGES + "soil.png", pos=(DESIGN[0] / 2, DESIGN[1] / 2))
    for index in range(len(MAZES)):
        maze_layer(lay, bg, index)
    lay.skeleton(lay.root, "ani_bubble", SKELETONS + "bubble", pos=(1200, 400))
    keys = lay.layer(lay.root, "layer_key")
    for n in range(1, 4):
        lay.skeleton(keys, "ani_key%02d" % n, SKELETONS + "key", skin="key%d" % n, pos=(680, 700))
    return lay.tree()


BOX_SIZE = (900, 620)


def box_layout():
    lay = Layout("p004_gopherlost_box", size=BOX_SIZE)
    lay.layer(lay.root, "panel", size=BOX_SIZE, image=IMAGES + "box_panel.png")
    box = lay.layer(lay.root, "layer_box", pos=(BOX_SIZE[0] / 2, 0))
    lay.skeleton(box, "ani_box01", SKELETONS + "box_half", skin="default", pos=(120, 140))
    lay.skeleton(box, "ani_box02", SKELETONS + "box_half_r", skin="default", pos=(120, 140))
    hat = lay.layer(box, "layer_hat", pos=(120, 240))
    lay.sprite(hat, "layer_light", IMAGES + "light.png")
    for n in range(1, 4):
        lay.sprite(hat, "dady_hat_%02d_01" % n, IMAGES + "hat%02d.png" % n)
    dady = lay.skeleton(box, "ani_dady", SKELETONS + "dady_box", pos=(-200, 60), skin="mz0")
    lay.node(dady, "pos", pos=(0, 290))
    lay.node(lay.root, "particles_pos", pos=(BOX_SIZE[0] / 2 + 120, 260))
    lay.skeleton(lay.root, "ani_finger", FINGER, pos=(BOX_SIZE[0] / 2 + 150, 200))
    # The knock: the box jumps and shakes for a third of a second.
    lay.animation("aniAction", 0, 20)
    lay.track("layer_box", "Position", [(0, {"X": BOX_SIZE[0] / 2, "Y": 0}), (5, {"X": BOX_SIZE[0] / 2 - 8, "Y": 6}),
                                        (10, {"X": BOX_SIZE[0] / 2 + 8, "Y": 0}), (15, {"X": BOX_SIZE[0] / 2 - 4, "Y": 3}),
                                        (20, {"X": BOX_SIZE[0] / 2, "Y": 0})])
    return lay.tree()


def generate(pack):
    pack.write(IMAGES + "floor.png", floor_picture())
    pack.write(IMAGES + "soil.png", soil_picture())
    for index in range(len(MAZES)):
        pack.write(IMAGES + "maze%02d.png" % (index + 1), maze_picture(index))
    pack.png(IMAGES + "door.png", DOOR_SIZE[0], DOOR_SIZE[1],
             shapes.box(DOOR_SIZE[0], DOOR_SIZE[1], (160, 100, 50), border=(90, 55, 25), width=6))
    pack.png(IMAGES + "box.png", ITEM_SIZE, ITEM_SIZE,
             shapes.over(ribbon(ITEM_SIZE), shapes.box(ITEM_SIZE, ITEM_SIZE, (200, 150, 80), border=(120, 80, 40),
                                                       width=6)))
    for n, colour in enumerate(KEY_COLOURS, start=1):
        pack.png(IMAGES + "key%02d.png" % n, ITEM_SIZE, ITEM_SIZE, key_picture(ITEM_SIZE, colour))
        # Shown at a fifth of their size in the bubble.
        pack.png(KEY_IMAGES + "key_key%02d_icon.png" % n, 200, 200, key_picture(200, colour))
        pack.png(KEY_IMAGES + "key_key%02d_shadow.png" % n, 200, 200, silhouette(key_picture(200, colour)))
    pack.png(IMAGES + "box_panel.png", BOX_SIZE[0], BOX_SIZE[1],
             shapes.box(BOX_SIZE[0], BOX_SIZE[1], (250, 235, 205), border=(150, 110, 70), width=10))
    pack.png(IMAGES + "light.png", 240, 240, shapes.star(240, 240, (255, 245, 160, 200), points=8))
    for n, colour in enumerate(HAT_COLOURS, start=1):
        pack.png(IMAGES + "hat%02d.png" % n, 120, 90, hat_picture(colour))
    pack.png(PEN, 64, 64, brush)
    pack.plist("particles/hammer.plist", particle.burst("spark.png", (1.0, 0.85, 0.5, 1.0), duration=0.2, count=20,
                                                        speed=180.0, size=18.0))
    dady_skeleton().write(pack, SKELETONS + "dady")
    bubble_skeleton().write(pack, SKELETONS + "bubble")
    found_key_skeleton().write(pack, SKELETONS + "key")
    box_dady_skeleton().write(pack, SKELETONS + "dady_box")
    box_half_skeleton(-1).write(pack, SKELETONS + "box_half")
    box_half_skeleton(1).write(pack, SKELETONS + "box_half_r")
    bug_skeleton().write(pack, BUG)
    pack.json(LAYOUT, layout())
    pack.json(BOX_LAYOUT, box_layout())
