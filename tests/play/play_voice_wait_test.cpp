// The keyed voice wait on the engine clock: the step runs at the first check that hears
// none of its keys, a voice that outlasts all 21 checks either keeps the step back or,
// when asked, lets the last check run it; a new wait replaces the old and stop drops it.
#include <gtest/gtest.h>

#include <string>

#include "app/common/common.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "play/utils/voice_wait.h"
#include "support/gestures.h"
#include "support/toolkit_support.h"

namespace {

constexpr const char* kVoice = "Voice:boy_p005_01";
constexpr const char* kVoiceFile = "sound/Voice_boy_p005_01.mp3";

class VoiceWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
        scene = kqtest::runScene();
        node = engine::Node::create();
        scene->addChild(node);
    }
    void TearDown() override { Common::sound.stopAll(); }
    // Starts the voice lasting the given seconds.
    void speak(float seconds) {
        engine::AudioEngine::setDurationForFile(kVoiceFile, seconds);
        ASSERT_GT(Common::sound.play(kVoice), 0);
    }
    // Seconds of stepping until the step ran (at most limit).
    double secondsUntilRun(double limit) {
        for (double t = 0; t < limit; t += kqtest::kFrame) {
            if (runs) return t;
            kqtest::step();
        }
        return -1;
    }

    engine::Scene* scene = nullptr;
    engine::Node* node = nullptr;
    int runs = 0;
};

TEST_F(VoiceWaitTest, RunsAtTheFirstCheckThatHearsNoKey) {
    struct Case {
        float voice;  // seconds; 0: no voice at all
        double earliest, latest;
    };
    const Case cases[] = {
        {0, 0.15, 0.25},   // the first check, 0.2 s on
        {1.0f, 1.0, 1.25}, // the check after the voice ended
        {3.9f, 3.9, 4.25}, // the last checks still hear it end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        runs = 0;
        if (c.voice > 0) speak(c.voice);
        VoiceWait::start(node, {kVoice}, 0, [this] { ++runs; });
        EXPECT_TRUE(VoiceWait::isWaiting(node));
        const double at = secondsUntilRun(6);
        EXPECT_GE(at, c.earliest);
        EXPECT_LE(at, c.latest);
        EXPECT_FALSE(VoiceWait::isWaiting(node)) << "the wait removes itself";
        kqtest::step(60);
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(VoiceWaitTest, AVoiceOutlastingEveryCheckHoldsTheStepUnlessTheLastCheckMayRunIt) {
    for (bool atLastCheck : {false, true}) {
        SCOPED_TRACE(atLastCheck);
        runs = 0;
        speak(8);
        VoiceWait::start(node, {kVoice}, 0, [this] { ++runs; }, atLastCheck);
        // 21 checks 0.2 s apart: the last at 4.2 s.
        kqtest::step(248);
        EXPECT_EQ(runs, 0);
        kqtest::step(6);
        EXPECT_EQ(runs, atLastCheck ? 1 : 0);
        EXPECT_FALSE(VoiceWait::isWaiting(node));
        kqtest::step(300);
        EXPECT_EQ(runs, atLastCheck ? 1 : 0) << "the voice ending later runs nothing";
        Common::sound.stop(kVoice);
    }
}

TEST_F(VoiceWaitTest, ANewWaitReplacesTheOldAndStopDropsIt) {
    speak(1);
    int first = 0;
    VoiceWait::start(node, {kVoice}, 0, [&first] { ++first; });
    VoiceWait::start(node, {kVoice}, 0, [this] { ++runs; });
    kqtest::step(90);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(runs, 1);

    VoiceWait::start(node, {kVoice}, 0, [this] { ++runs; });
    VoiceWait::stop(node);
    kqtest::step(60);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(VoiceWait::isWaiting(node));
}

}  // namespace
