// Shader and blend-equation sprites: every program against a small CPU reference on 2 x 2
// images, the shared program cache, the mask and blur settings, and the blend equation.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_program.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/shader/kq_sprite_blend_equation.h"
#include "toolkit/shader/kq_sprite_shader.h"
#include "toolkit/shader/kq_sprite_shader_gray.h"

using engine::Color4B;
using engine::Renderer;

namespace {

// Channels are fractions where 1.0 stands for byte 255. Nothing here clamps them, so sums and
// products keep full precision until expectImage turns them into bytes.
struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

// Multiplies alpha along with the colours. A vertex colour with alpha 1 therefore tints a texel
// and leaves its alpha alone.
RGBA operator*(const RGBA& x, const RGBA& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
RGBA operator*(const RGBA& x, float k) { return {x.r * k, x.g * k, x.b * k, x.a * k}; }
RGBA operator+(const RGBA& x, const RGBA& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }

RGBA fromBytes(const Color4B& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// The images: texel (column, row) with row 0 at the top; all opaque except where stated.
const std::array<Color4B, 4> kImage = {Color4B(200, 60, 40, 255), Color4B(30, 160, 90, 255),
                                       Color4B(70, 90, 220, 255), Color4B(128, 128, 128, 255)};
// The third texel is transparent: the mix programs keep the image there.
const std::array<Color4B, 4> kMask = {Color4B(40, 120, 200, 255), Color4B(220, 200, 30, 255),
                                      Color4B(0, 0, 0, 0), Color4B(180, 50, 150, 255)};
// The three channels differ, so a program that drops the vertex colour or swaps its channels gives
// a visible mismatch. Blue is 255 and passes through unscaled.
const engine::Color3B kVertex(230, 200, 255);

// ---- the CPU reference, written from the programs' formulas ----

struct HSL {
    float h = 0, s = 0, l = 0;
};

// Hue comes out as a fraction of a full turn, from 0 up to but not including 1. For the first
// image texel (200, 60, 40) the spread is 160 and the sum 240, so saturation is 160 / 240 = 0.667,
// lightness 0.471 and hue (20 / 160) / 6 = 0.021.
HSL toHSL(const RGBA& c) {
    const float maxc = std::max({c.r, c.g, c.b}), minc = std::min({c.r, c.g, c.b});
    HSL o;
    o.l = (maxc + minc) / 2;
    const float d = maxc - minc;
    // A grey has no spread between its channels, so it keeps hue 0 and saturation 0. Without this
    // test the divisions below would be by zero.
    if (d > 0) {
        o.s = o.l < 0.5f ? d / (maxc + minc) : d / (2 - maxc - minc);
        // Each branch measures from the largest channel in sixths of a turn. In the red case, 6 is
        // added when green is below blue, which keeps the hue from going negative.
        if (maxc == c.r)
            o.h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
        else if (maxc == c.g)
            o.h = (c.b - c.r) / d + 2;
        else
            o.h = (c.r - c.g) / d + 4;
        o.h /= 6;
    }
    return o;
}

// Gives one channel from its position t on the hue circle: it rises from p to q over the first
// sixth, stays at q until one half, falls back to p by two thirds and stays there.
float hueToRGB(float p, float q, float t) {
    // One correction either way is enough, because toRGB passes a hue from 0 to 1 shifted by at
    // most a third of a turn.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

// Inverse of toHSL. Saturation and lightness are clamped first, so a scaled value above 1 counts
// as 1. Hue is not clamped, since hueToRGB wraps it.
RGBA toRGB(const HSL& c, float alpha) {
    const float s = std::clamp(c.s, 0.0f, 1.0f), l = std::clamp(c.l, 0.0f, 1.0f);
    // Without saturation the hue has no effect, and all three channels equal the lightness.
    if (s <= 0) return {l, l, l, alpha};
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    return {hueToRGB(p, q, c.h + 1.0f / 3), hueToRGB(p, q, c.h), hueToRGB(p, q, c.h - 1.0f / 3), alpha};
}

// Linear filtering with the edges clamped, at texel coordinates (x, y) (texel centres on
// whole numbers, row 0 at the top).
RGBA sample(const std::array<Color4B, 4>& image, float x, float y) {
    auto texel = [&](int c, int r) {
        // Clamping the indices repeats the border texels outwards. At x = -3.33 both neighbours,
        // -4 and -3, become column 0, so the result is plain column 0.
        c = std::clamp(c, 0, 1);
        r = std::clamp(r, 0, 1);
        return fromBytes(image[static_cast<size_t>(r * 2 + c)]);
    };
    // Floor, not a bare cast, because the blurs sample at negative coordinates. At x = -0.75 floor
    // gives -1 with fraction 0.25, while a cast would give 0 and a negative fraction. The four
    // weights below add up to 1.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    return texel(x0, y0) * ((1 - fx) * (1 - fy)) + texel(x0 + 1, y0) * (fx * (1 - fy)) +
           texel(x0, y0 + 1) * ((1 - fx) * fy) + texel(x0 + 1, y0 + 1) * (fx * fy);
}

// The result at texel (column, row): V, T, M and the position.
using Reference = std::function<RGBA(const RGBA& v, const RGBA& t, const RGBA& m, int col, int row)>;

// Builds a reference that converts image and mask to HSL, lets pick choose which parts come from
// which, and converts back with the image's alpha. For hue at the first texel, (200, 60, 40) takes
// the mask's hue 0.583 and becomes (40, 120, 200). The vertex colour then makes it (36, 94, 200).
Reference hslMix(std::function<HSL(const HSL& t, const HSL& m)> pick) {
    return [pick](const RGBA& v, const RGBA& t, const RGBA& m, int, int) {
        // A transparent mask texel reads as black with hue 0, so mixing it in would turn the image
        // red or black depending on pick. The tinted image is returned instead.
        if (m.a == 0 || t.a == 0) return v * t;
        return v * toRGB(pick(toHSL(t), toHSL(m)), t.a);
    };
}

// Applies f to the colour channels alone and takes alpha from the image. There is no branch for a
// transparent mask as in hslMix: at the third texel f simply receives 0 for the mask.
RGBA perChannel(const RGBA& v, const RGBA& t, const RGBA& m, float (*f)(float, float)) {
    return v * RGBA{f(t.r, m.r), f(t.g, m.g), f(t.b, m.b), t.a};
}

// Averages a square grid of samples whose weight falls linearly from the centre to zero at the
// radius, along both axes. Radius 5 with 3 samples gives step 1.67 and offsets -3.33, -1.67, 0,
// 1.67 and 3.33, so 25 samples. The radius must be positive: at 0 both loops end at once and the
// last division is by zero.
RGBA tentBlur(int col, int row, float radius, float samples) {
    const float step = radius / samples;
    RGBA sum;
    float weights = 0;
    for (int i = 1;; ++i) {
        const float x = -radius + step * static_cast<float>(i);
        // An offset at the radius itself would have weight 0, so leaving it out changes nothing.
        if (x >= radius) break;
        for (int j = 1;; ++j) {
            const float y = -radius + step * static_cast<float>(j);
            if (y >= radius) break;
            const float w = (radius - std::fabs(x)) * (radius - std::fabs(y));
            sum = sum + sample(kImage, static_cast<float>(col) + x, static_cast<float>(row) + y) * w;
            weights += w;
        }
    }
    // Dividing by the summed weights keeps the brightness. With 5 and 3 the weights along one axis
    // add up to 15, so the total is 225.
    return sum * (1 / weights);
}

// The same sum as tentBlur with radius 5 and 3 samples, written with its constants worked out.
// Offsets are multiples of 5/3, and the fixed divisor 225 replaces the running weight total.
RGBA quickBlur(int col, int row) {
    RGBA sum;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            // The tent weight 5 - |i| * 5/3 equals (3 - |i|) * 5/3, and the product over both axes
            // gives the factor 25/9. The integer parts sum to 81, and 81 * 25/9 = 225.
            const float w = static_cast<float>((3 - std::abs(i)) * (3 - std::abs(j))) * 25.0f / 9.0f;
            sum = sum + sample(kImage, static_cast<float>(col) + static_cast<float>(i) * 5.0f / 3.0f,
                               static_cast<float>(row) + static_cast<float>(j) * 5.0f / 3.0f) *
                            w;
        }
    return sum * (1.0f / 225.0f);
}

// ---- the GL side ----

class ShaderGL : public ::testing::Test {
protected:
    // The screen is as large as the images, so one texel covers exactly one pixel. A failed
    // assertion here makes gtest skip the test body, which could not draw without a context.
    void SetUp() override {
        ASSERT_NE(kqtest::makeGLContext(2, 2), nullptr);
        imageFile = savePng("image.png", kImage);
        maskFile = savePng("mask.png", kMask);
    }
    // Drains the pool after each test, so autoreleased objects do not pile up into the next one.
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    // Writes the texels row by row from the top. The checks use EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::string savePng(const std::string& name, const std::array<Color4B, 4>& texels) {
        std::vector<uint8_t> rgba;
        for (const Color4B& c : texels) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        engine::Image image;
        EXPECT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), 2, 2, false));
        const std::string path = dir.file(name);
        EXPECT_TRUE(image.saveToFile(path));
        return path;
    }

    // Draws the sprite alone over a transparent screen, blending off, so the program's
    // output is what lands in the pixels.
    static kqtest::Pixels drawAlone(engine::Sprite* sprite) {
        Renderer* renderer = Renderer::getInstance();
        renderer->setClearColor(engine::Color4F(0, 0, 0, 0));
        // Clearing before each draw lets a test call this repeatedly without seeing the previous
        // sprite.
        renderer->clear();
        // Anchor and position at zero put the 2 x 2 sprite exactly over the 2 x 2 screen.
        sprite->setAnchorPoint(engine::Vec2::ZERO);
        sprite->setPosition(0, 0);
        sprite->setBlendFunc(engine::BlendFunc::DISABLE);
        // Visiting queues the sprite's commands; the pixels change when render runs, so the screen
        // must be read after that.
        sprite->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
        return kqtest::readScreen();
    }

    static void expectImage(const kqtest::Pixels& px, const std::function<RGBA(int col, int row)>& expected,
                            const std::string& what) {
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                const RGBA e = expected(col, row);
                // Clamps before the cast, because a value slightly above 1 would otherwise wrap to
                // a small byte.
                auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
                const Color4B want(byte(e.r), byte(e.g), byte(e.b), byte(e.a));
                // Expected rows count from the top and screen rows from the bottom, so image row 0
                // is read at y = 1.
                const Color4B got = px.at(col, 1 - row);
                // A difference of 2 levels per channel is allowed for GPU rounding. EXPECT lets
                // the remaining texels be reported after a mismatch.
                EXPECT_TRUE(kqtest::near(got, want, 2))
                    << what << " at texel (" << col << ", " << row << "): got " << kqtest::describe(got)
                    << ", want " << kqtest::describe(want);
            }
    }

    kqtest::TempDir dir;
    std::string imageFile;
    std::string maskFile;
};

// Never darkens: 0.5 with 0.5 gives 0.75, and a mask of 0 leaves the image channel as it was.
float multiplyChannel(float t, float m) { return 1 - (1 - t) * (1 - m); }
// The image channel, not the mask, picks the branch. Both give m at t = 0.5, so there is no jump.
// A mask of 0.5 changes nothing: 0.25 stays 0.25 and 0.75 stays 0.75.
float overlayChannel(float t, float m) { return t < 0.5f ? 2 * t * m : 1 - 2 * (1 - t) * (1 - m); }

}  // namespace

// Table-driven: a row pairs a sprite's create function with its formula, and the loop applies the
// same mask and vertex colour to all of them. The row name is also the key under which the program
// is looked up in the cache, so renaming one side alone fails the test.
TEST_F(ShaderGL, EveryMaskProgramMatchesItsReference) {
    struct Row {
        const char* name;
        std::function<KQSpriteShader*(const std::string&)> make;
        Reference reference;
    };
    const std::vector<Row> rows = {
        {"hue", [](const std::string& f) { return KQSpriteShaderHue::create(f); },
         hslMix([](const HSL& t, const HSL& m) { return HSL{m.h, t.s, t.l}; })},
        {"saturation", [](const std::string& f) { return KQSpriteShaderSaturation::create(f); },
         hslMix([](const HSL& t, const HSL& m) { return HSL{t.h, m.s, t.l}; })},
        {"luminosity", [](const std::string& f) { return KQSpriteShaderLuminosity::create(f); },
         hslMix([](const HSL& t, const HSL& m) { return HSL{t.h, t.s, m.l}; })},
        {"color", [](const std::string& f) { return KQSpriteShaderColor::create(f); },
         hslMix([](const HSL& t, const HSL& m) { return HSL{m.h, m.s, t.l}; })},
        // "screen" and "multiply" compute each other's usual formula, on purpose.
        {"screen", [](const std::string& f) { return KQSpriteShaderScreen::create(f); },
         [](const RGBA& v, const RGBA& t, const RGBA& m, int, int) { return v * t * m; }},
        {"multiply", [](const std::string& f) { return KQSpriteShaderMultiply::create(f); },
         [](const RGBA& v, const RGBA& t, const RGBA& m, int, int) { return perChannel(v, t, m, multiplyChannel); }},
        {"overlay", [](const std::string& f) { return KQSpriteShaderOverlay::create(f); },
         [](const RGBA& v, const RGBA& t, const RGBA& m, int, int) { return perChannel(v, t, m, overlayChannel); }},
    };
    engine::Texture2D* mask = engine::TextureCache::getInstance()->addImage(maskFile);
    ASSERT_NE(mask, nullptr);
    const RGBA v = fromBytes(Color4B(kVertex, 255));
    for (const Row& row : rows) {
        KQSpriteShader* sprite = row.make(imageFile);
        ASSERT_NE(sprite, nullptr) << row.name;
        EXPECT_EQ(sprite->getShaderName(), row.name);
        EXPECT_EQ(sprite->getGLProgram(), KQSpriteShader::getShader(row.name));
        // GL reports -1 for a uniform the linked program does not use, and setting such a uniform
        // is silently ignored.
        EXPECT_NE(sprite->getMaskLocation(), -1) << row.name;
        sprite->setMaskTexture(mask);
        sprite->setColor(kVertex);
        expectImage(
            drawAlone(sprite),
            [&](int col, int r) {
                const size_t i = static_cast<size_t>(r * 2 + col);
                return row.reference(v, fromBytes(kImage[i]), fromBytes(kMask[i]), col, r);
            },
            row.name);
    }
}

// The mask is one colour here, not a texture. Its hue replaces the image's, while its saturation
// and lightness are multiplied with the image's and with the two scales.
TEST_F(ShaderGL, ColorHSLScalesTheMaskColoursSaturationAndLightness) {
    KQSpriteShaderColorHSL* sprite = KQSpriteShaderColorHSL::create(imageFile);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getMaskLocation(), -1) << "colorhsl reads no mask texture";
    // These bytes are exact fifths of 255, so the getter can be compared with 0.2, 0.8 and 0.4.
    sprite->setMaskColor(engine::Color3B(51, 204, 102));
    EXPECT_FLOAT_EQ(sprite->getMaskColor().x, 0.2f);
    EXPECT_FLOAT_EQ(sprite->getMaskColor().y, 0.8f);
    EXPECT_FLOAT_EQ(sprite->getMaskColor().z, 0.4f);
    sprite->setSaturationScale(1.5f);
    sprite->setLuminosityScale(1.2f);
    sprite->setColor(kVertex);
    const RGBA v = fromBytes(Color4B(kVertex, 255));
    const HSL k = toHSL(RGBA{0.2f, 0.8f, 0.4f, 1});
    expectImage(
        drawAlone(sprite),
        [&](int col, int row) {
            const RGBA t = fromBytes(kImage[static_cast<size_t>(row * 2 + col)]);
            const HSL h = toHSL(t);
            // The mask colour has hue 0.389, saturation 0.6 and lightness 0.5. The first texel
            // thus gets saturation 0.6 * 0.667 * 1.5 = 0.6 and lightness 0.471 * 0.5 * 1.2 =
            // 0.282.
            return v * toRGB(HSL{k.h, k.s * h.s * 1.5f, h.l * k.l * 1.2f}, t.a);
        },
        "colorhsl");
}

TEST_F(ShaderGL, BlursMatchTheirReferences) {
    // Must run before anything asks for the blur program. Lookup by name on the base class does
    // not build; the blur class's own getShader does, and stores the result under "blur".
    EXPECT_EQ(KQSpriteShader::getShader("blur"), nullptr) << "no blur sprite has built it yet";
    engine::GLProgram* blurProgram = KQSpriteShaderBlur::getShader();
    ASSERT_NE(blurProgram, nullptr);
    EXPECT_EQ(KQSpriteShader::getShader("blur"), blurProgram);

    KQSpriteShaderBlur* blur = KQSpriteShaderBlur::create(imageFile);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->getGLProgram(), blurProgram);
    EXPECT_FLOAT_EQ(blur->getBlurRadius(), 5.0f);
    EXPECT_FLOAT_EQ(blur->getBlurSampleNum(), 3.0f);
    // In the reference, radius 0 would leave no samples at all, and a count of 1 would leave just
    // the centre. The setters keep the earlier values for both.
    blur->setBlurRadius(0);
    blur->setBlurSampleNum(1);
    EXPECT_FLOAT_EQ(blur->getBlurRadius(), 5.0f) << "a radius of 0 is ignored";
    EXPECT_FLOAT_EQ(blur->getBlurSampleNum(), 3.0f) << "one sample is ignored";
    blur->setColor(kVertex);
    const RGBA v = fromBytes(Color4B(kVertex, 255));
    // At the first texel the offsets up to 0 fall on column 0 and the two positive ones on column
    // 1, a split of 2/3 to 1/3. The same holds for rows, so the texels weigh 4/9, 2/9, 2/9 and
    // 1/9, and red is about 125 before tinting.
    expectImage(drawAlone(blur), [&](int col, int row) { return v * tentBlur(col, row, 5, 3); }, "blur 5 / 3");

    // Changes the settings on a sprite that has already drawn, so they must reach the next draw.
    // The offsets are now -0.75, 0 and 0.75, which fall between texel centres and bring linear
    // filtering into the result.
    blur->setBlurRadius(1.5f);
    blur->setBlurSampleNum(2);
    expectImage(drawAlone(blur), [&](int col, int row) { return v * tentBlur(col, row, 1.5f, 2); }, "blur 1.5 / 2");

    KQSpriteShaderBlurQuick* quick = KQSpriteShaderBlurQuick::create(imageFile);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->getGLProgram(), KQSpriteShaderBlurQuick::getShader());
    quick->setColor(kVertex);
    expectImage(drawAlone(quick), [&](int col, int row) { return v * quickBlur(col, row); }, "blurQuick");
}

// Grey is reachable through three routes: the grey sprite class, the program cache and the name
// lookup. All must give the same program object, and the two static cache pointers must be equal.
TEST_F(ShaderGL, GreyProgramIsTheSharedOneAndMatchesItsReference) {
    engine::GLProgram* grey = KQSpriteShaderGray::getShader();
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey, KQShaderProgramCache::getGrayShader());
    EXPECT_EQ(KQSpriteShader::getShader("gray"), grey) << "one cache for the grey mode and the shader sprites";
    EXPECT_EQ(KQSpriteShader::s_glProgramCache, KQShaderProgramCache::s_glProgramCache);

    KQSpriteShaderGray* sprite = KQSpriteShaderGray::create(imageFile);
    ASSERT_NE(sprite, nullptr);
    // Creating the sprite leaves it in normal mode; onInit switches grey on, so it has to run
    // before the draw below.
    EXPECT_FALSE(sprite->isGrayEnabled()) << "grey only once onInit runs";
    sprite->onInit();
    EXPECT_TRUE(sprite->isGrayEnabled());
    EXPECT_EQ(sprite->getGLProgram(), grey);
    sprite->setColor(kVertex);
    const RGBA v = fromBytes(Color4B(kVertex, 255));
    expectImage(
        drawAlone(sprite),
        [&](int col, int row) {
            // The vertex colour is applied before the grey sum, so a tint changes the brightness
            // but never colours the result. The first texel becomes (180, 47, 40) and then 54 + 28
            // + 5, about 86 in all three channels.
            const RGBA c = v * fromBytes(kImage[static_cast<size_t>(row * 2 + col)]);
            const float g = c.r * 0.299f + c.g * 0.587f + c.b * 0.114f;
            return RGBA{g, g, g, c.a};
        },
        "gray");
}

// Ten programs come from the makers and the eleventh from the grey class. The count expects the
// cache to hold nothing from earlier tests.
TEST_F(ShaderGL, AllElevenProgramsCompileAndLinkOnce) {
    const std::vector<std::function<KQSpriteShader*()>> makers = {
        [&] { return KQSpriteShaderHue::create(imageFile); },
        [&] { return KQSpriteShaderSaturation::create(imageFile); },
        [&] { return KQSpriteShaderLuminosity::create(imageFile); },
        [&] { return KQSpriteShaderColor::create(imageFile); },
        [&] { return KQSpriteShaderScreen::create(imageFile); },
        [&] { return KQSpriteShaderMultiply::create(imageFile); },
        [&] { return KQSpriteShaderOverlay::create(imageFile); },
        [&] { return KQSpriteShaderColorHSL::create(imageFile); },
        [&] { return KQSpriteShaderBlur::create(imageFile); },
        [&] { return KQSpriteShaderBlurQuick::create(imageFile); },
    };
    // Capture starts before the first create call, because that is when programs are compiled and
    // a failure would be logged.
    kqtest::LogCapture log;
    for (const auto& make : makers) {
        KQSpriteShader* sprite = make();
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->getGLProgram(), nullptr) << sprite->getShaderName();
        // Adding under a name already in use returns the stored program. The text passed is not
        // valid shader source, so an attempt to compile it would show up in the log check below.
        EXPECT_EQ(KQSpriteShader::addShader(sprite->getShaderName(), "not a program"), sprite->getGLProgram())
            << "the name is taken: " << sprite->getShaderName();
    }
    ASSERT_NE(KQSpriteShaderGray::getShader(), nullptr);
    ASSERT_NE(KQSpriteShader::s_glProgramCache, nullptr);
    EXPECT_EQ(KQSpriteShader::s_glProgramCache->size(), 11u);
    EXPECT_FALSE(log.contains("program failed"));
}

TEST_F(ShaderGL, SpritesOfOneKindShareTheProgramButNotTheirUniforms) {
    KQSpriteShaderHue* a = KQSpriteShaderHue::create(imageFile);
    KQSpriteShaderHue* b = KQSpriteShaderHue::create(imageFile);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getGLProgram(), b->getGLProgram());
    EXPECT_EQ(KQSpriteShader::addShader("hue", a->getShaderFrag()), a->getGLProgram());
    // The program is shared, but the state object carries a sprite's own uniform values. With one
    // state for both, a mask set on one sprite would appear on the other.
    EXPECT_NE(a->getGLProgramState(), b->getGLProgramState()) << "each sprite keeps its own mask";

    // Re-initialising (a new image) keeps the program and the sprite's own state.
    engine::GLProgramState* state = a->getGLProgramState();
    ASSERT_TRUE(a->initWithFile(maskFile, true));
    EXPECT_EQ(a->getGLProgramState(), state);
}

// Draws in three situations: never masked, after another sprite's mask was in use, and with a mask
// removed. The vertex colour is left at its default, so the image's own texels are expected.
TEST_F(ShaderGL, HueWithoutMaskShowsTheImageUnchanged) {
    auto unchanged = [](int col, int row) { return fromBytes(kImage[static_cast<size_t>(row * 2 + col)]); };
    KQSpriteShaderHue* sprite = KQSpriteShaderHue::create(imageFile);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getMaskTexture(), nullptr);
    expectImage(drawAlone(sprite), unchanged, "hue without mask");

    // A sprite with a mask draws through the same program first: the one without still
    // reads its own image.
    KQSpriteShaderHue* masked = KQSpriteShaderHue::create(imageFile);
    ASSERT_NE(masked, nullptr);
    masked->setMaskTexture(engine::TextureCache::getInstance()->addImage(maskFile));
    // The pixels are ignored; this draw matters for the GL state it leaves behind, which the next
    // draw must not pick up.
    drawAlone(masked);
    expectImage(drawAlone(sprite), unchanged, "hue without mask after a masked one");

    masked->setMaskTexture(nullptr);
    expectImage(drawAlone(masked), unchanged, "mask taken away");
}

TEST_F(ShaderGL, MaskTextureIsHeldUntilReplaced) {
    engine::Texture2D* first = kqtest::solidTexture("first", 2, 2, Color4B(255, 0, 0, 255));
    engine::Texture2D* second = kqtest::solidTexture("second", 2, 2, Color4B(0, 255, 0, 255));
    // Other holders may already have references to these textures, so later checks compare against
    // these starting counts and not fixed numbers.
    const unsigned firstCount = first->getReferenceCount(), secondCount = second->getReferenceCount();
    {
        KQSpriteShaderOverlay* sprite = KQSpriteShaderOverlay::create(imageFile);
        ASSERT_NE(sprite, nullptr);
        // Keeps the sprite alive independently of the pool. Clearing the pool later drops its
        // reference, and the release after that is the last one, which destroys the sprite and
        // gives back its mask.
        sprite->retain();
        sprite->setMaskTexture(first);
        EXPECT_EQ(first->getReferenceCount(), firstCount + 1);
        sprite->setMaskTexture(first);
        EXPECT_EQ(first->getReferenceCount(), firstCount + 1) << "the same texture again";
        sprite->setMaskTexture(second);
        EXPECT_EQ(first->getReferenceCount(), firstCount);
        EXPECT_EQ(second->getReferenceCount(), secondCount + 1);
        engine::AutoreleasePool::getInstance()->clear();
        sprite->release();
    }
    EXPECT_EQ(second->getReferenceCount(), secondCount) << "let go with the sprite";
}

TEST_F(ShaderGL, SpritesWhoseImageDoesNotLoadAreNotMade) {
    kqtest::LogCapture log;
    EXPECT_EQ(KQSpriteBlendEquation::create(dir.file("missing.png")), nullptr);
    EXPECT_EQ(KQSpriteShaderHue::create(dir.file("missing.png")), nullptr);
    EXPECT_EQ(KQSpriteShaderBlur::create(""), nullptr);
    EXPECT_EQ(KQSpriteShaderGray::create(dir.file("missing.png")), nullptr);
    EXPECT_TRUE(log.contains("cannot load", "KQUtils"));
}

// A plain TEST, since the ShaderGL fixture would create a context. A failed build must give null,
// and looking the name up afterwards must give null too.
TEST(ShaderNoGL, WithoutAContextNoProgramIsBuilt) {
    kqtest::LogCapture log;
    EXPECT_EQ(KQSpriteShaderBlur::getShader(), nullptr);
    EXPECT_EQ(KQSpriteShader::getShader("blur"), nullptr);
    EXPECT_TRUE(log.contains("no GL context for blur", "KQUtils"));
}

// ---- blend equation ----

TEST(BlendEquationGL, SubtractModesDarkenAndLeaveTheEquationAtAdd) {
    ASSERT_NE(kqtest::attachScreen(16, 8, 16, 8), nullptr);
    kqtest::TempDir dir;
    // Half-transparent grey (premultiplied on load: 64 of 255 per channel at alpha 128).
    std::vector<uint8_t> rgba(4 * 4 * 4);
    // Every texel gets the same value, so any pixel well inside a sprite can be compared.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 128;
        rgba[i + 3] = 128;
    }
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), 4, 4, false));
    const std::string file = dir.file("grey.png");
    ASSERT_TRUE(image.saveToFile(file));

    auto* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(Color4B(200, 200, 200, 255), 16, 8));
    KQSpriteBlendEquation* reverse = KQSpriteBlendEquation::create(file);
    KQSpriteBlendEquation* subtract = KQSpriteBlendEquation::create(file);
    KQSpriteBlendEquation* add = KQSpriteBlendEquation::create(file);
    engine::Sprite* after = engine::Sprite::create(file);  // drawn last, over the same background
    ASSERT_TRUE(reverse && subtract && add && after);
    EXPECT_EQ(add->getBlendMode(), KQSpriteBlendEquation::kBlendAdd);
    reverse->setBlendGlFuncReverseSutract();
    subtract->setBlendGlFuncSubtract();
    int x = 2;
    // The sprites are 4 wide with centres at x = 2, 6, 10 and 14, so they stand side by side and
    // each blends with the background alone. The casts give the list a single element type.
    for (engine::Sprite* s : {static_cast<engine::Sprite*>(reverse), static_cast<engine::Sprite*>(subtract),
                              static_cast<engine::Sprite*>(add), after}) {
        s->setPosition(static_cast<float>(x), 4);
        scene->addChild(s);
        x += 4;
    }
    engine::Director::getInstance()->runWithScene(scene);
    kqtest::step();

    const kqtest::Pixels px = kqtest::readScreen();
    // Source 64 at alpha 128 (premultiplied); the destination (200, alpha 255) is kept
    // at 1 - 128/255. The equation applies to the alpha channel too.
    const double keep = 1 - 128 / 255.0;
    auto pixel = [](double v, double a) {
        // Clamps as the framebuffer does, which matters because both subtract modes go below zero
        // here.
        auto byte = [](double x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 255.0))); };
        return Color4B(byte(v), byte(v), byte(v), byte(a));
    };
    // The background contributes 200 * 0.498 = 99.6. Reverse subtract gives 99.6 - 64, about 36;
    // subtract gives 64 - 99.6, clamped to 0; add gives about 164. In alpha the two sides are 127
    // and 128, so subtracting leaves 0 or 1 and adding gives 255.
    const Color4B reverseWant = pixel(200 * keep - 64, 255 * keep - 128);
    const Color4B subtractWant = pixel(64 - 200 * keep, 128 - 255 * keep);
    const Color4B addWant = pixel(64 + 200 * keep, 128 + 255 * keep);
    EXPECT_TRUE(kqtest::near(px.at(2, 4), reverseWant, 3)) << "reverse subtract: " << kqtest::describe(px.at(2, 4));
    EXPECT_TRUE(kqtest::near(px.at(6, 4), subtractWant, 3)) << "subtract: " << kqtest::describe(px.at(6, 4));
    EXPECT_TRUE(kqtest::near(px.at(10, 4), addWant, 3)) << "add: " << kqtest::describe(px.at(10, 4));
    EXPECT_TRUE(kqtest::near(px.at(14, 4), addWant, 3))
        << "a plain sprite after them blends with add: " << kqtest::describe(px.at(14, 4));
    // Asks GL directly as well, because the plain sprite shows what was in force while it drew and
    // not what remains after the frame.
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
    // The director is shared between tests, so the running scene is removed here.
    engine::Director::getInstance()->reset();
}

TEST(BlendEquation, CommandsSurroundTheSpritesDrawing) {
    // Recording only (no context): the order of the queued commands.
    auto* sprite = new KQSpriteBlendEquation();
    sprite->autorelease();
    ASSERT_TRUE(sprite->init());
    Renderer* renderer = Renderer::getInstance();
    // The renderer is a shared instance, so recording has to be switched off again at the end.
    renderer->setRecording(true);
    renderer->clearRecorded();
    sprite->setBlendGlFuncSubtract();
    sprite->setGlobalZOrder(3);
    sprite->visit(renderer, engine::Mat4::IDENTITY, 0);
    renderer->render();
    const auto& commands = renderer->recorded();
    // One custom command before the quad and one after it let the blend equation be changed for
    // this sprite alone and put back.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0]->getType(), engine::RenderCommand::Type::Custom);
    EXPECT_EQ(commands[1]->getType(), engine::RenderCommand::Type::Quad);
    EXPECT_EQ(commands[2]->getType(), engine::RenderCommand::Type::Custom);
    // Commands are ordered by global z. If the custom ones stayed at 0 while the quad moved to 3,
    // both would run before the quad and no longer enclose it.
    for (const auto* c : commands) EXPECT_EQ(c->getGlobalZOrder(), 3.0f);
    sprite->setVisible(false);
    // Removes the three commands from the first visit, so the list shows the hidden sprite's visit
    // alone.
    renderer->clearRecorded();
    sprite->visit(renderer, engine::Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_TRUE(renderer->recorded().empty()) << "a hidden sprite queues nothing";
    renderer->setRecording(false);
}
