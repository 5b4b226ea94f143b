// The JNI binding against a real VM and the small Java bridge classes under tests/java/.
#include <gtest/gtest.h>

#if defined(KQ_HAVE_JNI) && KQ_HAVE_JNI
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/event/event.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/host/host.h"
#include "engine/host/jni_host.h"
#include "engine/scene/director.h"

using engine::Host;
using namespace std::string_literals;
using engine::JniHost;

namespace {

using Callback = std::tuple<int, std::string, int>;

// A VM can be made once per process; ctest runs every case in a process of its own.
class HostJni : public ::testing::Test {
protected:
    void startVm(const char* variant, bool ownReceiver = true) {
        std::string classPath = std::string("-Djava.class.path=") + KQ_JAVA_CLASSES + "/" + variant;
        std::string libraryPath = std::string("-Djava.library.path=") + KQ_LIBRARY_DIR;
        std::vector<JavaVMOption> options(3);
        options[0].optionString = classPath.data();
        options[1].optionString = libraryPath.data();
        options[2].optionString = const_cast<char*>("-Xcheck:jni");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_6;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        void* envp = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&_vm, &envp, &args), JNI_OK);
        _env = static_cast<JNIEnv*>(envp);
        _class = _env->FindClass("kq/utils/KQUtils");
        ASSERT_NE(_class, nullptr);
        // The first static lookup initialises the class, which loads the library.
        _take = _env->GetStaticMethodID(_class, "takeCalls", "()Ljava/lang/String;");
        ASSERT_NE(_take, nullptr);
        if (ownReceiver)
            Host::setReceiver([this](int value, const char* text, int action) { _callbacks.emplace_back(value, text, action); });
    }

    // What the Java side recorded since the last call.
    std::string takeCalls() {
        auto s = static_cast<jstring>(_env->CallStaticObjectMethod(_class, _take));
        std::string result = JniHost::toString(_env, s);
        _env->DeleteLocalRef(s);
        return result;
    }

    void fire(int value, const char* text, int action) {
        jmethodID fire = _env->GetStaticMethodID(_class, "fire", "(ILjava/lang/String;I)V");
        ASSERT_NE(fire, nullptr);
        jstring jtext = text ? JniHost::newString(_env, text) : nullptr;
        _env->CallStaticVoidMethod(_class, fire, value, jtext, action);
        ASSERT_FALSE(_env->ExceptionCheck());
        if (jtext) _env->DeleteLocalRef(jtext);
    }

    JavaVM* _vm = nullptr;
    JNIEnv* _env = nullptr;
    jclass _class = nullptr;
    jmethodID _take = nullptr;
    std::vector<Callback> _callbacks;
};

TEST_F(HostJni, LoadingTheLibraryInstallsTheJavaHost) {
    startVm("full");
    auto* host = dynamic_cast<JniHost*>(Host::current());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->className(), "kq/utils/KQUtils");
    EXPECT_EQ(host->vm(), _vm);
    EXPECT_EQ(JniHost::loadedVm(), _vm);
}

TEST_F(HostJni, VoidActionsReachTheHostWithTheirText) {
    startVm("full");
    Host* host = Host::current();
    EXPECT_TRUE(host->callVoid(12, "5,-2,-1,0,0,ca-app,0,0"));
    EXPECT_TRUE(host->callVoid(13, ""));
    // Characters beyond the basic plane and an embedded NUL survive (no modified UTF-8).
    EXPECT_TRUE(host->callVoid(43, "名字,\xF0\x9F\x98\x80,a\0b"s));
    EXPECT_EQ(takeCalls(), "void|12|5,-2,-1,0,0,ca-app,0,0\nvoid|13|\nvoid|43|名字,\xF0\x9F\x98\x80,a\0b"s);
}

TEST_F(HostJni, StringAnswersNullAnswersAndThrowingHosts) {
    startVm("full");
    Host* host = Host::current();
    EXPECT_EQ(host->callString(33, ""), std::optional<std::string>("Android-test"));
    EXPECT_EQ(host->callString(1, "中文"), std::optional<std::string>("echo:中文"));
    // A null answer and a throwing host both give "" and leave no exception pending.
    EXPECT_EQ(host->callString(99, ""), std::optional<std::string>(""));
    EXPECT_EQ(host->callString(98, ""), std::optional<std::string>(""));
    EXPECT_FALSE(_env->ExceptionCheck());
    EXPECT_EQ(host->callString(2, "after"), std::optional<std::string>("echo:after"));
    EXPECT_EQ(takeCalls(), "string|33|\nstring|1|中文\nstring|99|\nstring|98|\nstring|2|after");
}

TEST_F(HostJni, CallbacksComeBackThroughTheNativeEntry) {
    startVm("full");
    Host* host = Host::current();
    EXPECT_TRUE(host->callWithCallback(3, 7, "yes?"));
    EXPECT_TRUE(host->callWithCallback(77, 1, "x"));  // answered with a null text
    fire(5, "rhMoreGameEvent,show", 56);
    fire(15, nullptr, 16);
    EXPECT_EQ(takeCalls(), "callback|3|7|yes?\ncallback|77|1|x");
    std::vector<Callback> expected{{70, "answer:yes?", 3}, {10, "", 77}, {5, "rhMoreGameEvent,show", 56}, {15, "", 16}};
    EXPECT_EQ(_callbacks, expected);
}

// The library's own entry is in the shared library and hears the host from its loading on.
TEST_F(HostJni, TheLibraryEntryDispatchesHostEvents) {
    startVm("full", false);
    ASSERT_TRUE(Host::hasReceiver());
    std::vector<std::string> values;
    auto* listener = engine::EventListenerCustom::create(
        "kqtest", [&](engine::EventCustom* event) { values.push_back(event->getValue()); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    fire(0, "kqtest,42", 56);
    fire(0, "kqtest", 56);
    EXPECT_EQ(values, std::vector<std::string>{"42"});
}

TEST_F(HostJni, MissingMethodsSendNothingAndAnswerNothing) {
    startVm("partial");
    Host* host = Host::current();
    EXPECT_TRUE(host->callVoid(1, "http://example.org"));
    EXPECT_EQ(takeCalls(), "void|1|http://example.org");
    EXPECT_FALSE(host->callWithCallback(3, 0, "q"));
    // The class has a method of that name with another signature; it must not be called.
    EXPECT_EQ(host->callString(33, "t"), std::nullopt);
    EXPECT_FALSE(_env->ExceptionCheck());
    EXPECT_EQ(takeCalls(), "");

    JniHost missing(_vm, "kq/utils/NoSuchHost");
    EXPECT_FALSE(missing.callVoid(1, "a"));
    EXPECT_FALSE(missing.callWithCallback(3, 0, "a"));
    EXPECT_EQ(missing.callString(33, "a"), std::nullopt);
    EXPECT_FALSE(_env->ExceptionCheck());
}

TEST_F(HostJni, CallsFromAnotherThreadAttachIt) {
    startVm("full");
    Host* host = Host::current();
    std::optional<std::string> answer;
    std::thread worker([&] { answer = host->callString(7, "worker"); });
    worker.join();
    EXPECT_EQ(answer, std::optional<std::string>("echo:worker"));
    EXPECT_EQ(takeCalls(), "string|7|worker");
}

// The VM's JNI checker warns on stdout once a thread holds more local references than its
// capacity; the main thread has no Java frame, so anything the binding leaked would pile up.
TEST_F(HostJni, EveryLocalReferenceIsReleased) {
    startVm("full");
    Host* host = Host::current();
    std::fflush(stdout);
    char path[] = "/tmp/kq-jni-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    int saved = dup(1);
    dup2(fd, 1);
    for (int i = 0; i < 200; ++i) {
        host->callVoid(1, "a");
        host->callWithCallback(3, i, "b");
        host->callString(33, "c");
        host->callString(99, "d");
    }
    takeCalls();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    std::ifstream in(path);
    std::stringstream captured;
    captured << in.rdbuf();
    unlink(path);
    EXPECT_EQ(captured.str().find("local refs"), std::string::npos) << captured.str();
    EXPECT_EQ(_callbacks.size(), 200u);
}

}  // namespace

#else

TEST(HostJni, NeedsTheJdk) { GTEST_SKIP() << "no JDK found: the host's JNI binding was not built"; }

#endif
