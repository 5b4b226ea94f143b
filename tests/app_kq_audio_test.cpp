// KQUtils' music and effect playback over the simulated audio engine: sample sounds from
// the asset pack, lengths from their headers, time from the engine clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/sound/kq_audio.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "support/test_support.h"

using engine::AudioEngine;
using State = AudioEngine::AudioState;

namespace {

// Files of the sample pack: 4 s looped music, a 0.3 s click, a 1 s and a 2 s effect.
const char* const kMusicA = "sound/p001_teaparty01.mp3";
const char* const kMusicB = "sound/p004_gopherlost.mp3";
const char* const kClick = "sound/button.mp3";
const char* const kCamera = "sound/Common_camera.mp3";
const char* const kLong = "sound/Voice_girl_p003_01.mp3";

// Gives each test a clock at zero, its own settings store and the sample pack as search path.
// Several tests also expect a KQUtils with nothing registered and no fade numbered yet: the first
// key gets index 0 and the first fade is named "_effectTimer1".
class KQAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
    }
    // Time moves only through these steps, so lengths and fades are counted in frames: with the
    // default dt, three frames are 0.3 s.
    static void step(int frames = 1, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) engine::Director::getInstance()->step(dt);
    }
    // The default of -7 is a value no test stores, so a key that was never written cannot pass for
    // 0 or 1.
    static int storedInt(const char* key) { return engine::UserDefault::getInstance()->getIntegerForKey(key, -7); }
};

}  // namespace

TEST_F(KQAudioTest, MusicIsKeptWhenTheSameFilePlaysAgain) {
    int id = KQUtils::playBackgroundMusic(kMusicA, 0.7f);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(id), 0.7f);

    KQUtils::pauseBackgroundMusic();
    // Asking for the current file again changes nothing at all: the id stays, the pause stays, and
    // the new volume of 0.2 is ignored in favour of the 0.7 it started with.
    EXPECT_EQ(KQUtils::playBackgroundMusic(kMusicA, 0.2f), id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    EXPECT_FLOAT_EQ(KQUtils::getBackgroundMusicVolume(), 0.7f);
    KQUtils::resumeBackgroundMusic();
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);

    int other = KQUtils::playBackgroundMusic(kMusicB, 0.5f);
    EXPECT_NE(other, id);
    // ERROR is the state the engine reports for an id that is no longer alive, so here it means
    // that starting another file stopped the first one.
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(KQUtils::getBackgroundMusicId(), other);

    KQUtils::stopBackgroundMusic();
    EXPECT_EQ(KQUtils::getBackgroundMusicId(), -1);
    EXPECT_EQ(AudioEngine::getState(other), State::ERROR);
    int again = KQUtils::playBackgroundMusic(kMusicB, 0.5f);
    EXPECT_NE(again, other) << "a stopped music is no current file";

    KQUtils::setBackgroundMusicVolume(0.4f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(again), 0.4f);
}

TEST_F(KQAudioTest, MusicMuteStartsSilentAndUnmuteRestoresTheVolume) {
    engine::UserDefault::getInstance()->setIntegerForKey("isBGMusicMute", 1);
    EXPECT_TRUE(KQUtils::getIsBGMusicMute());
    engine::UserDefault::getInstance()->setIntegerForKey("isBGMusicMute", 0);
    EXPECT_TRUE(KQUtils::getIsBGMusicMute()) << "read once, then from the cache";

    int id = KQUtils::playBackgroundMusic(kMusicA, 0.8f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(id), 0.0f);
    KQUtils::setBackgroundMusicVolume(0.6f);  // stored, still silent
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(id), 0.0f);

    // The music comes back at 0.6, the volume set during the mute, and not at the 0.8 it was
    // started with. The mute therefore has to be kept apart from the wanted volume.
    KQUtils::setIsBGMusicMute(false);
    EXPECT_EQ(storedInt("isBGMusicMute"), 0);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(id), 0.6f);
    KQUtils::setIsBGMusicMute(true);
    EXPECT_EQ(storedInt("isBGMusicMute"), 1);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(id), 0.0f);
}

TEST_F(KQAudioTest, MutedEffectsStillGiveIdsAndLeaveTheMusicAlone) {
    KQUtils::addEffect(kClick);
    int music = KQUtils::playBackgroundMusic(kMusicA, 0.9f);
    int before = KQUtils::playEffect("button", false, 1.0f);

    KQUtils::setIsEffectMute(true);
    EXPECT_EQ(storedInt("isEffectMute"), 1);
    // The mute also reaches an effect that was already sounding, not just those started later.
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(before), 0.0f);
    int muted = KQUtils::playEffect("button", false, 1.0f);
    EXPECT_GT(muted, 0);
    EXPECT_TRUE(KQUtils::isEffectPlaying(muted));
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(muted), 0.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(music), 0.9f);

    // The same value again writes nothing.
    engine::UserDefault::getInstance()->setIntegerForKey("isEffectMute", 5);
    // The 5 was written behind KQUtils' back as a trace: had this call stored its value again, the
    // key would read 1.
    KQUtils::setIsEffectMute(true);
    EXPECT_EQ(storedInt("isEffectMute"), 5);

    KQUtils::setIsEffectMute(false);
    // This effect was started under the mute, yet its requested volume of 1.0 was remembered and
    // takes hold now.
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(muted), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(KQUtils::playEffect("button")), 1.0f);
}

TEST_F(KQAudioTest, FadeReachesHalfWayThenTheTargetAndCallsBackOnce) {
    KQUtils::addEffect(kLong);
    // Looped, so the effect cannot reach its own end during the 2 s fade and the final PLAYING
    // check depends on the fade alone.
    int id = KQUtils::playEffect("Voice_girl_p003_01", true, 0.2f);
    int done = 0;
    EXPECT_EQ(KQUtils::setEffectVolumeFadeTo(id, 2.0f, 1.0f, 0.0f, false, [&] { ++done; }), "_effectTimer1");

    // Frames of 0.1 s; the fade's first step reads the start volume and moves nothing.
    std::vector<float> volumes;
    // The limit of 30 frames ends the loop if the callback never comes; the fade needs 20 frames
    // after its starting one.
    for (int i = 0; i < 30; ++i) {
        step();
        volumes.push_back(AudioEngine::getVolume(id));
        if (done) break;
    }
    // Finds the first frame louder than the start volume. The frame before it is the fade's time
    // zero, so index first - 1 + n is n tenths of a second into the fade.
    size_t first = 0;
    while (first < volumes.size() && volumes[first] <= 0.2f + 1e-6f) ++first;
    ASSERT_GT(first, 0u);
    // Together with the check above, this keeps the index sums below inside the vector; both are
    // ASSERTs because going on would read out of range.
    ASSERT_LT(first + 19, volumes.size());
    // The fade is linear from 0.2 to 1.0: after 1 s it is 0.2 + 0.8 * 0.5 = 0.6, and after 1.9 s
    // it is 0.2 + 0.8 * 0.95 = 0.96.
    EXPECT_NEAR(volumes[first - 1 + 10], 0.6f, 1e-4f);  // 1 s of fade
    EXPECT_NEAR(volumes[first - 1 + 19], 0.96f, 1e-4f);
    EXPECT_EQ(volumes.size(), first + 20) << "done on the step that reaches 2 s";
    EXPECT_FLOAT_EQ(volumes.back(), 1.0f);
    EXPECT_EQ(done, 1);
    // Five more frames would show a callback that fires again after the fade has ended.
    step(5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING) << "no stop asked";
}

TEST_F(KQAudioTest, FadeOutOfTheMusicEndsItAndBreakLeavesTheVolume) {
    KQUtils::addEffect(kLong);
    int music = KQUtils::playBackgroundMusic(kMusicA, 1.0f);
    int effect = KQUtils::playEffect("Voice_girl_p003_01", true, 0.8f);

    // Effects muted: the music's fade is still heard (it never takes the factor).
    KQUtils::setIsEffectMute(true);
    bool ended = false;
    EXPECT_EQ(KQUtils::stopEffectFadeOut(music, 0.5f, 0.3f, [&] { ended = true; }), "_effectTimer1");
    // A second fade runs beside the first under a name of its own, and that name is the handle
    // breakEffectVolumeFade takes.
    std::string fade = KQUtils::setEffectVolumeFadeTo(effect, 1.0f, 0.0f, 0.0f, false, nullptr);
    EXPECT_EQ(fade, "_effectTimer2");
    step(4);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(music), 1.0f) << "still in its delay";
    step(3);
    EXPECT_GT(AudioEngine::getEffectiveVolume(music), 0.0f);
    EXPECT_LT(AudioEngine::getEffectiveVolume(music), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(effect), 0.0f) << "effects muted";
    KQUtils::breakEffectVolumeFade(fade);
    // Read with getVolume, which leaves the mute out. The effective volume is 0 while effects are
    // muted, so it could not show whether the broken fade still moves.
    float held = AudioEngine::getVolume(effect);
    // One more second is enough for the music's fade to finish, and would also have been enough
    // for the effect's fade had it not been broken.
    step(10);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(effect), held);
    EXPECT_TRUE(ended);
    EXPECT_EQ(AudioEngine::getState(music), State::ERROR);
    EXPECT_EQ(KQUtils::getBackgroundMusicId(), -1);
    EXPECT_FLOAT_EQ(KQUtils::getBackgroundMusicVolume(), 0.0f);
    // The music file name was cleared: the same file starts afresh.
    EXPECT_NE(KQUtils::playBackgroundMusic(kMusicA, 1.0f), music);
}

// The key is what lies between the last slash and the last dot after it. Only one extension is
// dropped, so "name.tar.gz" keeps ".tar", and a name that begins with its only dot gives an empty
// key.
TEST_F(KQAudioTest, EffectKeysFromFileNames) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"bgm", "bgm"},
        {"sound/button.mp3", "button"},
        {"a/b.c/file", "file"},  // the last dot lies before the last slash
        {"name.tar.gz", "name.tar"},
        {"sound/.hidden", ""},
        {"sound/", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KQUtils::getEffectKeyByFileName(c.path), c.key) << c.path;
}

TEST_F(KQAudioTest, RegistryAddsFindsAndClearsKeyAndPathTogether) {
    kqtest::LogCapture log;
    KQUtils::addEffect("sound/nothing_here.mp3");
    KQUtils::addEffect("sound/nothing_here.mp3");
    EXPECT_TRUE(log.contains("WARNING addEffect: Not found sound file: sound/nothing_here.mp3", "KQUtils"));
    int warnings = 0;
    for (const auto& line : log.lines()) warnings += line.level == engine::LogLevel::Warn;
    EXPECT_EQ(warnings, 1) << "a missing file is a warning, once per name";
    // A file that cannot be found is not registered, so its key has no index and playing it gives
    // -1.
    EXPECT_EQ(KQUtils::getEffectIndexByKey("nothing_here"), -1);
    EXPECT_EQ(KQUtils::playEffect("nothing_here"), -1);

    KQUtils::addEffect("click", kClick);  // a key of its own, not the file's name
    KQUtils::addEffect(kCamera);
    KQUtils::addEffect("click", kLong);   // a second registration: lookups find the first
    KQUtils::addEffectOnce(kCamera);      // already there
    EXPECT_EQ(KQUtils::getEffectIndexByKey("click"), 0);
    EXPECT_EQ(KQUtils::getEffectIndexByKey("Common_camera"), 1);
    EXPECT_EQ(KQUtils::getEffectFileNameByKey("click"), kClick);
    EXPECT_EQ(KQUtils::getEffectFileNameByKey("absent"), "");
    EXPECT_GT(KQUtils::playEffectForce("Common_camera"), 0);
    // The registrations above fill indexes 0 to 2 at most, so 3 lies past the end and -1 before
    // the start; both give -1 instead of a sound.
    EXPECT_EQ(KQUtils::playEffectByIndex(3), -1);
    EXPECT_EQ(KQUtils::playEffectForceByIndex(-1), -1);

    int playing = KQUtils::playEffect("click");
    // Entries are kept by file path, not by key, and the null ends the list.
    KQUtils::clearAllEffectExcept(kCamera, nullptr);
    EXPECT_EQ(KQUtils::getEffectIndexByKey("click"), -1);
    EXPECT_EQ(KQUtils::getEffectFileNameByKey("Common_camera"), kCamera);
    // The camera sound had index 1 before the clearing and has 0 now, so an index must not be held
    // across a clear.
    EXPECT_EQ(KQUtils::getEffectIndexByKey("Common_camera"), 0);
    EXPECT_TRUE(KQUtils::isEffectPlaying(playing)) << "clearing stops no sound";

    KQUtils::clearAllEffect();
    EXPECT_EQ(KQUtils::getEffectIndexByKey("Common_camera"), -1);
    EXPECT_EQ(KQUtils::playEffect("Common_camera"), -1);
    EXPECT_EQ(KQUtils::playEffect("click"), -1);
}

// Each row runs one operation on fresh music and two looped effects, a and b, and lists the state
// expected of each afterwards. A new operation needs only a new row.
TEST_F(KQAudioTest, PerIdAndAllOperations) {
    KQUtils::addEffect(kLong);
    struct Row {
        const char* name;
        bool withMusic;
        std::function<void(int a, int b)> op;
        State music, a, b;
    };
    // E covers both a sound that was stopped and, in the row without music, the id -1 that never
    // belonged to one.
    const State P = State::PLAYING, Z = State::PAUSED, E = State::ERROR;
    std::vector<Row> rows = {
        {"stopEffect", true, [](int a, int) { KQUtils::stopEffect(a); }, P, E, P},
        {"pauseEffect", true, [](int a, int) { KQUtils::pauseEffect(a); }, P, Z, P},
        {"resumeEffect", true, [](int a, int) { KQUtils::pauseEffect(a); KQUtils::resumeEffect(a); }, P, P, P},
        {"stopAllEffect", true, [](int, int) { KQUtils::stopAllEffect(); }, P, E, E},
        {"stopAllEffect, no music", false, [](int, int) { KQUtils::stopAllEffect(); }, E, E, E},
        {"pauseAllEffect", true, [](int, int) { KQUtils::pauseAllEffect(); }, P, Z, Z},
        {"resumeAllEffect", true,
         [](int, int) {
             // Everything is paused first, so the music staying paused shows that resumeAllEffect
             // touches effects only.
             KQUtils::pauseSound3x();
             KQUtils::resumeAllEffect();
         },
         Z, P, P},
        {"stopAllEffectExcept list", true, [](int a, int) { KQUtils::stopAllEffectExcept(std::vector<int>{a}); }, P, P, E},
        {"stopAllEffectExcept ids", true, [](int a, int b) { KQUtils::stopAllEffectExcept(b, a, 0); }, P, P, P},
        {"stopAllEffectExcept none", true, [](int, int) { KQUtils::stopAllEffectExcept(0); }, P, E, E},
        {"pauseSound3x", true, [](int, int) { KQUtils::pauseSound3x(); }, Z, Z, Z},
        {"resumeSound", true,
         [](int, int) {
             // The same start as for resumeAllEffect, but here the music has to come back too.
             KQUtils::pauseSound3x();
             KQUtils::resumeSound();
         },
         P, P, P},
    };
    for (const Row& row : rows) {
        AudioEngine::stopAll();
        // stopAll silences the engine, while this clears KQUtils' own record of the music. The
        // next row then starts the file afresh instead of asking for one still taken as current.
        KQUtils::stopBackgroundMusic();
        int music = row.withMusic ? KQUtils::playBackgroundMusic(kMusicA, 1.0f) : -1;
        // Playing one key twice gives two ids with separate states, which lets a row act on a and
        // check that b is untouched.
        int a = KQUtils::playEffect("Voice_girl_p003_01", true);
        int b = KQUtils::playEffect("Voice_girl_p003_01", true);
        row.op(a, b);
        EXPECT_EQ(AudioEngine::getState(music), row.music) << row.name;
        EXPECT_EQ(AudioEngine::getState(a), row.a) << row.name;
        EXPECT_EQ(AudioEngine::getState(b), row.b) << row.name;
        // The three queries must agree with the engine's state: playing for P only, paused for Z
        // only, and the combined one for anything but E.
        EXPECT_EQ(KQUtils::isEffectPlaying(a), row.a == P) << row.name;
        EXPECT_EQ(KQUtils::isEffectPaused(a), row.a == Z) << row.name;
        EXPECT_EQ(KQUtils::isEffectPlayingOrPaused(a), row.a != E) << row.name;
    }
    // Ids that belong to no sound simply answer false.
    EXPECT_FALSE(KQUtils::isEffectPlaying(-1));
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(12345));
}

TEST_F(KQAudioTest, EffectsEndAfterTheirFileLength) {
    KQUtils::addEffect(kCamera);  // 0.3 s of sample data
    int id = KQUtils::playEffect("Common_camera");
    EXPECT_NEAR(AudioEngine::getDuration(id), 0.3f, 1e-6f);
    // The checks fall at 0.2 s and 0.4 s, either side of the 0.3 s length, so rounding at the
    // exact end does not matter.
    step(2);
    EXPECT_TRUE(KQUtils::isEffectPlaying(id));
    step(2);
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(id));
}

TEST_F(KQAudioTest, SoundLogNamesEffectsByTheirKeyAndMarksTheMusic) {
    engine::clearSoundLog();
    KQUtils::addEffect("tap", kClick);
    int effect = KQUtils::playEffect("tap", true, 0.5f);
    int music = KQUtils::playBackgroundMusic(kMusicA, 0.7f);
    KQUtils::playBackgroundMusic(kMusicA, 0.7f);  // kept: nothing new starts
    KQUtils::playEffect("absent");
    std::vector<engine::SoundLogEntry> log = engine::soundLog();
    // Four play calls leave two entries, since neither the kept music nor the unknown key starts a
    // sound. It is an ASSERT because the lines below index both entries.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].id, effect);
    EXPECT_EQ(log[0].key, "tap");
    EXPECT_EQ(log[0].file, kClick);
    EXPECT_TRUE(log[0].loop);
    EXPECT_FALSE(log[0].music);
    EXPECT_EQ(log[1].id, music);
    EXPECT_EQ(log[1].key, "") << "a music started by file has no key";
    EXPECT_EQ(log[1].file, kMusicA);
    EXPECT_TRUE(log[1].music);
}
