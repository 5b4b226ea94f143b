/*
 * Lets a playthrough find where a node stands on screen, which sounds a step started, and a place
 * to land when the way home has no scene yet.
 */
#include "support/scene_playthrough.h"

#include <memory>

#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "toolkit/layers/kq_layer.h"

namespace kqtest {

// The node must have a parent, since its position is given in the parent's space.
engine::Vec2 worldOf(engine::Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

std::vector<engine::SoundLogEntry> soundsSince(size_t from, const std::string& key) {
    std::vector<engine::SoundLogEntry> out;
    const std::vector<engine::SoundLogEntry> all = engine::soundLog();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].key == key || all[i].file == key) out.push_back(all[i]);
    return out;
}

void registerHomeWhereFree() {
    // Static, so the record outlives the call and the number can still be looked up later.
    static std::unique_ptr<PLoader> record;
    if (PLoader::getLoader(Loading::kHomeGameNumber)) return;
    record = std::make_unique<PLoader>(
        Loading::kHomeGameNumber,
        [](void*) -> engine::Node* {
            KQLayer* home = KQLayer::create();
            home->setName("homeStandIn");
            return home;
        },
        nullptr);
}

}  // namespace kqtest
