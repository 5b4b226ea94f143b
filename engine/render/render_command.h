#pragma once
// Draw commands. Nodes queue them in visit(); the renderer sorts and runs them.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/transform.h"

namespace engine {

class Node;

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
    // Creates the group's queue in the renderer the first time.
    void init(float globalZ);
    int getRenderQueueID() const { return _queueId; }

private:
    int _queueId = -1;
};

}  // namespace engine
