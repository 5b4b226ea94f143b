#pragma once
// DrawNode3D: a node that draws coloured 3D lines (the touch box of a 3D model node in
// debug mode). Vertices are kept in a growable array and sent to one GL buffer when they
// changed. The buffer is built again when the app returns to the foreground (the GL
// context may have been lost meanwhile). Main thread only.
#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/base/ref.h"
#include "engine/event/event_listener.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/render/render_command.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"

namespace engine {
class GLContext;
class GLProgram;
}  // namespace engine

class DrawNode3D : public engine::Node {
public:
    // 16 bytes: position, then colour.
    struct V3F_C4B {
        engine::Vec3 vertices;
        engine::Color4B colors;
    };
    static constexpr int kInitialCapacity = 512;

    // Null when the set-up fails.
    static DrawNode3D* create();
    ~DrawNode3D() override;

    // The set-up step: blend function, program, room for the vertices and the GL buffer.
    // Run again on "event_come_to_foreground"; it keeps the vertices drawn so far.
    bool init() override;

    void drawLine(const engine::Vec3& from, const engine::Vec3& to, const engine::Color4F& color);
    // The 12 edges of a box from its corners in the order of AABB::getCorners.
    void drawCube(const engine::Vec3* corners, const engine::Color4F& color);
    void clear();

    const engine::BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const engine::BlendFunc& blend) { _blendFunc = blend; }

    int getVertexCount() const { return _bufferCount; }
    int getCapacity() const { return _bufferCapacity; }
    const V3F_C4B* getVertices() const { return _buffer.data(); }

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

protected:
    // Room for count more vertices: the capacity grows by the larger of count and itself.
    void ensureCapacity(int count);
    void onDraw(const engine::Mat4& transform, uint32_t flags);
    // A GL buffer of the whole capacity, in the current context.
    void buildBuffer();
    void deleteBuffer();

    int _bufferCapacity = 0;
    int _bufferCount = 0;
    std::vector<V3F_C4B> _buffer;
    GLuint _vbo = 0;
    // The context the buffer belongs to; a buffer of a lost context is forgotten, not deleted.
    const engine::GLContext* _vboContext = nullptr;
    bool _dirty = false;
    engine::BlendFunc _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    engine::GLProgram* _program = nullptr;
    engine::CustomCommand _customCommand;
    engine::RefPtr<engine::EventListenerCustom> _foregroundListener;
};
