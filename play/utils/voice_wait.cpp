#include "play/utils/voice_wait.h"

#include "app/common/common.h"
#include "engine/scene/node.h"

void VoiceWait::start(engine::Node* node, const std::vector<std::string>& keys, float delay,
                      const std::function<void()>& then) {
    if (!node) return;
    node->unschedule(kKey);
    node->schedule(
        [node, keys, then](float) {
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
