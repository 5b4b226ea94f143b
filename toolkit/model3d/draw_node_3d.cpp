/*
 * Collects coloured 3D line segments in memory and draws them with GL_LINES when the renderer runs
 * the node's custom command. drawLine and drawCube append vertices and mark the data dirty; the
 * next onDraw uploads it, and clear resets the count but keeps the room. The vertex buffer belongs
 * to the GL context it was made in. It is therefore rebuilt when init runs again on return to the
 * foreground or when onDraw finds another context, and the lines survive because they are kept in
 * memory.
 */
#include "toolkit/model3d/draw_node_3d.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/log.h"
#include "engine/event/app_events.h"
#include "engine/event/event_dispatcher.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/renderer.h"

static_assert(sizeof(DrawNode3D::V3F_C4B) == 16, "vertices are sent to GL as 16 bytes each");

DrawNode3D* DrawNode3D::create() { return engine::createWithInit<DrawNode3D>(); }

DrawNode3D::~DrawNode3D() { deleteBuffer(); }

bool DrawNode3D::init() {
    // A second run (after the background) keeps a blend function set meanwhile.
    if (!_foregroundListener) _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    // Without GL the program stays null here, and onDraw fetches it later.
    if (engine::Renderer::hasGL())
        _program = engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_COLOR);
    // A second run (after the background) keeps what was drawn: the count never exceeds the room.
    if (_bufferCapacity < kInitialCapacity) {
        _bufferCapacity = kInitialCapacity;
        _buffer.resize(static_cast<size_t>(_bufferCapacity));
    }
    deleteBuffer();
    if (engine::Renderer::hasGL()) buildBuffer();
    _dirty = true;
    // Once per node: a set-up run from the listener must not add another listener.
    if (!_foregroundListener) {
        _foregroundListener = engine::EventListenerCustom::create(engine::EVENT_COME_TO_FOREGROUND,
                                                                  [this](engine::EventCustom*) { init(); });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_foregroundListener, this);
    }
    return true;
}

void DrawNode3D::buildBuffer() {
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B) * _buffer.size()), _buffer.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _vboContext = engine::GLContext::current();
}

void DrawNode3D::deleteBuffer() {
    // A buffer name means something only in its own context; deleting it in another could remove
    // an unrelated buffer there. In that case the name is just forgotten.
    if (_vbo && _vboContext && _vboContext == engine::GLContext::current()) glDeleteBuffers(1, &_vbo);
    _vbo = 0;
    _vboContext = nullptr;
}

// Must run before vertices are written, since drawLine indexes the array without a check. Growth
// at least doubles the room: 512 of 512 used and 2 more wanted gives 1024.
void DrawNode3D::ensureCapacity(int count) {
    if (count <= 0 || _bufferCount + count <= _bufferCapacity) return;
    _bufferCapacity += std::max(count, _bufferCapacity);
    _buffer.resize(static_cast<size_t>(_bufferCapacity));
}

namespace {

engine::Color4B toBytes(const engine::Color4F& c) {
    // Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5, then 128. Clamping first keeps 1.2
    // at 255.
    auto byte = [](float v) { return static_cast<uint8_t>(engine::clampf(v, 0, 1) * 255.0f + 0.5f); };
    return engine::Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

}  // namespace

void DrawNode3D::drawLine(const engine::Vec3& from, const engine::Vec3& to, const engine::Color4F& color) {
    ensureCapacity(2);
    const engine::Color4B c = toBytes(color);
    _buffer[static_cast<size_t>(_bufferCount)] = V3F_C4B{from, c};
    _buffer[static_cast<size_t>(_bufferCount) + 1] = V3F_C4B{to, c};
    _bufferCount += 2;
    _dirty = true;
}

// corners must hold eight points, 0 to 3 around one face and 4 to 7 around the opposite one in
// reverse, so that 0 meets 7 and 1 meets 6. The twelve edges take 24 vertices.
void DrawNode3D::drawCube(const engine::Vec3* corners, const engine::Color4F& color) {
    if (!corners) return;
    static const int kEdges[12][2] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 0},  // front ring
        {4, 5}, {5, 6}, {6, 7}, {7, 4},  // back ring
        {0, 7}, {1, 6}, {2, 5}, {3, 4},  // joins
    };
    for (const auto& edge : kEdges) drawLine(corners[edge[0]], corners[edge[1]], color);
}

void DrawNode3D::clear() {
    _bufferCount = 0;
    _dirty = true;
}

void DrawNode3D::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform);
    _customCommand.setOwner(this);
    // The command runs later, so transform is captured by value; a reference could be gone by
    // then. The node itself must outlive the command.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void DrawNode3D::onDraw(const engine::Mat4& transform, uint32_t) {
    if (!_program)
        _program = engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!_program) return;
    // The old name is dropped without a delete, as it belongs to a context that is no longer
    // current.
    if (!_vbo || _vboContext != engine::GLContext::current()) {
        _vbo = 0;
        buildBuffer();
        _dirty = true;
    }
    _program->use();
    _program->setUniformsForBuiltins(transform);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);  // lines on a model's faces are not hidden by them
    engine::GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    if (_dirty) {
        // Sends the whole room, not just the used part, so the GL buffer also follows any growth
        // of the array.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B) * _buffer.size()), _buffer.data(),
                     GL_STREAM_DRAW);
        _dirty = false;
    }
    // No vertex array objects on GL ES 2 without an extension: the attributes are bound here.
    engine::GL::enableVertexAttribs(engine::GL::VERTEX_ATTRIB_FLAG_POSITION | engine::GL::VERTEX_ATTRIB_FLAG_COLOR);
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V3F_C4B),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B, vertices)));
    // GL_TRUE scales the colour bytes to 0..1 for the shader, so 255 arrives as 1.0.
    glVertexAttribPointer(engine::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V3F_C4B),
                          reinterpret_cast<const void*>(offsetof(V3F_C4B, colors)));
    glDrawArrays(GL_LINES, 0, _bufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    auto* renderer = engine::Renderer::getInstance();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<size_t>(_bufferCount));
    // Depth state is set to fixed values, GL's default function with the test off, and not to what
    // it was before the draw.
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
}
