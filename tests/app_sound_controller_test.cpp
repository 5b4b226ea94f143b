// The keyed sound controller and the sound table, over the simulated audio engine with the
// sample asset pack (its files' lengths are what the tests wait for) and the engine clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/sound/kq_audio.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "support/test_support.h"

using engine::AudioEngine;
using Table = ConfigDataTemplate<SoundTemplate>;
using Controller = RHAudioControllerT<SoundTemplate>;

namespace {

// Keeps the plays of different tests apart: each test starts with the clock at 0 and a fresh store
// path. Some tests count the records in the shared `Common::sound`, and AbsentAndSilentKeys
// expects none at all, so no record may carry over from one test to the next.
class SoundControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
    }
    // One frame is 0.1 s, so the frame counts in these tests read as tenths of a second:
    // `step(30)` is 3 s.
    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::Director::getInstance()->step(0.1f);
    }
    // Starts the tick and lets it settle, so that from here on every 0.1 s frame runs it once.
    static void startTick() {
        // A play schedules the tick, while preloading does not. The sound used here leaves a
        // record for "Common:button" behind, which matters to a test that counts records.
        Common::sound.play("Common:button");
        step(3);
    }
    // A missing record fails the test but hands back an empty static one, so the caller's field
    // reads stay valid and the test goes on. The reference leads into the controller's own record:
    // read it again after a play, and do not hold it across a clear.
    static const ConParam& record(const std::string& key) {
        const ConParam* p = Common::sound.findConParam(key);
        EXPECT_NE(p, nullptr) << key;
        static const ConParam none;
        return p ? *p : none;
    }
    // Gives the registry's bare name of the file chosen, such as "button" for "sound/button.mp3".
    // The result of the play itself is dropped, so use it only where the key is not blocked.
    static std::string playedFile(const std::string& key) {
        Common::sound.play(key);
        return record(key).effectKey;
    }
    // Steps until the key's last sound has ended by itself (bounded).
    static void waitEnd(const std::string& key) {
        // The bound is 100 frames, or 10 s. A looped sound would use it up and the helper would
        // return without a failure. The id is read from the record on each turn.
        for (int i = 0; i < 100 && KQUtils::isEffectPlayingOrPaused(record(key).soundId); ++i) step();
    }
};

}  // namespace

// ---- The table ----

TEST_F(SoundControllerTest, TableRowsAndSections) {
    // This look-up comes before the first direct read of `mapdata`. The tests that read the map
    // first call `InitData()` themselves.
    EXPECT_EQ(Table::Tem("Common:button")->files, "sound/button.mp3");
    EXPECT_EQ(Table::mapdata.size(), 350u);
    std::map<std::string, int> sections;
    for (const auto& entry : Table::mapdata) {
        EXPECT_EQ(entry.first, entry.second->key);
        // The section is the text before the first colon: "P002:0103_1" counts under "P002". Case
        // matters, so "Common" and "common" are two sections.
        ++sections[entry.first.substr(0, entry.first.find(':'))];
    }
    // The counts add up to the 350 rows checked above, so a new row needs both numbers changed.
    const std::map<std::string, int> expected = {
        {"BGM", 18},  {"Voice", 23}, {"Common", 29}, {"Homepage", 5}, {"Effect", 17}, {"P001", 49}, {"P031", 20},
        {"P051", 8},  {"P002", 61},  {"P003", 24},   {"P004", 18},    {"P005", 17},   {"P006", 19}, {"P007", 6},
        {"P009", 15}, {"P008", 10},  {"common", 3},  {"P050", 1},     {"P023", 6},    {"P021", 1},
    };
    EXPECT_EQ(sections, expected);
    // The section may be given with or without its colon, and the match keeps to case: 29 rows for
    // "Common", 3 for "common".
    EXPECT_EQ(Table::Lis("Common").size(), 29u);
    EXPECT_EQ(Table::Lis("Common:").size(), 29u);
    EXPECT_EQ(Table::Lis("common").size(), 3u);
}

TEST_F(SoundControllerTest, TableSpecialRows) {
    SoundTemplate::InitData();
    // Each set gathers the keys that depart from the usual value of one field. Comparing whole
    // sets also catches a row that gains the trait by mistake, which checks of single keys would
    // miss.
    std::set<std::string> silent, looped, timed, ordered;
    for (const auto& [key, row] : Table::mapdata) {
        if (row->files.empty()) silent.insert(key);
        if (row->loop) looped.insert(key);
        if (row->duration > 0) timed.insert(key);
        if (row->mode != "NoRepetitionRandom") ordered.insert(key);
        EXPECT_EQ(row->delay, 0.0f) << key;
        EXPECT_EQ(row->volume, key == "common:loading" ? 0.3f : 1.0f) << key;
    }
    EXPECT_EQ(silent, (std::set<std::string>{"Effect:eatstar", "P051:007", "P005:002", "P008:005", "P009:006",
                                              "P009:017"}));
    EXPECT_EQ(timed, (std::set<std::string>{"P001:036", "P006:011"}));
    EXPECT_EQ(ordered, (std::set<std::string>{"P003:014"}));
    EXPECT_EQ(looped.size(), 22u);
    // Eleven of the 22 looped keys are named here; the others are held by the count alone.
    for (const char* key : {"Common:001", "Homepage:001", "P051:003", "P003:023", "P006:001", "P006:002",
                            "P006:003", "P006:015", "P007:004", "common:star", "BGM:p031_cloth"})
        EXPECT_TRUE(looped.count(key)) << key;
    EXPECT_FALSE(looped.count("BGM:001"));

    // A key's name need not match its file: the windmill key uses the tea party's music.
    // BackgroundMusicByKeyKeepsASharedFile depends on this row.
    EXPECT_EQ(Table::Tem("BGM:p003_windmill")->files, "sound/p001_teaparty03.mp3");
    EXPECT_EQ(Table::Tem("BGM:004")->files, "sound/0004.mp3");
    // Files are joined with a colon. Blockers are joined with a comma, since the keys in that list
    // contain colons themselves.
    EXPECT_EQ(Table::Tem("P003:010")->files, "sound/P003_010_1.mp3:sound/P003_010_2.mp3");
    EXPECT_EQ(Table::Tem("P001:036")->duration, 3.0f);
    // A row that lists its own key cannot be started a second time while it sounds.
    EXPECT_EQ(Table::Tem("P001:036")->blockers, "P001:036");
    EXPECT_EQ(Table::Tem("P006:011")->files, "sound/girl_happy01.mp3");
    EXPECT_EQ(Table::Tem("Voice:boy_p008_01")->blockers, "Voice:boy_p008_01,Voice:girl_p008_01");
    EXPECT_EQ(Table::Tem("Voice:boy_p004_01")->blockers, Table::Tem("Common:girl_praise03")->blockers);
    EXPECT_EQ(Table::Tem("P023:004")->blockers, Table::Tem("Common:boy_win00")->blockers);
    EXPECT_NE(Table::Tem("P021:001")->blockers.find("Common:boy_win00"), std::string::npos);

    // Counts the choices of the rows with variants. A single file such as that of "P031:016"
    // splits into one piece, so it counts as 1.
    std::map<std::string, size_t> fileCounts;
    for (const char* key : {"P031:014", "P031:015", "P031:017", "P031:018", "P031:022", "P031:024", "P031:016",
                            "P003:014"}) {
        std::vector<std::string> files;
        Controller::split(Table::Tem(key)->files, ":", files);
        fileCounts[key] = files.size();
    }
    EXPECT_EQ(fileCounts, (std::map<std::string, size_t>{{"P003:014", 8}, {"P031:014", 5}, {"P031:015", 4},
                                                         {"P031:016", 1}, {"P031:017", 4}, {"P031:018", 4},
                                                         {"P031:022", 3}, {"P031:024", 4}}));
}

// Effects are registered under the bare file name, so two different files with the same bare name
// would share one entry. Several rows using the same file are fine.
TEST_F(SoundControllerTest, EveryFileIsShippedAndBaseNamesAreUnique) {
    SoundTemplate::InitData();
    std::map<std::string, std::string> byBaseName;
    for (const auto& [key, row] : Table::mapdata) {
        std::vector<std::string> files;
        Controller::split(row->files, ":", files);
        for (const std::string& file : files) {
            // A silent row still yields one piece, the empty string, because splitting an empty
            // text gives one.
            if (file.empty()) continue;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(file.rfind("sound/", 0), 0u) << key;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(KQ_ASSETS) + "/" + file)) << file;
            // `emplace` keeps the first file seen under a name. A later row passes if it is new or
            // names that same file.
            auto [it, fresh] = byBaseName.emplace(KQUtils::getEffectKeyByFileName(file), file);
            EXPECT_TRUE(fresh || it->second == file) << file << " and " << it->second;
        }
    }
}

// Asking for an unknown key must not add a row for it, as a plain map index would. The size is
// therefore checked after the misses, and has to be 350 still.
TEST_F(SoundControllerTest, HasSoundKeyLeavesNoEntry) {
    EXPECT_TRUE(hasSoundKey("P002:0103_1"));
    EXPECT_TRUE(hasSoundKey("common:star"));
    EXPECT_FALSE(hasSoundKey("Common:star"));
    EXPECT_FALSE(hasSoundKey("Common:boy_win02"));
    EXPECT_FALSE(hasSoundKey(""));
    EXPECT_EQ(Table::mapdata.size(), 350u);
}

// Pieces are appended, so what `out` already holds must survive; "kept" stands for that. Each
// separator ends a piece even when nothing follows: "a::" gives "a" and two empty strings.
TEST_F(SoundControllerTest, Split) {
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a:b", ":", {"a", "b"}},
        {"", ":", {""}},
        {"a::", ":", {"a", "", ""}},
        {"P001:016,P001:025", ",", {"P001:016", "P001:025"}},
        {"x", ",", {"x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out{"kept"};
        Controller::split(c.text, c.separator, out);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << c.text;
    }
}

// ---- Playing by key ----

TEST_F(SoundControllerTest, OrderPlaysTheNotesInTurnAndStartsAgainAfterAClear) {
    // The nine plays run without a frame between them, so earlier notes still sounding do not hold
    // back later ones. The row has eight files, and the ninth play wraps round to "01".
    std::vector<std::string> played;
    for (int i = 0; i < 9; ++i) played.push_back(playedFile("P003:014"));
    EXPECT_EQ(played, (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07", "08", "01"}));
    // The last play was "01", so the next choice in turn is "02", given here as a path and not as
    // a bare name.
    EXPECT_EQ(Common::sound.getSoundFilePath("P003:014", nullptr), "sound/02.mp3");

    // The stop has to be asked for separately, since a clear silences nothing. A null name keeps
    // no key, so the place in the order is lost and the next play begins at "01".
    Common::sound.stopAll();
    Common::sound.clearAllExcept(static_cast<const char*>(nullptr));
    EXPECT_EQ(playedFile("P003:014"), "01");
    EXPECT_TRUE(KQUtils::isEffectPlaying(record("P003:014").soundId)) << "registered again";
}

TEST_F(SoundControllerTest, NoRepetitionRandomNeverRepeatsTheLastFile) {
    for (long seed : {1L, 7L, 42L}) {
        // Fixed seeds make the `drand48` family repeat its sequence, so a failure can be run again
        // with the same draws.
        srand48(seed);
        std::string last;
        for (int i = 0; i < 12; ++i) {
            std::string file = playedFile("P031:015");
            ASSERT_FALSE(file.empty());
            EXPECT_NE(file, last) << "seed " << seed << " play " << i;
            last = file;
            EXPECT_EQ(Common::sound.play("P031:015"), -1) << "blocked by itself while it sounds";
            // The row blocks itself, so without this wait the next play would be refused and no
            // new file chosen.
            waitEnd("P031:015");
        }
        // With two files, never repeating the last one leaves no choice: whichever comes first,
        // the third play must return to it. No wait is needed, as this row does not block itself.
        std::string a = playedFile("P003:010"), b = playedFile("P003:010"), c = playedFile("P003:010");
        EXPECT_NE(a, b);
        EXPECT_EQ(a, c) << "two files alternate";
        // Drops the remembered last file and the running sounds, so the next seed starts from
        // nothing.
        Common::sound.stopAll();
        Common::sound.clearAllExcept(static_cast<const char*>(nullptr));
    }
}

TEST_F(SoundControllerTest, BlockersHoldKeysBackWhileABlockingKeySounds) {
    int praise = Common::sound.play("Common:girl_praise02");
    ASSERT_GT(praise, 0);
    EXPECT_EQ(Common::sound.play("Voice:girl_p003_01"), -1);
    EXPECT_EQ(Common::sound.findConParam("Voice:girl_p003_01"), nullptr) << "a blocked play makes no record";
    EXPECT_EQ(Common::sound.play("Common:girl_praise04"), -1);
    Common::sound.pause("Common:girl_praise02");
    EXPECT_EQ(Common::sound.play("Common:girl_praise04"), -1) << "paused still blocks";
    Common::sound.resume("Common:girl_praise02");
    waitEnd("Common:girl_praise02");
    // The voice is sounding when the praise starts on the next line, so blocking need not be
    // mutual: the praise holds back this voice, but the voice does not hold back the praise.
    EXPECT_GT(Common::sound.play("Voice:girl_p003_01"), 0);
    EXPECT_GT(Common::sound.play("Common:girl_praise04"), 0);

    // The finish group: boy_win00 holds the others back; names of no row block nothing.
    EXPECT_GT(Common::sound.play("Common:boy_win00"), 0);
    EXPECT_EQ(Common::sound.play("P023:003"), -1);
    // This key has no row, so it would give -1 with nothing sounding as well; it may stand in
    // blocker lists all the same.
    EXPECT_EQ(Common::sound.play("Common:boy_win02"), -1);
    EXPECT_EQ(Common::sound.findConParam("Common:boy_win02"), nullptr);
    EXPECT_GT(Common::sound.play("P031:016"), 0) << "P031:023 and P031:025 in its list are no rows";
    // It starts although "Common:boy_win00" still sounds, then holds back the boy's line, whose
    // blockers name both voices.
    EXPECT_GT(Common::sound.play("Voice:girl_p008_01"), 0);
    EXPECT_EQ(Common::sound.play("Voice:boy_p008_01"), -1);
}

TEST_F(SoundControllerTest, TimedPlayStopsOnTheTickPastItsDuration) {
    startTick();
    int id = Common::sound.play("P001:036");  // 3 s timed, its file lasts 4 s
    ASSERT_GT(id, 0);
    EXPECT_EQ(record("P001:036").state, ConParam::kTimed);
    // Thirty ticks bring the count to 3 s, which is not yet past the duration, so the sound goes
    // on. The 31st tick ends it, well before the file's own end at 4 s.
    step(30);
    EXPECT_TRUE(Common::sound.isPlaying("P001:036"));
    EXPECT_TRUE(KQUtils::isEffectPlaying(id));
    EXPECT_EQ(Common::sound.play("P001:036"), -1);
    step();
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(id));
    EXPECT_EQ(record("P001:036").state, ConParam::kDone);
    EXPECT_FALSE(Common::sound.isPlaying("P001:036"));
    EXPECT_GT(Common::sound.play("P001:036"), 0);
}

TEST_F(SoundControllerTest, PausedTimedPlayHoldsItsCountdown) {
    startTick();
    int id = Common::sound.play("P006:011");  // 1.5 s timed, file 2.5 s
    // Five ticks use 0.5 s of the 1.5 s. The 30 paused frames count for nothing, ten more after
    // the resume reach 1.5 s, and the eleventh goes past it. The file is longer, so the stop comes
    // from the countdown.
    step(5);
    Common::sound.pause("P006:011");
    EXPECT_TRUE(Common::sound.isPaused("P006:011"));
    EXPECT_FALSE(Common::sound.isPlaying("P006:011"));
    EXPECT_TRUE(KQUtils::isEffectPaused(id));
    step(30);
    // A pause leaves the state as it was, so the resume can carry on with the same countdown.
    EXPECT_EQ(record("P006:011").state, ConParam::kTimed);
    Common::sound.resume("P006:011");
    EXPECT_TRUE(Common::sound.isPlaying("P006:011"));
    step(10);
    EXPECT_TRUE(KQUtils::isEffectPlaying(id));
    step();
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(id));
}

TEST_F(SoundControllerTest, DelayedPlayStartsOnTheTickThatReachesItsDelay) {
    startTick();
    // Never sounded: -1, and isPlaying follows that id until the start.
    EXPECT_EQ(Common::sound.play("Common:uiOut", 0.0f, 0.3f, false, nullptr, 1.0f), -1);
    EXPECT_EQ(record("Common:uiOut").state, ConParam::kDelayed);
    step(2);
    EXPECT_FALSE(Common::sound.isPlaying("Common:uiOut"));
    step();
    int started = record("Common:uiOut").soundId;
    EXPECT_GT(started, 0);
    EXPECT_TRUE(Common::sound.isPlaying("Common:uiOut"));
    // `kDone` means the tick has nothing left to do for the key, not that the sound is over: it is
    // still playing here.
    EXPECT_EQ(record("Common:uiOut").state, ConParam::kDone);

    // A delayed play returns the previous id, and a delayed timed play goes on to be timed.
    const SoundTemplate* row = Table::Tem("Common:uiIn");
    int first = Common::sound.play("Common:uiIn");
    EXPECT_EQ(Common::sound.play("Common:uiIn", 0.2f, 0.2f, false, row, 1.0f), first);
    EXPECT_TRUE(Common::sound.isPlaying("Common:uiIn")) << "decided by the previous id";
    // Two ticks reach the 0.2 s delay, and the new sound replaces the old id. The 0.2 s duration
    // then counts from that start and is passed on the third tick.
    step(2);
    EXPECT_EQ(record("Common:uiIn").state, ConParam::kTimed);
    EXPECT_NE(record("Common:uiIn").soundId, first);
    step(3);
    EXPECT_EQ(record("Common:uiIn").state, ConParam::kDone);
}

TEST_F(SoundControllerTest, StopCancelsAndPauseHoldsADelayedStart) {
    startTick();
    Common::sound.play("Common:popup", 0.0f, 0.3f, false, nullptr, 1.0f);
    step();
    Common::sound.stop("Common:popup");
    // Ten ticks are far beyond the 0.3 s delay, so an id still at -1 proves the start was
    // cancelled and not just late.
    step(10);
    EXPECT_EQ(record("Common:popup").soundId, -1);
    EXPECT_EQ(record("Common:popup").state, ConParam::kDone);

    Common::sound.play("Common:popIn", 0.0f, 0.3f, false, nullptr, 1.0f);
    step();
    // Paused at 0.1 s of 0.3 s. After the resume the first tick gives 0.2 s and the second 0.3 s,
    // when the sound starts.
    Common::sound.pause("Common:popIn");
    step(10);
    EXPECT_EQ(record("Common:popIn").soundId, -1);
    Common::sound.resume("Common:popIn");
    step();
    EXPECT_EQ(record("Common:popIn").soundId, -1);
    step();
    EXPECT_GT(record("Common:popIn").soundId, 0);
}

TEST_F(SoundControllerTest, AbsentAndSilentKeys) {
    // A key without a row makes each call do nothing and leaves no record, so the count below
    // stays 0.
    EXPECT_EQ(Common::sound.play("Nope:001"), -1);
    EXPECT_EQ(Common::sound.findConParam("Nope:001"), nullptr);
    Common::sound.stop("Nope:001");
    Common::sound.pause("Nope:001");
    Common::sound.resume("Nope:001");
    EXPECT_FALSE(Common::sound.isPlaying("Nope:001"));
    EXPECT_FALSE(Common::sound.isPaused("Nope:001"));
    Common::sound.playBackgroundMusic("Nope:001", -1);
    EXPECT_EQ(KQUtils::getBackgroundMusicId(), -1);
    EXPECT_EQ(Common::sound.getConParamCount(), 0u);

    // A silent row also gives -1, but unlike an absent key it does get a record, already done and
    // without a sound id.
    EXPECT_EQ(Common::sound.play("Effect:eatstar"), -1);
    EXPECT_EQ(record("Effect:eatstar").state, ConParam::kDone);
    EXPECT_EQ(record("Effect:eatstar").soundId, -1);
    EXPECT_FALSE(Common::sound.isPlaying("Effect:eatstar"));
}

// Muting brings the effective volume to 0 but does not refuse the play, so code that goes by the
// id works the same with the sound off.
TEST_F(SoundControllerTest, MutedEffectsStillGiveIds) {
    KQUtils::setIsEffectMute(true);
    int id = Common::sound.play("Effect:cheer");
    EXPECT_GT(id, 0);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(id), 0.0f);
}

TEST_F(SoundControllerTest, ClearAllExceptKeepsTheListedKeysOnly) {
    int button = Common::sound.play("Common:button");
    Common::sound.play("Common:camera");
    Common::sound.play("P001:001");
    // The clear reaches both the controller's records and the effect registry, so each is checked
    // for the kept key and the dropped ones.
    Common::sound.clearAllExcept(std::vector<std::string>{"Common:button"});
    EXPECT_EQ(Common::sound.getConParamCount(), 1u);
    EXPECT_NE(Common::sound.findConParam("Common:button"), nullptr);
    EXPECT_GE(KQUtils::getEffectIndexByKey("button"), 0);
    EXPECT_EQ(KQUtils::getEffectIndexByKey("Common_camera"), -1);
    EXPECT_EQ(KQUtils::getEffectIndexByKey("P001_001"), -1);
    EXPECT_TRUE(KQUtils::isEffectPlaying(button)) << "the clear stops no sound";
    EXPECT_GT(Common::sound.play("Common:camera"), 0) << "a dropped key registers again";
}

TEST_F(SoundControllerTest, LoadCommonEffectPreloadsTheCommonSection) {
    Common::loadCommonEffect();
    EXPECT_EQ(Common::sound.getConParamCount(), 29u);
    for (const SoundTemplate* row : Table::Lis("Common")) {
        const ConParam* p = Common::sound.findConParam(row->key);
        ASSERT_NE(p, nullptr) << row->key;
        // Preloading registers the file but chooses nothing to play, hence the created state and
        // the placeholder name "none".
        EXPECT_EQ(p->state, ConParam::kCreated);
        EXPECT_EQ(p->effectKey, "none");
        EXPECT_GE(KQUtils::getEffectIndexByKey(KQUtils::getEffectKeyByFileName(row->files).c_str()), 0) << row->key;
    }
    // The lower-case section is not part of "Common", so its files stay unregistered.
    EXPECT_EQ(KQUtils::getEffectIndexByKey("common_star"), -1);
    EXPECT_EQ(KQUtils::getEffectIndexByKey("0001"), -1);
    EXPECT_FALSE(Common::sound.isTickScheduled()) << "preloading starts no tick";
}

TEST_F(SoundControllerTest, BackgroundMusicByKeyKeepsASharedFile) {
    Common::sound.playBackgroundMusic("BGM:p001_teaparty03", -1);
    int id = KQUtils::getBackgroundMusicId();
    ASSERT_GT(id, 0);
    // Both keys lead to the same file, so the music runs on under its old id and does not start
    // over.
    Common::sound.playBackgroundMusic("BGM:p003_windmill", -1);
    EXPECT_EQ(KQUtils::getBackgroundMusicId(), id);
    EXPECT_EQ(Common::sound.findConParam("BGM:p003_windmill"), nullptr) << "music makes no record";
    // A volume of -1 takes the row's own, 0.3 here. The 0.5 given further down overrides that
    // row's 1.0.
    Common::sound.playBackgroundMusic("common:loading", -1);
    EXPECT_NE(KQUtils::getBackgroundMusicId(), id);
    EXPECT_FLOAT_EQ(KQUtils::getBackgroundMusicVolume(), 0.3f);
    Common::sound.playBackgroundMusic("BGM:001", 0.5f);
    EXPECT_FLOAT_EQ(KQUtils::getBackgroundMusicVolume(), 0.5f);
    EXPECT_TRUE(AudioEngine::isLoop(KQUtils::getBackgroundMusicId())) << "the music loops whatever the row says";
}

TEST_F(SoundControllerTest, StopAllSparesTheMusic) {
    Common::sound.playBackgroundMusic("BGM:p004_gopherlost", -1);
    int music = KQUtils::getBackgroundMusicId();
    int a = Common::sound.play("P006:001");
    // Together with the paused loop this covers the two cases a plain stop of running sounds would
    // miss: a paused one, and one still waiting for its delay.
    Common::sound.play("Common:timeup", 0.0f, 0.5f, false, nullptr, 1.0f);
    Common::sound.pause("P006:001");
    Common::sound.stopAll();
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(a));
    EXPECT_FALSE(Common::sound.isPaused("P006:001"));
    EXPECT_EQ(record("Common:timeup").state, ConParam::kDone);
    EXPECT_TRUE(KQUtils::isEffectPlaying(music));
}

TEST_F(SoundControllerTest, FadeByKeyStopsAtTheEnd) {
    // A looped sound never ends by itself, so its end below can come only from the fade.
    int id = Common::sound.play("P006:002");  // looped
    bool done = false;
    Common::sound.setVolumeFadeTo("P006:002", 0.5f, 0.0f, 0.0f, true, [&] { done = true; });
    // At 0.3 s the 0.5 s fade is under way: the volume has dropped, but the callback has not run.
    // Five more frames take it to 0.8 s, past the end.
    step(3);
    EXPECT_LT(AudioEngine::getVolume(id), 1.0f);
    EXPECT_FALSE(done);
    step(5);
    EXPECT_TRUE(done);
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(id));
    EXPECT_EQ(record("P006:002").state, ConParam::kDone);

    // A key with no record fades nothing and still completes.
    bool doneToo = false;
    Common::sound.setVolumeFadeTo("common:loading2", 0.2f, 1.0f, 0.0f, false, [&] { doneToo = true; });
    // The callback writes to a local variable, so the fade must finish before the test returns.
    step(5);
    EXPECT_TRUE(doneToo);
}

TEST_F(SoundControllerTest, DestroyedControllerLeavesNoTick) {
    auto* controller = new Controller();
    controller->play("Common:button");
    EXPECT_TRUE(engine::Director::getInstance()->getScheduler()->isScheduled("RHAudioController.tick", controller));
    // Releases the only reference, which destroys the controller. From here the pointer serves
    // just to look up the schedule and must not be used to reach the object.
    controller->release();
    step(3);  // the tick must not run on the destroyed controller
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isScheduled("RHAudioController.tick", controller));
}

TEST_F(SoundControllerTest, SoundLogNamesTheTableKeyForPlaysDelaysAndMusic) {
    startTick();
    // Starting the tick played a button sound, which would otherwise be the first entry.
    engine::clearSoundLog();
    const unsigned start = engine::Director::getInstance()->getTotalFrames();
    Common::sound.play("Common:camera");
    Common::sound.play("Common:uiOut", 0.0f, 0.2f, false, nullptr, 0.6f);
    Common::sound.playBackgroundMusic("BGM:p004_gopherlost", -1);
    // The log follows the order of real starts: the delayed key was asked for second but comes
    // last, since it starts on the second tick, at 0.2 s.
    step(2);
    std::vector<engine::SoundLogEntry> log = engine::soundLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].key, "Common:camera") << "the table key, not the registry's bare name";
    EXPECT_EQ(log[0].frame, start);
    EXPECT_FALSE(log[0].music);
    EXPECT_EQ(log[1].key, "BGM:p004_gopherlost");
    EXPECT_TRUE(log[1].music);
    EXPECT_EQ(log[2].key, "Common:uiOut") << "a delayed start keeps its key";
    EXPECT_EQ(log[2].id, record("Common:uiOut").soundId);
    EXPECT_EQ(log[2].frame, start + 1) << "started inside the second step, with one more frame done";
    // The volume given with the request is kept through the delay and used at the start.
    EXPECT_FLOAT_EQ(log[2].volume, 0.6f);
}
