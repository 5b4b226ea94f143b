/*
 * Records host calls, answers them from tables and scripts, and feeds callbacks to
 * Host::nativeCallback. A delayed callback goes through enqueue() into a countdown queue;
 * postDelivery() asks the Director to run deliverDue(), which sends what is due and posts another
 * run while entries remain. One mutex guards the tables, the record and the queue. It is not
 * recursive, so scripts, receivers and Director calls run only after it is released.
 */
#include "engine/host/desktop_host.h"

#include <utility>

#include "engine/scene/director.h"

namespace engine {
namespace {

unsigned currentFrame() { return Director::getInstance()->getTotalFrames(); }

}  // namespace

DesktopHost* DesktopHost::install() {
    // Host::install returns the host now in place, which is the DesktopHost just passed in, so the
    // downcast holds.
    return static_cast<DesktopHost*>(Host::install(std::make_unique<DesktopHost>()));
}

void DesktopHost::record(HostChannel channel, int action, int value, const std::string& text) {
    HostCall call;
    call.channel = channel;
    call.action = action;
    call.value = value;
    call.text = text;
    call.frame = currentFrame();
    std::lock_guard<std::mutex> lock(_mutex);
    _calls.push_back(std::move(call));
}

bool DesktopHost::callVoid(int action, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The enum value indexes _missing, which has three entries, so a new channel needs a
        // larger array. A missing channel returns before record(), so the call leaves no trace.
        if (_missing[static_cast<int>(HostChannel::Void)]) return false;
    }
    record(HostChannel::Void, action, 0, text);
    return true;
}

bool DesktopHost::callWithCallback(int action, int value, const std::string& text) {
    Script script;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_missing[static_cast<int>(HostChannel::Callback)]) return false;
        auto it = _scripts.find(action);
        // Copied out so that it runs without the lock and may replace or remove itself.
        if (it != _scripts.end()) script = it->second;
    }
    record(HostChannel::Callback, action, value, text);
    if (script) {
        HostCall call{HostChannel::Callback, action, value, text, currentFrame()};
        // A script that declines still leaves the call successful. A reply with 0 frames reaches
        // the receiver before this method returns.
        if (std::optional<HostReply> reply = script(call)) enqueue(reply->value, action, reply->text, reply->frames);
    }
    return true;
}

std::optional<std::string> DesktopHost::callString(int action, const std::string& text) {
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Only a missing channel gives nullopt; an action with no entry in _answers still gets an
        // engaged result.
        if (_missing[static_cast<int>(HostChannel::String)]) return std::nullopt;
        auto it = _answers.find(action);
        if (it != _answers.end()) answer = it->second;
    }
    record(HostChannel::String, action, 0, text);
    return answer;
}

std::vector<HostCall> DesktopHost::calls() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _calls;
}

std::vector<HostCall> DesktopHost::callsFor(int action) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<HostCall> result;
    for (const HostCall& c : _calls)
        if (c.action == action) result.push_back(c);
    return result;
}

std::optional<HostCall> DesktopHost::lastCall() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_calls.empty()) return std::nullopt;
    return _calls.back();
}

void DesktopHost::clearCalls() {
    std::lock_guard<std::mutex> lock(_mutex);
    _calls.clear();
}

void DesktopHost::setAnswer(int action, const std::string& answer) {
    std::lock_guard<std::mutex> lock(_mutex);
    _answers[action] = answer;
}

void DesktopHost::removeAnswer(int action) {
    std::lock_guard<std::mutex> lock(_mutex);
    _answers.erase(action);
}

void DesktopHost::setMethodMissing(HostChannel channel, bool missing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _missing[static_cast<int>(channel)] = missing;
}

void DesktopHost::setCallbackScript(int action, Script script) {
    std::lock_guard<std::mutex> lock(_mutex);
    // An empty script erases the entry, which is what removeCallbackScript() relies on when it
    // passes nullptr.
    if (script)
        _scripts[action] = std::move(script);
    else
        _scripts.erase(action);
}

void DesktopHost::setCallbackReply(int action, int value, const std::string& text, unsigned frames) {
    HostReply reply{value, text, frames};
    setCallbackScript(action, [reply](const HostCall&) { return std::optional<HostReply>(reply); });
}

void DesktopHost::removeCallbackScript(int action) { setCallbackScript(action, nullptr); }

void DesktopHost::sendCallback(int value, int action, const std::string& text, unsigned frames) {
    enqueue(value, action, text, frames);
}

size_t DesktopHost::pendingCallbacks() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _queue.size();
}

void DesktopHost::enqueue(int value, int action, const std::string& text, unsigned frames) {
    // Zero must not enter the queue: deliverDue() decrements before it tests, and an unsigned 0
    // would wrap around instead of coming due.
    if (frames == 0) {
        Host::nativeCallback(value, text.c_str(), action);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back({frames, value, action, text});
    }
    postDelivery();
}

void DesktopHost::postDelivery() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Each run counts every entry down by one, so a second posted run in the same step would
        // make callbacks arrive early.
        if (_deliveryPosted) return;
        _deliveryPosted = true;
    }
    // Capturing the shared_ptr itself would keep _alive from expiring and defeat the check in the
    // lambda.
    std::weak_ptr<int> alive = _alive;
    Director::getInstance()->runOnMainThread([this, alive] {
        if (alive.lock()) deliverDue();
    });
}

size_t DesktopHost::deliverDue() {
    std::vector<Queued> due;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Cleared before delivery, so a receiver that enqueues can post the next run; the
        // postDelivery() at the end then finds it posted and returns.
        _deliveryPosted = false;
        std::vector<Queued> later;
        for (Queued& q : _queue) {
            // With frames = 2 the first run leaves 1 and keeps the entry, and the second reaches 0
            // and delivers it.
            if (--q.framesLeft == 0)
                due.push_back(std::move(q));
            else
                later.push_back(std::move(q));
        }
        _queue.swap(later);
    }
    // Delivered outside the lock: a receiver may call the host again.
    for (const Queued& q : due) Host::nativeCallback(q.value, q.text.c_str(), q.action);
    bool more;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        more = !_queue.empty();
    }
    if (more) postDelivery();
    return due.size();
}

}  // namespace engine
