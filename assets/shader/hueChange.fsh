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
