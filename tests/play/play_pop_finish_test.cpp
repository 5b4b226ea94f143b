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
#include <functional>
#include <memory>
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
#include "engine/event/input.h"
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

    // Stores the level and experience (a negative level: none stored), sets the stars and
    // the experience won, and adds a new dialog to the running scene.
    PopFinish* open(int level, int exp, int won, int stars = 3) {
        clearFinishKeys();
        if (level != kAbsent) UserDefault::getInstance()->setIntegerForKey("npcLevel", level);
        if (exp != kAbsent) UserDefault::getInstance()->setIntegerForKey("npcExp", exp);
        GameSaveData::getInstance()->setScore(stars);
        GameSaveData::getInstance()->setGotExp(won);
        PopFinish* dialog = PopFinish::create(eFinishTypeNormal, "");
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
