/*
 * Turns Box2D's debug callbacks into immediate GL draws. draw() only queues a command; when the
 * renderer runs it, onDebugDraw loads the transform and lets the world call the Draw methods.
 * Those that draw go through begin(), which sets the program, matrix, colour, point size and
 * blending, and then drawArrays(), which scales the points and submits them. State changed between
 * the two lasts until the next begin(), so each shape starts from the same settings.
 */
#include "play/physics/gles_debug_draw.h"

#include <cmath>
#include <vector>

#include "engine/render/gl_program.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/renderer.h"

namespace {

constexpr int kCircleSegments = 16;
// A full turn over 16 segments: 2 * pi / 16 is about 0.392699, so the two constants must change
// together.
constexpr float kCircleStep = 0.392699f;

}  // namespace

// Runs from 0 at x = 0 to 1 at x = 1, with 0.5 giving 0.5. The input is not clamped: x = 2 gives 4
// * (3 - 4) = -4.
float smoothstep(float x) { return x * x * (3 - 2 * x); }

GLESDebugDraw::GLESDebugDraw() { initShader(); }

GLESDebugDraw::GLESDebugDraw(float ratio) : _ratio(ratio) { initShader(); }

// The uniform locations are looked up once and belong to this program. When the program is missing
// they stay at -1, and begin() refuses every draw.
void GLESDebugDraw::initShader() {
    _program = engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (!_program) return;
    _colorLocation = _program->getUniformLocation("u_color");
    _pointSizeLocation = _program->getUniformLocation("u_pointSize");
}

bool GLESDebugDraw::begin(float r, float g, float b, float a) {
    if (!_program) return false;
    // The program has to be current before its uniforms are set. The matrix is the renderer's
    // model-view at this moment, so onDebugDraw must have loaded the transform already.
    _program->use();
    _program->setUniformsForBuiltins(engine::Renderer::getInstance()->getMatrix(engine::MatrixStack::ModelView));
    _program->setUniformLocationWith4f(_colorLocation, r, g, b, a);
    // Resets the size that DrawParticles or DrawPoint may have left behind; a caller wanting
    // another size sets it after begin().
    _program->setUniformLocationWith1f(_pointSizeLocation, 1);
    engine::GL::enableVertexAttribs(engine::GL::VERTEX_ATTRIB_FLAG_POSITION);
    // The half-strength fills are see-through: the world shows under its debug shapes.
    engine::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return true;
}

void GLESDebugDraw::drawArrays(GLenum mode, const b2Vec2* vertices, int32 count) {
    // Also guards the cast below, where a negative count would become a huge size.
    if (count <= 0) return;
    std::vector<GLfloat> points(static_cast<size_t>(count) * 2);
    for (int32 i = 0; i < count; ++i) {
        points[2 * i] = vertices[i].x * _ratio;
        points[2 * i + 1] = vertices[i].y * _ratio;
    }
    // GL is given the vector's own memory and reads it during glDrawArrays, so points must stay
    // alive and unchanged until that call returns.
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points.data());
    glDrawArrays(mode, 0, count);
    engine::Renderer* renderer = engine::Renderer::getInstance();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<size_t>(count));
}

void GLESDebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    if (begin(color.r, color.g, color.b, 1)) drawArrays(GL_LINE_LOOP, vertices, vertexCount);
}

// Fills the shape at half colour and half alpha, then outlines it in full colour. The outline
// comes second so that the fill does not cover it. The triangle fan relies on the vertices being
// convex and in order, as Box2D's polygons are.
void GLESDebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    if (!begin(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, 0.5f)) return;
    drawArrays(GL_TRIANGLE_FAN, vertices, vertexCount);
    // Only the colour differs for the outline, so the rest of what begin() set is reused.
    _program->setUniformLocationWith4f(_colorLocation, color.r, color.g, color.b, 1);
    drawArrays(GL_LINE_LOOP, vertices, vertexCount);
}

namespace {

// The points start at angle 0 and go counter-clockwise; with radius 2, point 4 lies at about (0,
// 2) from the centre. The start point is not repeated at the end: the line loop closes the outline
// itself.
std::vector<b2Vec2> circlePoints(const b2Vec2& center, float radius) {
    std::vector<b2Vec2> points(kCircleSegments);
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = kCircleStep * static_cast<float>(i);
        points[i] = center + radius * b2Vec2(std::cos(a), std::sin(a));
    }
    return points;
}

}  // namespace

void GLESDebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
    std::vector<b2Vec2> points = circlePoints(center, radius);
    if (begin(color.r, color.g, color.b, 1)) drawArrays(GL_LINE_LOOP, points.data(), kCircleSegments);
}

void GLESDebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) {
    std::vector<b2Vec2> points = circlePoints(center, radius);
    if (!begin(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, 0.5f)) return;
    drawArrays(GL_TRIANGLE_FAN, points.data(), kCircleSegments);
    _program->setUniformLocationWith4f(_colorLocation, color.r, color.g, color.b, 1);
    drawArrays(GL_LINE_LOOP, points.data(), kCircleSegments);
    // A spoke from the centre along the body's axis makes the rotation visible; with a unit axis
    // it ends on the rim.
    const b2Vec2 line[2] = {center, center + radius * axis};
    drawArrays(GL_LINES, line, 2);
}

void GLESDebugDraw::DrawParticles(const b2Vec2* centers, float radius, const ParticleColor* colors, int32 count) {
    if (!centers || count <= 0) return;
    const bool coloured = colors != nullptr;
    // The colour bytes go in as they are (0 to 255), so any channel above 0 shows at full strength.
    if (coloured ? !begin(colors[0].r, colors[0].g, colors[0].b, 0.35f) : !begin(0.1f, 0.2f, 0.3f, 0.35f)) return;
    if (!coloured) glVertexAttrib4f(engine::GLProgram::VERTEX_ATTRIB_COLOR, 1, 1, 1, 0.35f);
    glVertexAttrib4f(engine::GLProgram::VERTEX_ATTRIB_TEX_COORD, 0, 0, 1, 1);
    // Must follow begin(), which sets the size to 1. A radius of 0.1 at ratio 32 gives 0.1 * 32 *
    // 8 = 25.6.
    _program->setUniformLocationWith1f(_pointSizeLocation, radius * _ratio * 8);
    // Adds overlapping particles up to a brighter spot. The next begin() puts the normal blending
    // back.
    engine::GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    drawArrays(GL_POINTS, centers, count);
}

void GLESDebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
    const b2Vec2 line[2] = {p1, p2};
    if (begin(color.r, color.g, color.b, 1)) drawArrays(GL_LINES, line, 2);
}

// Draws the x axis in red and the y axis in green, each 0.4 world units long. An unrotated
// transform at (1, 2) gives a red line to (1.4, 2) and a green one to (1, 2.4).
void GLESDebugDraw::DrawTransform(const b2Transform& xf) {
    constexpr float kAxisScale = 0.4f;
    const b2Vec2 x[2] = {xf.p, xf.p + kAxisScale * xf.q.GetXAxis()};
    if (begin(1, 0, 0, 1)) drawArrays(GL_LINES, x, 2);
    const b2Vec2 y[2] = {xf.p, xf.p + kAxisScale * xf.q.GetYAxis()};
    if (begin(0, 1, 0, 1)) drawArrays(GL_LINES, y, 2);
}

// A fill in full colour with no outline; the fan needs convex vertices given in order.
void GLESDebugDraw::DrawFlatPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
    if (begin(color.r, color.g, color.b, 1)) drawArrays(GL_TRIANGLE_FAN, vertices, vertexCount);
}

void GLESDebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
    if (!begin(color.r, color.g, color.b, 1)) return;
    // Unlike a particle's radius, this size is not multiplied by the ratio; only the position is.
    _program->setUniformLocationWith1f(_pointSizeLocation, size);
    drawArrays(GL_POINTS, &p, 1);
}

void GLESDebugDraw::DrawString(int, int, const char*, ...) {}

void GLESDebugDraw::DrawAABB(const b2AABB* aabb, const b2Color& color) {
    if (!aabb) return;
    // The corners go round the box from the lower left, so the line loop follows its sides and
    // does not cross it.
    const b2Vec2 box[4] = {aabb->lowerBound, b2Vec2(aabb->upperBound.x, aabb->lowerBound.y), aabb->upperBound,
                           b2Vec2(aabb->lowerBound.x, aabb->upperBound.y)};
    if (begin(color.r, color.g, color.b, 1)) drawArrays(GL_LINE_LOOP, box, 4);
}

void GLESDebugDraw::draw(b2World* world, float globalZ, engine::Renderer* renderer, const engine::Mat4& transform) {
    if (!world || !renderer) return;
    _command.init(globalZ, transform);
    // Runs later, when the renderer reaches the command. The transform is therefore captured by
    // value, while this object and the world are captured as pointers and must still exist then.
    // The command is a member, so one object holds one pending draw.
    _command.func = [this, world, transform] { onDebugDraw(world, transform); };
    renderer->addCommand(&_command);
}

void GLESDebugDraw::onDebugDraw(b2World* world, const engine::Mat4& transform) {
    if (!world) return;
    engine::Renderer* renderer = engine::Renderer::getInstance();
    // The push and pop bracket the world's drawing, so commands that run afterwards find the
    // model-view matrix unchanged.
    renderer->pushMatrix(engine::MatrixStack::ModelView);
    renderer->loadMatrix(engine::MatrixStack::ModelView, transform);
    // The world calls back into this object from DebugDraw(), so it has to be set first. The world
    // keeps the pointer afterwards.
    world->SetDebugDraw(this);
    world->DebugDraw();
    renderer->popMatrix(engine::MatrixStack::ModelView);
}
