// The monkeys' meal on the sample pack, played through the harness with a seeded run: the
// first entry's guided throw (the girl's fruit hangs at the line under the spotlights until
// the second monkey's mouth has been held open), the count-down, twelve good fruits caught
// by holding each target's mouth open, the praise, the finish and the way home; a second
// entry straight to the count-down; a voice that outlasts the checks; a thrower event
// after a catch. Then the tables: candidates, variants, flights per pair, catches by mouth
// state, pokes of a sleeper, the guided hold and the clouds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/loading/loading.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/nodes/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/game_utils.h"
#include "play/utils/voice_wait.h"
#include "scenes/p005/p005.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using engine::Director;
using engine::Input;
using engine::Node;
using engine::Rect;
using engine::Vec2;
using kqtest::SceneHarness;
using kqtest::countIn;
using kqtest::findIn;
using kqtest::registerHomeWhereFree;
using kqtest::soundsSince;
using Monkey = P005::SMonkeyData;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFinger = 5;
constexpr const char* kVoiceFile = "sound/Voice_boy_p005_01.mp3";

P005* runningMonkeys() { return kqtest::playedSceneLayer<P005>(); }

using kqtest::worldOf;

class MonkeysMeal : public ::testing::Test {
protected:
    void SetUp() override {
        registerHomeWhereFree();
        engine::AudioEngine::setDurationForFile(kVoiceFile, 1.0f);
        // The flight sound lasts as long as a flight.
        engine::AudioEngine::setDurationForFile("sound/P005_004.mp3", 3.0f);
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
    }

    void enter() {
        ASSERT_TRUE(h.enterScene(P005::kGameNumber));
        scene = runningMonkeys();
        ASSERT_NE(scene, nullptr);
        for (int m = 0; m < P005::kMonkeyCount; ++m) ASSERT_NE(scene->getMonkey(m), nullptr);
        pressed = -1;
    }

    unsigned frame() const { return Director::getInstance()->getTotalFrames(); }
    KQSkeletonAnimation* monkey(int m) const { return scene->getMonkey(m); }
    Monkey* data(int m) const { return P005::monkeyData(monkey(m)); }
    P005::SNpcData* npc(int t) const { return P005::npcData(scene->getThrower(t)); }
    // The fruit aimed at monkey m once it has left the hand; null before.
    KQSpriteEx* thrownTo(int m) const {
        KQSpriteEx* fruit = data(m)->fruit;
        if (!fruit) return nullptr;
        for (int t : {P005::kBoy, P005::kGirl})
            if (npc(t)->fruit == fruit) return nullptr;
        return fruit;
    }
    int flyingTarget() const {
        for (int m = 0; m < P005::kMonkeyCount; ++m)
            if (thrownTo(m)) return m;
        return -1;
    }

    void press(int m) {
        Input::touchBegan(kFinger, kqdesktop::touchPoint(monkey(m)));
        pressed = m;
    }
    void lift() {
        if (pressed < 0) return;
        Input::touchEnded(kFinger, kqdesktop::touchPoint(monkey(pressed)));
        pressed = -1;
    }
    bool waitFor(const std::function<bool()>& pred, double bound, const std::string& what) {
        return h.runUntil(pred, bound, what);
    }
    // The monkeys all take touches and a fruit is on its way to a hand: play has begun.
    bool waitForPlay() {
        return waitFor(
            [&] {
                for (int m = 0; m < P005::kMonkeyCount; ++m)
                    if (!monkey(m)->isEnabled()) return false;
                return npc(P005::kBoy)->fruit || npc(P005::kGirl)->fruit;
            },
            12, "the monkeys enabled and the first throw");
    }
    // Only monkey m is awake and thrower t serves it: the next throw is (t, m).
    void onlyAwake(int t, int m) {
        for (int i = 0; i < P005::kMonkeyCount; ++i) data(i)->goodCount = i == m ? 0 : P005::kGoodToSleep;
        Monkey::iHasDoneNum = P005::kMonkeyCount - 1;
        Monkey::preAni = Monkey::curAni = nullptr;
        npc(t)->awakeCount = 1;
        npc(1 - t)->awakeCount = 0;
    }
    // Holds every target's mouth open from the moment its fruit leaves the hand, until
    // the scene has eaten total good fruits.
    bool feedUntil(int total, double bound) {
        for (int i = 0, n = static_cast<int>(bound * 60); i < n; ++i) {
            const int target = flyingTarget();
            if (pressed >= 0 && !data(pressed)->fruit) lift();
            if (pressed < 0 && target >= 0 && monkey(target)->isEnabled()) press(target);
            h.step();
            if (scene->getGoodTotal() >= total) {
                lift();
                return true;
            }
        }
        ADD_FAILURE() << h.dump("fed " + std::to_string(bound) + " s without " + std::to_string(total));
        return false;
    }

    SceneHarness h;
    P005* scene = nullptr;
    int pressed = -1;
};

// ---- playthroughs ----

TEST_F(MonkeysMeal, TheFirstEntryGuidesOneThrowThenTwelveGoodFruitsFinishOnceAndLeadHome) {
    ASSERT_NO_FATAL_FAILURE(enter());
    const size_t soundsAtEntry = engine::soundLog().size();

    // The girl pops a good fruit into her hand for the second monkey; every monkey waits.
    ASSERT_TRUE(waitFor([&] { return npc(P005::kGirl)->fruit != nullptr; }, 8, "the girl's fruit"));
    KQSpriteEx* fruit = npc(P005::kGirl)->fruit;
    EXPECT_EQ(scene->getCurrentTarget(), monkey(1));
    EXPECT_EQ(fruit->getUserTag(), 1.0f);
    for (int m = 0; m < P005::kMonkeyCount; ++m) EXPECT_FALSE(monkey(m)->isEnabled()) << m;

    // It stops at the line; the flight sound pauses and the veil comes up.
    ASSERT_TRUE(waitFor([&] { return fruit->getUserString() == P005::kPauseMark; }, 4, "the guided stop"));
    auto* line = dynamic_cast<KQLayer*>(h.node("noviceline"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->getContentRectInWorld().containsPoint(fruit->getPositionWorld()));
    EXPECT_TRUE(Common::sound.isPaused(P005::kFlightSound));
    EXPECT_TRUE(scene->getMaskTexture()->isVisible());
    auto* spot = dynamic_cast<KQSprite*>(h.node("monkeyMask"));
    const Vec2 stoppedAt = fruit->getPosition();

    // The spotlight grows for 0.5 s; only then does the monkey take a touch, and the hint starts.
    h.advance(0.25);
    EXPECT_GT(spot->getScale(), spot->getSavedScale());
    EXPECT_LT(spot->getScale(), 1.0f);
    EXPECT_FALSE(monkey(1)->isEnabled());
    h.advance(0.3);
    EXPECT_FLOAT_EQ(spot->getScale(), 1.0f);
    EXPECT_TRUE(monkey(1)->isEnabled());
    for (int m : {0, 2, 3}) EXPECT_FALSE(monkey(m)->isEnabled()) << m;
    h.advance(0.3);
    EXPECT_EQ(scene->getFinger()->getOpacity(), 255);
    EXPECT_EQ(fruit->getPosition(), stoppedAt) << "the fruit hangs";

    // Held: the mouth is open at 0.4 s, the fruit goes on at 0.5 s, whichever comes last.
    press(1);
    h.advance(0.45);
    EXPECT_TRUE(data(1)->mouthOpen);
    EXPECT_EQ(fruit->getUserString(), P005::kPauseMark);
    h.advance(0.1);
    EXPECT_EQ(fruit->getUserString(), P005::kResumeMark);
    EXPECT_FALSE(Common::sound.isPaused(P005::kFlightSound));
    EXPECT_FALSE(scene->getMaskTexture()->isVisible());
    ASSERT_TRUE(waitFor([&] { return data(1)->goodCount == 1; }, 2, "the guided fruit eaten"));
    lift();
    EXPECT_TRUE(data(1)->stars[0]->isVisible());
    EXPECT_FALSE(data(1)->stars[1]->isVisible());
    EXPECT_TRUE(P005::m_bDoneNovice);
    EXPECT_EQ(scene->getFinger(), nullptr);
    EXPECT_EQ(h.find("ani_finger"), nullptr);
    EXPECT_NE(scene->getCountDownSprite(), nullptr);
    EXPECT_EQ(soundsSince(soundsAtEntry, P005::kFlightSound).size(), 1u) << "resumed, not restarted";

    // After the count-down every monkey takes touches; twelve good fruits, each caught.
    ASSERT_TRUE(waitForPlay());
    const size_t soundsAtPlay = engine::soundLog().size();
    ASSERT_TRUE(feedUntil(P005::kGoodToFinish, 150));
    const unsigned lastEaten = frame();
    for (int m = 0; m < P005::kMonkeyCount; ++m) {
        EXPECT_EQ(data(m)->goodCount, P005::kGoodToSleep) << m;
        EXPECT_TRUE(data(m)->stars[2]->isVisible()) << m;
    }
    EXPECT_EQ(Monkey::iHasDoneNum, 4);
    EXPECT_EQ(npc(P005::kBoy)->awakeCount, 0);
    EXPECT_EQ(npc(P005::kGirl)->awakeCount, 0);
    const auto throws = soundsSince(soundsAtPlay, P005::kFlightSound);
    EXPECT_EQ(soundsSince(soundsAtPlay, "P005:006").size(), throws.size()) << "every fruit was caught";

    // The praise 0.1 s after the last eating call, then happy throwers and one finish.
    KQLayerJson* praise = scene->getScoreJson();
    h.advance(0.05);
    EXPECT_EQ(praise->getPositionX(), PBase::kScoreParkedAt);
    h.advance(0.1);
    EXPECT_NE(praise->getPositionX(), PBase::kScoreParkedAt);
    ASSERT_TRUE(waitFor([&] { return findIn<PopFinish>(kqdesktop::playedScene()) != nullptr; }, 10,
                        "the finish dialog"));
    EXPECT_TRUE(scene->isFinished());
    EXPECT_EQ(scene->getThrower(P005::kBoy)->getPlayingAnimationName(0), "aniHappy");
    EXPECT_EQ(scene->getThrower(P005::kGirl)->getPlayingAnimationName(0), "aniHappy");
    EXPECT_EQ(soundsSince(soundsAtPlay, "P005:011").size(), 1u);
    EXPECT_EQ(soundsSince(soundsAtPlay, "P005:012").size(), 1u);
    h.advance(3);  // three more loops of the boy's "aniHappy"
    EXPECT_EQ(countIn<PopFinish>(kqdesktop::playedScene()), 1);
    EXPECT_EQ(soundsSince(soundsAtPlay, P005::kFlightSound).size(), throws.size()) << "no throw after twelve";
    EXPECT_GT(frame(), lastEaten);

    // The dialog's close leads home.
    ASSERT_TRUE(waitFor(
        [&] {
            auto* b = dynamic_cast<KQSprite*>(h.find("closeBtn"));
            return b && b->isVisible() && b->isEnabled();
        },
        10, "the OK button"));
    h.tap("closeBtn");
    ASSERT_TRUE(waitFor(
        [&] {
            auto* loading = kqtest::loadingScreen();
            return loading && loading->getGameNumber() == Loading::kHomeGameNumber;
        },
        2, "the loading screen towards home"));
    ASSERT_TRUE(waitFor([&] { return kqdesktop::sceneStands() && !runningMonkeys(); },
                        SceneHarness::kSceneBoundSeconds, "the way home"));
    // The statics no longer name the monkeys of the scene that went.
    EXPECT_EQ(Monkey::curAni, nullptr);
    EXPECT_EQ(Monkey::preAni, nullptr);
}

TEST_F(MonkeysMeal, ASecondEntryGoesStraightToTheCountDownOnceTheVoiceEnds) {
    // The first entry: the guided throw, then away before the game.
    ASSERT_NO_FATAL_FAILURE(enter());
    ASSERT_TRUE(waitFor([&] { return monkey(1)->isEnabled(); }, 12, "the guided spotlight"));
    press(1);
    ASSERT_TRUE(waitFor([&] { return P005::m_bDoneNovice; }, 4, "the guided fruit eaten"));
    lift();
    h.key(6);
    ASSERT_TRUE(waitFor([&] { return kqdesktop::sceneStands() && !runningMonkeys(); },
                        SceneHarness::kSceneBoundSeconds, "the way home"));

    // Again, with a 5 s voice: no line, no finger, the count-down at the first silent check.
    engine::AudioEngine::setDurationForFile(kVoiceFile, 5.0f);
    ASSERT_NO_FATAL_FAILURE(enter());
    const unsigned entered = frame();
    EXPECT_EQ(scene->getFinger(), nullptr);
    ASSERT_TRUE(waitFor([&] { return scene->getCountDownSprite() != nullptr; }, 8, "the count-down"));
    const double at = (frame() - entered) * kFrame;
    EXPECT_GE(at, 5.0);
    EXPECT_LE(at, 5.3);
    EXPECT_FALSE(scene->getMaskTexture()->isVisible());
    for (int m = 0; m < P005::kMonkeyCount; ++m) EXPECT_FALSE(monkey(m)->isEnabled()) << m;
    ASSERT_TRUE(waitForPlay());
}

TEST_F(MonkeysMeal, AVoiceOutlastingTheChecksStillStartsTheCountDownAtTheLast) {
    P005::m_bDoneNovice = true;
    engine::AudioEngine::setDurationForFile(kVoiceFile, 30.0f);
    ASSERT_NO_FATAL_FAILURE(enter());
    // The last monkey's "aniIn" ends the intro; 21 checks 0.2 s apart follow.
    ASSERT_TRUE(waitFor([&] { return VoiceWait::isWaiting(scene); }, 8, "the voice wait"));
    const unsigned began = frame();
    ASSERT_TRUE(waitFor([&] { return scene->getCountDownSprite() != nullptr; }, 6, "the count-down"));
    EXPECT_NEAR((frame() - began) * kFrame, 4.2, 3 * kFrame);
    EXPECT_TRUE(Common::sound.isPlaying(P005::kEntryVoice));
    ASSERT_TRUE(waitForPlay());
}

TEST_F(MonkeysMeal, AThrowerEventAfterACatchThrowsNothing) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    KQSkeletonAnimation* girl = scene->getThrower(P005::kGirl);
    onlyAwake(P005::kGirl, 1);
    ASSERT_TRUE(waitFor([&] { return thrownTo(1) != nullptr; }, 12, "the girl's throw"));
    KQSpriteEx* fruit = thrownTo(1);
    press(1);
    ASSERT_TRUE(waitFor([&] { return !fruit->isVisible(); }, 3, "the catch"));
    EXPECT_EQ(data(1)->fruit, nullptr) << "the caught fruit is no longer the monkey's";
    lift();

    // The next throw goes elsewhere; the caught fruit ends its flight unseen and goes. A
    // late "aniThrow" event of the girl, whose last target is still monkey 2, throws nothing.
    onlyAwake(P005::kBoy, 3);
    h.advance(2.5);
    ASSERT_EQ(npc(P005::kGirl)->target, monkey(1));
    size_t sounds = engine::soundLog().size();
    girl->playAnimation("aniThrow", false, 0);
    scene->NpcEventListener(0, nullptr, girl);
    h.step();
    EXPECT_TRUE(soundsSince(sounds, P005::kFlightSound).empty());
    girl->playAnimation("aniIdle", true, 0);

    // Nor does it throw the boy's fruit flying to the same monkey again.
    onlyAwake(P005::kBoy, 1);
    ASSERT_TRUE(waitFor([&] { return thrownTo(1) != nullptr; }, 6, "the boy's throw"));
    KQSpriteEx* boys = thrownTo(1);
    h.step(10);
    const float turned = boys->getRotation();
    sounds = engine::soundLog().size();
    girl->playAnimation("aniThrow", false, 0);
    scene->NpcEventListener(0, nullptr, girl);
    scene->NpcEventListener(0, nullptr, scene->getThrower(P005::kBoy));  // an "aniIdle" event
    h.step(10);
    EXPECT_TRUE(soundsSince(sounds, P005::kFlightSound).empty());
    EXPECT_TRUE(data(1)->byBoy);
    EXPECT_GT(boys->getRotation(), turned) << "still the boy's spin";
}

// ---- tables ----

TEST_F(MonkeysMeal, CandidatesSkipSleepersTheLastTwoTargetsAndThePairsNobodyServes) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    struct Row {
        int thrower;
        int good[4];
        int pre, cur;  // -1: null
        std::vector<int> expected;
    };
    const Row rows[] = {
        {P005::kBoy, {0, 0, 0, 0}, -1, -1, {1, 2, 3}},
        {P005::kGirl, {0, 0, 0, 0}, -1, -1, {0, 1, 2}},
        {P005::kBoy, {0, 3, 0, 0}, -1, -1, {2, 3}},
        {P005::kGirl, {0, 0, 0, 3}, -1, -1, {0, 1, 2}},
        // the last two throws went to monkey 2: it sits this one out
        {P005::kBoy, {0, 0, 0, 0}, 2, 2, {1, 3}},
        {P005::kGirl, {0, 0, 0, 0}, 2, 2, {0, 1}},
        // one throw to it is no reason
        {P005::kGirl, {0, 0, 0, 0}, 1, 2, {0, 1, 2}},
        {P005::kGirl, {0, 0, 0, 0}, 2, 1, {0, 1, 2}},
        // the last one awake takes every fruit
        {P005::kBoy, {3, 3, 0, 3}, 2, 2, {2}},
        {P005::kBoy, {3, 0, 3, 3}, -1, -1, {1}},
        {P005::kGirl, {3, 3, 3, 0}, -1, -1, {}},
        // two awake, the one the boy serves had the last two: only the girl has one
        {P005::kBoy, {0, 2, 3, 3}, 1, 1, {}},
        {P005::kGirl, {0, 2, 3, 3}, 1, 1, {0}},
    };
    for (const Row& r : rows) {
        int asleep = 0;
        for (int m = 0; m < P005::kMonkeyCount; ++m) {
            data(m)->goodCount = r.good[m];
            asleep += r.good[m] >= P005::kGoodToSleep;
        }
        Monkey::iHasDoneNum = asleep;
        Monkey::preAni = r.pre < 0 ? nullptr : monkey(r.pre);
        Monkey::curAni = r.cur < 0 ? nullptr : monkey(r.cur);
        EXPECT_EQ(scene->throwCandidates(r.thrower), r.expected)
            << r.thrower << " " << r.good[0] << r.good[1] << r.good[2] << r.good[3] << " " << r.pre << r.cur;
    }
}

TEST_F(MonkeysMeal, AThrowerWithoutACandidateHandsTheThrowToTheOther) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    ASSERT_TRUE(waitForPlay());
    // Monkeys 0 and 1 awake, 1 had the last two: whichever child is drawn, the girl
    // throws to monkey 0 (the boy still counts monkey 1 as his).
    for (long seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const int good[4] = {0, 2, 3, 3};
        for (int m = 0; m < P005::kMonkeyCount; ++m) data(m)->goodCount = good[m];
        Monkey::iHasDoneNum = 2;
        Monkey::preAni = Monkey::curAni = monkey(1);
        npc(P005::kBoy)->awakeCount = 1;
        npc(P005::kGirl)->awakeCount = 2;
        srand48(seed);
        scene->BindFruitToNpc();
        EXPECT_EQ(scene->getCurrentThrower(), P005::kGirl);
        EXPECT_EQ(scene->getCurrentTarget(), monkey(0));
    }
}

TEST(MonkeysMealFruit, ADrawAtOrBelowEightPercentIsABadFruitExceptInTheGuidedThrow) {
    struct Row {
        float draw;
        bool doneNovice;
        int variant;
    };
    const Row rows[] = {
        {0.0f, true, 2},  {0.05f, true, 2},  {0.08f, true, 2},  {std::nextafter(0.08f, 1.0f), true, 1},
        {0.5f, true, 1},  {0.9999f, true, 1}, {0.0f, false, 1}, {0.08f, false, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(P005::FruitVariant(r.draw, r.doneNovice), r.variant) << r.draw << " " << r.doneNovice;
}

TEST_F(MonkeysMeal, EachPairFliesForItsTableTimeToItsMarker) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    struct Row {
        int thrower, monkey;
        const char* marker;
        float seconds;
        const char* path;
    };
    const Row rows[] = {
        {P005::kBoy, 1, "boyend1", 2.0f, "game/plist/boy2.plist"},
        {P005::kBoy, 2, "boyend2", 2.1f, "game/plist/boy3.plist"},
        {P005::kBoy, 3, "boyend3", 2.2f, "game/plist/boy4.plist"},
        {P005::kGirl, 0, "girlend3", 2.2f, "game/plist/girl1.plist"},
        {P005::kGirl, 1, "girlend2", 2.1f, "game/plist/girl2.plist"},
        {P005::kGirl, 2, "girlend1", 2.0f, "game/plist/girl3.plist"},
    };
    // The pairs nobody serves keep the defaults.
    EXPECT_EQ(scene->getEndPoint(P005::kBoy, 0), Vec2(572, 252));
    EXPECT_EQ(scene->getEndPoint(P005::kGirl, 3), Vec2(572, 252));
    EXPECT_EQ(scene->getFlightTime(P005::kBoy, 0), 0.0f);
    EXPECT_EQ(scene->getFlightTime(P005::kGirl, 3), 0.0f);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.marker);
        EXPECT_EQ(scene->getEndPoint(r.thrower, r.monkey), worldOf(h.node(r.marker)));
        EXPECT_FLOAT_EQ(scene->getFlightTime(r.thrower, r.monkey), r.seconds);
        // The path is read, and kept on the monkey, though the flight does not follow it.
        const engine::ccBezierConfig path = GameUtils::GetOneBezierConfig(r.path);
        EXPECT_NE(path.endPosition, Vec2::ZERO);
        EXPECT_EQ(scene->getPath(r.thrower, r.monkey).endPosition, path.endPosition);
        ASSERT_EQ(data(r.monkey)->paths.count({r.monkey, r.thrower}), 1u);
        EXPECT_EQ((data(r.monkey)->paths[{r.monkey, r.thrower}].controlPoint_1), path.controlPoint_1);
    }
    EXPECT_EQ(data(0)->paths.size(), 1u);
    EXPECT_EQ(data(1)->paths.size(), 2u);
    EXPECT_EQ(data(3)->paths.size(), 1u);

    // Each pair's fruit, let fly past a closed mouth, lands on its marker after its time,
    // turning one way for the boy and the other for the girl; the next throw comes 0.5 s on.
    onlyAwake(rows[0].thrower, rows[0].monkey);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.marker);
        ASSERT_TRUE(waitFor([&] { return thrownTo(r.monkey) != nullptr; }, 12, "the pair's throw"));
        EXPECT_EQ(scene->getCurrentThrower(), r.thrower);
        KQSpriteEx* fruit = thrownTo(r.monkey);
        const unsigned from = frame();
        const float spin = fruit->getRotation();
        Vec2 last;
        float turned = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                if (!data(r.monkey)->fruit) return true;
                last = fruit->getPositionWorld();
                turned = fruit->getRotation() - spin;
                return false;
            },
            3, "the landing"));
        EXPECT_NEAR((frame() - from) * kFrame, r.seconds, 2 * kFrame);
        const Vec2 end = worldOf(h.node(r.marker));
        EXPECT_NEAR(last.x, end.x, 1.0f);
        EXPECT_NEAR(last.y, end.y, 1.0f);
        EXPECT_GT(r.thrower == P005::kBoy ? turned : -turned, 100.0f);
        const unsigned landed = frame();
        if (i + 1 < std::size(rows)) onlyAwake(rows[i + 1].thrower, rows[i + 1].monkey);
        ASSERT_TRUE(waitFor([&] { return scene->canScheduleNextThrow(); }, 1, "the next throw"));
        EXPECT_NEAR((frame() - landed) * kFrame, P005::kNextThrowDelay, 2 * kFrame);
    }
}

TEST_F(MonkeysMeal, OnlyAnOpenMouthNotEatingCatchesAndTheMonkeyNeverMoves) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    struct Row {
        const char* mouth;
        double pressAt;  // seconds after the fruit left the hand; < 0: never
        bool eating;     // the monkey is still busy with a fruit
        bool caught;
    };
    // The girl's fruit passes monkey 2's mouth about 1.7 to 1.9 s after it leaves her hand;
    // the mouth takes 0.4 s to open.
    const Row rows[] = {
        {"closed", -1, false, false},
        {"opening", 1.55, false, false},
        {"open", 0, false, true},
        {"open but eating", 0, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mouth);
        onlyAwake(P005::kGirl, 1);
        ASSERT_TRUE(waitFor([&] { return thrownTo(1) != nullptr; }, 12, "the girl's throw"));
        KQSpriteEx* fruit = thrownTo(1);
        const size_t sounds = engine::soundLog().size();
        const Vec2 standsAt = monkey(1)->getPosition();
        const unsigned from = frame();
        bool pressedNow = false;
        while (data(1)->fruit == fruit && (frame() - from) * kFrame < 3) {
            if (!pressedNow && r.pressAt >= 0 && (frame() - from) * kFrame >= r.pressAt) {
                press(1);
                pressedNow = true;
                Input::touchMoved(kFinger, kqdesktop::touchPoint(monkey(1)) + Vec2(120, 60));
                if (r.eating) data(1)->eating = true;
            }
            h.step();
        }
        lift();
        h.advance(0.2);
        EXPECT_EQ(!soundsSince(sounds, "P005:006").empty(), r.caught);
        EXPECT_EQ(monkey(1)->getPosition(), standsAt);
        data(1)->eating = false;
    }
}

TEST_F(MonkeysMeal, APokedSleeperRestsTenToFifteenSecondsBeforeTheNextPoke) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    ASSERT_TRUE(waitForPlay());
    data(0)->goodCount = P005::kGoodToSleep;
    monkey(0)->playAnimation("aniSleep02", true, 0);
    auto poke = [&] {
        const size_t sounds = engine::soundLog().size();
        Input::touchBegan(kFinger, kqdesktop::touchPoint(monkey(0)));
        h.step();
        Input::touchEnded(kFinger, kqdesktop::touchPoint(monkey(0)));
        h.step();
        return !soundsSince(sounds, "P005:010").empty();
    };
    ASSERT_TRUE(poke());
    EXPECT_EQ(monkey(0)->getPlayingAnimationName(0), "aniSleep03");
    const unsigned poked = frame();
    struct Row {
        double at;  // seconds after the first poke
        bool woken;
    };
    const Row rows[] = {{0.3, false}, {2, false}, {5, false}, {9.9, false}};
    for (const Row& r : rows) {
        h.advance(r.at - (frame() - poked) * kFrame);
        EXPECT_EQ(poke(), r.woken) << r.at;
        EXPECT_EQ(data(0)->mouthOpen, false);
    }
    ASSERT_TRUE(waitFor([&] { return data(0)->canWake; }, 6, "the end of the rest"));
    const double rest = (frame() - poked) * kFrame;
    EXPECT_GE(rest, 10 - 2 * kFrame);
    EXPECT_LE(rest, 15 + 2 * kFrame);
    EXPECT_EQ(monkey(0)->getPlayingAnimationName(0), "aniSleep02");
    EXPECT_TRUE(poke());
    EXPECT_FALSE(poke()) << "resting again";
}

TEST_F(MonkeysMeal, TheGuidedFruitGoesOnOnlyOnceTheMouthIsOpenAndHeldHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(enter());
    ASSERT_TRUE(waitFor([&] { return monkey(1)->isEnabled(); }, 12, "the guided spotlight"));
    KQSpriteEx* fruit = data(1)->fruit;
    ASSERT_NE(fruit, nullptr);
    Node* text = h.node("text_holdOn");
    auto hinting = [&] { return text->getActionByTag(P005::kActionTag) != nullptr; };
    EXPECT_TRUE(hinting());
    const Vec2 hangsAt = fruit->getPosition();

    // Lifted early: the fruit hangs, and the hold check brings the hint back.
    press(1);
    h.step();
    EXPECT_FALSE(hinting());
    h.advance(0.3);
    lift();
    h.advance(0.25);
    EXPECT_TRUE(hinting());
    EXPECT_EQ(fruit->getUserString(), P005::kPauseMark);

    // A slow mouth (1.2 s) held past the hold check: no hint while the finger stays;
    // lifted before the mouth is open, the hint comes back and the fruit still hangs.
    h.advance(0.5);
    press(1);
    h.step();
    monkey(1)->setTimeScale(0.5f);
    h.advance(0.6);
    EXPECT_FALSE(data(1)->mouthOpen);
    EXPECT_FALSE(hinting());
    EXPECT_EQ(fruit->getUserString(), P005::kPauseMark);
    lift();
    h.step();
    EXPECT_TRUE(hinting());
    EXPECT_EQ(fruit->getPosition(), hangsAt);

    // Held to the end: the fruit goes on in the frame the slow mouth opens.
    h.advance(0.5);
    const unsigned pressedAt = frame();
    press(1);
    h.step();
    monkey(1)->setTimeScale(0.5f);
    ASSERT_TRUE(waitFor([&] { return data(1)->mouthOpen; }, 2, "the slow mouth"));
    // One frame at 1.5, the rest of the 0.6 s opening at 0.5.
    EXPECT_NEAR((frame() - pressedAt) * kFrame, kFrame + (0.6 - 1.5 * kFrame) / 0.5, 2 * kFrame);
    EXPECT_EQ(fruit->getUserString(), P005::kResumeMark);
    ASSERT_TRUE(waitFor([&] { return P005::m_bDoneNovice; }, 2, "the guided fruit eaten"));
    lift();
    EXPECT_EQ(data(1)->goodCount, 1);
}

TEST_F(MonkeysMeal, OneCloudDriftsAtATimeAndComesBackToItsPlace) {
    P005::m_bDoneNovice = true;
    ASSERT_NO_FATAL_FAILURE(enter());
    KQSprite* clouds[3];
    for (int i = 0; i < 3; ++i) {
        clouds[i] = dynamic_cast<KQSprite*>(h.node("cloud0" + std::to_string(i + 1)));
        ASSERT_NE(clouds[i], nullptr);
    }
    int drifts = 0;
    int drifting = -1;
    for (int f = 0; f < 70 * 60; ++f) {
        int now = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (clouds[i]->getActionByTag(P005::kActionTag)) {
                now = i;
                ++count;
            }
        ASSERT_LE(count, 1) << f;
        if (now != drifting) {
            if (drifting >= 0) {
                EXPECT_EQ(clouds[drifting]->getPosition(), clouds[drifting]->getSavedPosition());
            }
            if (now >= 0) ++drifts;
            drifting = now;
        }
        h.step();
    }
    EXPECT_GE(drifts, 3);
}

}  // namespace
