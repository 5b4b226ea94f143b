// The host bridge: the native entry's dispatch, the one pending callback, the bridge's
// timers and its start with the first-run flags.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "app/host/kq_utils_timer.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event.h"
#include "engine/event/event_listener.h"
#include "engine/host/desktop_host.h"
#include "engine/image/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/io/value.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "app/host/kq_utils_host.h"
#include "toolkit/utils/kq_utils_capture.h"

using namespace engine;

namespace {

using Answer = std::pair<int, std::string>;

class HostBridge : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefault::setStorePath(":memory:");
        host = DesktopHost::install();
    }
    void step(float dt = 1.0f / 60) { Director::getInstance()->step(dt); }
    // The bridge's timer, scheduled between frames, starts its count in the first step and
    // runs in the second: the answer reaches the callback then.
    void tick() {
        step();
        step();
    }
    // Records the custom events of a name with the value they carry.
    void listen(const std::string& name) {
        auto* listener = EventListenerCustom::create(name, [this, name](EventCustom* event) {
            auto* value = static_cast<Value*>(event->getUserData());
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(event->getValue(), value->asString());
            events.emplace_back(name, value->asString());
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    // A callback request whose answers land in answers.
    void ask(int action) {
        KQUtils::callaction_void_callback(action, 0, "", [this](int value, const char* text) {
            answers.emplace_back(value, text);
        });
    }

    DesktopHost* host = nullptr;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<Answer> answers;
};

}  // namespace

TEST_F(HostBridge, DispatchOfHostCallbacks) {
    struct Row {
        int value, action;
        const char* text;
        std::vector<std::pair<std::string, std::string>> atOnce, after100ms;
        bool reachesCallback;
    };
    using E = std::vector<std::pair<std::string, std::string>>;
    const std::vector<Row> rows = {
        {0, 56, "evt,42", E{{"evt", "42"}}, E{}, false},
        {0, 56, "evt,a,b", E{{"evt", "a,b"}}, E{}, false},
        {0, 56, "evt,", E{{"evt", ""}}, E{}, false},
        {0, 56, "noComma", E{}, E{}, false},
        {0, 56, ",starts", E{}, E{}, false},
        {0, 56, "", E{}, E{}, false},
        {0, 68, "x", E{}, E{{"rhMoreGameEvent", "show"}}, false},
        {0, 69, "", E{}, E{{"rhMoreGameEvent", "close"}}, false},
        {0, 70, "", E{}, E{{"rhMoreGameEvent", "selected"}}, false},
        {7, 91, "", E{}, E{{"rhOfferwallNotifi", "7"}}, false},
        {3, 3, "yes", E{}, E{}, true},
        {-4, 200, "any", E{}, E{}, true},
    };
    for (const char* name : {"evt", "rhMoreGameEvent", "rhOfferwallNotifi"}) listen(name);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.action) + " " + r.text);
        events.clear();
        answers.clear();
        ask(r.action);
        KQUtils::onNativeCallback(r.value, r.text, r.action);
        EXPECT_EQ(events, r.atOnce);
        EXPECT_TRUE(answers.empty());  // never inside the host's call
        step(0.05f);
        step(0.05f);
        EXPECT_EQ(events, r.atOnce);  // not before 0.1 s
        step(0.05f);
        E all = r.atOnce;
        all.insert(all.end(), r.after100ms.begin(), r.after100ms.end());
        EXPECT_EQ(events, all);
        EXPECT_EQ(answers, (r.reachesCallback ? std::vector<Answer>{{r.value, r.text}} : std::vector<Answer>{}));
        KQUtils::clearActionCallback();
    }
}

TEST_F(HostBridge, ValueFifteenOnlyPurgesAndSixteenEndsTheApp) {
    ASSERT_NE(kqtest::makeGLContext(8, 8), nullptr);
    Texture2D* held = kqtest::solidTexture("held", 2, 2, Color4B(255, 0, 0, 255));
    kqtest::solidTexture("unused", 2, 2, Color4B(0, 255, 0, 255));
    held->retain();
    step();  // the pool lets go of both
    ASSERT_NE(TextureCache::getInstance()->getTextureForKey("unused"), nullptr);
    ask(16);
    KQUtils::onNativeCallback(15, "", 16);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("unused"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("held"), held);
    held->release();
    step();
    EXPECT_FALSE(Director::getInstance()->isEnded());
    EXPECT_TRUE(answers.empty());
    KQUtils::onNativeCallback(0, "", 16);
    step();
    EXPECT_TRUE(Director::getInstance()->isEnded());
}

TEST_F(HostBridge, PendingCallbackTakesEveryAnswerOfItsOwnAction) {
    ask(45);  // a voice recording: it answers when it starts and again when it stops
    KQUtils::onNativeCallback(1, "other", 27);  // another action: not for this callback
    tick();
    EXPECT_TRUE(answers.empty());
    std::string text = "first";
    KQUtils::onNativeCallback(1, text.c_str(), 45);
    text = "changed";  // the host's string is gone after the call
    step();
    KQUtils::onNativeCallback(2, "second", 45);  // before the tick: delivered too, after the first
    KQUtils::onNativeCallback(9, "late other", 47);
    KQUtils::onNativeCallback(0, "", 68);  // handled at once, in between
    EXPECT_TRUE(answers.empty());
    step();
    EXPECT_EQ(answers, (std::vector<Answer>{{1, "first"}, {2, "second"}}));
    // The callback stays pending: a later answer of the same action reaches it again.
    KQUtils::onNativeCallback(3, "again", 45);
    tick();
    tick();
    EXPECT_EQ(answers, (std::vector<Answer>{{1, "first"}, {2, "second"}, {3, "again"}}));
    EXPECT_EQ(KQUtils::getLastActionCallbackType(), 45);
}

TEST_F(HostBridge, AnAnswerThatComesInsideTheCallbackWaitsForALaterTick) {
    int inside = 0;
    KQUtils::callaction_void_callback(90, 0, "", [&](int value, const char* text) {
        answers.emplace_back(value, text);
        // The host answers again at once, inside this call, as a video that ends at its start would.
        if (answers.size() == 1) KQUtils::onNativeCallback(2, "ended", 90);
        inside = static_cast<int>(answers.size());
    });
    KQUtils::onNativeCallback(1, "started", 90);
    tick();
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(answers.size(), 1u);
    tick();
    EXPECT_EQ(answers, (std::vector<Answer>{{1, "started"}, {2, "ended"}}));
    // A clear inside a callback drops the answers still waiting in the same tick.
    answers.clear();
    KQUtils::callaction_void_callback(45, 0, "", [this](int value, const char* text) {
        answers.emplace_back(value, text);
        KQUtils::clearActionCallback();
    });
    KQUtils::onNativeCallback(1, "a", 45);
    KQUtils::onNativeCallback(2, "b", 45);
    tick();
    tick();
    EXPECT_EQ(answers, (std::vector<Answer>{{1, "a"}}));
}

TEST_F(HostBridge, NewRequestsReplaceThePendingCallback) {
    std::vector<std::string> old;
    KQUtils::callaction_void_callback(3, 0, "q", [&](int, const char* t) { old.push_back(t); });
    ask(3);  // replaces it
    KQUtils::onNativeCallback(1, nullptr, 3);  // a null text arrives as ""
    tick();
    EXPECT_TRUE(old.empty());
    EXPECT_EQ(answers, (std::vector<Answer>{{1, ""}}));

    // A message box sends an empty callback, which empties the pending one.
    ask(3);
    KQUtils::showMessage("note");
    KQUtils::onNativeCallback(1, "yes", 3);
    KQUtils::onNativeCallback(1, "ok", 7);
    tick();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(KQUtils::getLastActionCallbackType(), 7);

    // A callback that asks again gets the next answer for its own new request.
    answers.clear();
    KQUtils::callaction_void_callback(30, 0, "", [this](int value, const char* text) {
        answers.emplace_back(value, text);
        ask(27);
    });
    KQUtils::onNativeCallback(5, "pic", 30);
    tick();
    KQUtils::onNativeCallback(2, "button", 27);
    tick();
    EXPECT_EQ(answers, (std::vector<Answer>{{5, "pic"}, {2, "button"}}));

    // Cleared by hand, before or after the answer came: nothing runs.
    answers.clear();
    ask(3);
    KQUtils::clearActionCallback();
    KQUtils::onNativeCallback(1, "yes", 3);
    tick();
    ask(3);
    KQUtils::onNativeCallback(1, "yes", 3);
    KQUtils::clearActionCallback();
    tick();
    EXPECT_TRUE(answers.empty());
}

TEST_F(HostBridge, ScriptedHostAnswersReachTheCallback) {
    host->setCallbackReply(3, 1, "yes", 2);
    KQUtils::showMessageYesNo("Quit?", 0, [this](int value, const char* text) { answers.emplace_back(value, text); });
    step();
    step();  // the host answers at the start of this step; the bridge's timer starts counting
    EXPECT_TRUE(answers.empty());
    step();
    EXPECT_EQ(answers, (std::vector<Answer>{{1, "yes"}}));
}

TEST_F(HostBridge, TimerKeysCountUpAndDelaysRunOnce) {
    std::vector<int> ran;
    KQUtils::delayExecute(0.5f, [&](float) { ran.push_back(1); });
    KQUtils::delayExecute(0.1f, [&](float) { ran.push_back(2); });
    KQUtilsTimer::delayExecute(0.2f, [&](float) { ran.push_back(3); });
    EXPECT_EQ(KQUtilsTimer::getTimerKeyCounter(), 3);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    KQUtilsTimer* timer = KQUtilsTimer::getInstance();
    for (const char* key : {"_utilsTimer1", "_utilsTimer2", "_utilsTimer3"})
        EXPECT_TRUE(scheduler->isScheduled(key, timer)) << key;
    EXPECT_FALSE(scheduler->isScheduled("_utilsTimer4", timer));
    for (int i = 0; i < 40; ++i) step(0.05f);
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 1}));
    EXPECT_FALSE(scheduler->isScheduled("_utilsTimer3", timer));

    // Starting the bridge keeps a timer object made earlier, with what it still has to run.
    KQUtils::delayExecute(0.1f, [&](float) { ran.push_back(4); });
    KQUtils::start();
    EXPECT_EQ(KQUtilsTimer::getInstance(), timer);
    step(0.05f);
    step(0.05f);
    step(0.05f);
    EXPECT_EQ(ran.back(), 4);
    EXPECT_EQ(KQUtilsTimer::getTimerKeyCounter(), 4);
}

TEST_F(HostBridge, StartTwiceAndTheTimerScheduleIsOne) {
    KQUtils::start();
    KQUtils::start();
    ask(3);
    KQUtils::onNativeCallback(1, "a", 3);
    KQUtilsTimer::getInstance()->start();  // a second start before the tick is the same schedule
    step();
    step();
    EXPECT_EQ(answers.size(), 1u);
}

// Three launches of the app on one store file: each in a process of its own.
TEST(HostFirstRun, FlagsOverThreeLaunches) {
    kqtest::TempDir dir;
    std::string store = dir.file("UserDefault.sqlite");
    auto launch = [&store]() -> std::string {
        int fds[2];
        if (pipe(fds) != 0) return "pipe failed";
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            UserDefault::setStorePath(store);
            std::string seen;
            seen += KQUtils::isFirstRunAfterInstall() ? '1' : '0';
            KQUtils::start();
            seen += KQUtils::isFirstRunAfterInstall() ? '1' : '0';
            Director::getInstance()->step(1.0f);
            seen += KQUtils::isFirstRunAfterInstall() ? '1' : '0';
            ssize_t n = write(fds[1], seen.data(), seen.size());
            _exit(n == static_cast<ssize_t>(seen.size()) ? 0 : 1);
        }
        close(fds[1]);
        char buffer[8] = {};
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
        return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    };
    // Before start, after start, later in the run.
    EXPECT_EQ(launch(), "111");  // the first run after installation lasts the whole run
    EXPECT_EQ(launch(), "100");  // the second start clears it for good
    EXPECT_EQ(launch(), "000");
    UserDefault::setStorePath(store);
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("isFirstRunAfterInstall2", true));
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("isFirstRunAfterInstall", true));
}

TEST_F(HostBridge, StartInstallsTheToolkitsHostHooks) {
    host->setAnswer(40, "/tmp/kq-host-temp/");
    host->setAnswer(5, "/tmp/kq-album/");
    KQUtils::start();
    ASSERT_TRUE(KQUtils::s_getTemporaryFolderPath);
    EXPECT_EQ(KQUtils::s_getTemporaryFolderPath(), "/tmp/kq-host-temp/");
    EXPECT_EQ(KQUtils::s_callactionRetstr(5, ""), "/tmp/kq-album/");
    KQUtils::s_callactionVoid(17, "3");
    EXPECT_EQ(host->calls().back().action, 17);
    EXPECT_EQ(host->calls().back().text, "3");
}
