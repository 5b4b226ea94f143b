#pragma once
// Small host classes for the touch mix-in in tests: an engine node and an engine layer
// that carry KQBase, with a content rectangle of their content size and a record of the
// image swaps the mix-in asks for.
#include <string>
#include <vector>

#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_utils.h"

namespace kqtest {

template <class NodeClass, int Type>
class KQHost : public NodeClass, public KQBase {
public:
    KQHost() { setKQInstanceType(Type); }
    static KQHost* create(const engine::Size& size = engine::Size(100, 100)) {
        auto* host = new KQHost();
        host->init();
        host->setContentSize(size);
        host->autorelease();
        return host;
    }

    void onEnter() override {
        NodeClass::onEnter();
        doOnEnter();
    }
    void onExit() override {
        doOnExit();
        NodeClass::onExit();
    }

    void loadSpriteTexture(bool) override {}
    void unloadSpriteTexture() override {}
    engine::Size getContentScaleSize() override {
        return engine::Size(this->getContentSize().width * this->getScaleX(),
                            this->getContentSize().height * this->getScaleY());
    }
    engine::Rect getContentRectInWorld() override { return KQUtils::calculateAABBInWorld(this); }
    engine::Rect getContentRectInNode() override { return engine::Rect(engine::Vec2::ZERO, this->getContentSize()); }
    KQBase* clone(bool withTouch, bool withPlainNodes) override {
        KQHost* copy = create(this->getContentSize());
        copyProperties(this, copy, withTouch);
        cloneSubNodes(this, copy, withTouch, withPlainNodes);
        return copy;
    }
    void loadSpriteTextureAddSuffix(const std::string& suffix, const std::string& fileName, bool) override {
        swaps.push_back("+" + suffix + fileName);
    }
    void loadSpriteTextureRemoveSuffix(const std::string& suffix, bool) override { swaps.push_back("-" + suffix); }

    std::vector<std::string> swaps;
};

using KQTestNode = KQHost<engine::Node, KQ_INSTANCE_SPRITE>;
using KQTestLayer = KQHost<engine::Layer, KQ_INSTANCE_LAYER>;

}  // namespace kqtest
