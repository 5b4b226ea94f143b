/*
 * Each setter here passes its value to the base layer first and calls the stored callback after
 * that, so a callback already reads the new value. replaceAniEx creates a fresh layer, copies the
 * old one's placement, adds it to the same parent, moves the children over and takes the old layer
 * out last.
 */
#include "play/utils/kq_layer_ex.h"

#include "engine/base/ref.h"
#include "play/utils/game_utils.h"

KQLayerEx* KQLayerEx::create() {
    auto* layer = new KQLayerEx();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

KQLayerEx* KQLayerEx::replaceAniEx(KQLayer* layer, bool) {
    if (!layer) return nullptr;
    KQLayerEx* fresh = create();
    if (!fresh) return nullptr;
    engine::RefPtr<KQLayer> old(layer);  // its parent may hold the last reference
    // The fresh layer has no callbacks yet, so these setters report to nobody.
    fresh->setPosition(layer->getPosition());
    fresh->setLocalZOrder(layer->getLocalZOrder());
    fresh->setName(layer->getName());
    fresh->setAnchorPoint(layer->getAnchorPoint());
    fresh->setRotation(layer->getRotation());
    fresh->setScale(layer->getScale());
    fresh->saveCurrentProperties();
    fresh->setContentSize(layer->getContentSize());

    // In the tree before the children move, so that they keep their world positions.
    engine::Node* parent = layer->getParent();
    if (parent) parent->addChild(fresh, fresh->getLocalZOrder());
    // Works on a copy of the list, because moving a child to the fresh layer changes the old
    // layer's own list during the loop.
    const engine::Vector<engine::Node> children = layer->getChildren();
    for (engine::Node* child : children) GameUtils::layerChange(child, fresh, 0);
    if (parent) parent->removeChild(layer);
    return fresh;
}

void KQLayerEx::SetPositionChangeCallBack(const ChangeCallback& fn) {
    // An empty function does not take the slot, so a real callback can still be set after one.
    if (!_onPositionChange) _onPositionChange = fn;
}

void KQLayerEx::SetScaleChangeCallBack(const ChangeCallback& fn) {
    if (!_onScaleChange) _onScaleChange = fn;
}

void KQLayerEx::setScaleZ(float scaleZ) {
    KQLayer::setScaleZ(scaleZ);
    if (_onScaleChange) _onScaleChange(this);
}

void KQLayerEx::setScale(float scale) {
    KQLayer::setScale(scale);
    if (_onScaleChange) _onScaleChange(this);
}

void KQLayerEx::setScale(float scaleX, float scaleY) {
    KQLayer::setScale(scaleX, scaleY);
    if (_onScaleChange) _onScaleChange(this);
}

void KQLayerEx::setPosition(const engine::Vec2& position) {
    KQLayer::setPosition(position);
    if (_onPositionChange) _onPositionChange(this);
}
