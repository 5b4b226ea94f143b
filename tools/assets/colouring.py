"""The colouring layer's pack: the hue program's two shader files, the first pen image, a
wing layout "game/json/colouring.json" whose pictures ("mase_down1_01", a 64 x 64 disc,
and "mase_down1_02", a 512 x 512 disc) have real shaped alpha, and a flower to stamp.
"""
from assets import _shapes as shapes
from assets._layout import Layout

# The engine puts the standard matrices, the sampler and the float precision in front.
HUE_VERTEX = """\
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
"""

# u_hue: the hue turn already times the opacity, its rows uploaded as they are, so
# u_hue * rgb turns rgb as a row vector times the matrix. u_alpha: the opacity. The vertex
# colour carries the tint premultiplied by the opacity, which u_hue holds already, so it is
# divided out once; the result stays premultiplied (colour never above its alpha).
HUE_FRAGMENT = """\
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform mat3 u_hue;
uniform float u_alpha;
void main() {
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    if (u_alpha <= 0.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    vec3 tint = v_fragmentColor.rgb / u_alpha;
    float alpha = texel.a * u_alpha;
    gl_FragColor = vec4(clamp(u_hue * (texel.rgb * tint), 0.0, alpha), alpha);
}
"""

PICTURES = {"mase_down1_01": 64, "mase_down1_02": 512}
FLOWER = "game/colouring/flower.png"


def layout():
    lay = Layout("colouring")
    wings = lay.layer(lay.root, "wings", pos=(0, 0))
    lay.sprite(wings, "mase_down1_01", "game/colouring/mase_down1_01.png", pos=(400, 384))
    lay.sprite(wings, "mase_down1_02", "game/colouring/mase_down1_02.png", pos=(800, 384))
    lay.sprite(wings, "flower", FLOWER, pos=(400, 600))
    return lay.tree()


def generate(pack):
    pack.text("shader/hueChange.vsh", HUE_VERTEX)
    pack.text("shader/hueChange.fsh", HUE_FRAGMENT)
    pack.png("pen/001.png", 16, 16, shapes.disc(16, 16, (255, 255, 255)))
    for name, side in PICTURES.items():
        pack.png("game/colouring/%s.png" % name, side, side, shapes.disc(side, side, (235, 235, 235), border=(90, 90, 90)))
    pack.png(FLOWER, 16, 16, shapes.star(16, 16, (240, 80, 140)))
    pack.json("game/json/colouring.json", layout())
