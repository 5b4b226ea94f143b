// The dress-up characters on the sample pack's skeletons and layouts and the engine clock:
// dressing from stored outfits, the figures each model number makes or refuses, the
// animations with their lengths, tracks and voices, the walk decisions over seeded draws,
// taps and drags on a figure, and following.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skin.h"
#include "play/characters/chef.h"
#include "play/characters/model.h"
#include "play/characters/model_tables.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"

using engine::Vec2;

namespace {

// Rounds to the nearest whole step at 60 steps a second, so 1.5 gives 90 and 0.6 gives 36. A plain
// cast could lose a step when the float product lands just below a whole number.
int frames(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
void wait(float seconds) { kqtest::step(frames(seconds)); }

// The two bracketed markers keep a missing slot apart from a slot that shows nothing, and a failed
// comparison prints them instead of dereferencing null.
std::string attachmentOf(Model* model, const std::string& slot) {
    engine::skel::Slot* found = model->getSkeleton()->findSlot(slot);
    if (!found) return "<no slot>";
    return found->getAttachment() ? found->getAttachment()->getName() : "<empty>";
}

// An empty string means the track is idle, which is how the tests check that an animation has
// ended or never began.
std::string playing(Model* model, int track) { return model->getSkeleton()->getPlayingAnimationName(track); }

// The dressing voices block one another while one plays: each check starts in silence.
void silence() {
    // Stopping the voices lets the next one start, and clearing the log keeps earlier keys out of
    // the exact counts made afterwards.
    engine::AudioEngine::stopAll();
    engine::clearSoundLog();
}

// Keeps log order and repeats, so the size of the result is the number of sounds logged, not the
// number of different keys.
std::vector<std::string> soundKeys() {
    std::vector<std::string> keys;
    for (const engine::SoundLogEntry& e : engine::soundLog()) keys.push_back(e.key);
    return keys;
}

class ChefTest : public ::testing::Test {
protected:
    // The seed is set after the scene is running, so draws made while it starts cannot shift the
    // sequence a test sees. Each test thus begins at clock 0 with the same random sequence and an
    // empty sound log.
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        useSearchPaths(false);
        scene = kqtest::runScene();
        engine::seedRandom(7);
        engine::clearSoundLog();
    }
    // With brokenFirst the fixture folder is searched before the sample pack: a file present in
    // both comes from the fixture, and one the fixture lacks still comes from the pack.
    static void useSearchPaths(bool brokenFirst) {
        std::vector<std::string> paths;
        if (brokenFirst) paths.push_back(kqtest::fixture("play/characters") + "/");
        paths.push_back(std::string(KQ_ASSETS) + "/");
        engine::FileUtils::getInstance()->setSearchPaths(paths);
    }
    template <typename T>
    T* add(T* node, const Vec2& at = Vec2(400, 200)) {
        // ASSERT_NE cannot stand here because it returns without a value, so the failure is
        // recorded and null is returned by hand.
        EXPECT_NE(node, nullptr);
        if (!node) return nullptr;
        node->setPosition(at);
        scene->addChild(node);
        // One step runs with the figure in the scene, so callers receive a node that has already
        // been through a frame.
        kqtest::step();
        return node;
    }

    engine::Scene* scene = nullptr;
};

// ---- dressing ----

struct OutfitRow {
    const char* name;
    int model;
    // Null leaves the store as it is and does not clear it. The row that expects all zeros
    // therefore has to come before the other girl row, since creating a figure also saves its
    // outfit.
    const char* stored;  // clothes:hat:shoes:addition
    // The indices expected after parsing. They are checked against the slots and again against the
    // string that creation writes back.
    int cloth, hat, shoes, addition;
    // Names written out by hand, so a wrong entry in the dress tables is caught here even though
    // the table loop further down would agree with it. They also pin the girl's crossed arms,
    // where slot arml2 shows armr1 and armr2 shows arml1.
    std::vector<std::pair<const char*, const char*>> slots;  // slot, attachment shown
};

TEST_F(ChefTest, CreationDressesEverySlotFromTheStoredOutfitAndSavesItAgain) {
    // In "3:1:2:4" the clothes are 3, the hat 1, the shoes 2 and the addition 4. Slot tour then
    // shows tour_01 from the hat while tour2 shows tour_04 from the addition, so two parts can
    // draw on the same piece family with different indices.
    const std::vector<OutfitRow> rows = {
        {"girl, all zeros", 8, nullptr, 0, 0, 0, 0,
         {{"bodyh", "girl/bodyh/bodyh_00"}, {"arml2", "girl/armr1/armr1_00"}, {"armr2", "girl/arml1/arml1_00"},
          {"hand", "girl/hand/hand_00"}, {"shoel2", "girl/shoel2/shoel2_00"}, {"toul2", "girl/toul/toul_00"}}},
        {"girl, mixed", 8, "3:1:2:4", 3, 1, 2, 4,
         {{"bodyh", "girl/bodyh/bodyh_03"}, {"arml2", "girl/armr1/armr1_03"}, {"armr2", "girl/arml1/arml1_03"},
          {"tour", "girl/tour/tour_01"}, {"shoer", "girl/shoer/shoer_02"}, {"tour2", "girl/tour/tour_04"},
          {"arml32", "girl/arml3/arml3_04"}}},
        {"boy, mixed", 9, "5:9:0:7", 5, 9, 0, 7,
         {{"bodyh", "boy/bodyh/bodyh_05"}, {"arml2", "boy/arml2/arml2_05"}, {"armr2", "boy/armr2/armr2_05"},
          {"hand", "boy/hand/hand_09"}, {"shoel", "boy/shoel/shoel_00"}, {"face", "boy/face/face_07"}}},
        // A field that cannot be read counts as 0, and that 0 is what is stored afterwards.
        {"boy, unreadable clothes", 9, "x:2:2:2", 0, 2, 2, 2, {{"bodys", "boy/bodys/bodys_00"}}},
    };
    for (const OutfitRow& row : rows) {
        SCOPED_TRACE(row.name);
        const bool girl = row.model == 8;
        const char* key = girl ? "girlEquip" : "boyEquip";
        // Must come before the creation below, because the figure reads its outfit while it is
        // being created.
        if (row.stored) engine::UserDefault::getInstance()->setStringForKey(key, row.stored);
        Chef* chef = Chef::create(row.model);
        ASSERT_NE(chef, nullptr);
        for (const auto& [slot, attachment] : row.slots) EXPECT_EQ(attachmentOf(chef, slot), attachment) << slot;

        // Every row of the part's table shows the piece of the stored index.
        struct Part {
            const DressTable& table;
            int index;
        };
        // This order differs from the stored string, which runs clothes, hat, shoes, addition.
        // Each index is paired with its own table, so the order here has no effect on the result.
        const Part parts[] = {{girl ? hatSlotNameGirl : hatSlotNameBoy, row.hat},
                              {girl ? shoeSlotNameGirl : shoeSlotNameBoy, row.shoes},
                              {girl ? clothSlotNameGirl : clothSlotNameBoy, row.cloth},
                              {girl ? addtionSlotNameGirl : addtionSlotNameBoy, row.addition}};
        const std::string sex = girl ? "girl" : "boy";
        for (const Part& part : parts) {
            for (size_t i = 0; i < part.table.count; ++i) {
                char want[96];
                // The base serves as both folder and file name, and the index is padded to two
                // digits: base bodyh with index 3 for the girl gives "girl/bodyh/bodyh_03".
                std::snprintf(want, sizeof want, "%s/%s/%s_%02d", sex.c_str(), part.table.rows[i].base,
                              part.table.rows[i].base, part.index);
                EXPECT_EQ(attachmentOf(chef, part.table.rows[i].slot), want);
            }
        }
        const std::string expected = std::to_string(row.cloth) + ":" + std::to_string(row.hat) + ":" +
                                     std::to_string(row.shoes) + ":" + std::to_string(row.addition);
        // Nothing in the loop asks for a save, so a match shows that creation alone wrote the
        // outfit. For "x:2:2:2" the store must now hold "0:2:2:2".
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(key), expected);
    }
}

TEST_F(ChefTest, SkinAndShadowFollowTheSex) {
    struct Row {
        int model;
        const char* skin;
        float shadowX, shadowY;
    };
    for (const Row& row : {Row{8, "girl", 1.0f, 0.6f}, Row{9, "boy", 0.6f, 0.35f}}) {
        SCOPED_TRACE(row.skin);
        Chef* chef = Chef::create(row.model);
        ASSERT_NE(chef, nullptr);
        KQSkeletonAnimation* skeleton = chef->getSkeleton();
        // Stops the test before the next line dereferences the skin.
        ASSERT_NE(skeleton->getSkeleton()->getSkin(), nullptr);
        EXPECT_EQ(skeleton->getSkeleton()->getSkin()->getName(), row.skin);
        EXPECT_EQ(skeleton->getParent(), chef);
        EXPECT_EQ(chef->getAnchorPoint(), Vec2::ZERO);
        KQSprite* shadow = chef->getShadow();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->getParent(), chef);
        EXPECT_FLOAT_EQ(shadow->getScaleX(), row.shadowX);
        EXPECT_FLOAT_EQ(shadow->getScaleY(), row.shadowY);
        // One step lower in local order than its sibling skeleton, so the shadow is drawn behind
        // the figure.
        EXPECT_EQ(shadow->getLocalZOrder(), skeleton->getLocalZOrder() - 1);
        EXPECT_EQ(shadow->getPosition(), skeleton->getPosition());
        chef->hideShadow();
        EXPECT_FALSE(shadow->isVisible());
        chef->showShadow();
        EXPECT_TRUE(shadow->isVisible());
        // No animation starts on its own.
        EXPECT_EQ(playing(chef, 0), "");
    }
}

TEST_F(ChefTest, APieceTheSkeletonLacksLeavesItsSlotAsItWas) {
    kqtest::LogCapture log;
    Chef* girl = Chef::create(8);
    ASSERT_NE(girl, nullptr);
    // A first change to a piece that exists gives the slots a value other than the initial 00.
    // That way a slot left alone by the failed change can be told from one that was reset.
    girl->changeCloth(4);
    girl->changeCloth(12);
    EXPECT_EQ(attachmentOf(girl, "bodyh"), "girl/bodyh/bodyh_04");
    EXPECT_EQ(attachmentOf(girl, "arml2"), "girl/armr1/armr1_04");
    // The game state refuses a page it cannot store: the 4 stays.
    EXPECT_EQ(GameSaveData::getInstance()->getSavedCloth(true), 4);
    // The refused piece is named in the log in full, built from the index 12 that was asked for.
    EXPECT_TRUE(log.contains("girl/bodyh/bodyh_12"));

    // A layout figure has none of the dressing slots.
    Chef* other = Chef::create(2);
    ASSERT_NE(other, nullptr);
    other->changeHat(3);
    EXPECT_EQ(attachmentOf(other, "body"), "body");
}

TEST_F(ChefTest, SexNamesAndIndexStubs) {
    struct Row {
        int model;
        const char* sex;
        const char* key1;
    };
    // Model 3 shows that the two strings are not interchangeable: outside the dress-up pair, one
    // answers "girl" while the other answers "boy".
    for (const Row& row : {Row{8, "girl", "girl"}, Row{9, "boy", "boy"}, Row{3, "girl", "boy"}}) {
        Chef* chef = Chef::create(row.model);
        ASSERT_NE(chef, nullptr) << row.model;
        EXPECT_STREQ(chef->getNpcSexIdx(), row.sex) << row.model;
        EXPECT_STREQ(chef->getKey1String(), row.key1) << row.model;
    }
    Chef* girl = Chef::create(8);
    girl->changeHat(5);
    EXPECT_EQ(girl->getHatIndex(), 0);
    EXPECT_TRUE(girl->isDressed(0));
    EXPECT_FALSE(girl->isDressed(5));
}

// ---- figures by model number ----

TEST_F(ChefTest, LayoutFiguresZeroToSixPlayIdleOnTheirModelSkeleton) {
    for (int n = 0; n <= 6; ++n) {
        SCOPED_TRACE(n);
        Model* model = Model::create(n);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->getLayout(), nullptr);
        // Layout figures sit 11 rows into the file table, so figure 3 takes its layout from row 14
        // and figures 0 to 6 use rows 11 to 17.
        EXPECT_EQ(model->getLayout()->getJsonFileName(), modelFileTable[n + 11][0]);
        // Compares pointers: the model must drive the skeleton that sits inside its layout, not a
        // second copy of it.
        EXPECT_EQ(model->getSkeleton(), model->getLayout()->getSubSkeleton("model_sk"));
        EXPECT_EQ(model->getShadow(), nullptr);
        EXPECT_EQ(model->getModelNO(), n);
        EXPECT_EQ(playing(model, 0), "aniIdle");
        EXPECT_TRUE(model->getSkeleton()->isAnimationLoop(0));
    }
}

TEST_F(ChefTest, NumbersWithoutAFigureAndFilesThatDoNotLoadGiveNull) {
    kqtest::LogCapture log;
    // With the offset of 11 used for layouts, -12 would land on row -1 and -1 on row 10, which
    // lies inside the table. A check on the row alone would let -1 through, so the model number
    // itself has to be refused.
    for (int n : {7, 10, 11, 17, 18, -1, -12, 1 << 30}) {
        EXPECT_EQ(Model::create(n), nullptr) << n;
        EXPECT_EQ(Chef::create(n), nullptr) << n;
    }
    EXPECT_TRUE(log.contains("no layout figure for model 7", "KQUtils"));

    struct Row {
        int model;
        bool alternate;
        const char* skeleton;  // nullptr: refused
        bool visible;
    };
    // With the second argument the number picks a skeleton file directly. Number 0 gives
    // haiou01.json here, while Model::create(0) builds a layout figure, and number 11 without the
    // alternate meets the layout file of figure 0 and is refused.
    const Row rows[] = {
        {8, false, "game/skeleton/MC/Nela.json", true},
        {0, false, "game/skeleton/npc/haiou/haiou01.json", true},
        {11, true, "game/skeleton/npc/alien/alien02.json", false},
        {8, true, nullptr, false},    // no alternate
        {9, true, nullptr, false},
        {11, false, nullptr, false},  // a layout file is no skeleton
        {1, false, nullptr, false},   // not in the pack
        {18, false, nullptr, false},
        {-1, true, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.model) + (row.alternate ? " alternate" : ""));
        Model* model = Model::create(row.model, row.alternate);
        if (!row.skeleton) {
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->getSkeleton()->getSkeletonDataFile(), row.skeleton);
        // The alternate skeleton of model 11 loads and plays but starts hidden, so a caller has to
        // show it.
        EXPECT_EQ(model->isVisible(), row.visible);
        // This holds for model 8 too: the shadow comes with Chef::create(8), not with a plain
        // model of the same number.
        EXPECT_EQ(model->getShadow(), nullptr);
        EXPECT_EQ(playing(model, 0), "aniIdle");
    }
}

TEST_F(ChefTest, ALayoutWithoutModelSkeletonGivesNull) {
    // Figure 0 now finds the fixture's layout first, which has no model_sk. SetUp puts the normal
    // paths back before the next test.
    useSearchPaths(true);
    kqtest::LogCapture log;
    EXPECT_EQ(Model::create(0), nullptr);
    EXPECT_TRUE(log.contains("no skeleton model_sk"));
    // Figure 1 still loads, which ties the failure above to that one layout and not to the changed
    // search paths.
    EXPECT_NE(Model::create(1), nullptr);
}

// ---- animations ----

TEST_F(ChefTest, AnimationsReturnTheirLengthOnTheirTrack) {
    struct Row {
        const char* name;
        std::function<float(Chef*)> run;
        // A set, because happy and rest pick one of several animations at random and each of the
        // listed names is a correct outcome.
        std::set<std::string> animations;
        bool loop;
    };
    const std::vector<Row> rows = {
        {"walk", [](Chef* c) { return c->playAniWalk(); }, {"aniWalk"}, true},
        {"run", [](Chef* c) { return c->playAniRun(); }, {"aniRan"}, true},
        {"happy", [](Chef* c) { return c->playAniHappy(); }, {"aniHappy01", "aniHappy02"}, false},
        {"special", [](Chef* c) { return c->playAniSpecial(false); }, {"aniSpecial"}, false},
        {"angry", [](Chef* c) { return c->playAniAngry(false); }, {"aniAngry"}, false},
        {"happy01", [](Chef* c) { return c->playAniHappy01(false); }, {"aniHappy01"}, false},
        {"happy02", [](Chef* c) { return c->playAniHappy02(false); }, {"aniHappy02"}, false},
        {"rest", [](Chef* c) { return c->playAniRest(); },
         {"aniSpecial", "aniAngry", "aniHappy01", "aniHappy02"}, false},
        {"idle back", [](Chef* c) { return c->playAniIdleBack(); }, {"aniIdle"}, true},
        {"idle front", [](Chef* c) { return c->playAniIdleFront(); }, {"aniIdle"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh figure for each row, since walk and rest return 0 when the figure is already in
        // that state.
        Chef* chef = add(Chef::create(9));
        const float seconds = row.run(chef);
        const std::string name = playing(chef, 0);
        EXPECT_EQ(row.animations.count(name), 1u) << name;
        // The length is compared with the animation found on track 0, so the check also holds for
        // the moves that choose at random.
        EXPECT_FLOAT_EQ(seconds, chef->getSkeleton()->getAnimation(name)->getDuration());
        EXPECT_EQ(chef->getSkeleton()->isAnimationLoop(0), row.loop);
        chef->removeFromParent();
    }
}

TEST_F(ChefTest, WalkAndRestDoNothingInTheirOwnStateAndRestVoicesOnlyTheGirl) {
    Chef* boy = add(Chef::create(9));
    EXPECT_GT(boy->playAniWalk(), 0);
    EXPECT_EQ(boy->getWalkState(), Chef::kWalking);
    // A second walk returns 0 because no animation is started, yet the new speed is still applied
    // to the one already playing.
    EXPECT_EQ(boy->playAniWalk(1.5f), 0);
    EXPECT_FLOAT_EQ(boy->getSkeleton()->getTimeScale(), 1.5f);
    boy->resetTimeScale();
    EXPECT_FLOAT_EQ(boy->getSkeleton()->getTimeScale(), 1);
    EXPECT_GT(boy->playAniRest(), 0);
    EXPECT_EQ(boy->getWalkState(), Chef::kResting);
    EXPECT_EQ(boy->playAniRest(), 0);
    // Clears the walk state together with the track. Without that reset a later rest would count
    // as already running and return 0.
    boy->stopAllAni();
    EXPECT_EQ(boy->getWalkState(), Chef::kWalkNone);
    EXPECT_EQ(playing(boy, 0), "");
    EXPECT_TRUE(soundKeys().empty());

    // The girl's rest always speaks, with one of the two keys of the move chosen.
    const std::set<std::string> voices = {"P051:004", "P031:016", "P031:019", "P031:014",
                                          "P031:017", "P031:015", "P031:018"};
    Chef* girl = add(Chef::create(8));
    // Several rounds, because each rest draws its move anew. Stopping first takes the girl out of
    // the resting state, and the silence lets the new voice play.
    for (int i = 0; i < 12; ++i) {
        silence();
        girl->stopAllAni();
        ASSERT_GT(girl->playAniRest(), 0);
        const std::vector<std::string> keys = soundKeys();
        // Exactly one voice per rest, and the assertion also guards the keys[0] read below.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(voices.count(keys[0]), 1u) << keys[0];
    }
}

TEST_F(ChefTest, VoicedMovesPlayTheirKeys) {
    Chef* girl = add(Chef::create(8));
    Chef* boy = add(Chef::create(9));
    struct Row {
        const char* name;
        std::function<void()> run;
        // The acceptable keys for the move. Where two are listed one of them is drawn, so either
        // may appear, but just one sound is logged.
        std::set<std::string> keys;
    };
    const std::vector<Row> rows = {
        {"special", [&] { girl->playAniSpecial(true); }, {"P051:004"}},
        {"angry", [&] { boy->playAniAngry(true); }, {"P031:016", "P031:019"}},
        {"happy01", [&] { boy->playAniHappy01(true); }, {"P031:014", "P031:017"}},
        {"happy02", [&] { girl->playAniHappy02(true); }, {"P031:015", "P031:018"}},
        {"cloth, girl", [&] { girl->sayClothEffect(); }, {"P031:024"}},
        {"cloth, boy", [&] { boy->sayClothEffect(); }, {"P031:022"}},
        {"in, girl", [&] { girl->sayInEffect(); }, {"P031:014"}},
        {"in, boy", [&] { boy->sayInEffect(); }, {"P031:017"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        silence();
        row.run();
        const std::vector<std::string> keys = soundKeys();
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(row.keys.count(keys[0]), 1u) << keys[0];
    }
    // Keys the table lacks play nothing and break nothing.
    engine::clearSoundLog();
    girl->sayNameEffect();
    boy->sayHiEffect();
    EXPECT_TRUE(soundKeys().empty());
}

TEST_F(ChefTest, AnAnimationByNameGoesBackToIdleAfterItsLoops) {
    Chef* girl = add(Chef::create(8));
    // Idle is started first so that the checks below can show track 0 being emptied while the
    // named animation runs on track 1.
    girl->playAniIdle();
    girl->playAnimateByName("aniHappy01", 2);  // 1.0 s a loop
    EXPECT_EQ(playing(girl, 1), "aniHappy01");
    EXPECT_EQ(playing(girl, 0), "");
    // Two loops of 1.0 s end at 2.0 s. At 1.5 s the second loop is still running, and the further
    // 0.6 s brings the clock to 2.1 s, just past the end, where idle returns on track 0.
    wait(1.5f);
    EXPECT_EQ(playing(girl, 1), "aniHappy01");
    wait(0.6f);
    EXPECT_EQ(playing(girl, 1), "");
    EXPECT_EQ(playing(girl, 0), "aniIdle");

    // A count below 1 keeps looping; an unknown name changes nothing.
    girl->playAnimateByName("aniAngry", 0);
    wait(6);
    EXPECT_EQ(playing(girl, 1), "aniAngry");
    girl->playAnimateByName("noSuchAnimation", 1);
    EXPECT_EQ(playing(girl, 1), "aniAngry");
}

TEST_F(ChefTest, IdleFrontDrawsItsNextMoveAtEachEnd) {
    Chef* girl = add(Chef::create(8));
    girl->playAniIdleFront();
    std::set<std::string> seen;
    // 3600 steps are one minute of play, enough for several draws. The seed set in SetUp makes the
    // outcome repeatable.
    for (int i = 0; i < 60 * 60; ++i) {
        kqtest::step();
        seen.insert(playing(girl, 0));
    }
    // A step may fall where track 0 holds nothing, and that empty name is not a move. Erasing it
    // is harmless if it was never seen.
    seen.erase("");
    EXPECT_EQ(seen, (std::set<std::string>{"aniIdle", "aniSpecial01", "aniSpecial02"}));
}

TEST_F(ChefTest, FacingMirrorsTheSkeleton) {
    Chef* girl = add(Chef::create(8));
    girl->setToLeft();
    // The mirroring is done on the skeleton's own X scale, and turnSide flips whichever side is
    // current.
    EXPECT_FLOAT_EQ(girl->getSkeleton()->getScaleX(), -1);
    EXPECT_TRUE(girl->getIsLeft());
    girl->turnSide();
    EXPECT_FLOAT_EQ(girl->getSkeleton()->getScaleX(), 1);
    EXPECT_FALSE(girl->getIsLeft());
    girl->turnSide();
    EXPECT_TRUE(girl->getIsLeft());
}

// ---- walking ----

TEST_F(ChefTest, PathsNeverBreakTheirRulesOverManyDraws) {
    Chef* chef = Chef::create(9);
    ASSERT_NE(chef, nullptr);
    std::set<int> firsts;
    // The starts cover every earlier path from 1 to 5, and 0, which stands for no earlier path.
    for (int start : {0, 3, 4, 5, 1, 2}) {
        SCOPED_TRACE(start);
        chef->setPrePath(start);
        std::set<int> reached;
        for (int i = 0; i < 3000; ++i) {
            // Read before the draw, because getPath stores its result as the new previous path and
            // the rules below compare the two.
            const int previous = chef->getPrePath();
            const int path = chef->getPath();
            ASSERT_GE(path, 1);
            ASSERT_LE(path, 5);
            ASSERT_NE(path, previous);
            // Together with the next rule this fixes the possible moves: from 1 or 2 to 3, 4 or 5,
            // from 4 or 5 to 1, 2 or 3, and from 3 to anything but 3. After 0 the paths 1 and 2
            // are barred as well.
            if (path <= 2) {
                ASSERT_GE(previous, 3);
            }
            if (path >= 4) {
                ASSERT_LE(previous, 3);
            }
            ASSERT_EQ(chef->getIsFront(), path <= 3);
            ASSERT_EQ(chef->getPrePath(), path);
            if (i == 0 && start == 0) firsts.insert(path);
            reached.insert(path);
        }
        EXPECT_EQ(reached.size(), 5u);
    }
    // A new character's first path is 3, 4 or 5.
    for (int i = 0; i < 200; ++i) {
        chef->setPrePath(0);
        firsts.insert(chef->getPath());
    }
    EXPECT_EQ(firsts, (std::set<int>{3, 4, 5}));
}

TEST_F(ChefTest, ChangingPathGetsLikelierAfterEachRefusal) {
    Chef* chef = Chef::create(8);
    ASSERT_NE(chef, nullptr);
    // Neither a different event name nor null may count as a refusal, so the chance has to be
    // still 0.3 afterwards.
    EXPECT_FALSE(chef->canChangePath("np_rest"));
    EXPECT_FALSE(chef->canChangePath(nullptr));
    EXPECT_FLOAT_EQ(chef->getChangePathChance(), 0.3f);
    int refusals = 0;
    int afterTwo = 0;
    for (int i = 0; i < 2000; ++i) {
        const bool yes = chef->canChangePath("nP_sp");
        // The counter holds the refusals before this call. The chance climbs 0.3, 0.65, 1.0, so a
        // third refusal in a row is impossible, and a yes takes it back to 0.3.
        if (refusals == 2) {
            ++afterTwo;
            ASSERT_TRUE(yes) << "after two refusals the chance is 1.0";
        }
        refusals = yes ? 0 : refusals + 1;
        ASSERT_FLOAT_EQ(chef->getChangePathChance(), 0.3f + 0.35f * static_cast<float>(refusals));
    }
    // Guards against an empty proof: the assertion in the loop means something only if two
    // refusals in a row did occur.
    EXPECT_GT(afterTwo, 0);
}

TEST_F(ChefTest, RestComesOnlyAfterTenStepsAndAtEverySecondRestEvent) {
    Chef* chef = Chef::create(8);
    ASSERT_NE(chef, nullptr);
    for (int round = 0; round < 50; ++round) {
        int calls = 0;
        while (!chef->canRest()) ++calls;
        // The counter holds the refusals before the first yes, so at least ten calls must fail
        // each time. The yes sets the step count back to 0 and the next round starts equal.
        ASSERT_GE(calls, 10) << "round " << round;
        ASSERT_EQ(chef->getWalkStepCount(), 0);
    }

    // Rest events alternate between yes and no, starting with a yes. A different event in between
    // makes the next rest event a yes again.
    EXPECT_TRUE(chef->canRest("np_rest"));
    EXPECT_FALSE(chef->canRest("np_rest"));
    EXPECT_TRUE(chef->canRest("np_rest"));
    EXPECT_FALSE(chef->canRest("nP_sp"));  // re-arms
    EXPECT_TRUE(chef->canRest("np_rest"));
    EXPECT_FALSE(chef->canRest("np_rest"));

    // A rest event takes five steps off the count, never below 0.
    for (int i = 0; i < 7; ++i) ASSERT_FALSE(chef->canRest());
    // The last rest event was refused, so this one is accepted. It takes 5 from the 7 steps just
    // counted and leaves 2.
    ASSERT_TRUE(chef->canRest("np_rest"));
    EXPECT_EQ(chef->getWalkStepCount(), 2);
    // The rest event before this was accepted, so without another event in between the next would
    // be refused. With at most a few steps counted, taking off 5 stops at 0.
    chef->canRest("other");
    ASSERT_TRUE(chef->canRest("np_rest"));
    EXPECT_EQ(chef->getWalkStepCount(), 0);
}

// ---- touches and following ----

TEST_F(ChefTest, ADragOfTwentyUnitsEndsTheTouchAndNeverMovesTheFigure) {
    Chef* girl = add(Chef::create(8));
    std::vector<int> clicks;
    girl->setChefClickCallBack([&](int v) { clicks.push_back(v); });
    // The point is measured from the skeleton's rectangle in world space, so it stays on the
    // figure wherever the scene places it.
    const Vec2 at = girl->getSkeleton()->getContentRectInWorld().origin + Vec2(70, 150);
    const Vec2 before = girl->getSkeleton()->getPosition();

    // Has to run before the shorter drag, since a completed tap disables the skeleton. At 20 units
    // the touch is dropped without a click, while the 19 units below still count as a tap.
    kqtest::drag(at, at + Vec2(20, 0), 4);
    kqtest::step(2);
    EXPECT_EQ(girl->getSkeleton()->getPosition(), before);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(girl->getSkeleton()->isTouching());

    kqtest::drag(at, at + Vec2(19, 0), 4);
    kqtest::step(2);
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(girl->getSkeleton()->getPosition(), before);
    // After the tap the figure takes no more touches.
    EXPECT_FALSE(girl->getSkeleton()->isEnabled());
    kqtest::tap(at);
    EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(ChefTest, AFollowerKeepsToItsPointBesideTheLeader) {
    Chef* girl = add(Chef::create(8), Vec2(300, 100));
    Chef* boy = add(Chef::create(9), Vec2(0, 0));
    girl->addFollow(boy);
    girl->setPosition(Vec2(500, 150));
    girl->setScale(1.5f);
    // The follower is placed while the clock steps, not inside setPosition or setScale, so its
    // position is read only after stepping.
    kqtest::step(2);
    const Vec2 offset = boy->getPosition() - Vec2(500, 150);
    // The absolute value leaves open on which side the follower stands. The distance grows with
    // the leader: 200 at scale 1.5 gives 300.
    EXPECT_NEAR(std::fabs(offset.x), 300, 0.01);  // 200 at the leader's scale
    EXPECT_NEAR(offset.y, 0, 0.01);
    EXPECT_FLOAT_EQ(boy->getScaleX(), 1.5f);
    girl->addFollow(nullptr);
}

}  // namespace
