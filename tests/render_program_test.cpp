// Programs with the standard header, blend functions and blend equations on the headless context.
#include <gtest/gtest.h>

#include "engine/base/ref.h"
#include "engine/image/image.h"
#include "engine/image/texture2d.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/renderer.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// A white 1x1 texture, so a quad shows its vertex colour.
Texture2D* whiteTexture() {
    const uint8_t white[4] = {255, 255, 255, 255};
    // Both objects come from new, so this function owns a reference to each. The image is released
    // once the texture has been initialised from it; the texture is autoreleased, so callers must
    // not release it.
    auto* image = new Image();
    image->initWithRawData(white, 4, 1, 1, true);
    auto* texture = new Texture2D();
    texture->initWithImage(image);
    image->release();
    texture->autorelease();
    return texture;
}

// All four corners carry the same colour, so interpolation leaves the inside of the quad flat and
// one sampled pixel stands for the whole. Texture v runs from 1 at the bottom edge to 0 at the
// top.
V3F_C4B_T2F_Quad solidQuad(float x, float y, float w, float h, Color4B c) {
    V3F_C4B_T2F_Quad q;
    q.bl = {Vec3(x, y, 0), c, Tex2F(0, 1)};
    q.br = {Vec3(x + w, y, 0), c, Tex2F(1, 1)};
    q.tl = {Vec3(x, y + h, 0), c, Tex2F(0, 0)};
    q.tr = {Vec3(x + w, y + h, 0), c, Tex2F(1, 0)};
    return q;
}

// Keeps the vertices next to the command that draws them. queue() passes on the addresses of both
// members, so a Quad has to stay alive and in place until render() has run, and each draw in a
// frame needs its own Quad.
struct Quad {
    V3F_C4B_T2F_Quad quad;
    QuadCommand command;
    void queue(Texture2D* texture, GLProgramState* state, BlendFunc blend, Color4B color, float x = 0, float y = 0,
               float w = 32, float h = 32) {
        quad = solidQuad(x, y, w, h, color);
        command.init(0, texture->getName(), state, blend, &quad, 1, Mat4());
        Renderer::getInstance()->addCommand(&command);
    }
};

GLProgramState* defaultState() {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

}  // namespace

TEST(RenderProgram, StandardHeaderGivesPrecisionAndUniformsAndBadSourcesAreNull) {
    ASSERT_NE(kqtest::makeGLContext(32, 32), nullptr);
    // Declares neither a precision nor the standard uniforms it uses.
    const char* vert =
        "attribute vec4 a_position; attribute vec4 a_color; varying vec4 v_color;\n"
        "void main() { gl_Position = CC_PMatrix * a_position; v_color = a_color; }\n";
    // GLSL ES has no default float precision in fragment shaders, so this compiles there only if
    // the standard header supplies one.
    const char* frag =
        "varying vec4 v_color; uniform vec3 u_tint;\n"
        "void main() { gl_FragColor = vec4(v_color.rgb * u_tint, v_color.a); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vert, frag);
    ASSERT_NE(program, nullptr);
    // A linker may number attributes as it likes unless they are bound beforehand. The fixed
    // locations 0 and 1 are what let one vertex layout feed any program.
    EXPECT_EQ(program->getAttribLocation("a_position"), 0);
    EXPECT_EQ(program->getAttribLocation("a_color"), 1);
    EXPECT_GE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_P_MATRIX), 0);

    GLProgramState* state = GLProgramState::create(program);
    state->setUniformVec3("u_tint", Vec3(1, 0.5f, 0));
    Quad quad;
    // Blending is off, so the pixel is the shader's output: 200 * 1 = 200, 200 * 0.5 = 100, 200 *
    // 0 = 0, with alpha passed through as 255.
    quad.queue(whiteTexture(), state, BlendFunc::DISABLE, Color4B(200, 200, 200, 255));
    Renderer::getInstance()->render();
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(16, 16), Color4B(200, 100, 0, 255)))
        << kqtest::describe(kqtest::readScreen().at(16, 16));

    // The same sources from files (the hue pen's shaders come this way).
    kqtest::TempDir dir;
    kqtest::writeFile(dir.file("tint.vsh"), vert);
    kqtest::writeFile(dir.file("tint.fsh"), frag);
    EXPECT_NE(GLProgram::createWithFilenames(dir.file("tint.vsh"), dir.file("tint.fsh")), nullptr);

    kqtest::LogCapture logs;
    EXPECT_EQ(GLProgram::createWithFilenames(dir.file("tint.vsh"), dir.file("missing.fsh")), nullptr);
    EXPECT_TRUE(logs.contains("cannot read shader", "engine"));
    // The vertex source is the one that compiled above, so the undeclared name in the fragment
    // source is what makes this fail.
    EXPECT_EQ(GLProgram::createWithByteArrays(vert, "void main() { gl_FragColor = undefined_thing; }"), nullptr);
    EXPECT_TRUE(logs.contains("failed to compile", "engine"));
    // Emptied so that the next message can only come from the link attempt.
    logs.clear();
    // Each shader is valid alone, but the vertex shader never declares v_missing, so the mismatch
    // appears only at link time.
    const char* fragWithVarying = "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }";
    EXPECT_EQ(GLProgram::createWithByteArrays(vert, fragWithVarying), nullptr);
    EXPECT_TRUE(logs.contains("link failed", "engine"));
}

TEST(RenderProgram, ProgramStateSetsEveryUniformKindAndTexturesFromUnitOne) {
    ASSERT_NE(kqtest::makeGLContext(32, 32), nullptr);
    // Each output channel depends on different uniforms, so a wrong upload shows in its own
    // channel: red takes the mask and the float, green the vec2, blue the mat3 and alpha the mat4.
    const char* frag =
        "varying vec4 v_fragmentColor; varying vec2 v_texCoord;\n"
        "uniform sampler2D u_mask; uniform float u_f; uniform vec2 u_v2; uniform mat3 u_m3; uniform mat4 u_m4;\n"
        "void main() {\n"
        "  vec4 mask = texture2D(u_mask, v_texCoord);\n"
        "  vec3 m = u_m3 * vec3(1.0, 0.0, 0.0);\n"  // first column
        "  vec4 n = u_m4 * vec4(0.0, 1.0, 0.0, 0.0);\n"  // second column
        "  gl_FragColor = vec4(mask.r * u_f, u_v2.y, m.z, n.w);\n"
        "}\n";
    GLProgram* program = GLProgram::createWithByteArrays(GLProgramCache::positionTextureColorNoMVPVert(), frag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    const uint8_t red[4] = {255, 0, 0, 255};
    Image* image = new Image();
    image->initWithRawData(red, 4, 1, 1, true);
    Texture2D* mask = new Texture2D();
    mask->initWithImage(image);
    state->setUniformTexture("u_mask", mask);
    state->setUniformFloat("u_f", 0.5f);
    state->setUniformVec2("u_v2", Vec2(0, 0.25f));
    // Index 2 is column 0, row 2 in column-major order, so multiplying by (1, 0, 0) puts 0.75 in
    // m.z. Read by rows, m.z would be 0.
    const float m3[9] = {0, 0, 0.75f, 0, 0, 0, 0, 0, 0};
    state->setUniformMat3("u_m3", m3);
    Mat4 m4;
    m4.m[7] = 1;  // column 1, row 3
    state->setUniformMat4("u_m4", m4);
    // Numbering starts at 1 because unit 0 is left to the texture the draw command itself carries.
    EXPECT_EQ(state->getTextureUnit("u_mask"), 1);

    Quad quad;
    quad.queue(whiteTexture(), state, BlendFunc::DISABLE, Color4B::WHITE);
    Renderer::getInstance()->render();
    // Red is 1 * 0.5 * 255 = 127.5, green 0.25 * 255 = 63.75, blue 0.75 * 255 = 191.25 and alpha 1
    // * 255, each rounded.
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(8, 8), Color4B(128, 64, 191, 255)))
        << kqtest::describe(kqtest::readScreen().at(8, 8));
    // The test's own references are held until the draw has sampled the mask.
    image->release();
    mask->release();
}

TEST(RenderProgram, BlendFunctionsAndEquationsGiveExpectedPixelsAndEquationEndsAtAdd) {
    ASSERT_NE(kqtest::makeGLContext(64, 16), nullptr);
    auto* renderer = Renderer::getInstance();
    renderer->setClearColor(Color4F(0, 0, 0, 0));
    renderer->clear();
    Texture2D* white = whiteTexture();
    GLProgramState* state = defaultState();
    const Color4B base(200, 100, 40, 255);
    const Color4B half(64, 64, 64, 128);  // premultiplied, alpha 0.5

    // Four 16-wide cells, each first filled with base.
    Quad bases[4], tops[4];
    // These change GL state from inside the queue. They share global z 0 with the quads, so
    // everything runs in the order it was added, and that order decides which equation each quad
    // gets.
    CustomCommand subtract, reverse, add;
    for (int i = 0; i < 4; ++i) bases[i].queue(white, state, BlendFunc::DISABLE, base, i * 16.0f, 0, 16, 16);
    // Source plus destination * (1 - 128/255): red is 64 + 200 * 127/255, about 164, and alpha is
    // 128 + 127 = 255.
    tops[0].queue(white, state, BlendFunc::ALPHA_PREMULTIPLIED, half, 0, 0, 16, 16);
    // The source factor is zero, so only the source alpha matters: red becomes 200 * 127/255,
    // about 100.
    tops[1].queue(white, state, BlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}, Color4B(0, 0, 0, 128), 16, 0, 16, 16);
    subtract.init(0);
    // The equation stays set until changed, and queued quads draw only in render(). Calling GL
    // directly here would therefore affect every quad, the bases included.
    subtract.func = [] { glBlendEquation(GL_FUNC_SUBTRACT); };
    renderer->addCommand(&subtract);
    // With both factors one, the cell becomes 255 - 200 = 55, 255 - 100 = 155, 255 - 40 = 215 and
    // alpha 255 - 255 = 0.
    tops[2].queue(white, state, BlendFunc{GL_ONE, GL_ONE}, Color4B(255, 255, 255, 255), 32, 0, 16, 16);
    reverse.init(0);
    reverse.func = [] { glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); };
    renderer->addCommand(&reverse);
    // Destination minus source gives 200 - 64 = 136 and 100 - 64 = 36; blue, 40 - 64, is negative
    // and clamps to 0.
    tops[3].queue(white, state, BlendFunc{GL_ONE, GL_ONE}, half, 48, 0, 16, 16);
    add.init(0);
    // Puts the default back; without it later draws would go on subtracting.
    add.func = [] { glBlendEquation(GL_FUNC_ADD); };
    renderer->addCommand(&add);
    renderer->render();

    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_TRUE(kqtest::near(px.at(8, 8), Color4B(164, 114, 84, 255))) << kqtest::describe(px.at(8, 8));
    // The eraser form keeps (1 - alpha) of what is there, alpha included.
    EXPECT_TRUE(kqtest::near(px.at(24, 8), Color4B(100, 50, 20, 127))) << kqtest::describe(px.at(24, 8));
    // Subtract: source minus destination; reverse subtract: destination minus source.
    EXPECT_TRUE(kqtest::near(px.at(40, 8), Color4B(55, 155, 215, 0))) << kqtest::describe(px.at(40, 8));
    EXPECT_TRUE(kqtest::near(px.at(56, 8), Color4B(136, 36, 0, 127))) << kqtest::describe(px.at(56, 8));

    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD);
    // A quad drawn afterwards blends by addition again.
    Quad after;
    // Drawn over the first cell's earlier result: 164 + 10 = 174, whereas a leftover reverse
    // subtract would give 154.
    after.queue(white, state, BlendFunc{GL_ONE, GL_ONE}, Color4B(10, 10, 10, 0), 0, 0, 16, 16);
    renderer->render();
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(8, 8), Color4B(174, 124, 94, 255)));
}
