#pragma once
// KQSprite3D: the engine's 3D model node joined with the touch mix-in, so a model can be
// tapped and dragged like a framework sprite. Its hit test casts a ray from the touch
// through the camera (its own, else the running scene's) and tests it against the
// model's box turned with the node's world transform. It plays the model's animations
// by name and time range, and can show its touch box as a green wire cube. Main thread only.
#include <string>

#include "engine/base/ref.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/camera.h"
#include "engine/model3d/sprite3d.h"
#include "toolkit/model3d/draw_node_3d.h"
#include "toolkit/touch/kq_base.h"

namespace engine {
class Action;
}

class KQSprite3D : public engine::Sprite3D, public KQBase {
public:
    KQSprite3D();
    ~KQSprite3D() override;

    // The camera may be null. Null when the model does not load; else the content size
    // is the size of the node's 2D bounding box.
    static KQSprite3D* create(const std::string& modelFile, engine::Camera* camera);
    static KQSprite3D* create(const std::string& modelFile, const std::string& textureFile, engine::Camera* camera);

    const std::string& getModelFileName() const { return _modelFileName; }
    const std::string& getModelTextureFileName() const { return _modelTextureFileName; }

    // Used in place of the model's box by the hit test and the debug cube until cancelled.
    void setCustomizeTouchAABB(const engine::AABB& box);
    void cancelCustomizeTouchAABB() { _customTouchAABBSet = false; }
    bool isCustomizeTouchAABBSet() const { return _customTouchAABBSet; }
    // The custom box, else the union of the boxes of the visible meshes (rebuilt at each
    // call), in the model's own coordinates.
    engine::AABB getTouchAABB();

    void setDebugDrawEnabled(bool on);
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    DrawNode3D* getDebugDrawNode() const { return _debugNode.get(); }

    // ---- slots added after the engine 3D node's ----
    using engine::Sprite3D::initWithFile;
    // Sets the camera and loads the model; the file name is kept when that succeeds.
    virtual bool initWithFile(const std::string& modelFile, engine::Camera* camera);
    virtual engine::Camera* getCamera3d() const { return _camera.get(); }
    // Holds a reference to the new camera and lets go of the old one; the same camera
    // again changes nothing.
    virtual void setCamera3d(engine::Camera* camera);
    // The model's default clip (its first), from fromTime for duration seconds, loops
    // times (below 1: forever); stopOthers stops the node's actions first. The action run,
    // or null when the model has no animation.
    virtual engine::Action* playAnimation(float fromTime, float duration, int loops, bool stopOthers);
    // The clip animationName ("" the first) of animationFile ("" the model file).
    virtual engine::Action* playAnimation(const std::string& animationFile, const std::string& animationName,
                                          float fromTime, float duration, int loops, bool stopOthers);
    bool containsTouchLocation(engine::Touch* touch) override;
    // A 3D model has no image to swap: these do nothing.
    void loadSpriteTexture(bool) override {}
    void unloadSpriteTexture() override {}
    void loadSpriteTextureAddSuffix(const std::string&, const std::string&, bool) override {}
    void loadSpriteTextureRemoveSuffix(const std::string&, bool) override {}
    // The size of the node's 2D bounding box.
    engine::Size getContentScaleSize() override;
    // The bounding box through the parent's node-to-world transform.
    engine::Rect getContentRectInWorld() override;
    // The world rectangle through the node's world-to-node transform.
    engine::Rect getContentRectInNode() override;
    // Same model (and texture file), no camera; the mix-in's properties, opacity, colour
    // and mix-in children copied.
    KQBase* clone(bool withTouch, bool withPlainNodes) override;

    // ---- engine steps ----
    void onEnter() override;
    void onExit() override;
    // After the model's own step, draws the touch box while debug draw is on.
    void update(float dt) override;

private:
    std::string _modelFileName;
    std::string _modelTextureFileName;
    bool _debugDrawEnabled = false;
    engine::RefPtr<DrawNode3D> _debugNode;
    engine::AABB _touchAABB;
    engine::AABB _customTouchAABB;
    bool _customTouchAABBSet = false;
    engine::RefPtr<engine::Camera> _camera;
};
