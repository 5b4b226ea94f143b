"""Files the game utilities read: pictures of known alpha, the dark sprite shader, two
particle lists (one named after an "Effect:" sound row, one not) and a skeleton with a
bounding box."""
from assets import _particle as particle
from assets import _shapes as shapes
from assets._skeleton import Skeleton


def ramp(x, y):
    """10 x 10, white; alpha 20 per stored row plus the column, so the bottom-left pixel
    (the last stored row) is 180 and the top-left 0."""
    return (255, 255, 255, y * 20 + x)


def edge_alpha(x, y):
    """5 x 5: the first column at the blank limit (30), the rest just above it (31)."""
    return (255, 255, 255, 30 if x == 0 else 31)


def half_mask(x, y):
    """20 x 20: the left half opaque black, the right half clear."""
    return (0, 0, 0, 255) if x < 10 else shapes.CLEAR


BLACK_FSH = """varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

// The sprite's shape in black: the texel's alpha, the sprite's opacity.
void main() {
    float a = texture2D(CC_Texture0, v_texCoord).a * v_fragmentColor.a;
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
}
"""


def box_skeleton():
    """A 16 x 16 body, a 20 x 20 bounding box "hit" around it, a slot without attachment
    ("empty") and one whose setup attachment the skin lacks ("lost")."""
    sk = Skeleton(width=40, height=40)
    sk.bone("root")
    sk.bone("body", parent="root", x=10)
    sk.region("body", 16, 16, shapes.box(16, 16, (90, 90, 220)))
    sk.slot("body", "body", attachment="body")
    sk.attach("default", "body", "body", "body")
    sk.box("hit", "body", [-10, -10, 10, -10, 10, 10, -10, 10])
    sk.slot("empty", "body")
    sk.slot("lost", "body", attachment="gone")
    sk.animation("idle", 1.0)
    return sk


def generate(pack):
    pack.png("game/utils/alpha_ramp.png", 10, 10, ramp)
    pack.png("game/utils/clear5.png", 5, 5, shapes.CLEAR)
    pack.png("game/utils/opaque5.png", 5, 5, (200, 40, 40, 255))
    pack.png("game/utils/edge5.png", 5, 5, edge_alpha)
    pack.png("game/utils/half_mask.png", 20, 20, half_mask)
    pack.png("game/utils/patch.png", 16, 16, (40, 200, 40, 255))
    pack.text("shader/black.fsh", BLACK_FSH)
    # Beside the common module's spark picture.
    pack.plist("particles/star.plist", particle.burst("spark.png", (1.0, 0.9, 0.3, 1.0), count=12))
    pack.plist("particles/twinkle.plist", particle.flow("spark.png", (0.8, 0.9, 1.0, 1.0), rate=8.0))
    box_skeleton().write(pack, "game/skeleton/utils/box")
