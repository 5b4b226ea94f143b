// The tea party's bell: it comes in once the three seats are filled.
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "scenes/p001/p001.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"

namespace {
constexpr float kBellInSeconds = 0.5f;
}  // namespace

void P001::ShowBell() {
    if (!bellPending) return;
    bellPending = false;
    engine::Node* at = getSceneJson()->getSubNode("bellNode");
    KQSkeletonAnimation* b = bell;
    if (!at) {
        b->setEnabled(true, true);
        return;
    }
    b->runAction(engine::Sequence::create(engine::MoveTo::create(kBellInSeconds, placeOver(b, at)),
                                          engine::CallFunc::create([b] { b->setEnabled(true, true); }), nullptr));
}
