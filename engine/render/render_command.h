#pragma once
// Draw commands. Nodes queue them in visit(); the renderer sorts and runs them.
#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/transform.h"
#include "engine/render/types.h"

namespace engine {

class Node;
class GLProgram;
class GLProgramState;

class RenderCommand {
public:
    enum class Type { Unknown, Quad, Triangles, Custom, Group };

    virtual ~RenderCommand() = default;
    Type getType() const { return _type; }
    float getGlobalZOrder() const { return _globalZOrder; }
    const Mat4& getModelView() const { return _mv; }
    // The node that queued the command (recording and draw-order tests only).
    const Node* getOwner() const { return _owner; }
    void setOwner(const Node* owner) { _owner = owner; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}
    void setBasics(float globalZ, const Mat4& mv) {
        _globalZOrder = globalZ;
        _mv = mv;
    }

    Type _type;
    float _globalZOrder = 0;
    Mat4 _mv;
    const Node* _owner = nullptr;
};

// Textured triangles in node space; the renderer carries them into world space with the
// model-view and draws consecutive commands of one material (texture, program state, blend
// function) in a single draw call.
class TrianglesCommand : public RenderCommand {
public:
    struct Triangles {
        const V3F_C4B_T2F* verts = nullptr;
        const unsigned short* indices = nullptr;
        int vertCount = 0;
        int indexCount = 0;
    };

    TrianglesCommand() : RenderCommand(Type::Triangles) {}
    void init(float globalZ, GLuint textureId, GLProgramState* state, const BlendFunc& blend,
              const Triangles& triangles, const Mat4& mv);

    GLuint getTextureId() const { return _textureId; }
    GLProgramState* getGLProgramState() const { return _state; }
    const BlendFunc& getBlendType() const { return _blend; }
    const Triangles& getTriangles() const { return _triangles; }
    int getVertexCount() const { return _triangles.vertCount; }
    int getIndexCount() const { return _triangles.indexCount; }
    // True when both can share one draw call.
    bool sameMaterial(const TrianglesCommand& o) const;
    // Program, uniforms, texture and blend function of this command.
    void useMaterial() const;

protected:
    explicit TrianglesCommand(Type type) : RenderCommand(type) {}
    void setMaterial(GLuint textureId, GLProgramState* state, const BlendFunc& blend);

    GLuint _textureId = 0;
    GLProgramState* _state = nullptr;
    GLProgram* _program = nullptr;
    bool _sharedState = true;  // the state has no uniforms of its own
    BlendFunc _blend;
    Triangles _triangles;
};

// Quads (sprites, labels, particles): two triangles each (tl bl tr, br tr bl); the renderer
// makes their indices.
class QuadCommand : public TrianglesCommand {
public:
    QuadCommand() : TrianglesCommand(Type::Quad) {}
    void init(float globalZ, GLuint textureId, GLProgramState* state, const BlendFunc& blend,
              const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& mv);
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    size_t getQuadCount() const { return _quadCount; }

private:
    const V3F_C4B_T2F_Quad* _quads = nullptr;
    size_t _quadCount = 0;
};

// Runs a function at its place in the sorted order; the renderer flushes batched
// quads before it.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::Custom) {}
    void init(float globalZ, const Mat4& mv = Mat4()) { setBasics(globalZ, mv); }
    std::function<void()> func;
};

// Stands for a whole render queue (render textures and clipping push their own).
class GroupCommand : public RenderCommand {
public:
    GroupCommand() : RenderCommand(Type::Group) {}
    ~GroupCommand() override;
    // Creates the group's queue in the renderer the first time.
    void init(float globalZ);
    int getRenderQueueID() const { return _queueId; }

private:
    int _queueId = -1;
};

}  // namespace engine
