#pragma once
// GLESDebugDraw: draws a Box2D world's debug data (shapes, joints, boxes, centres of mass,
// as chosen with SetFlags) with the engine's position-with-uniform-colour program, world
// units times the ratio. draw() queues one custom command; the world is drawn when the
// renderer runs it, under the transform given. Main thread only; without a GL context
// nothing is drawn.
#include <box2d/box2d.h>

#include <cstdint>

#include "engine/math/transform.h"
#include "engine/render/render_command.h"

namespace engine {
class GLProgram;
class Renderer;
}  // namespace engine

// One particle's colour, bytes 0..255.
struct ParticleColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class GLESDebugDraw : public b2Draw {
public:
    GLESDebugDraw();
    explicit GLESDebugDraw(float ratio);

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    // Additive GL points of size radius * ratio * 8, all in one colour (the first one's).
    void DrawParticles(const b2Vec2* centers, float radius, const ParticleColor* colors, int32 count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    void DrawFlatPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color);
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;
    void DrawString(int x, int y, const char* format, ...);
    void DrawAABB(const b2AABB* aabb, const b2Color& color);

    // Queues the drawing of world at globalZ; the world must outlive the frame.
    void draw(b2World* world, float globalZ, engine::Renderer* renderer, const engine::Mat4& transform);
    // Run by the queued command: the world's debug data under transform.
    void onDebugDraw(b2World* world, const engine::Mat4& transform);

    float getRatio() const { return _ratio; }

private:
    void initShader();
    // Sets up the program for one draw in colour; false without a program.
    bool begin(float r, float g, float b, float a);
    void drawArrays(GLenum mode, const b2Vec2* vertices, int32 count);

    float _ratio = 1;
    engine::GLProgram* _program = nullptr;
    GLint _pointSizeLocation = -1;
    GLint _colorLocation = -1;
    engine::CustomCommand _command;
};

// x * x * (3 - 2x).
float smoothstep(float x);
