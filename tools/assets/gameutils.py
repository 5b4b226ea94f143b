"""Files the game utilities read: pictures of known alpha, the dark sprite shader, two
particle lists (one named after an "Effect:" sound row, one not) and a skeleton with a
bounding box."""


def ramp(x, y):
    """10 x 10, white; alpha 20 per stored row plus the column, so the bottom-left pixel
    (the last stored row) is 180 and the top-left 0."""
    return (255, 255, 255, y * 20 + x)


def edge_alpha(x, y):
    """5 x 5: the first column at the blank limit (30), the rest just above it (31)."""
    return (255, 255, 255, 30 if x == 0 else 31)


def half_mask(x, y):
    """20 x 20: the left half opaque black, the right half clear."""
    return (0, 0, 0, 255) if x < 10 else (0, 0, 0, 0)


def dot(x, y):
    d = (x - 3.5) ** 2 + (y - 3.5) ** 2
    return (255, 255, 255, 255 if d <= 12.25 else 0)


BLACK_FSH = """varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

// The sprite's shape in black: the texel's alpha, the sprite's opacity.
void main() {
    float a = texture2D(CC_Texture0, v_texCoord).a * v_fragmentColor.a;
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
}
"""


def particle(texture, life, count):
    return {
        "maxParticles": count, "duration": 0.5, "particleLifespan": life, "particleLifespanVariance": 0.0,
        "emitterType": 0, "angle": 90.0, "angleVariance": 30.0, "speed": 60.0, "speedVariance": 10.0,
        "gravityx": 0.0, "gravityy": -40.0, "startParticleSize": 8.0, "finishParticleSize": 2.0,
        "startColorRed": 1.0, "startColorGreen": 0.9, "startColorBlue": 0.3, "startColorAlpha": 1.0,
        "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 0.0,
        "blendFuncSource": 770, "blendFuncDestination": 1, "sourcePositionx": 0.0, "sourcePositiony": 0.0,
        "textureFileName": texture,
    }


SKELETON = {
    "skeleton": {"hash": "kqbox", "spine": "3.1.08", "width": 40, "height": 40},
    "bones": [{"name": "root"}, {"name": "body", "parent": "root", "x": 10}],
    "slots": [
        {"name": "body", "bone": "body", "attachment": "body"},
        {"name": "hit", "bone": "body", "attachment": "hit"},
        {"name": "empty", "bone": "body"},
        {"name": "lost", "bone": "body", "attachment": "gone"},
    ],
    "skins": {"default": {
        "body": {"body": {"width": 16, "height": 16}},
        "hit": {"hit": {"type": "boundingbox", "vertexCount": 4,
                        "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}},
    }},
    "animations": {"idle": {"bones": {"body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 0}]}}}},
}

ATLAS = """
box.png
size: 16,16
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
"""


def generate(pack):
    pack.png("game/utils/alpha_ramp.png", 10, 10, ramp)
    pack.png("game/utils/clear5.png", 5, 5, (0, 0, 0, 0))
    pack.png("game/utils/opaque5.png", 5, 5, (200, 40, 40, 255))
    pack.png("game/utils/edge5.png", 5, 5, edge_alpha)
    pack.png("game/utils/half_mask.png", 20, 20, half_mask)
    pack.png("game/utils/patch.png", 16, 16, (40, 200, 40, 255))
    pack.text("shader/black.fsh", BLACK_FSH)
    pack.png("particles/star.png", 8, 8, dot)
    pack.plist("particles/star.plist", particle("star.png", 0.4, 12))
    pack.plist("particles/twinkle.plist", particle("star.png", 0.3, 8))
    pack.json("game/skeleton/utils/box.json", SKELETON)
    pack.text("game/skeleton/utils/box.atlas", ATLAS)
    pack.png("game/skeleton/utils/box.png", 16, 16, (90, 90, 220, 255))
