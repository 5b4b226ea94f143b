varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

// The sprite's shape in black: the texel's alpha, the sprite's opacity.
void main() {
    float a = texture2D(CC_Texture0, v_texCoord).a * v_fragmentColor.a;
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
}
