#pragma once
// The scriptable host of the desktop runner and the tests. It records every call with its
// channel, action, value, text and frame; answers string actions from a table; answers
// callback actions by script; and sends callbacks of its own. Callbacks reach the native
// entry between frames (at the start of a later Director::step), never inside the call
// that asked for them, unless a script asks for 0 frames.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/host.h"

namespace engine {

struct HostCall {
    HostChannel channel = HostChannel::Void;
    int action = 0;
    int value = 0;  // callback channel only
    std::string text;
    unsigned frame = 0;  // Director::getTotalFrames() when the call was made
};

// One callback the host sends: value, text, and how many frames later it arrives.
struct HostReply {
    int value = 0;
    std::string text;
    unsigned frames = 1;
};

class DesktopHost : public Host {
public:
    // Makes a desktop host, installs it as the current host and returns it (owned by Host).
    static DesktopHost* install();

    bool callVoid(int action, const std::string& text) override;
    bool callWithCallback(int action, int value, const std::string& text) override;
    std::optional<std::string> callString(int action, const std::string& text) override;

    // The record, in call order.
    std::vector<HostCall> calls() const;
    std::vector<HostCall> callsFor(int action) const;
    std::optional<HostCall> lastCall() const;
    void clearCalls();

    // String answers by action; an action without one answers "".
    void setAnswer(int action, const std::string& answer);
    void removeAnswer(int action);
    // A missing method: its channel sends nothing (and the string channel has no answer).
    void setMethodMissing(HostChannel channel, bool missing);

    // Answers every callback-channel call of an action; the script sees the call and may
    // decline (nullopt). A later script for the same action replaces the earlier one.
    using Script = std::function<std::optional<HostReply>(const HostCall& call)>;
    void setCallbackScript(int action, Script script);
    void setCallbackReply(int action, int value, const std::string& text, unsigned frames = 1);
    void removeCallbackScript(int action);

    // A callback the host sends of its own accord, frames frames from now (0: at once).
    void sendCallback(int value, int action, const std::string& text, unsigned frames = 1);
    // Callbacks queued and not yet delivered.
    size_t pendingCallbacks() const;

    // Delivers the callbacks that are due; the Director runs it at the start of each step
    // while callbacks are queued. Returns how many were delivered.
    size_t deliverDue();

private:
    struct Queued {
        unsigned framesLeft;
        int value;
        int action;
        std::string text;
    };
    void record(HostChannel channel, int action, int value, const std::string& text);
    void enqueue(int value, int action, const std::string& text, unsigned frames);
    void postDelivery();

    mutable std::mutex _mutex;
    std::vector<HostCall> _calls;
    std::map<int, std::string> _answers;
    std::map<int, Script> _scripts;
    bool _missing[3] = {false, false, false};
    std::vector<Queued> _queue;
    bool _deliveryPosted = false;
    // Posted deliveries hold a weak view of this, so a host dropped meanwhile is not touched.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace engine
