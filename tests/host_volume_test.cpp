// The host's volume answers (actions 94, 76 and 95) over the audio engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/host/kq_utils_host.h"
#include "app/sound/kq_audio.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"

using engine::AudioEngine;

TEST(HostVolume, TheHostSilencesAndRestoresTheSound) {
    engine::Clock::reset(0);
    engine::UserDefault::setStorePath(":memory:");
    engine::FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
    int music = KQUtils::playBackgroundMusic("sound/p001_teaparty01.mp3", 0.6f);
    int effect = AudioEngine::play2d("sound/button.mp3", true, 0.8f);
    ASSERT_GT(music, 0);
    ASSERT_GT(effect, 0);
    std::vector<int> answered;
    auto pending = [&](int action) {
        KQUtils::callaction_void_callback(action, 0, "", [&answered, action](int, const char*) { answered.push_back(action); });
    };
    auto answer = [](int action) { KQUtils::onNativeCallback(0, "", action); };
    auto volumes = [&] {
        return std::vector<float>{AudioEngine::getEffectiveVolume(music), AudioEngine::getEffectiveVolume(effect)};
    };

    for (int restore : {76, 95}) {
        SCOPED_TRACE(restore);
        pending(94);
        answer(94);  // silence, the music included
        EXPECT_EQ(volumes(), (std::vector<float>{0, 0}));
        pending(restore);
        answer(restore);  // the music at its own volume, the rest at full factor
        EXPECT_EQ(volumes(), (std::vector<float>{0.6f, 0.8f}));
    }
    // A muted music stays silent; muted effects stay silent.
    KQUtils::setIsBGMusicMute(true);
    answer(94);
    answer(76);
    EXPECT_EQ(volumes(), (std::vector<float>{0, 0.8f}));
    KQUtils::setIsBGMusicMute(false);
    KQUtils::setIsEffectMute(true);
    answer(94);
    answer(95);
    EXPECT_EQ(volumes(), (std::vector<float>{0.6f, 0}));

    // Handled at once: no pending callback ever hears these answers.
    engine::Director::getInstance()->step(0.1f);
    engine::Director::getInstance()->step(0.1f);
    EXPECT_TRUE(answered.empty());
}
