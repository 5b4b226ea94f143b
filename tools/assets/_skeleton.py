"""Skeleton JSON and atlas pairs in the form engine/skeleton reads them.

A Skeleton collects bones, slots, skins (attachments as regions of one atlas page, or
bounding boxes), events and animations, then writes BASE.json, BASE.atlas and BASE.png:

    sk = Skeleton(width=200, height=300)
    sk.bone("root")
    sk.bone("body", parent="root", y=120)
    sk.region("body", 40, 80, shapes.box(40, 80, (200, 80, 80)))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "body", x=0, y=0)
    sk.box("box", "root", [-60, 0, 60, 0, 60, 260, -60, 260])
    sk.animation("aniIdle", 1.5, bones={"body": {"rotate": [(0, 0), (0.75, 4), (1.5, 0)]}})
    sk.write(pack, "game/skeleton/MC/Nela")

Each animation lasts exactly its given duration (its last key frame lies there).
"""
from assets._pack import png_bytes

PAGE_WIDTH = 512


class Skeleton:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.bones = []
        self.slots = []
        self.skins = {}
        self.events = {}
        self.animations = {}
        self.regions = {}  # name -> (w, h, pixel), in insertion order

    def bone(self, name, parent=None, x=0, y=0, rotation=0, length=0, scale=1):
        """scale: the setup pose's scale on both axes (0 hides what hangs on the bone at rest)."""
        b = {"name": name}
        if parent:
            b["parent"] = parent
        for key, value in (("x", x), ("y", y), ("rotation", rotation), ("length", length)):
            if value:
                b[key] = value
        if scale != 1:
            b["scaleX"] = b["scaleY"] = scale
        self.bones.append(b)

    def slot(self, name, bone, attachment=None):
        s = {"name": name, "bone": bone}
        if attachment:
            s["attachment"] = attachment
        self.slots.append(s)

    def region(self, name, w, h, pixel):
        """An atlas region; several attachments may show the same region."""
        if name not in self.regions:
            self.regions[name] = (w, h, pixel)

    def attach(self, skin, slot, name, region, x=0, y=0, rotation=0):
        """A region attachment called name in the skin's slot, showing the region."""
        w, h, _ = self.regions[region]
        a = {"x": x, "y": y, "width": w, "height": h}
        if rotation:
            a["rotation"] = rotation
        if region != name:
            a["path"] = region
        self.skins.setdefault(skin, {}).setdefault(slot, {})[name] = a

    def box(self, slot, bone, vertices, skin="default"):
        """A bounding-box slot (its attachment shares its name): x, y pairs in bone space."""
        self.slot(slot, bone, attachment=slot)
        self.skins.setdefault(skin, {}).setdefault(slot, {})[slot] = {
            "type": "boundingbox", "vertexCount": len(vertices) // 2, "vertices": list(vertices)}

    def event(self, name, string=None):
        self.events[name] = {"string": string} if string else {}

    def animation(self, name, duration, bones=None, events=()):
        """bones: {bone: {"rotate": [(t, angle)], "translate": [(t, x, y)], "scale": [(t, x, y)]}};
        events: [(t, name)]. A bone key at the duration is added so the length is exact."""
        timelines = {}
        for bone, kinds in (bones or {}).items():
            out = {}
            for kind, keys in kinds.items():
                frames = []
                for k in keys:
                    if kind == "rotate":
                        frames.append({"time": k[0], "angle": k[1]})
                    else:
                        frames.append({"time": k[0], "x": k[1], "y": k[2]})
                out[kind] = frames
            timelines[bone] = out
        root = self.bones[0]["name"]
        ends = timelines.setdefault(root, {}).setdefault("translate", [])
        if not ends or ends[-1]["time"] < duration:
            if not ends:
                ends.append({"time": 0, "x": 0, "y": 0})
            ends.append({"time": duration, "x": 0, "y": 0})
        anim = {"bones": timelines}
        if events:
            anim["events"] = [{"time": t, "name": n} for t, n in events]
        self.animations[name] = anim

    # ---- writing ----

    def _layout_page(self):
        """Shelf packing in insertion order, one pixel apart: name -> (x, y, w, h)."""
        places, x, y, shelf = {}, 0, 0, 0
        for name, (w, h, _) in self.regions.items():
            if x + w > PAGE_WIDTH:
                x, y, shelf = 0, y + shelf + 1, 0
            places[name] = (x, y, w, h)
            x += w + 1
            shelf = max(shelf, h)
        height = 1
        while height < y + shelf:
            height *= 2
        return places, height

    def write(self, pack, base):
        page = base.rsplit("/", 1)[-1] + ".png"
        places, height = self._layout_page()
        lookup = {}
        for name, (x, y, w, h) in places.items():
            pixel = self.regions[name][2]
            for yy in range(h):
                for xx in range(w):
                    lookup[(x + xx, y + yy)] = (pixel, xx, yy)

        def page_pixel(x, y):
            hit = lookup.get((x, y))
            return hit[0](hit[1], hit[2]) if hit else (0, 0, 0, 0)
        pack.write(base + ".png", png_bytes(PAGE_WIDTH, height, page_pixel))

        lines = ["", page, "size: %d,%d" % (PAGE_WIDTH, height), "format: RGBA8888", "filter: Linear,Linear",
                 "repeat: none"]
        for name, (x, y, w, h) in places.items():
            lines += [name, "  rotate: false", "  xy: %d, %d" % (x, y), "  size: %d, %d" % (w, h),
                      "  orig: %d, %d" % (w, h), "  offset: 0, 0", "  index: -1"]
        pack.text(base + ".atlas", "\n".join(lines) + "\n")

        tree = {"skeleton": {"hash": "kq-" + page, "spine": "3.1.08", "width": self.width, "height": self.height},
                "bones": self.bones, "slots": self.slots, "skins": self.skins}
        if self.events:
            tree["events"] = self.events
        tree["animations"] = self.animations
        pack.json(base + ".json", tree)
