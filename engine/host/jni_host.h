#pragma once
// The host on the device: three static methods of the Java class "kq/utils/KQUtils",
// looked up afresh on every call. Built only where the JDK's jni.h exists (KQ_HAVE_JNI).
// The library also exports JNI_OnLoad (which installs this host) and the native callback
// Java_kq_utils_KQUtils_cppcallback (which forwards to Host::nativeCallback).
#if defined(KQ_HAVE_JNI) && KQ_HAVE_JNI
#include <jni.h>

#include <string>

#include "engine/host/host.h"

namespace engine {

class JniHost : public Host {
public:
    static constexpr const char* kDefaultClass = "kq/utils/KQUtils";

    explicit JniHost(JavaVM* vm, std::string className = kDefaultClass);

    bool callVoid(int action, const std::string& text) override;
    bool callWithCallback(int action, int value, const std::string& text) override;
    std::optional<std::string> callString(int action, const std::string& text) override;

    const std::string& className() const { return _className; }
    JavaVM* vm() const { return _vm; }
    // This thread's environment, attaching the thread when it is not attached yet.
    JNIEnv* env() const;

    // The VM that loaded the library (set by JNI_OnLoad), or null.
    static JavaVM* loadedVm();
    // Java string to UTF-8; a null string gives "".
    static std::string toString(JNIEnv* env, jstring text);
    // UTF-8 to a new local Java string (malformed bytes become U+FFFD).
    static jstring newString(JNIEnv* env, const std::string& text);

private:
    // The class and the static method, or false (with the Java exception cleared) when missing.
    bool lookUp(JNIEnv* env, HostChannel channel, jclass& cls, jmethodID& method) const;

    JavaVM* _vm;
    std::string _className;
};

}  // namespace engine
#endif
