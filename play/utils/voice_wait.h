#pragma once
// VoiceWait: waits on a node for keyed sounds to fall silent, then runs a step once. A
// keyed repeating schedule ("plaingsoud", every 0.2 s, 20 repeats, so 21 checks) asks the
// keyed sound controller whether any of the keys still sounds; at the first check where
// none does it removes itself and runs the step. When every check finds a key sounding the
// step never runs, unless the wait was started to run it at the last check anyway.
// Starting a wait again on the same node replaces the one that runs.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

class VoiceWait {
public:
    static constexpr const char* kKey = "plaingsoud";
    static constexpr float kInterval = 0.2f;
    static constexpr unsigned kRepeat = 20;

    // The first check delay seconds from now; then every kInterval. With atLastCheck set,
    // the last of the kRepeat + 1 checks runs the step even while a key still sounds.
    static void start(engine::Node* node, const std::vector<std::string>& keys, float delay,
                      const std::function<void()>& then, bool atLastCheck = false);
    // Whether a wait runs on the node.
    static bool isWaiting(engine::Node* node);
    // Drops the node's wait without running its step.
    static void stop(engine::Node* node);
};
