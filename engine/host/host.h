#pragma once
// The host application's bridge: three outgoing channels (void; with a later callback;
// with a string answer that may be missing) and one native callback entry coming back.
// Main thread only: the host calls back on the engine's thread and nothing is handed over.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

enum class HostChannel { Void, Callback, String };

// The host method behind a channel: "cpp_actionvoid", "cpp_actionvoid_callback", "cpp_action_retstring".
const char* hostMethodName(HostChannel channel);
// Its JNI signature.
const char* hostMethodSignature(HostChannel channel);

class Host {
public:
    virtual ~Host();

    // Each answers false (or nullopt) when the host has no such method: nothing was sent.
    virtual bool callVoid(int action, const std::string& text) = 0;
    // The host answers later, through nativeCallback, with the same action number.
    virtual bool callWithCallback(int action, int value, const std::string& text) = 0;
    virtual std::optional<std::string> callString(int action, const std::string& text) = 0;

    // The installed host; null when there is none (every channel then finds no method).
    static Host* current();
    // Installs host (owned) in place of the current one and returns it.
    static Host* install(std::unique_ptr<Host> host);
    static void uninstall();

    // Who hears the host's callbacks: the library registers its entry here.
    using Receiver = std::function<void(int value, const char* text, int action)>;
    static void setReceiver(Receiver receiver);
    static bool hasReceiver();
    // The native callback entry. A null text arrives as "".
    static void nativeCallback(int value, const char* text, int action);
};

}  // namespace engine
