#include "engine/host/host.h"

#include "engine/base/log.h"

namespace engine {
namespace {

std::unique_ptr<Host>& currentHost() {
    static std::unique_ptr<Host> host;
    return host;
}

Host::Receiver& receiver() {
    static Host::Receiver r;
    return r;
}

}  // namespace

const char* hostMethodName(HostChannel channel) {
    switch (channel) {
        case HostChannel::Void: return "cpp_actionvoid";
        case HostChannel::Callback: return "cpp_actionvoid_callback";
        case HostChannel::String: return "cpp_action_retstring";
    }
    return "";
}

const char* hostMethodSignature(HostChannel channel) {
    switch (channel) {
        case HostChannel::Void: return "(ILjava/lang/String;)V";
        case HostChannel::Callback: return "(IILjava/lang/String;)V";
        case HostChannel::String: return "(ILjava/lang/String;)Ljava/lang/String;";
    }
    return "";
}

Host::~Host() = default;

Host* Host::current() { return currentHost().get(); }

Host* Host::install(std::unique_ptr<Host> host) {
    // The old host goes only after the new one is in place, so a destructor that looks
    // at current() never sees a dangling pointer.
    std::unique_ptr<Host> old = std::move(currentHost());
    currentHost() = std::move(host);
    return currentHost().get();
}

void Host::uninstall() { install(nullptr); }

void Host::setReceiver(Receiver r) { receiver() = std::move(r); }

bool Host::hasReceiver() { return static_cast<bool>(receiver()); }

void Host::nativeCallback(int value, const char* text, int action) {
    // A copy, so a receiver that replaces itself while running stays alive to the end.
    Receiver r = receiver();
    if (!r) {
        logf(LogLevel::Warn, "engine", "host callback (%d, %d) with no receiver", value, action);
        return;
    }
    r(value, text ? text : "", action);
}

}  // namespace engine
