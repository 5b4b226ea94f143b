// The finish dialog on the sample pack, through the scene harness on the engine clock: the
// worked example of a level-up from the bar's first value to the new clothes and the stored
// keys; stored levels and experience against the experience won (top level, exact need,
// damaged values); every level's clothes; tables that grant fewer clothes; skin and voice by
// the stars; icon fitting; the close button, the back key and the unwired handlers; and
// layouts that lack a node.
//
// The dialog runs on frames of 1/240 s (so chained steps, each starting on the frame after
// the one before, add little); times are compared within 0.03 s.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_host_actions.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/nodes/progress_timer.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skin.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/interaction.h"
#include "support/gestures.h"
#include "support/scene_harness.h"
#include "support/shell_support.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
using kqtest::SceneHarness;

namespace {

// A number no scene uses (90 to 92 belong to the shell's and the harness's test scenes).
constexpr int kStageScene = 93;
constexpr float kDt = 1.0f / 240;
constexpr double kTolerance = 0.03;
constexpr float kBarTolerance = 1e-3f;
// A stored value no case writes: "absent".
constexpr int kAbsent = -12345;

Node* createStage(void*) {
    KQLayer* root = KQLayer::create();
    root->setName("finishStage");
    return root;
}
PLoader s_stageRecord(kStageScene, createStage, nullptr);

std::string levelText(int level) { return MessageTemplate::getText("common:level") + std::to_string(level); }

// What the dialog showed in one frame, at t seconds after show().
struct Sample {
    double t = 0;
    float bar = 0;
    std::string label;
    bool barLayerShown = false;
    float barLayerScale = 0;
    bool barLayerShowing = false;  // its show preset runs
    bool closeShown = false;
    bool closeEnabled = false;
    bool prizeShown[4] = {};
    bool iconShown[4] = {};
    float prizeTime[4] = {};  // of the holder's track 0: 0 while held at its first frame
    float contentY = 0;
    int mask = 0;
};

struct Trace {
    std::vector<Sample> samples;
    double showAt = 0;

    // The first time at or after `after` that pred holds; -1 when it never did.
    double first(const std::function<bool(const Sample&)>& pred, double after = -1) const {
        for (const Sample& s : samples)
            if (s.t >= after && pred(s)) return s.t;
        return -1;
    }
    const Sample& last() const { return samples.back(); }
    // The first sample at or after t (the last one when none is).
    const Sample& at(double t) const {
        for (const Sample& s : samples)
            if (s.t >= t - 1e-6) return s;
        return samples.back();
    }
    // The engine time of the first start of a key since show(), relative to show(); -1 when none.
    double soundAt(const std::string& key) const {
        // The log keeps whole milliseconds.
        for (const SoundLogEntry& e : soundLog())
            if (e.key == key && static_cast<double>(e.ms) / 1000 >= showAt - 2e-3)
                return std::max(0.0, static_cast<double>(e.ms) / 1000 - showAt);
        return -1;
    }
    // The end of the bar's show preset: the bar run starts there.
    double barRunStart() const {
        const double in = first([](const Sample& s) { return s.barLayerShown; });
        return first([](const Sample& s) { return s.barLayerShown && !s.barLayerShowing; }, in);
    }
};

int soundCount(const std::string& key) {
    int n = 0;
    for (const SoundLogEntry& e : soundLog()) n += e.key == key;
    return n;
}

std::vector<std::string> levelEvents(SceneHarness& h) {
    std::vector<std::string> out;
    for (const HostCall& c : h.host()->callsFor(KQHostActionAnalyticsEvent))
        if (c.text.rfind("level,", 0) == 0) out.push_back(c.text);
    return out;
}

void clearFinishKeys() {
    UserDefault* store = UserDefault::getInstance();
    for (const char* key : {"npcExp", "npcLevel", "haveNewEquip", "girlNewShowIdx", "boyNewShowIdx"})
        store->deleteValueForKey(key);
}

class PopFinishTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<SceneHarness>();
        ASSERT_TRUE(harness->launch() && harness->runToHome() && harness->enterScene(kStageScene));
    }

    // Stores the level and experience (kAbsent: none stored), sets the stars and
    // the experience won, and adds a new dialog to the running scene.
    PopFinish* open(int level, int exp, int won, int stars = 3, eFinishType kind = eFinishTypeNormal,
                    const std::string& text = "") {
        clearFinishKeys();
        if (level != kAbsent) UserDefault::getInstance()->setIntegerForKey("npcLevel", level);
        if (exp != kAbsent) UserDefault::getInstance()->setIntegerForKey("npcExp", exp);
        GameSaveData::getInstance()->setScore(stars);
        GameSaveData::getInstance()->setGotExp(won);
        PopFinish* dialog = PopFinish::create(kind, text);
        if (dialog) Director::getInstance()->getRunningScene()->addChild(dialog, PopFinish::kZOrder);
        return dialog;
    }

    void close(PopFinish* dialog) {
        dialog->removeFromParent();
        Common::sound.stopAll();
        harness->step();
    }

    // Shows the dialog and records every frame until the close button has been enabled
    // for a few frames, or until pred, or the bound.
    Trace play(PopFinish* dialog, double bound = 14, const std::function<bool(const Sample&)>& until = nullptr) {
        Trace run;
        run.showAt = Clock::seconds();
        dialog->show();
        KQLayerJson* layout = dialog->getLayout();
        double enabledAt = -1;
        while (Clock::seconds() - run.showAt < bound) {
            kqtest::step(1, kDt);
            Sample s;
            s.t = Clock::seconds() - run.showAt;
            s.bar = dialog->getBar()->getPercentage();
            s.label = dialog->getLevelLabel()->getString();
            s.barLayerShown = dialog->getProgressLayer()->isVisible();
            s.barLayerScale = dialog->getProgressLayer()->getScale();
            s.barLayerShowing = Interaction::isShow(dialog->getProgressLayer());
            s.closeShown = dialog->getCloseButton()->isVisible();
            s.closeEnabled = dialog->getCloseButton()->isEnabled();
            for (int i = 0; i < 4; ++i) {
                KQSkeletonAnimation* holder = layout->getSubSkeleton("itemSke0" + std::to_string(i + 1));
                s.prizeShown[i] = holder->isVisible();
                s.prizeTime[i] = holder->getCurrent(0) ? holder->getCurrent(0)->getTime() : -1;
                s.iconShown[i] = layout->getSubNode("icon0" + std::to_string(i + 1))->isVisible();
            }
            s.contentY = layout->getPositionY();
            s.mask = dialog->getMaskLayer()->getOpacity();
            run.samples.push_back(s);
            if (until && until(s)) break;
            if (s.closeShown && s.closeEnabled && enabledAt < 0) enabledAt = s.t;
            if (enabledAt >= 0 && s.t - enabledAt > 0.1) break;
        }
        return run;
    }

    // The way home after a close with -1: the loading screen's target once a home scene is
    // registered, else the loading screen's refusal naming it.
    void expectWentHome(const kqtest::LogCapture& log) {
        EXPECT_TRUE(GameSaveData::getInstance()->getIsBackGame());
        if (PLoader::getLoader(Loading::kHomeGameNumber)) {
            Loading* loading = nullptr;
            harness->runUntil([&loading] { return (loading = kqtest::runningLoading()) != nullptr; }, 3,
                              "the loading screen");
            ASSERT_NE(loading, nullptr);
            EXPECT_EQ(loading->getGameNumber(), Loading::kHomeGameNumber);
        } else {
            EXPECT_TRUE(log.contains("no scene registered for game 20")) << "no change to the home scene was asked";
        }
    }

    std::unique_ptr<SceneHarness> harness;
};

KQSprite* icon(PopFinish* dialog, int i) { return dialog->getLayout()->getSubSprite("icon0" + std::to_string(i)); }

}  // namespace

// Need 150 at level 1 with 100 stored, 80 won, need 200 at level 2: the bar starts at
// 70.276, fills in 1 s, drops at 1.3 s and ends at 24.204 at 1.75 s after its run began;
// the bar layer shrinks from 2.05 s, then the level's clothes come in, last the close button.
TEST_F(PopFinishTest, WorkedExampleRunsFromTheBarToTheNewClothes) {
    PopFinish* dialog = open(1, 100, 80, 3);
    ASSERT_NE(dialog, nullptr);

    // Everything is stored before anything shows.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_NEAR(dialog->getBar()->getPercentage(), 70.276f, kBarTolerance);
    EXPECT_EQ(dialog->getLevelLabel()->getString(), levelText(1));
    EXPECT_EQ(harness->storedInt("npcLevel"), 2);
    EXPECT_EQ(harness->storedInt("npcExp"), 30);
    EXPECT_TRUE(harness->storedBool("haveNewEquip"));
    EXPECT_EQ(harness->storedInt("girlNewShowIdx"), 3);
    EXPECT_EQ(harness->storedInt("boyNewShowIdx"), 3);
    EXPECT_EQ(harness->storedString("girlNewCloths"), "0:9:10");
    EXPECT_EQ(harness->storedString("boyNewCloths"), "0:9:10");
    EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), 0);
    EXPECT_EQ(levelEvents(*harness), std::vector<std::string>{"level,level_2"});

    // Level 2 grants a "cloth" (larger than the 110 x 110 icon box both ways, 150 x 130) and
    // a "head" (only wider, 130 x 90).
    const char* files[] = {"game/p031_cloth/cloth/cloth_g/03.png", "game/p031_cloth/cloth/head_g/03.png",
                           "game/p031_cloth/cloth/cloth_b/03.png", "game/p031_cloth/cloth/head_b/03.png"};
    const float scales[] = {110.0f / 150, 110.0f / 130, 110.0f / 150, 110.0f / 130};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(icon(dialog, i)->getSpriteFileName(), files[i - 1]) << i;
        EXPECT_NEAR(icon(dialog, i)->getScale(), scales[i - 1], 1e-4f) << i;
    }

    clearSoundLog();
    const Trace run = play(dialog);
    ASSERT_FALSE(run.samples.empty());
    const float window = Director::getInstance()->getWinSize().height;
    // The base's show of kind 6: the content drops in from above the window, and the mask
    // fades in once (the extended show would hold it at 0 for another 0.5 s).
    EXPECT_GT(run.samples.front().contentY, window);
    const double settled = run.first([](const Sample& s) { return s.mask >= 150; });
    EXPECT_NEAR(settled, 0.5, kTolerance);
    EXPECT_NEAR(run.first([](const Sample& s) { return std::fabs(s.contentY - 384) < 0.5f; }), 0.5, kTolerance);
    EXPECT_GE(run.soundAt("Common:popup"), 0);
    EXPECT_NEAR(run.soundAt("Effect:cheer"), PopFinish::kHeadDelay, kTolerance);

    // The bar run starts when the bar layer's show preset ends, with the filling sound.
    const double start = run.soundAt(PopFinish::kStarSound);
    ASSERT_GT(start, 0);
    EXPECT_NEAR(run.barRunStart(), start, kTolerance);
    EXPECT_EQ(soundCount(PopFinish::kStarSound), 1);
    const double full = run.first([](const Sample& s) { return s.bar >= 100 - kBarTolerance; });
    // The drop to 10.828 and the start of the second run share a frame.
    const double drop = run.first([](const Sample& s) { return s.bar < 50; }, full);
    EXPECT_NEAR(run.at(drop).bar, 10.828f, 0.2f);
    const double end = run.first([](const Sample& s) { return std::fabs(s.bar - 24.204f) < kBarTolerance; }, drop);
    const double shrink = run.first([](const Sample& s) { return s.barLayerScale < 0.999f; }, end);
    const double prizes = run.first([](const Sample& s) { return s.prizeShown[0]; });
    const double closeIn = run.first([](const Sample& s) { return s.closeShown; });
    EXPECT_NEAR(full - start, 1.0, kTolerance);
    EXPECT_NEAR(drop - start, 1.3, kTolerance);
    EXPECT_NEAR(end - start, 1.75, kTolerance);
    EXPECT_NEAR(shrink - start, 2.05, kTolerance);
    // The shrink takes 0.5 s; the close button comes 1 s after the prizes.
    EXPECT_NEAR(prizes - shrink, 0.5, kTolerance);
    EXPECT_NEAR(closeIn - prizes, PopFinish::kCloseButtonDelay, kTolerance);
    // The label shows the new level from the drop on.
    EXPECT_EQ(run.at(drop - 1.0 / 60).label, levelText(1));
    EXPECT_EQ(run.at(drop).label, levelText(2));
    EXPECT_NEAR(run.last().bar, 24.204f, kBarTolerance);
    EXPECT_FALSE(Common::sound.isPlaying(PopFinish::kStarSound)) << "the filling sound stops with the bar";
    EXPECT_FALSE(run.last().barLayerShown);

    // Each holder starts its animation 0.125 s after the one before; the icons come with it.
    for (int i = 0; i < 4; ++i) {
        const double moving = run.first([i](const Sample& s) { return s.prizeTime[i] > 0; });
        EXPECT_NEAR(moving - prizes, i * PopFinish::kPrizeStep, kTolerance) << i;
        EXPECT_TRUE(run.last().iconShown[i]) << i;
        EXPECT_NEAR(run.soundAt("Effect:cheer" + std::to_string(i + 1)), prizes, kTolerance) << i;
    }
    EXPECT_NEAR(run.soundAt("P021:001"), prizes, kTolerance);
    // Holders hang 50 below the head's bones, icons on the holders' bone "guadian5".
    KQSkeletonAnimation* head = dialog->getLayout()->getSubSkeleton("headSke");
    for (int i = 1; i <= 4; ++i) {
        KQSkeletonAnimation* holder = dialog->getLayout()->getSubSkeleton("itemSke0" + std::to_string(i));
        const Vec2 hung = holder->getParent()->convertToWorldSpace(holder->getPosition());
        const Vec2 bone = head->convertToWorldSpace(head->getBonePosition("guadian" + std::to_string(i)) + Vec2(0, -50));
        EXPECT_NEAR(hung.x, bone.x, 0.5f) << i;
        EXPECT_NEAR(hung.y, bone.y, 0.5f) << i;
        KQSprite* picture = icon(dialog, i);
        const Vec2 placed = picture->getParent()->convertToWorldSpace(picture->getPosition());
        const Vec2 seat = holder->convertToWorldSpace(holder->getBonePosition("guadian5"));
        EXPECT_NEAR(placed.x, seat.x, 0.5f) << i;
        EXPECT_NEAR(placed.y, seat.y, 0.5f) << i;
    }
}

// The music house's kind and a text change nothing the dialog reads, stores or shows.
TEST_F(PopFinishTest, KindAndTextChangeNothing) {
    struct Outcome {
        int level, exp, girlShowIdx;
        std::string girlCloths;
        float bar;
        std::string label;
    };
    std::vector<Outcome> outcomes;
    for (eFinishType kind : {eFinishTypeNormal, eFinishTypeMusicHouse}) {
        UserDefault::getInstance()->deleteValueForKey("girlNewCloths");
        PopFinish* dialog = open(1, 100, 80, 3, kind, kind == eFinishTypeNormal ? "" : "Well done");
        ASSERT_NE(dialog, nullptr);
        outcomes.push_back({harness->storedInt("npcLevel"), harness->storedInt("npcExp"),
                            harness->storedInt("girlNewShowIdx"), harness->storedString("girlNewCloths"),
                            dialog->getBar()->getPercentage(), dialog->getLevelLabel()->getString()});
        close(dialog);
    }
    EXPECT_EQ(outcomes[1].level, outcomes[0].level);
    EXPECT_EQ(outcomes[1].exp, outcomes[0].exp);
    EXPECT_EQ(outcomes[1].girlShowIdx, outcomes[0].girlShowIdx);
    EXPECT_EQ(outcomes[1].girlCloths, outcomes[0].girlCloths);
    EXPECT_EQ(outcomes[1].bar, outcomes[0].bar);
    EXPECT_EQ(outcomes[1].label, outcomes[0].label);
}

// Stored level and experience against the experience won, each run to its close button.
// closeAfter counts from the start of the bar run (the end of the bar layer's show preset)
// to the close button coming in.
TEST_F(PopFinishTest, StoredLevelAndExperienceAgainstExperienceWon) {
    struct Case {
        const char* what;
        int level, exp, won;          // kAbsent: nothing stored
        int storedLevel, storedExp;   // afterwards; kAbsent: never written
        float barIn, barEnd;          // when the bar layer comes in, at the end
        int label;                    // the level shown at the end
        bool levelUp;
        double closeAfter;
        bool damaged;                 // a log line names the damaged value
    };
    const Case cases[] = {
        {"no level-up", 3, 50, 80, 3, 130, 28.6624f, 57.19744f, 3, false, 0.856 + 0.3, false},
        {"total exactly the need", 1, 70, 80, 2, 0, 52.4416f, 10.828f, 2, true, 1.6 + 0.3 + 0.3 + 0.5 + 1.0, false},
        {"level-up to 15", 14, 950, 80, 15, 30, 95.5414f, 100, 15, true, 0.15 + 0.3 + 0.5 + 1.0, false},
        {"stored 15", 15, 30, 80, 15, 30, 100, 100, 15, false, 0.3, false},
        {"stored 16", 16, 30, 80, 16, 30, 100, 100, 15, false, 0.3, false},
        {"no stored values", kAbsent, kAbsent, 80, kAbsent, 80, 10.828f, 58.3864f, 1, false, 1.42675 + 0.3, false},
        {"level 0", 0, 20, 80, 0, 100, 22.7176f, 70.276f, 1, false, 1.42675 + 0.3, true},
        {"level -3 with a level-up", -3, 100, 80, 2, 30, 70.276f, 24.204f, 2, true, 1.0 + 0.45 + 0.3 + 0.3 + 0.5 + 1.0,
         true},
        // One level-up at most: the rest stays; the bar never overfills.
        {"experience above the need", 1, 500, 80, 2, 430, 100, 100, 2, true, 0 + 6.45 + 0.3 + 0.3 + 0.5 + 1.0, false},
        {"negative experience", 2, -40, 80, 2, 80, 10.828f, 46.4968f, 2, false, 1.070 + 0.3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness->host()->clearCalls();
        kqtest::LogCapture log;
        PopFinish* dialog = open(c.level, c.exp, c.won);
        ASSERT_NE(dialog, nullptr);
        const bool top = c.level >= 15;
        EXPECT_EQ(harness->storedInt("npcLevel", kAbsent), c.storedLevel);
        EXPECT_EQ(harness->storedInt("npcExp", kAbsent), c.storedExp);
        EXPECT_EQ(harness->storedBool("haveNewEquip"), c.levelUp);
        EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), top ? c.won : 0);
        EXPECT_EQ(dialog->isLevelUp(), c.levelUp);
        EXPECT_EQ(dialog->isTopLevel(), top);
        EXPECT_EQ(levelEvents(*harness).size(), c.levelUp ? 1u : 0u);
        EXPECT_EQ(log.contains("read as"), c.damaged);

        clearSoundLog();
        const Trace run = play(dialog);
        const double in = run.first([](const Sample& s) { return s.barLayerShown; });
        ASSERT_GE(in, 0);
        EXPECT_NEAR(run.at(in).bar, c.barIn, kBarTolerance);
        EXPECT_NEAR(run.last().bar, c.barEnd, kBarTolerance);
        EXPECT_EQ(run.last().label, levelText(c.label));
        EXPECT_EQ(soundCount(PopFinish::kStarSound), top ? 0 : 1);
        EXPECT_EQ(dialog->isBarFull(), top);
        const double start = run.barRunStart();
        const double closeIn = run.first([](const Sample& s) { return s.closeShown; });
        ASSERT_GE(closeIn, 0);
        EXPECT_NEAR(closeIn - start, c.closeAfter, kTolerance);
        EXPECT_EQ(run.last().prizeShown[0], c.levelUp);
        EXPECT_EQ(run.last().barLayerShown, !c.levelUp);
        // The bar only ever shows within its range.
        for (const Sample& s : run.samples) {
            if (!s.barLayerShown) continue;
            ASSERT_GE(s.bar, PopFinish::kBarEmpty - kBarTolerance) << s.t;
            ASSERT_LE(s.bar, PopFinish::kBarFull) << s.t;
        }
        close(dialog);
    }
}

// Each level-up grants the two clothes rows of the new level to both characters: ids
// (page - 1) x 4 + item, both show indices on the page, and icons fitted by their part's size
// against the 110 x 110 box ("cloth" 150 x 130, "head" 130 x 90, "item" 90 x 90, "shoes"
// 100 x 140).
TEST_F(PopFinishTest, EveryLevelUpGrantsItsTwoClothesToBothCharacters) {
    struct Row {
        int level, page, firstId;
    };
    const Row rows[] = {{2, 3, 9},   {3, 3, 11},  {4, 4, 13},  {5, 4, 15},  {6, 5, 17},  {7, 5, 19},  {8, 6, 21},
                        {9, 6, 23},  {10, 7, 25}, {11, 7, 27}, {12, 8, 29}, {13, 8, 31}, {14, 9, 33}, {15, 9, 35}};
    const std::vector<std::string> partsEven = {"cloth", "head"}, partsOdd = {"item", "shoes"};
    const std::map<std::string, float> fit = {
        {"cloth", 110.0f / 150}, {"head", 110.0f / 130}, {"item", 1.0f}, {"shoes", 110.0f / 140}};
    for (const Row& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        harness->host()->clearCalls();
        UserDefault::getInstance()->deleteValueForKey("girlNewCloths");
        UserDefault::getInstance()->deleteValueForKey("boyNewCloths");
        char key[32];
        std::snprintf(key, sizeof key, "level%02d", row.level - 1);
        ASSERT_NE(ConfigDataTemplate<LevelTemplate>::Tem(key), nullptr);
        PopFinish* dialog = open(row.level - 1, 0, ConfigDataTemplate<LevelTemplate>::Tem(key)->exp);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(harness->storedInt("npcLevel"), row.level);
        EXPECT_EQ(harness->storedInt("npcExp"), 0);
        EXPECT_EQ(harness->storedInt("girlNewShowIdx"), row.page);
        EXPECT_EQ(harness->storedInt("boyNewShowIdx"), row.page);
        const std::string ids = "0:" + std::to_string(row.firstId) + ":" + std::to_string(row.firstId + 1);
        EXPECT_EQ(harness->storedString("girlNewCloths"), ids);
        EXPECT_EQ(harness->storedString("boyNewCloths"), ids);
        EXPECT_EQ(levelEvents(*harness), std::vector<std::string>{"level,level_" + std::to_string(row.level)});
        const std::vector<std::string>& parts = row.level % 2 == 0 ? partsEven : partsOdd;
        char page[16];
        std::snprintf(page, sizeof page, "%02d", row.page);
        for (int i = 1; i <= 4; ++i) {
            const std::string& part = parts[static_cast<size_t>((i - 1) % 2)];
            const std::string file = "game/p031_cloth/cloth/" + part + (i <= 2 ? "_g/" : "_b/") + page + ".png";
            EXPECT_EQ(icon(dialog, i)->getSpriteFileName(), file) << i;
            EXPECT_NEAR(icon(dialog, i)->getScale(), fit.at(part), 1e-4f) << i;
        }
        dialog->removeFromParent();
    }
}

// Tables that grant fewer than two clothes for a level, or lack the level's row: only what
// is found is granted and shown, and a level without a need never divides by it.
TEST_F(PopFinishTest, TablesWithFewerRowsGrantOnlyWhatTheyHold) {
    struct Case {
        const char* what;
        std::vector<std::string> clothesDropped, levelsDropped;
        int level, exp;
        std::string ids;          // of each character afterwards
        int showIdx;              // kAbsent: not written
        bool newEquip;
        std::vector<bool> shown;  // the four holders at the end
        float barIn;
    };
    const Case cases[] = {
        {"one row for level 2", {"cloth03:02"}, {}, 1, 100, "0:9", 3, true, {true, false, true, false}, 70.276f},
        {"no row for level 2", {"cloth03:01", "cloth03:02"}, {}, 1, 100, "0", kAbsent, false, {false, false, false, false},
         70.276f},
        {"no row for the stored level", {}, {"level03"}, 3, 50, "0", kAbsent, false, {false, false, false, false}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefault::getInstance()->deleteValueForKey("girlNewCloths");
        UserDefault::getInstance()->deleteValueForKey("boyNewCloths");
        ConfigDataTemplate<ClothTemplate>::Tem("cloth01:01");
        ConfigDataTemplate<LevelTemplate>::Tem("level01");
        for (const std::string& key : c.clothesDropped) ConfigDataTemplate<ClothTemplate>::mapdata.erase(key);
        for (const std::string& key : c.levelsDropped) ConfigDataTemplate<LevelTemplate>::mapdata.erase(key);
        kqtest::LogCapture log;
        PopFinish* dialog = open(c.level, c.exp, 80);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(harness->storedString("girlNewCloths", "0"), c.ids);
        EXPECT_EQ(harness->storedString("boyNewCloths", "0"), c.ids);
        EXPECT_EQ(harness->storedInt("girlNewShowIdx", kAbsent), c.showIdx);
        EXPECT_EQ(harness->storedInt("boyNewShowIdx", kAbsent), c.showIdx);
        EXPECT_EQ(harness->storedBool("haveNewEquip"), c.newEquip);
        EXPECT_TRUE(log.contains(c.levelsDropped.empty() ? "grants" : "no level row")) << "a log line tells";
        EXPECT_NEAR(dialog->getBar()->getPercentage(), c.barIn, kBarTolerance);
        clearSoundLog();
        const Trace run = play(dialog);
        ASSERT_TRUE(run.last().closeEnabled) << "the sequence runs to its close button";
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(run.last().prizeShown[i], c.shown[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(run.last().iconShown[i], c.shown[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(run.soundAt("Effect:cheer" + std::to_string(i + 1)) >= 0, c.shown[static_cast<size_t>(i)]) << i;
        }
        close(dialog);
        // The next access rebuilds the tables whole.
        ConfigDataTemplate<ClothTemplate>::isInstance = false;
        ConfigDataTemplate<LevelTemplate>::isInstance = false;
    }
}

// Stars 1, 2 and 3 have a skin and a voice each; any other number takes "skin1" with
// "Common:girl_win01". The voice comes when the head's entry on track 1 ends (1 s after the
// show plus its 0.8 s), once, although the idle on track 0 completes a loop every 1.2 s.
TEST_F(PopFinishTest, SkinAndVoiceFollowTheStars) {
    struct Case {
        int stars;
        const char* skin;
        const char* voice;
    };
    const Case cases[] = {{0, "skin1", "Common:girl_win01"},
                          {1, "skin4", "Common:boy_win00"},
                          {2, "skin2", "Common:girl_win02"},
                          {3, "skin3", "Common:boy_win01"},
                          {4, "skin1", "Common:girl_win01"}};
    const char* voices[] = {"Common:girl_win01", "Common:boy_win00", "Common:girl_win02", "Common:boy_win01"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        PopFinish* dialog = open(3, 50, 80, c.stars);
        ASSERT_NE(dialog, nullptr);
        clearSoundLog();
        const Trace run = play(dialog);
        KQSkeletonAnimation* head = dialog->getLayout()->getSubSkeleton("headSke");
        ASSERT_NE(head->getSkeleton()->getSkin(), nullptr);
        EXPECT_EQ(head->getSkeleton()->getSkin()->getName(), c.skin);
        EXPECT_NEAR(run.soundAt(c.voice), PopFinish::kHeadDelay + 0.8, kTolerance);
        for (const char* voice : voices) EXPECT_EQ(soundCount(voice), voice == std::string(c.voice) ? 1 : 0) << voice;
        EXPECT_EQ(head->getAnimationName(0), "aniIdle");
        EXPECT_TRUE(head->isAnimationLoop(0));
        EXPECT_GT(run.last().t, PopFinish::kHeadDelay + 0.8 + 2 * 1.2) << "the idle looped at least twice";
        close(dialog);
    }
}

// An icon is shrunk by the larger of its two ratios to the box, from its current scale, and
// never grown.
TEST(PopFinishIcon, FittingShrinksByTheLargerRatioOnly) {
    struct Case {
        const char* what;
        float w, h, scale, expected;
    };
    const Case cases[] = {
        {"larger both ways, wider", 220, 165, 0.8f, 0.4f},
        {"larger both ways, taller", 165, 220, 0.8f, 0.4f},
        {"larger in width only", 220, 55, 1, 0.5f},
        {"larger in height only", 55, 330, 1, 1.0f / 3},
        {"as large as the box", 110, 110, 0.8f, 0.8f},
        {"as wide, lower", 110, 50, 1, 1},
        {"smaller", 55, 55, 1, 1},
    };
    for (const Case& c : cases) {
        KQSprite* sprite = KQSprite::create();
        sprite->setContentSize(Size(c.w, c.h));
        sprite->setScale(c.scale);
        PopFinish::resetIconScale(sprite, 110, 110);
        EXPECT_NEAR(sprite->getScaleX(), c.expected, 1e-5f) << c.what;
        EXPECT_NEAR(sprite->getScaleY(), c.expected, 1e-5f) << c.what;
    }
    PopFinish::resetIconScale(nullptr, 110, 110);
    KQSprite* sprite = KQSprite::create();
    sprite->setContentSize(Size(220, 220));
    PopFinish::resetIconScale(sprite, 0, 110);
    EXPECT_EQ(sprite->getScale(), 1) << "an empty box fits nothing";
}

// The close button takes no click until its show preset ends; then a click closes the
// dialog 0.2 s later through the top of the window, with the back-to-game flag, and leads home.
TEST_F(PopFinishTest, CloseButtonWorksAfterItsShowAndLeadsHome) {
    PopFinish* dialog = open(3, 50, 80);
    ASSERT_NE(dialog, nullptr);
    // Read after the change home has freed the scene it was shown in.
    RefPtr<PopFinish> keep(dialog);
    GameSaveData::getInstance()->setIsBackGame(false);
    clearSoundLog();
    const Trace run = play(dialog, 14, [](const Sample& s) { return s.closeShown; });
    ASSERT_TRUE(run.last().closeShown);
    KQSprite* button = dialog->getCloseButton();
    EXPECT_FALSE(button->isEnabled());
    harness->tap("closeBtn");
    EXPECT_EQ(soundCount("Common:button"), 0) << "a click while the button comes in does nothing";
    EXPECT_TRUE(dialog->getContent()->isEnabled());

    const double shownAt = Clock::seconds();
    ASSERT_TRUE(harness->runUntil([button] { return button->isEnabled(); }, 2, "the close button to be enabled"));
    EXPECT_NEAR(Clock::seconds() - shownAt, 0.57, 2.0 / 60) << "the bounce preset lasts 0.57 s";
    kqtest::LogCapture log;
    harness->tap("closeBtn");
    EXPECT_EQ(soundCount("Common:button"), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(GameSaveData::getInstance()->getIsBackGame());
    const double clickedAt = Clock::seconds();
    ASSERT_TRUE(harness->runUntil([dialog] { return !dialog->getContent()->isEnabled(); }, 1, "the close"));
    EXPECT_NEAR(Clock::seconds() - clickedAt, PopFinish::kCloseDelay, 2.0 / 60);
    expectWentHome(log);
    harness->advance(0.7);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_GT(dialog->getLayout()->getPositionY(), Director::getInstance()->getWinSize().height)
        << "kind 6 leaves through the top";
}

// The back key at any moment closes the dialog with -1 and leads home (the layout has no
// tagged close button); nothing of the sequence follows, and the filling sound stops.
struct BackMoment {
    const char* name;
    std::function<bool(const Sample&)> reached;
};

void PrintTo(const BackMoment& moment, std::ostream* out) { *out << moment.name; }

class PopFinishBackKey : public PopFinishTest, public ::testing::WithParamInterface<BackMoment> {};

TEST_P(PopFinishBackKey, ClosesAndLeadsHome) {
    PopFinish* dialog = open(1, 100, 80);
    ASSERT_NE(dialog, nullptr);
    // Read after the change home has freed the scene it was shown in.
    RefPtr<PopFinish> keep(dialog);
    GameSaveData::getInstance()->setIsBackGame(false);
    clearSoundLog();
    const Trace run = play(dialog, 14, GetParam().reached);
    ASSERT_TRUE(GetParam().reached(run.last()));
    const Sample before = run.last();
    const size_t soundsBefore = soundLog().size();
    kqtest::LogCapture log;
    harness->key(6);
    EXPECT_FALSE(dialog->getContent()->isEnabled()) << "the close began";
    EXPECT_FALSE(Common::sound.isPlaying(PopFinish::kStarSound));
    expectWentHome(log);
    // Until the loading screen leaves; what the home scene plays after that is its own.
    const unsigned end = Director::getInstance()->getTotalFrames() + 5 * 60;
    unsigned homeFrame = end;
    bool loading = kqtest::runningLoading() != nullptr;
    while (Director::getInstance()->getTotalFrames() < end) {
        harness->step();
        if (kqtest::runningLoading()) loading = true;
        if (loading && homeFrame == end && !kqtest::runningLoading())
            homeFrame = Director::getInstance()->getTotalFrames() - 1;
    }
    const std::vector<SoundLogEntry> sounds = soundLog();
    for (size_t i = soundsBefore; i < sounds.size() && sounds[i].frame < homeFrame; ++i)
        EXPECT_EQ(sounds[i].key.rfind("Common:close", 0), 0u) << "started after the close: " << sounds[i].key;
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->getProgressLayer()->isVisible(), before.barLayerShown && !before.prizeShown[0]);
    EXPECT_EQ(dialog->getCloseButton()->isVisible(), before.closeShown);
    EXPECT_EQ(dialog->getLayout()->getSubNode("itemSke01")->isVisible(), before.prizeShown[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PopFinishBackKey,
    ::testing::Values(BackMoment{"BeforeTheHead", [](const Sample& s) { return s.t >= 0.6; }},
                      BackMoment{"WhileTheHeadComesIn", [](const Sample& s) { return s.t >= 1.4; }},
                      BackMoment{"WhileTheBarRuns", [](const Sample& s) { return s.bar > 80; }},
                      BackMoment{"WhileThePrizesComeIn", [](const Sample& s) { return s.prizeShown[0]; }},
                      BackMoment{"OnceTheCloseButtonIsIn", [](const Sample& s) { return s.closeEnabled && s.closeShown; }}),
    [](const ::testing::TestParamInfo<BackMoment>& info) { return std::string(info.param.name); });

// The handlers no node is wired to close with 0: the dialog closes and stays, without the
// back-to-game flag or a scene change.
TEST_F(PopFinishTest, UnwiredHandlersOnlyClose) {
    struct Case {
        const char* what;
        std::function<void(PopFinish*)> press;
        bool withConfirm;
        int buttonSounds, confirms;
    };
    const Case cases[] = {
        {"ok", [](PopFinish* d) { d->onOkBtnClicked(nullptr, nullptr); }, false, 1, 0},
        {"sure with a callback", [](PopFinish* d) { d->onSureBtnClicked(nullptr, nullptr); }, true, 0, 1},
        {"sure without one", [](PopFinish* d) { d->onSureBtnClicked(nullptr, nullptr); }, false, 0, 0},
        {"cancel", [](PopFinish* d) { d->onCancelBtnClicked(nullptr, nullptr); }, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopFinish* dialog = open(3, 50, 80);
        ASSERT_NE(dialog, nullptr);
        GameSaveData::getInstance()->setIsBackGame(false);
        int confirms = 0;
        if (c.withConfirm) dialog->setSureBtnCallback([&confirms] { ++confirms; });
        clearSoundLog();
        play(dialog, 0.6);
        kqtest::LogCapture log;
        c.press(dialog);
        EXPECT_FALSE(dialog->getContent()->isEnabled()) << "the close began";
        EXPECT_EQ(soundCount("Common:button"), c.buttonSounds);
        EXPECT_EQ(confirms, c.confirms);
        harness->advance(0.8);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_NE(dialog->getParent(), nullptr);
        EXPECT_FALSE(GameSaveData::getInstance()->getIsBackGame());
        EXPECT_FALSE(log.contains("game 20"));
        EXPECT_FALSE(Loading::isSceneChangeUnderWay());
        close(dialog);
    }
}

// A layout that lacks a node the dialog needs, or holds it as another kind, gives null with
// a log line naming it, before anything is read or stored.
TEST_F(PopFinishTest, ALayoutLackingANodeGivesNullAndLeavesTheStoreAlone) {
    const std::string original = kqtest::readFile(std::string(KQ_ASSETS) + "/" + PopFinish::kLayoutFile);
    ASSERT_FALSE(original.empty());
    struct Case {
        const char* name;
        const char* becomes;  // null: removed with its children; else its new node kind
    };
    const Case cases[] = {{"headSke", nullptr},     {"headSke", "SpriteObjectData"}, {"closeBtn", nullptr},
                          {"headLayer", nullptr},   {"progressLayer", nullptr},      {"frame_add", nullptr},
                          {"levelLb", nullptr},     {"itemSke03", nullptr},          {"icon04", nullptr},
                          {"iconArea", "SpriteObjectData"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.becomes ? " as a sprite" : " removed"));
        cJSON* tree = cJSON_Parse(original.c_str());
        ASSERT_NE(tree, nullptr);
        std::function<bool(cJSON*)> change = [&](cJSON* node) {
            cJSON* children = cJSON_GetObjectItemCaseSensitive(node, "Children");
            for (int i = 0; i < cJSON_GetArraySize(children); ++i) {
                cJSON* child = cJSON_GetArrayItem(children, i);
                const cJSON* name = cJSON_GetObjectItemCaseSensitive(child, "Name");
                if (cJSON_IsString(name) && c.name == std::string(name->valuestring)) {
                    if (c.becomes)
                        cJSON_ReplaceItemInObjectCaseSensitive(child, "ctype", cJSON_CreateString(c.becomes));
                    else
                        cJSON_DeleteItemFromArray(children, i);
                    return true;
                }
                if (change(child)) return true;
            }
            return false;
        };
        ASSERT_TRUE(change(cJSON_GetObjectItemCaseSensitive(
            cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(tree, "Content"), "Content"),
            "ObjectData")));
        char* text = cJSON_PrintUnformatted(tree);
        kqtest::TempDir dir;
        std::filesystem::create_directories(dir.file("game/json"));
        kqtest::writeFile(dir.file(PopFinish::kLayoutFile), text);
        cJSON_free(text);
        cJSON_Delete(tree);
        FileUtils::getInstance()->setSearchPaths({dir.path() + "/", KQ_ASSETS});

        harness->host()->clearCalls();
        kqtest::LogCapture log;
        EXPECT_EQ(open(1, 100, 80), nullptr);
        EXPECT_TRUE(log.contains(std::string("has no ") + c.name)) << "the log names the node";
        EXPECT_EQ(harness->storedInt("npcLevel"), 1);
        EXPECT_EQ(harness->storedInt("npcExp"), 100);
        EXPECT_EQ(harness->storedBool("haveNewEquip", false), false);
        EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), 80);
        EXPECT_TRUE(levelEvents(*harness).empty());
        FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
    }
}
