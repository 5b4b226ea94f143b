/*
 * Carries host calls into static Java methods and brings the Java callback back into native code.
 * Each outgoing call takes the same path: get this thread's environment, look up class and method,
 * build the Java string, call, clear any exception, drop the local references. A failed
 * environment or lookup ends the call before anything reaches Java, while an exception thrown by
 * the Java method does not turn the result into a failure.
 */
#include "engine/host/jni_host.h"

#if defined(KQ_HAVE_JNI) && KQ_HAVE_JNI
#include <atomic>

#include "engine/base/log.h"
#include "engine/host/utf16.h"

namespace engine {
namespace {

// Set when the VM loads the library; atomic because loadedVm() may be asked from another thread.
std::atomic<JavaVM*> g_loadedVm{nullptr};

// Detaches, at thread exit, a thread that this binding attached.
struct ThreadAttachment {
    // Stays null on threads the VM already knew, so their exit detaches nothing.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

// Clears a pending Java exception so the next JNI call is legal; true when there was one.
bool clearException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    logf(LogLevel::Debug, "engine", "host: Java exception in %s", what);
    return true;
}

}  // namespace

JniHost::JniHost(JavaVM* vm, std::string className) : _vm(vm), _className(std::move(className)) {}

JavaVM* JniHost::loadedVm() { return g_loadedVm.load(); }

// Attaches at most once per thread: after that GetEnv succeeds, and t_attachment undoes the
// attachment when the thread ends.
JNIEnv* JniHost::env() const {
    if (!_vm) return nullptr;
    void* env = nullptr;
    jint rc = _vm->GetEnv(&env, JNI_VERSION_1_6);
    if (rc == JNI_EDETACHED) {
        if (_vm->AttachCurrentThread(&env, nullptr) != JNI_OK) {
            logf(LogLevel::Error, "engine", "host: cannot attach this thread to the VM");
            return nullptr;
        }
        t_attachment.vm = _vm;
    } else if (rc != JNI_OK) {
        logf(LogLevel::Error, "engine", "host: GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

std::string JniHost::toString(JNIEnv* env, jstring text) {
    if (!env || !text) return std::string();
    jsize length = env->GetStringLength(text);
    // The length counts UTF-16 units, and GetStringRegion copies them into our buffer, so there is
    // nothing to release afterwards.
    std::u16string chars(static_cast<size_t>(length), u'\0');
    if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(chars.data()));
    return utf16ToUtf8(chars);
}

jstring JniHost::newString(JNIEnv* env, const std::string& text) {
    std::u16string chars = utf8ToUtf16(text);
    // The explicit length keeps embedded NUL characters in the string.
    return env->NewString(reinterpret_cast<const jchar*>(chars.data()), static_cast<jsize>(chars.size()));
}

// On true the caller owns the local reference in cls and must delete it; on false there is nothing
// to release.
bool JniHost::lookUp(JNIEnv* env, HostChannel channel, jclass& cls, jmethodID& method) const {
    cls = env->FindClass(_className.c_str());
    if (!cls) {
        clearException(env, "FindClass");
        logf(LogLevel::Debug, "engine", "host: class %s not found", _className.c_str());
        return false;
    }
    method = env->GetStaticMethodID(cls, hostMethodName(channel), hostMethodSignature(channel));
    if (!method) {
        clearException(env, "GetStaticMethodID");
        logf(LogLevel::Debug, "engine", "host: method %s%s not found", hostMethodName(channel),
             hostMethodSignature(channel));
        env->DeleteLocalRef(cls);
        return false;
    }
    return true;
}

bool JniHost::callVoid(int action, const std::string& text) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID method;
    if (!e || !lookUp(e, HostChannel::Void, cls, method)) return false;
    jstring jtext = newString(e, text);
    e->CallStaticVoidMethod(cls, method, static_cast<jint>(action), jtext);
    clearException(e, hostMethodName(HostChannel::Void));
    // A natively attached thread has no Java frame whose return would free local references, so
    // repeated calls would pile them up without these deletes.
    e->DeleteLocalRef(jtext);
    e->DeleteLocalRef(cls);
    return true;
}

bool JniHost::callWithCallback(int action, int value, const std::string& text) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID method;
    if (!e || !lookUp(e, HostChannel::Callback, cls, method)) return false;
    jstring jtext = newString(e, text);
    // Java receives action, value, text; the answer comes back through cppcallback as value, text,
    // action.
    e->CallStaticVoidMethod(cls, method, static_cast<jint>(action), static_cast<jint>(value), jtext);
    clearException(e, hostMethodName(HostChannel::Callback));
    e->DeleteLocalRef(jtext);
    e->DeleteLocalRef(cls);
    return true;
}

std::optional<std::string> JniHost::callString(int action, const std::string& text) {
    JNIEnv* e = env();
    jclass cls;
    jmethodID method;
    if (!e || !lookUp(e, HostChannel::String, cls, method)) return std::nullopt;
    jstring jtext = newString(e, text);
    auto answer = static_cast<jstring>(e->CallStaticObjectMethod(cls, method, static_cast<jint>(action), jtext));
    // From here on the result is a string, possibly empty; nullopt is kept for a failed lookup or
    // environment.
    std::string result;
    // A throwing host or a null answer gives "", as a missing answer does.
    if (!clearException(e, hostMethodName(HostChannel::String)) && answer) result = toString(e, answer);
    if (answer) e->DeleteLocalRef(answer);
    e->DeleteLocalRef(jtext);
    e->DeleteLocalRef(cls);
    return result;
}

}  // namespace engine

// The VM loads the library: remember it and make the Java host the current one.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::g_loadedVm.store(vm);
    engine::Host::install(std::make_unique<engine::JniHost>(vm));
    return JNI_VERSION_1_6;
}

// The host's one way back into the library.
extern "C" JNIEXPORT void JNICALL Java_kq_utils_KQUtils_cppcallback(JNIEnv* env, jclass /*cls*/, jint value,
                                                                     jstring text, jint action) {
    // The copy owns the bytes nativeCallback receives, so that pointer is valid only until this
    // function returns.
    std::string copy = engine::JniHost::toString(env, text);
    engine::Host::nativeCallback(static_cast<int>(value), copy.c_str(), static_cast<int>(action));
}
#endif
