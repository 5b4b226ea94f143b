"""2.x layout files in the form toolkit/layout reads them (see KQLayerJson2x).

A Layout holds a root layer; node builders add entries under a parent and return them, so
a module reads like the screen it describes:

    lay = Layout("loading1")
    things = lay.layer(lay.root, "things", pos=(681.5, 384))
    lay.sprite(things, "bg", "game/loading/bg.png", pos=(0, 0))
    lay.animation("loop", 0, 60)                      # frames at 60 a second
    lay.track("bg", "Position", [(0, {"X": 0, "Y": 0}), (60, {"X": 10, "Y": 0})])
    pack.json("game/json/loading1.json", lay.tree())

Every entry gets its own action tag (as the editor gives them), which the tracks use.
Positions are in the parent's space; anchors default to the centre for sprites and to
the lower left corner for layers, as in the editor.
"""

DESIGN = (1363, 768)
FPS = 60


def _xy(pair, a="X", b="Y"):
    return {a: pair[0], b: pair[1]}


def _file(path):
    return {"Type": "Normal", "Path": path}


class Layout:
    def __init__(self, name, size=DESIGN):
        self.name = name
        self._next_action_tag = 1
        self._by_name = {}
        self._ranges = []
        self._tracks = []
        self.duration = 0
        self.root = {"Name": name, "ctype": "LayerObjectData", "Size": _xy(size), "Children": []}

    # ---- entries ----

    def _add(self, parent, name, ctype, pos, anchor, scale=(1, 1), tag=None, visible=True, user=None,
             rotation=0, alpha=255, **keys):
        entry = {"Name": name, "ctype": ctype, "ActionTag": self._next_action_tag}
        self._next_action_tag += 1
        if tag is not None:
            entry["Tag"] = tag
        entry["AnchorPoint"] = _xy(anchor, "ScaleX", "ScaleY")
        entry["Position"] = _xy(pos)
        entry["Scale"] = _xy(scale, "ScaleX", "ScaleY")
        if rotation:
            # The editor writes a turn as equal skews as well, and the reader takes the skews last.
            entry["Rotation"] = rotation
            entry["RotationSkewX"] = rotation
            entry["RotationSkewY"] = rotation
        if not visible:
            entry["VisibleForFrame"] = False
        if alpha != 255:
            entry["Alpha"] = alpha
        if user is not None:
            entry["UserData"] = user
        entry.update(keys)
        parent.setdefault("Children", []).append(entry)
        self._by_name.setdefault(name, entry)
        return entry

    def layer(self, parent, name, pos=(0, 0), size=(0, 0), anchor=(0, 0), colour=None, image=None, **kw):
        keys = {"Size": _xy(size)}
        if colour is not None:
            keys["ComboBoxIndex"] = 1
            keys["SingleColor"] = {"R": colour[0], "G": colour[1], "B": colour[2]}
            keys["BackColorAlpha"] = colour[3] if len(colour) > 3 else 255
        if image is not None:
            keys["FileData"] = _file(image)
        return self._add(parent, name, "PanelObjectData", pos, anchor, **keys, **kw)

    def node(self, parent, name, pos=(0, 0), **kw):
        """A plain node (a position marker, or a parent of code-made nodes)."""
        return self._add(parent, name, "SingleNodeObjectData", pos, (0, 0), **kw)

    def sprite(self, parent, name, image, pos=(0, 0), anchor=(0.5, 0.5), **kw):
        return self._add(parent, name, "SpriteObjectData", pos, anchor, FileData=_file(image), **kw)

    def button(self, parent, name, normal, pressed=None, disabled=None, pos=(0, 0), size=(0, 0), text="", **kw):
        keys = {"Size": _xy(size), "NormalFileData": _file(normal),
                "PressedFileData": _file(pressed or normal), "DisabledFileData": _file(disabled or normal)}
        if text:
            keys["ButtonText"] = text
        return self._add(parent, name, "ButtonObjectData", pos, (0.5, 0.5), **keys, **kw)

    def label(self, parent, name, text, pos=(0, 0), font_size=32, colour=(255, 255, 255), size=None, **kw):
        keys = {"LabelText": text, "FontSize": font_size,
                "CColor": {"R": colour[0], "G": colour[1], "B": colour[2]},
                "HorizontalAlignmentType": "HT_Center", "VerticalAlignmentType": "VT_Center"}
        if size is not None:
            keys["IsCustomSize"] = True
            keys["Size"] = _xy(size)
        return self._add(parent, name, "TextObjectData", pos, (0.5, 0.5), **keys, **kw)

    def skeleton(self, parent, name, base, pos=(0, 0), skin="default", animation="", loop=True, **kw):
        """base: the skeleton's file name without ".json"."""
        keys = {"JsonFile": _file(base + ".json"), "Skin": skin}
        if animation:
            keys.update({"AutoPlay": True, "Animation": animation, "Loop": loop})
        return self._add(parent, name, "RHSpineObjectData", pos, (0.5, 0.5), **keys, **kw)

    def particle(self, parent, name, plist, pos=(0, 0), **kw):
        return self._add(parent, name, "ParticleObjectData", pos, (0.5, 0.5), FileData=_file(plist), **kw)

    def nested(self, parent, name, layout_file, pos=(0, 0), **kw):
        return self._add(parent, name, "ProjectNodeObjectData", pos, (0, 0), FileData=_file(layout_file), **kw)

    # ---- editor animations ----

    def animation(self, name, start, end):
        """A named range of frames; the layout's duration grows to cover it."""
        self._ranges.append({"Name": name, "StartIndex": start, "EndIndex": end})
        self.duration = max(self.duration, end)

    def track(self, name, prop, frames, tween=True):
        """Key frames of one property of the entry called name: (frame index, keys) pairs."""
        entry = self._by_name[name]
        out = []
        for index, keys in frames:
            frame = {"FrameIndex": index}
            if not tween:
                frame["Tween"] = False
            frame.update(keys)
            out.append(frame)
        self._tracks.append({"ActionTag": entry["ActionTag"], "Property": prop, "Frames": out})
        self.duration = max(self.duration, max(i for i, _ in frames))

    def tree(self):
        content = {"ObjectData": self.root}
        if self._ranges or self._tracks:
            content = {"Animation": {"Duration": self.duration, "Speed": 1.0, "Timelines": self._tracks},
                       "AnimationList": self._ranges, "ObjectData": self.root}
        return {"ID": "kq-" + self.name, "Version": "2.3.3.0", "Name": self.name, "Type": "Layer",
                "Content": {"ShaderFolder": "Shaders", "Content": content}}


def pulse(lay, name, start, end, low=1.0, high=1.1):
    """A scale pulse of one entry over a frame range: up in the first half, down in the second."""
    mid = (start + end) // 2
    lay.track(name, "Scale", [(start, {"X": low, "Y": low}), (mid, {"X": high, "Y": high}),
                              (end, {"X": low, "Y": low})])
