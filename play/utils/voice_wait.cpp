#include "play/utils/voice_wait.h"

#include <memory>

#include "app/common/common.h"
#include "engine/scene/node.h"

void VoiceWait::start(engine::Node* node, const std::vector<std::string>& keys, float delay,
                      const std::function<void()>& then, bool atLastCheck) {
    if (!node) return;
    node->unschedule(kKey);
    // The scheduler calls a copy of the function each time: the count lives outside it.
    auto checks = std::make_shared<unsigned>(0);
    node->schedule(
        [node, keys, then, atLastCheck, checks](float) {
            const bool last = ++*checks > kRepeat;
            if (!(atLastCheck && last))
                for (const std::string& key : keys)
                    if (Common::sound.isPlaying(key)) return;
            // Unscheduling frees this function object: keep what the step needs first.
            std::function<void()> step = then;
            node->unschedule(kKey);
            if (step) step();
        },
        kInterval, kRepeat, delay, kKey);
}

bool VoiceWait::isWaiting(engine::Node* node) { return node && node->isScheduled(kKey); }

void VoiceWait::stop(engine::Node* node) {
    if (node) node->unschedule(kKey);
}
