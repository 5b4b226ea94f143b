#pragma once
// The renderer: queues of draw commands, sorted stably by global z and run in order.
// Queue 0 is the frame's main queue; groups add queues of their own. Without a GL
// context the renderer only records what it would run (draw-order tests read that); with
// one it executes the commands on OpenGL ES 2.0, batching consecutive triangle and quad
// commands of one material into one draw call and flushing before every custom and group
// command.
#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/render/render_command.h"

namespace engine {

enum class MatrixStack { Projection, ModelView };

class Renderer {
public:
    static Renderer* getInstance();

    // Queues a command on the current group's queue (or on queue id).
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int queueId);
    void pushGroup(int queueId);
    void popGroup();
    int createRenderQueue();
    // Hands a group's queue back for reuse (GroupCommand's destructor).
    void releaseRenderQueue(int queueId);
    int getCurrentQueue() const;

    // Sorts and runs (or records) every command queued so far, at once. The frame calls it
    // once; render textures and captures call it to have their pixels ready ("render now").
    // Groups still open keep their place on the group stack.
    void render();
    // Drops every queued command without running it.
    void clean();
    // Draws what is batched so far.
    void flush();

    // True while the frame's scene is being visited (set by the director's screen hookup);
    // render textures then leave their drawing queued at its place.
    void setVisiting(bool visiting) { _visiting = visiting; }
    bool isVisiting() const { return _visiting; }

    // Recording: every command run by render() is appended, groups flattened in order.
    void setRecording(bool on) { _recording = on; }
    bool isRecording() const { return _recording; }
    const std::vector<const RenderCommand*>& recorded() const { return _recorded; }
    void clearRecorded() { _recorded.clear(); }

    // Statistics since the last clearDrawStats(): draw calls and vertices sent to GL.
    void clearDrawStats() { _drawnBatches = _drawnVertices = 0; }
    size_t getDrawnBatches() const { return _drawnBatches; }
    size_t getDrawnVertices() const { return _drawnVertices; }
    // For custom commands that draw by themselves.
    void addDrawnBatches(size_t n) { _drawnBatches += n; }
    void addDrawnVertices(size_t n) { _drawnVertices += n; }

    // Projection and model-view stacks (the projection is read when commands execute).
    void pushMatrix(MatrixStack which);
    void popMatrix(MatrixStack which);
    void loadIdentityMatrix(MatrixStack which);
    void loadMatrix(MatrixStack which, const Mat4& m);
    void multiplyMatrix(MatrixStack which, const Mat4& m);
    const Mat4& getMatrix(MatrixStack which) const;
    void resetMatrixStacks();

    // The viewport in force, in pixels of the bound framebuffer; every change of it goes
    // through the renderer, so getViewport() always tells what GL draws into.
    void setViewport(int x, int y, int w, int h);
    const Rect& getViewport() const { return _viewport; }
    void restoreViewport();
    // Saves the viewport in force and sets another (render textures), or keeps it (clips
    // whose content may change it); popViewport puts the saved one back. A pop without a
    // push is ignored with a log line.
    void pushViewport(int x, int y, int w, int h);
    void pushViewport();
    void popViewport();

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    // Clears colour, depth and stencil of the bound framebuffer.
    void clear();

    // Scissor helpers in pixels of the bound framebuffer.
    static bool isScissorEnabled();
    static Rect getScissorBox();
    static void setScissorBox(const Rect& pixels);
    static void enableScissor(bool on);

    // True when a GL context is current, so commands are executed.
    static bool hasGL();

private:
    Renderer() = default;
    void runQueue(int queueId);
    void batch(const TrianglesCommand* command);
    void drawBatch();
    std::vector<Mat4>& stack(MatrixStack which);

    std::vector<std::vector<RenderCommand*>> _queues{1};
    std::vector<int> _freeQueues;
    std::vector<int> _groupStack{0};
    std::vector<const RenderCommand*> _recorded;
    bool _recording = false;
    bool _visiting = false;

    // The open batch: world-space vertices, their indices and the first command's material.
    std::vector<V3F_C4B_T2F> _verts;
    std::vector<unsigned short> _indices;
    const TrianglesCommand* _batchMaterial = nullptr;
    GLuint _buffers[2] = {0, 0};
    size_t _drawnBatches = 0;
    size_t _drawnVertices = 0;

    std::vector<Mat4> _projection{Mat4()};
    std::vector<Mat4> _modelView{Mat4()};
    Rect _viewport;
    std::vector<Rect> _viewportStack;
    Color4F _clearColor{0, 0, 0, 1};
};

}  // namespace engine
