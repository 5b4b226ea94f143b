// KQBase: grey mode and the copies of plain drawing nodes (the parts that need the
// rendering nodes).
#include "engine/scene/node.h"
#include "toolkit/touch/kq_base.h"

using engine::Node;

void KQBase::setGrayEnabled(bool on, bool recursive) {
    if (on != _grayEnabled) {
        _grayEnabled = on;
        applyGrayProgram(nodeInstance(), on);
    }
    if (!recursive) return;
    for (Node* child : nodeInstance()->getChildren()) {
        if (KQBase* base = convertToKQBase(child))
            base->setGrayEnabled(on, true);
        else
            applyGrayProgram(child, on);
    }
}

void KQBase::applyGrayProgram(Node*, bool) {}

Node* KQBase::clonePlainDrawingNode(Node*) { return nullptr; }
