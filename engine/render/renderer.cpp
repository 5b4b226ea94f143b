/*
 * Collects draw commands in numbered queues, sorts each by global z and draws them in as few calls
 * as their order allows. addCommand puts a command in the queue on top of the group stack; render
 * starts at queue 0 and enters another queue where a group command stands. Triangles and quads
 * gather in _verts and _indices until the material changes, the batch is full or something else
 * must run, and then drawBatch uploads and draws them. Commands are held by pointer, so they must
 * live until their queue has run. The matrix stacks, viewport and scissor work without a context
 * too, but reach GL only with one.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/gl_state_cache.h"

namespace engine {

namespace {

// Index type is 16-bit: a batch holds at most this many vertices.
constexpr size_t kMaxBatchVertices = 65536;

// Buffer names belong to the context that generated them; drawBatch compares this with the current
// context to know when to make new ones.
const GLContext* s_buffersContext = nullptr;

}  // namespace

// ---- commands

void TrianglesCommand::setMaterial(GLuint textureId, GLProgramState* state, const BlendFunc& blend) {
    _textureId = textureId;
    _state = state;
    _program = state ? state->getGLProgram() : nullptr;
    // Counted once, at init: uniforms added to the state after this do not change how the command
    // batches.
    _sharedState = !state || state->getUniformCount() == 0;
    _blend = blend;
}

void TrianglesCommand::init(float globalZ, GLuint textureId, GLProgramState* state, const BlendFunc& blend,
                            const Triangles& triangles, const Mat4& mv) {
    setBasics(globalZ, mv);
    setMaterial(textureId, state, blend);
    _triangles = triangles;
    // Drops an incomplete last triangle, as it would shift every triangle batched after it: 8
    // indices become 6.
    if (_triangles.indexCount % 3 != 0) _triangles.indexCount -= _triangles.indexCount % 3;
}

bool TrianglesCommand::sameMaterial(const TrianglesCommand& o) const {
    if (_textureId != o._textureId || _blend != o._blend) return false;
    if (_state == o._state) return true;
    // Two states without uniforms of their own set the same values when their program is the same,
    // so their commands can merge. A state with uniforms merges only with itself.
    return _sharedState && o._sharedState && _program == o._program;
}

void TrianglesCommand::useMaterial() const {
    // Vertices are already in world space: only the projection applies.
    if (_state) _state->apply(Mat4::IDENTITY);
    GL::bindTexture2D(_textureId);
    GL::blendFunc(_blend.src, _blend.dst);
}

void QuadCommand::init(float globalZ, GLuint textureId, GLProgramState* state, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& mv) {
    setBasics(globalZ, mv);
    setMaterial(textureId, state, blend);
    _quads = quads;
    _quadCount = quads ? quadCount : 0;
    // Views each quad as four consecutive vertices, so batch can copy quads and triangles alike.
    // Three quads give 12 vertices and 18 indices, and the null index list is never read because
    // batch makes indices for this type.
    _triangles.verts = reinterpret_cast<const V3F_C4B_T2F*>(quads);
    _triangles.indices = nullptr;
    _triangles.vertCount = static_cast<int>(_quadCount * 4);
    _triangles.indexCount = static_cast<int>(_quadCount * 6);
}

void GroupCommand::init(float globalZ) {
    setBasics(globalZ, Mat4());
    // The queue is kept for the life of the command, so calling init every frame does not use up
    // new ids.
    if (_queueId < 0) _queueId = Renderer::getInstance()->createRenderQueue();
}

GroupCommand::~GroupCommand() {
    if (_queueId >= 0) Renderer::getInstance()->releaseRenderQueue(_queueId);
}

// ---- queues

Renderer* Renderer::getInstance() {
    // Never destroyed: group commands of static nodes hand their queues back at exit.
    static Renderer* renderer = new Renderer();
    return renderer;
}

bool Renderer::hasGL() { return GLContext::current() != nullptr; }

void Renderer::addCommand(RenderCommand* command) { addCommand(command, _groupStack.back()); }

void Renderer::addCommand(RenderCommand* command, int queueId) {
    if (!command || queueId < 0 || static_cast<size_t>(queueId) >= _queues.size()) {
        logf(LogLevel::Error, "engine", "Renderer::addCommand: bad queue %d", queueId);
        return;
    }
    _queues[static_cast<size_t>(queueId)].push_back(command);
}

void Renderer::pushGroup(int queueId) { _groupStack.push_back(queueId); }

void Renderer::popGroup() {
    // The bottom entry stays, because addCommand and getCurrentQueue read back() without a check.
    if (_groupStack.size() > 1) _groupStack.pop_back();
}

int Renderer::createRenderQueue() {
    if (!_freeQueues.empty()) {
        int id = _freeQueues.back();
        _freeQueues.pop_back();
        return id;
    }
    _queues.emplace_back();
    return static_cast<int>(_queues.size() - 1);
}

void Renderer::releaseRenderQueue(int queueId) {
    // Queue 0 is refused, since render starts there and it must not be handed out to a group.
    if (queueId <= 0 || static_cast<size_t>(queueId) >= _queues.size()) return;
    _queues[static_cast<size_t>(queueId)].clear();
    _freeQueues.push_back(queueId);
}

int Renderer::getCurrentQueue() const { return _groupStack.back(); }

void Renderer::render() {
    runQueue(0);
    flush();
}

void Renderer::runQueue(int queueId) {
    std::vector<RenderCommand*> queue;
    // Takes the commands out before running them. A custom function may queue more commands or
    // create a queue, which can reallocate _queues; neither disturbs this loop, and new commands
    // wait for the next run of the queue.
    queue.swap(_queues[static_cast<size_t>(queueId)]);
    // A stable sort keeps commands of equal z in the order they were queued, which is their
    // drawing order.
    std::stable_sort(queue.begin(), queue.end(), [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalZOrder() < b->getGlobalZOrder();
    });
    const bool gl = hasGL();
    for (RenderCommand* command : queue) {
        if (_recording) _recorded.push_back(command);
        switch (command->getType()) {
            case RenderCommand::Type::Quad:
            case RenderCommand::Type::Triangles:
                if (gl) batch(static_cast<TrianglesCommand*>(command));
                break;
            case RenderCommand::Type::Group:
                // Whatever was batched so far comes earlier in the order, so it has to be drawn
                // before the group's commands. The group's queue is sorted by itself: its z values
                // do not mix with those of this queue.
                flush();
                runQueue(static_cast<GroupCommand*>(command)->getRenderQueueID());
                break;
            case RenderCommand::Type::Custom: {
                // The function may make GL calls of its own, so earlier quads must be on screen
                // first.
                flush();
                auto* custom = static_cast<CustomCommand*>(command);
                if (custom->func) custom->func();
                break;
            }
            default:
                break;
        }
    }
    // Ends the batch with the queue, so that nothing from a group merges with commands that follow
    // it.
    flush();
}

void Renderer::clean() {
    for (auto& q : _queues) q.clear();
    _groupStack.assign(1, 0);
    _verts.clear();
    _indices.clear();
    _batchMaterial = nullptr;
}

// ---- batching

void Renderer::batch(const TrianglesCommand* command) {
    const auto& tri = command->getTriangles();
    if (!tri.verts || tri.vertCount <= 0 || tri.indexCount <= 0) return;
    const size_t count = static_cast<size_t>(tri.vertCount);
    if (count > kMaxBatchVertices) {
        logf(LogLevel::Warn, "engine", "Renderer: command with %zu vertices skipped", count);
        return;
    }
    // The limit keeps every index within 16 bits. With 65532 vertices waiting, one more quad
    // brings the total to 65536 and its last index to 65535; the quad after that starts a new
    // batch.
    if (_batchMaterial && (!_batchMaterial->sameMaterial(*command) || _verts.size() + count > kMaxBatchVertices))
        drawBatch();
    // The first command of a batch supplies the material for all of it, and must stay alive until
    // drawBatch has run.
    if (!_batchMaterial) _batchMaterial = command;

    const size_t base = _verts.size();
    _verts.insert(_verts.end(), tri.verts, tri.verts + count);
    const Mat4& mv = command->getModelView();
    if (!mv.isIdentity()) {
        for (size_t i = base; i < _verts.size(); ++i) {
            Vec3& p = _verts[i].vertices;
            const float* m = mv.m;
            float x = p.x, y = p.y, z = p.z;
            // The matrix is stored column after column, with the translation in m[12] to m[14]. A
            // pure move by (10, 5) takes the vertex (2, 3) to (12, 8). Doing this on the CPU is
            // what lets commands with different model-views share a draw call.
            p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
            p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
            p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
        }
    }
    const auto offset = static_cast<unsigned short>(base);
    if (command->getType() == RenderCommand::Type::Quad) {
        const size_t quads = count / 4;
        for (size_t q = 0; q < quads; ++q) {
            const auto b = static_cast<unsigned short>(offset + q * 4);
            // Two triangles share the edge between vertices 1 and 2. The second quad of a batch
            // has b = 4 and gives 4, 5, 6, 7, 6, 5.
            const unsigned short idx[6] = {b, static_cast<unsigned short>(b + 1), static_cast<unsigned short>(b + 2),
                                           static_cast<unsigned short>(b + 3), static_cast<unsigned short>(b + 2),
                                           static_cast<unsigned short>(b + 1)};
            _indices.insert(_indices.end(), idx, idx + 6);
        }
    } else {
        for (int i = 0; i < tri.indexCount; ++i) {
            unsigned short v = tri.indices[i];
            if (v >= count) v = 0;  // a bad index draws a degenerate corner, never outside the batch
            _indices.push_back(static_cast<unsigned short>(offset + v));
        }
    }
}

void Renderer::flush() { drawBatch(); }

void Renderer::drawBatch() {
    // With nothing to draw or no context, leftovers are dropped so that they cannot turn up in a
    // later batch.
    if (!_batchMaterial || _indices.empty() || !hasGL()) {
        _verts.clear();
        _indices.clear();
        _batchMaterial = nullptr;
        return;
    }
    if (s_buffersContext != GLContext::current() || !_buffers[0]) {
        glGenBuffers(2, _buffers);
        s_buffersContext = GLContext::current();
    }
    _batchMaterial->useMaterial();
    glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
    // The whole store is replaced on each draw, so the driver need not wait for an earlier draw
    // that still reads the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F) * _verts.size()), _verts.data(),
                 GL_STREAM_DRAW);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const auto stride = static_cast<GLsizei>(sizeof(V3F_C4B_T2F));
    // Attributes 0, 1 and 2 are position, colour and texture coordinate, matching the flag bits
    // enabled above. With a buffer bound, the last argument is a byte offset into it. Colour bytes
    // are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short) * _indices.size()),
                 _indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_SHORT, nullptr);
    // While a buffer is bound, GL takes pointers as offsets into it, so unbinding lets later code
    // pass client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ++_drawnBatches;
    _drawnVertices += _verts.size();
    _verts.clear();
    _indices.clear();
    _batchMaterial = nullptr;
}

// ---- matrices, viewport, clear, scissor

std::vector<Mat4>& Renderer::stack(MatrixStack which) {
    return which == MatrixStack::Projection ? _projection : _modelView;
}

void Renderer::pushMatrix(MatrixStack which) {
    auto& s = stack(which);
    // The new level starts as a copy of the current matrix, so changes build on it and popMatrix
    // brings the old one back.
    s.push_back(s.back());
}

void Renderer::popMatrix(MatrixStack which) {
    auto& s = stack(which);
    if (s.size() > 1) s.pop_back();
}

void Renderer::loadIdentityMatrix(MatrixStack which) { stack(which).back() = Mat4(); }

void Renderer::loadMatrix(MatrixStack which, const Mat4& m) { stack(which).back() = m; }

void Renderer::multiplyMatrix(MatrixStack which, const Mat4& m) {
    auto& s = stack(which);
    // m goes on the right of the product; swapping the sides would give a different transform.
    s.back() = s.back() * m;
}

const Mat4& Renderer::getMatrix(MatrixStack which) const {
    return which == MatrixStack::Projection ? _projection.back() : _modelView.back();
}

void Renderer::resetMatrixStacks() {
    _projection.assign(1, Mat4());
    _modelView.assign(1, Mat4());
}

void Renderer::setViewport(int x, int y, int w, int h) {
    // Remembered even without a context, so restoreViewport can apply it once there is one.
    _viewport = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    restoreViewport();
}

void Renderer::restoreViewport() {
    if (!hasGL()) return;
    glViewport(static_cast<GLint>(_viewport.origin.x), static_cast<GLint>(_viewport.origin.y),
               static_cast<GLsizei>(_viewport.size.width), static_cast<GLsizei>(_viewport.size.height));
}

void Renderer::pushViewport(int x, int y, int w, int h) {
    _viewportStack.push_back(_viewport);
    setViewport(x, y, w, h);
}

// Saves the current viewport without changing it, for callers that set their own before
// popViewport.
void Renderer::pushViewport() { _viewportStack.push_back(_viewport); }

void Renderer::popViewport() {
    if (_viewportStack.empty()) {
        logf(LogLevel::Warn, "engine", "Renderer: popViewport without a pushViewport");
        return;
    }
    _viewport = _viewportStack.back();
    _viewportStack.pop_back();
    restoreViewport();
}

void Renderer::clear() {
    if (!hasGL()) return;
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    // glClear obeys the write masks, so a depth or stencil mask left off by earlier drawing would
    // keep old contents. Both masks stay on afterwards.
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool Renderer::isScissorEnabled() { return hasGL() && glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

Rect Renderer::getScissorBox() {
    GLint box[4] = {0, 0, 0, 0};
    // Without a context the box stays all zeros.
    if (hasGL()) glGetIntegerv(GL_SCISSOR_BOX, box);
    return Rect(static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                static_cast<float>(box[3]));
}

void Renderer::setScissorBox(const Rect& r) {
    if (!hasGL()) return;
    glScissor(static_cast<GLint>(r.origin.x), static_cast<GLint>(r.origin.y), static_cast<GLsizei>(r.size.width),
              static_cast<GLsizei>(r.size.height));
}

void Renderer::enableScissor(bool on) {
    if (!hasGL()) return;
    if (on) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine
