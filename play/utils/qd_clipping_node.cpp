/*
 * Builds the stencil and the content of a clipping node. init loads the mask's image a second time
 * and copies only its anchor point, so the given sprite's position, scale and rotation do not
 * reach the stencil. Content changes go through setContentLayer, which keeps the held reference
 * and the child list in step.
 */
#include "play/utils/qd_clipping_node.h"

#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

QDClippingNode* QDClippingNode::create(KQSprite* mask, bool inverted) {
    auto* node = new QDClippingNode();
    if (!node->init(mask, inverted)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool QDClippingNode::init(KQSprite* mask, bool inverted) {
    if (!mask || !engine::ClippingNode::init()) return false;
    KQSprite* stencil = KQSprite::create(mask->getSpriteFileName(), true);
    if (!stencil) {
        KQUtils::logDebug(__func__, "mask image does not load: " + mask->getSpriteFileName());
        return false;
    }
    stencil->setAnchorPoint(mask->getAnchorPoint());
    stencil->setPosition(engine::Vec2::ZERO);
    setStencil(stencil);
    KQLayer* content = KQLayer::create();
    if (!content) return false;
    setContentLayer(content);
    setInverted(inverted);
    setAlphaThreshold(0);
    return true;
}

KQLayer* QDClippingNode::getContentLayer() { return _contentLayer.get(); }

void QDClippingNode::setContentLayer(KQLayer* layer) {
    if (layer == _contentLayer.get()) return;
    if (layer && layer->getParent()) {
        KQUtils::logDebug(__func__, "the layer has another parent");
        return;
    }
    // A layer that has moved to another parent since it was set is left there.
    if (_contentLayer && _contentLayer->getParent() == this) removeChild(_contentLayer.get());
    _contentLayer = layer;
    if (layer) addChild(layer);
}
