// The shader sprites' fragment programs. "keep" below means: where the mask's or the
// image's alpha is 0 the image shows as it is (times the vertex colour).
#include "toolkit/shader/kq_sprite_shader_sources.h"

namespace {

const char* const kHeader = R"(
uniform sampler2D u_mask;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
)";

// RGB <-> hue, saturation, lightness, every component 0..1 (hue a fraction of a turn;
// grey has hue and saturation 0).
const char* const kHsl = R"(
vec3 RGBToHSL(vec3 c) {
    float maxc = max(max(c.r, c.g), c.b);
    float minc = min(min(c.r, c.g), c.b);
    float l = (maxc + minc) * 0.5;
    float d = maxc - minc;
    float h = 0.0;
    float s = 0.0;
    if (d > 0.0) {
        s = l < 0.5 ? d / (maxc + minc) : d / (2.0 - maxc - minc);
        if (maxc == c.r) {
            h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
        } else if (maxc == c.g) {
            h = (c.b - c.r) / d + 2.0;
        } else {
            h = (c.r - c.g) / d + 4.0;
        }
        h /= 6.0;
    }
    return vec3(h, s, l);
}

float hueToRGB(float p, float q, float t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

vec3 HSLToRGB(vec3 hsl) {
    float s = clamp(hsl.y, 0.0, 1.0);
    float l = clamp(hsl.z, 0.0, 1.0);
    if (s <= 0.0) return vec3(l);
    float q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    float p = 2.0 * l - q;
    return vec3(hueToRGB(p, q, hsl.x + 1.0 / 3.0), hueToRGB(p, q, hsl.x), hueToRGB(p, q, hsl.x - 1.0 / 3.0));
}
)";

const char* const kLowPrecision = R"(
#ifdef GL_ES
precision lowp float;
#endif
)";

// mix(T, M) picks the hue, saturation and lightness of the result from T or M.
std::string hslMix(const char* hsl) {
    return std::string(kHeader) + kHsl + R"(
void main() {
    vec4 t = texture2D(CC_Texture0, v_texCoord);
    vec4 m = texture2D(u_mask, v_texCoord);
    if (m.a == 0.0 || t.a == 0.0) {
        gl_FragColor = v_fragmentColor * t;
        return;
    }
    vec3 T = RGBToHSL(t.rgb);
    vec3 M = RGBToHSL(m.rgb);
    gl_FragColor = v_fragmentColor * vec4(HSLToRGB()" + hsl + R"(), t.a);
}
)";
}

}  // namespace

namespace KQShaderSources {

std::string hue() { return hslMix("vec3(M.x, T.y, T.z)"); }
std::string saturation() { return hslMix("vec3(T.x, M.y, T.z)"); }
std::string luminosity() { return hslMix("vec3(T.x, T.y, M.z)"); }
std::string color() { return hslMix("vec3(M.x, M.y, T.z)"); }

std::string screen() {
    return std::string(kLowPrecision) + kHeader + R"(
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord) * texture2D(u_mask, v_texCoord);
}
)";
}

std::string multiply() {
    return std::string(kLowPrecision) + kHeader + R"(
void main() {
    vec4 t = texture2D(CC_Texture0, v_texCoord);
    vec4 m = texture2D(u_mask, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(1.0 - (1.0 - t.rgb) * (1.0 - m.rgb), t.a);
}
)";
}

std::string overlay() {
    return std::string(kLowPrecision) + kHeader + R"(
void main() {
    vec4 t = texture2D(CC_Texture0, v_texCoord);
    vec4 m = texture2D(u_mask, v_texCoord);
    vec3 low = 2.0 * t.rgb * m.rgb;
    vec3 high = 1.0 - 2.0 * (1.0 - t.rgb) * (1.0 - m.rgb);
    gl_FragColor = v_fragmentColor * vec4(mix(high, low, vec3(lessThan(t.rgb, vec3(0.5)))), t.a);
}
)";
}

std::string colorHSL() {
    return std::string(kHeader) + kHsl + R"(
uniform float s_scale;
uniform float l_scale;
uniform vec3 c_mask;
void main() {
    vec4 t = texture2D(CC_Texture0, v_texCoord);
    vec3 K = RGBToHSL(c_mask);
    vec3 H = RGBToHSL(t.rgb);
    gl_FragColor = v_fragmentColor * vec4(HSLToRGB(vec3(K.x, K.y * H.y * s_scale, H.z * K.z * l_scale)), t.a);
}
)";
}

// Tent blur: samples from -R + s up to R in steps of s on both axes, each weighted by
// (R - |x|)(R - |y|). GL ES 2 loops need constant bounds: at most 64 steps an axis.
std::string blur() {
    return std::string(kHeader) + R"(
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;
uniform float sampleStep;
void main() {
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    if (blurRadius > 0.0 && sampleStep > 0.0) {
        for (int i = 1; i <= 64; ++i) {
            float x = -blurRadius + sampleStep * float(i);
            if (x >= blurRadius) break;
            for (int j = 1; j <= 64; ++j) {
                float y = -blurRadius + sampleStep * float(j);
                if (y >= blurRadius) break;
                float w = (blurRadius - abs(x)) * (blurRadius - abs(y));
                sum += texture2D(CC_Texture0, v_texCoord + vec2(x * resolution.x, y * resolution.y)) * w;
                weights += w;
            }
        }
    }
    vec4 c = weights > 0.0 ? sum / weights : texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = v_fragmentColor * c;
}
)";
}

// 5 x 5 samples 5/3 texels apart, weights (3 - |i|)(3 - |j|) * 25 / 9 adding up to 225.
std::string blurQuick() {
    return std::string(kHeader) + R"(
uniform vec2 resolution;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            float w = (3.0 - abs(float(i))) * (3.0 - abs(float(j))) * 25.0 / 9.0;
            vec2 offset = vec2(float(i), float(j)) * (5.0 / 3.0) * resolution;
            sum += texture2D(CC_Texture0, v_texCoord + offset) * w;
        }
    }
    gl_FragColor = v_fragmentColor * sum / 225.0;
}
)";
}

}  // namespace KQShaderSources
