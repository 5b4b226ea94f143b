#pragma once
// QDClippingNode: a clipping node masked by a copy of a framework sprite's picture (every
// pixel with alpha above 0 counts), with one framework layer as its content: callers add
// what is to be masked to getContentLayer(). Main thread only.
#include "engine/base/ref.h"
#include "engine/nodes/clipping_node.h"
#include "toolkit/layers/kq_layer.h"

class KQSprite;

class QDClippingNode : public engine::ClippingNode {
public:
    // Auto-released; null for a null sprite or one whose image file does not load.
    static QDClippingNode* create(KQSprite* mask, bool inverted);

    using engine::ClippingNode::init;
    virtual bool init(KQSprite* mask, bool inverted);
    virtual KQLayer* getContentLayer();
    // Takes the place of the current content layer (null: none); a layer that has another
    // parent is refused with a log line.
    virtual void setContentLayer(KQLayer* layer);

private:
    engine::RefPtr<KQLayer> _contentLayer;  // also a child while set
};
