/*
 * Loads a model, tests touches against its box, runs its clips and copies the node for the touch
 * mix-in. The hit test and the debug cube both take their box from getTouchAABB, so the green cube
 * shows what can be hit. The model file name kept by a successful load is read again later, by
 * playAnimation when no clip file is given and by clone. The debug cube is drawn anew from update
 * while debug draw is on, through a child node that exists only for that time.
 */
#include "toolkit/model3d/kq_sprite_3d.h"

#include "engine/action/action.h"
#include "engine/event/touch.h"
#include "engine/model3d/animate3d.h"
#include "engine/model3d/animation3d.h"
#include "engine/model3d/obb.h"
#include "engine/model3d/ray.h"
#include "engine/scene/director.h"
#include "toolkit/utils/kq_log.h"

using engine::AABB;
using engine::Vec3;

KQSprite3D::KQSprite3D() { setKQInstanceType(KQ_INSTANCE_SPRITE3D); }

KQSprite3D::~KQSprite3D() = default;

KQSprite3D* KQSprite3D::create(const std::string& modelFile, engine::Camera* camera) {
    auto* sprite = new KQSprite3D();
    if (!sprite->initWithFile(modelFile, camera)) {
        KQUtils::logDebug(__func__, "cannot load " + modelFile);
        // The sprite has not been handed to autorelease yet, so it is deleted directly on failure.
        delete sprite;
        return nullptr;
    }
    sprite->setContentSize(sprite->getBoundingBox().size);
    sprite->autorelease();
    return sprite;
}

KQSprite3D* KQSprite3D::create(const std::string& modelFile, const std::string& textureFile, engine::Camera* camera) {
    KQSprite3D* sprite = create(modelFile, camera);
    if (!sprite) return nullptr;
    sprite->setTexture(textureFile);
    // A non-empty name here is what makes clone choose the create that also sets the texture.
    sprite->_modelTextureFileName = textureFile;
    return sprite;
}

bool KQSprite3D::initWithFile(const std::string& modelFile, engine::Camera* camera) {
    setCamera3d(camera);
    // When the load fails, the camera stays set but the file name is not stored.
    if (!Sprite3D::initWithFile(modelFile)) return false;
    _modelFileName = modelFile;
    return true;
}

void KQSprite3D::setCamera3d(engine::Camera* camera) {
    if (camera == _camera.get()) return;
    _camera = camera;
}

// ---- touch box ----

void KQSprite3D::setCustomizeTouchAABB(const AABB& box) {
    _customTouchAABB = box;
    _customTouchAABBSet = true;
}

AABB KQSprite3D::getTouchAABB() {
    // The flag decides, not the box: an empty custom box is returned as it is, and the hit test
    // then refuses each touch.
    if (_customTouchAABBSet) return _customTouchAABB;
    _touchAABB = getAABB();
    return _touchAABB;
}

bool KQSprite3D::containsTouchLocation(engine::Touch* touch) {
    if (!touch) return false;
    engine::Camera* camera = _camera ? _camera.get() : engine::Camera::getDefaultCamera();
    if (!camera) return false;
    const AABB box = getTouchAABB();
    if (box.isEmpty()) return false;
    // The touch in design units with the origin at the top left: the units the scene is
    // drawn in, whatever the size of the frame in pixels.
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const engine::Vec2 p = touch->getLocation();
    // In a window 640 high, a touch with y 100 becomes 540. The two points differ only in depth, 0
    // for the near end and 1 for the far end, so unprojecting both gives the line of sight.
    const Vec3 nearScreen(p.x, win.height - p.y, 0), farScreen(p.x, win.height - p.y, 1);
    Vec3 nearWorld, farWorld;
    if (!camera->unproject(win, &nearScreen, &nearWorld) || !camera->unproject(win, &farScreen, &farWorld))
        return false;
    const engine::Ray ray(nearWorld, farWorld - nearWorld);
    // The box is carried to world space as an oriented box. An axis-aligned one around a turned
    // model would be larger and would take touches beside it.
    engine::OBB obb(box);
    obb.transform(getNodeToWorldTransform());
    return ray.intersects(obb);
}

// ---- debug cube ----

void KQSprite3D::setDebugDrawEnabled(bool on) {
    if (on == _debugDrawEnabled) return;
    _debugDrawEnabled = on;
    if (on) {
        // If no node can be made the flag still stays on, and update returns before it draws.
        if (!_debugNode) _debugNode = DrawNode3D::create();
        if (_debugNode && !_debugNode->getParent()) addChild(_debugNode);
        scheduleUpdate();
    } else if (_debugNode) {
        _debugNode->removeFromParent();
        _debugNode.reset();
    }
}

void KQSprite3D::update(float dt) {
    Sprite3D::update(dt);
    if (!_debugDrawEnabled || !_debugNode) return;
    // Cleared before the empty test, so an old cube vanishes when the box becomes empty, and lines
    // do not pile up from frame to frame.
    _debugNode->clear();
    const AABB box = getTouchAABB();
    if (box.isEmpty()) return;
    Vec3 corners[8];
    box.getCorners(corners);
    _debugNode->drawCube(corners, engine::Color4F(0, 1, 0, 1));
}

// ---- animation ----

engine::Action* KQSprite3D::playAnimation(float fromTime, float duration, int loops, bool stopOthers) {
    return playAnimation("", "", fromTime, duration, loops, stopOthers);
}

engine::Action* KQSprite3D::playAnimation(const std::string& animationFile, const std::string& animationName,
                                          float fromTime, float duration, int loops, bool stopOthers) {
    engine::Animation3D* animation =
        engine::Animation3D::create(animationFile.empty() ? _modelFileName : animationFile, animationName);
    if (!animation) return nullptr;
    engine::Animate3D* animate = engine::Animate3D::create(animation, fromTime, duration);
    if (!animate) return nullptr;
    engine::Action* action = loops < 1 ? static_cast<engine::Action*>(engine::RepeatForever::create(animate))
                                       : engine::Repeat::create(animate, static_cast<unsigned>(loops));
    if (!action) return nullptr;
    // Stopped only once the new action exists, so a failed call leaves the running actions alone.
    if (stopOthers) stopAllActions();
    return runAction(action);
}

// ---- rectangles ----

engine::Size KQSprite3D::getContentScaleSize() { return getBoundingBox().size; }

engine::Rect KQSprite3D::getContentRectInWorld() {
    const engine::Rect box = getBoundingBox();
    // The bounding box is in the parent's coordinates, so it is the parent's transform that is
    // applied, not the node's own. Without a parent the box is returned unchanged.
    return _parent ? engine::RectApplyAffineTransform(box, _parent->getNodeToWorldAffineTransform()) : box;
}

engine::Rect KQSprite3D::getContentRectInNode() {
    return engine::RectApplyAffineTransform(getContentRectInWorld(), getWorldToNodeAffineTransform());
}

// ---- clone ----

KQBase* KQSprite3D::clone(bool withTouch, bool withPlainNodes) {
    // The copy comes from create and is autoreleased, so the caller has to retain it or add it to
    // a parent to keep it.
    KQSprite3D* copy = _modelTextureFileName.empty() ? create(_modelFileName, nullptr)
                                                     : create(_modelFileName, _modelTextureFileName, nullptr);
    if (!copy) return nullptr;
    copyProperties(this, copy, withTouch);
    copy->setOpacity(_realOpacity);
    copy->setColor(_realColor);
    cloneSubNodes(this, copy, withTouch, withPlainNodes);
    return copy;
}

// ---- engine steps ----

void KQSprite3D::onEnter() {
    doOnEnter();
    Sprite3D::onEnter();
}

void KQSprite3D::onExit() {
    doOnExit();
    Sprite3D::onExit();
}
