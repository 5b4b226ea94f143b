// The timed motions of the game utilities on the engine clock (1 ms frames): the hint
// finger with its delays, stops and replacements, the 3-2-1-go count-down, the panel slides
// and the board change with their sounds, the zoom about a focus and back, the push-out of
// a selected item; and the two Bezier path readers on good, short and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/sound/sound_template.h"
#include "engine/action/action.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/utils/game_utils.h"
#include "support/gestures.h"
#include "support/node_probe.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;
using kqtest::CallLog;
using kqtest::Expect;
using kqtest::FineClock;

namespace {

const Vec2 kFrom(0, 0);
const Vec2 kTo(300, 400);  // 500 away: 2 s at 250 a second
constexpr float kSpeed = 250;
// Callbacks can fire on frame boundaries and nowhere between, and a chain of actions may lose a
// frame where one step hands over to the next. Three fine frames absorb that without hiding a
// wrong duration.
constexpr float kSlack = 3 * FineClock::kFine;

// The axes are compared separately, so a failure names the one that is off. The default of half a
// point suits positions in motion; callers pass 1e-4 for anchors and for values read from files,
// where half a unit would accept almost anything.
void expectNear(const Vec2& actual, const Vec2& expected, const std::string& where, float eps = 0.5f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << where;
    EXPECT_NEAR(actual.y, expected.y, eps) << where;
}

// A user object of someone else's.
struct Marker : engine::Ref {};

// The new object starts with one reference and the RefPtr adds its own, so the release leaves the
// RefPtr as the sole owner. Without it the object would outlive the test and the reference counts
// compared later would be one too high.
engine::RefPtr<engine::Ref> marker() {
    auto* raw = new Marker();
    engine::RefPtr<engine::Ref> held(raw);
    raw->release();
    return held;
}

// Engine-clock milliseconds of each sound started under key, from mark.
std::vector<double> soundTimes(const std::string& key, double markSeconds) {
    // The log holds milliseconds, but the results are seconds relative to the mark: an entry at
    // 2500 ms with a mark of 2.0 gives 0.5. Callers that just count plays pass a mark of 0.
    std::vector<double> times;
    for (const engine::SoundLogEntry& entry : engine::soundLog())
        if (entry.key == key) times.push_back(static_cast<double>(entry.ms) / 1000 - markSeconds);
    return times;
}

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
        // The sound log is global to the process. Emptying it here keeps plays from an earlier
        // test out of the checks that expect an exact number of starts.
        engine::AudioEngine::stopAll();
        engine::clearSoundLog();
    }
    // The scene owns the sprite, so removing it from its parent may destroy it. A test that needs
    // it afterwards must hold its own reference.
    KQSprite* addSprite(const Vec2& at) {
        KQSprite* s = KQSprite::create("game/common/finger.png", true);
        s->setPosition(at);
        scene->addChild(s);
        return s;
    }
    // Starts the clock; t counts from the end of the first frame.
    double start() {
        // The mark is read on the engine clock before the first frame, because sound entries carry
        // engine time while advanceTo counts from the start. The small gap between the two lies
        // within the tolerances of the sound checks.
        const double mark = engine::Clock::seconds();
        clock.start();
        return mark;
    }
    engine::Scene* scene = nullptr;
    FineClock clock;
};

// ---- hint finger ----

struct FingerRow {
    const char* name;
    std::function<void(Node*)> play;
    // Samples must be in ascending time, since the clock is only moved forward between them.
    std::vector<Expect> samples;
    double idleFrom;  // from then on nothing runs on the finger; -1: it runs for ever
};

// One cycle is a fade-in of 0.1 s, the slide of 2 s and a fade-out of 0.1 s, so 2.2 s in all. The
// slide runs from 0.1 to 2.1, is half over at 1.1, and the fade-out is half done at 2.15, where
// the opacity is 128.
TEST_F(MotionTest, TheHintFingerSlidesInCyclesOfItsMoveTimeAndTwoFades) {
    using G = GameUtils;
    // A quadratic ease-out at half time has covered 1 - 0.5 * 0.5 = 0.75 of the way, which puts
    // the finger at (225, 300).
    const Vec2 mid = kFrom + (kTo - kFrom) * 0.75f;  // half the time of a quadratic ease-out
    // Counts of 0 and -4 must behave exactly like 3. The cycles follow each other directly
    // although a pause of 1 s is passed: the middles fall at 1.1, 2.2 + 1.1 = 3.3 and 4.4 + 1.1 =
    // 5.5, and all is over at 6.6.
    auto threeCycles = [&](int count) {
        return FingerRow{
            "count below 1 or 3",
            [count](Node* f) { G::playFingerTip(f, kFrom, kTo, 0, 1, false, count, kSpeed); },
            {Expect(0.1).at(kFrom).opacity(255), Expect(1.1).at(mid).opacity(255), Expect(2.1).at(kTo).opacity(255),
             Expect(2.15).at(kTo).opacity(128), Expect(3.3).at(mid).opacity(255), Expect(5.5).at(mid).opacity(255),
             Expect(6.7).at(kTo).opacity(0).shown(true), Expect(9).at(kTo).opacity(0)},
            6.6 + kSlack};
    };
    const std::vector<FingerRow> rows = {
        threeCycles(0),
        threeCycles(-4),
        threeCycles(3),
        {"one cycle for ever with a pause of 1 s",
         [](Node* f) { G::playFingerTip(f, kFrom, kTo, 0, 1, true, 1, kSpeed); },
         {Expect(2.1).at(kTo).opacity(255), Expect(2.7).at(kTo).opacity(0), Expect(3.3).at(kFrom).opacity(255),
          Expect(4.3).at(mid), Expect(7.5).at(mid).opacity(255)},
         -1},
        {"a start delay of 1.5 s",
         [](Node* f) { G::playFingerTip(f, kFrom, kTo, 1.5f, 0, false, 1, kSpeed); },
         {Expect(1.4).at(Vec2(-50, -50)).opacity(0).shown(true), Expect(1.59).at(kFrom),
          // The slide is first stepped in the frame after the delay ends: 1 ms later.
          Expect(2.602).at(mid).opacity(255), Expect(3.6).at(kTo).opacity(255), Expect(3.8).at(kTo).opacity(0)},
         3.7 + kSlack},
        {"the round form moves back before it fades",
         [](Node* f) { G::playFingerTipRound(f, kFrom, kTo, 0, 0, false, 1, kSpeed); },
         {Expect(2.1).at(kTo).opacity(255), Expect(3.1).at(kTo + (kFrom - kTo) * 0.75f).opacity(255),
          Expect(4.1).at(kFrom).opacity(255), Expect(4.2).at(kFrom).opacity(0)},
         4.2 + kSlack},
    };
    for (const FingerRow& row : rows) {
        SCOPED_TRACE(row.name);
        KQSprite* finger = addSprite(Vec2(-50, -50));
        // The finger is hidden on purpose: the samples that ask for a shown node can pass only if
        // the play call makes it visible. From then on the hint appears and disappears by opacity
        // alone.
        finger->setVisible(false);
        row.play(finger);
        // The clock starts after the actions are attached and restarts for each row, so the sample
        // times count from the beginning of that row's hint.
        start();
        for (const Expect& sample : row.samples) {
            clock.advanceTo(sample.time());
            sample.check(finger, row.name);
            if (row.idleFrom >= 0 && sample.time() >= row.idleFrom) {
                EXPECT_EQ(finger->getNumberOfRunningActions(), 0u) << "at " << sample.time();
            }
        }
        // An endless hint never goes idle, so the check is that its slide can still be found by
        // its tag after the last sample. stopFingerTip needs such an action to be there.
        if (row.idleFrom < 0) {
            EXPECT_NE(finger->getActionByTag(G::kTagFingerSlide), nullptr);
        }
        finger->removeFromParent();
    }
}

TEST_F(MotionTest, AStopInsideTheStartDelayKeepsTheFingerTransparentForGood) {
    KQSprite* finger = addSprite(Vec2(-50, -50));
    GameUtils::playFingerTip(finger, kFrom, kTo, 1.5f, 0, true, 1, kSpeed);
    start();
    clock.advanceTo(1.0);
    EXPECT_NE(finger->getActionByTag(GameUtils::kTagFingerDelay), nullptr);
    EXPECT_EQ(finger->getActionByTag(GameUtils::kTagFingerSlide), nullptr);
    GameUtils::stopFingerTip(finger);
    // The delay would have ended at 1.5 s. By 4 s a slide that had survived the stop would have
    // moved the finger and made it opaque, so the checks below would catch it.
    clock.advanceTo(4);
    EXPECT_EQ(finger->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(finger->getOpacity(), 0);
    EXPECT_EQ(finger->getPosition(), Vec2(-50, -50)) << "no slide started after the delay";

    // A stop while it slides turns it transparent where it is.
    GameUtils::playFingerTip(finger, kFrom, kTo, 0, 0, true, 1, kSpeed);
    // The new hint began at 4 s and faded in until 4.1, so at 5 s it is in the middle of its slide
    // and fully opaque. The stop must then take effect in the call itself, with no further frame.
    clock.advanceTo(5);
    EXPECT_EQ(finger->getOpacity(), 255);
    GameUtils::stopFingerTip(finger);
    EXPECT_EQ(finger->getOpacity(), 0);
    EXPECT_EQ(finger->getNumberOfRunningActions(), 0u);

    GameUtils::stopFingerTip(nullptr);
    KQSprite* unused = addSprite(Vec2(7, 7));
    GameUtils::stopFingerTip(unused);
    EXPECT_EQ(unused->getOpacity(), 255) << "a finger never played is left alone";
}

TEST_F(MotionTest, ASecondCallReplacesTheFirstSoOneActionOfEachTagRuns) {
    KQSprite* finger = addSprite(Vec2(-50, -50));
    const Vec2 other(150, 200);  // 250 from kFrom: 1 s
    // Waiting, then replaced by one that starts at once: the first never starts.
    GameUtils::playFingerTip(finger, kFrom, kTo, 1.5f, 0, true, 1, kSpeed);
    start();
    clock.advanceTo(0.5);
    GameUtils::playFingerTip(finger, kFrom, other, 0, 0, true, 1, kSpeed);
    EXPECT_EQ(finger->getActionByTag(GameUtils::kTagFingerDelay), nullptr);
    EXPECT_EQ(finger->getNumberOfRunningActions(), 1u);
    // The second hint began at 0.5, so its slide runs from 0.6 to 1.6. At 1.55 it is 95% through
    // in time and 0.9975 of the way along, about 0.6 short of the end, hence the wider tolerance
    // of 1.
    clock.advanceTo(1.55);
    EXPECT_EQ(finger->getOpacity(), 255);
    expectNear(finger->getPosition(), other, "the second path", 1);
    // The second hint's cycle lasts 0.1 + 1 + 0.1 = 1.2 s and ends at 1.7. At 1.75 the next one is
    // still fading in at the starting point.
    clock.advanceTo(1.75);
    expectNear(finger->getPosition(), kFrom, "the second path's next cycle");
    // Sliding, then replaced by a delayed one: nothing shows until its delay ends.
    GameUtils::playFingerTip(finger, other, kTo, 1, 0, false, 1, kSpeed);
    EXPECT_EQ(finger->getOpacity(), 0);
    EXPECT_EQ(finger->getNumberOfRunningActions(), 1u);
    EXPECT_NE(finger->getActionByTag(GameUtils::kTagFingerDelay), nullptr);
    // The delay of 1 s was set at 1.75 and ends at 2.75, so these two samples lie on either side
    // of it. At 2.8 the new hint is still in its fade-in and has not left its first point.
    clock.advanceTo(2.7);
    EXPECT_EQ(finger->getOpacity(), 0);
    clock.advanceTo(2.8);
    EXPECT_EQ(finger->getNumberOfRunningActions(), 1u);
    EXPECT_NE(finger->getActionByTag(GameUtils::kTagFingerSlide), nullptr);
    expectNear(finger->getPosition(), other, "the third path starts at its own point");
}

TEST_F(MotionTest, ASpeedThatIsNotPositiveStartsNoSlide) {
    // NaN is in the list because each ordered comparison with it is false: a test for speed <= 0
    // would let it through, and the slide time of distance over speed would be NaN too.
    for (float speed : {0.0f, -5.0f, std::nanf("")}) {
        SCOPED_TRACE(speed);
        KQSprite* finger = addSprite(Vec2(-50, -50));
        // A valid hint is started first, so that the refused call has something to stop. Refusing
        // a speed must still end the hint that was running.
        GameUtils::playFingerTip(finger, kFrom, kTo, 0, 0, true, 1, kSpeed);
        kqtest::LogCapture log;
        GameUtils::playFingerTip(finger, kFrom, kTo, 0, 0, true, 1, speed);
        // This call also passes a delay of 1 s. Having no running action at 0.5 s therefore proves
        // that no waiting action was started either, not just that no slide has begun yet.
        GameUtils::playFingerTipRound(finger, kFrom, kTo, 1, 0, true, 1, speed);
        EXPECT_TRUE(log.contains("positive speed", "KQUtils"));
        start();
        clock.advanceTo(0.5);
        EXPECT_EQ(finger->getNumberOfRunningActions(), 0u) << "the earlier hint stopped, no new one";
        EXPECT_EQ(finger->getOpacity(), 0);
        finger->removeFromParent();
    }
}

// While the finger waits, the slide already exists but is not yet running on the node, so the
// waiting action has to own it. The count of live actions shows whether it is released when the
// node is cleaned up before the delay ends.
TEST_F(MotionTest, AFingerThatGoesWhileWaitingTakesItsPendingSlideAlong) {
    const int before = engine::Action::aliveCount();
    {
        // The extra reference keeps the sprite alive after its removal, so the cleanup is tested
        // on a living node. The end of the block gives that reference up before the actions are
        // counted again.
        engine::RefPtr<KQSprite> finger(addSprite(Vec2::ZERO));
        GameUtils::playFingerTip(finger.get(), kFrom, kTo, 1.5f, 1, true, 2, kSpeed);
        kqtest::step(2);
        EXPECT_GT(engine::Action::aliveCount(), before);
        finger->removeFromParentAndCleanup(true);
        kqtest::step(2);
    }
    kqtest::step(2);
    EXPECT_EQ(engine::Action::aliveCount(), before);
}

// ---- count-down ----

TEST_F(MotionTest, TheBeginCountShowsANumberASecondAndCallsBackAtFiveSeconds) {
    // The order matters: the sound at index i must start at second i + 1, so the first goes with
    // the 3 at 1 s and the last with the go at 4 s.
    const char* keys[] = {"Common:020", "Common:019", "Common:018", "Common:021"};
    for (const char* key : keys) {
        // Keys that the sound table already has keep their rows. The others get one here, because
        // the end of the test expects each of the four sounds to have been started exactly once.
        if (hasSoundKey(key)) continue;
        ConfigDataTemplate<SoundTemplate>::addRow(
            SoundTemplate{key, "sound/Common_countdown_go.mp3", "Order", 1.0f, 0.0f, 0.0f, false, ""});
    }
    Node* board = Node::create();
    scene->addChild(board);
    CallLog ended(clock);
    GameUtils::playBeginNum(board, ended.action());
    ASSERT_EQ(board->getChildrenCount(), 1u);
    auto* sprite = dynamic_cast<KQSprite*>(board->getChildren().at(0));
    ASSERT_NE(sprite, nullptr);
    const engine::Director* director = engine::Director::getInstance();
    expectNear(sprite->getPosition(),
               director->getVisibleOrigin() +
                   Vec2(director->getVisibleSize().width / 2, director->getVisibleSize().height / 2),
               "the visible centre");
    EXPECT_EQ(sprite->getLocalZOrder(), 999);
    const double mark = start();
    struct Beat {
        double at;
        const char* image;
        float scale;
    };
    // The first second is a lead-in: at 0.9 the 3 is already set but shrunk to 0.01. After that
    // the picture changes at 2, 3 and 4 s, and the middle of each beat is sampled at full scale.
    for (const Beat& beat : {Beat{0.9, "num3", 0.01f}, Beat{1.5, "num3", 1}, Beat{2.5, "num2", 1},
                             Beat{3.5, "num1", 1}, Beat{4.9, "go", 1}}) {
        clock.advanceTo(beat.at);
        EXPECT_EQ(sprite->getSpriteFileName(), std::string("game/k01_ui/count/") + beat.image + ".png")
            << "at " << beat.at;
        EXPECT_NEAR(sprite->getScale(), beat.scale, 0.01f) << "at " << beat.at;
        EXPECT_TRUE(ended.times().empty());
    }
    clock.advanceTo(5.1);
    ASSERT_EQ(ended.times().size(), 1u);
    EXPECT_NEAR(ended.times()[0], 5.0, kSlack);
    // The sprite may be destroyed by now, so from here on only the board is looked at.
    EXPECT_EQ(board->getChildrenCount(), 0u) << "the picture removed itself after the call";
    for (int i = 0; i < 4; ++i) {
        const std::vector<double> times = soundTimes(keys[i], mark);
        ASSERT_EQ(times.size(), 1u) << keys[i];
        EXPECT_NEAR(times[0], i + 1, 0.01) << keys[i];
    }
}

TEST_F(MotionTest, WithoutItsPicturesTheBeginCountStillCallsBack) {
    // This folder holds path files and no count pictures, so the images cannot be loaded. The game
    // waits for the callback to begin, so the timing and the clean-up must be the same as with
    // pictures.
    engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("play/bezier") + "/"});
    Node* board = Node::create();
    scene->addChild(board);
    CallLog ended(clock);
    kqtest::LogCapture log;
    GameUtils::playBeginNum(board, ended.action());
    EXPECT_TRUE(log.contains("counting without it", "KQUtils"));
    start();
    clock.advanceTo(5.1);
    ASSERT_EQ(ended.times().size(), 1u);
    EXPECT_NEAR(ended.times()[0], 5.0, kSlack);
    EXPECT_EQ(board->getChildrenCount(), 0u);
}

// ---- panel slides and the board change ----

TEST_F(MotionTest, SlidesEndAtTheirTargetsWithTheirSoundsAndEnds) {
    struct SlideRow {
        const char* name;
        std::function<void(Node*, engine::CallFunc*, engine::CallFunc*)> run;
        Vec2 start, end;
        double endAt;
        // Samples of the motion (x only, y stays) and the sounds expected.
        std::vector<std::pair<double, std::function<bool(float)>>> checks;
        std::vector<std::pair<std::string, std::vector<double>>> sounds;
        // A value of -1 means that the motion has no middle call to check.
        double middleAt;
    };
    const std::vector<SlideRow> rows = {
        {"in: after the delay, the sound and a back-out move",
         [](Node* n, engine::CallFunc*, engine::CallFunc* end) {
             // A back-out move passes its target and returns. With the delay of 0.5 s and a move
             // of 1 s, the node is beyond 400 at 1.3 and rests on it at 1.5.
             GameUtils::moveInSlaverLayer(n, Vec2(400, 0), 0.5f, 1, end, "Common:uiIn");
         },
         Vec2::ZERO, Vec2(400, 0), 1.5,
         {{0.45, [](float x) { return x == 0; }}, {1.3, [](float x) { return x > 400; }}},
         {{"Common:uiIn", {0.5}}},
         -1},
        {"out: after the delay, a back-in move that pulls back first",
         [](Node* n, engine::CallFunc*, engine::CallFunc* end) {
             // A back-in move first goes the wrong way. The target is at -400, so 0.2 s into the
             // move, at 0.7, x must be positive.
             GameUtils::moveOutSlaverLayer(n, Vec2(-400, 0), 0.5f, 1, end);
         },
         Vec2::ZERO, Vec2(-400, 0), 1.5,
         {{0.45, [](float x) { return x == 0; }}, {0.7, [](float x) { return x > 0; }}},
         {},
         -1},
        {"board change: out, the middle call, 0.5 s, back in",
         [](Node* n, engine::CallFunc* middle, engine::CallFunc* end) {
             // The node leaves from 0 to 0.5 s, stays at -300 until 1.0 and returns by 1.5. It is
             // right of 0 twice: at 0.1 while it pulls back before leaving, and at 1.4 when it
             // overshoots on the return.
             GameUtils::changeBoardKind(n, Vec2(0, 0), Vec2(-300, 0), middle, end);
         },
         Vec2::ZERO, Vec2::ZERO, 1.5,
         {{0.1, [](float x) { return x > 0; }},
          {0.5, [](float x) { return std::fabs(x + 300) < 0.5f; }},
          {0.99, [](float x) { return std::fabs(x + 300) < 0.5f; }},
          {1.4, [](float x) { return x > 0; }}},
         {{"Common:itemIn", {0.3, 1.3}}},
         0.5},
    };
    for (const SlideRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty log, so the number of plays found under a key belongs to
        // that row alone.
        engine::clearSoundLog();
        engine::AudioEngine::stopAll();
        Node* node = Node::create();
        node->setPosition(row.start);
        scene->addChild(node);
        CallLog middle(clock), end(clock);
        row.run(node, middle.action(), end.action());
        const double mark = start();
        for (const auto& check : row.checks) {
            clock.advanceTo(check.first);
            EXPECT_TRUE(check.second(node->getPosition().x)) << "x " << node->getPosition().x << " at " << check.first;
            EXPECT_EQ(node->getPosition().y, 0);
        }
        // The extra 0.2 s lets the overshoot settle and leaves room for a second, unwanted end
        // call to show up in the count.
        clock.advanceTo(row.endAt + 0.2);
        expectNear(node->getPosition(), row.end, "the end");
        ASSERT_EQ(end.times().size(), 1u);
        EXPECT_NEAR(end.times()[0], row.endAt, kSlack);
        if (row.middleAt >= 0) {
            ASSERT_EQ(middle.times().size(), 1u);
            EXPECT_NEAR(middle.times()[0], row.middleAt, kSlack);
        }
        for (const auto& sound : row.sounds) {
            const std::vector<double> times = soundTimes(sound.first, mark);
            ASSERT_EQ(times.size(), sound.second.size()) << sound.first;
            // Delayed plays start on the sound controller's 0.1 s tick.
            for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], sound.second[i], 0.11) << sound.first;
        }
        node->removeFromParent();
    }
    // Null nodes: nothing at all.
    GameUtils::moveInSlaverLayer(nullptr, Vec2(1, 1), 0, 1, nullptr, "Common:uiIn");
    GameUtils::moveOutSlaverLayer(nullptr, Vec2(1, 1), 0, 1, nullptr);
    GameUtils::changeBoardKind(nullptr, Vec2(1, 1), Vec2(2, 2), nullptr, nullptr);
    // The last row cleared the log and does not play this key, so an entry found now could only
    // come from the call with the null node.
    kqtest::step(30);
    EXPECT_TRUE(soundTimes("Common:uiIn", 0).empty());
}

// ---- zoom ----

class ZoomTest : public MotionTest {
protected:
    // The holder's offset makes parent and world coordinates differ, so a mix-up of the two shows.
    // The node's centre is at (400, 250) in the world and its corner at (300, 200), so the focus
    // lies at (150, 100) inside it, an anchor of (0.75, 1).
    void SetUp() override {
        MotionTest::SetUp();
        holder = Node::create();
        holder->setPosition(100, 50);
        scene->addChild(holder);
        node = KQSprite::create();
        node->setContentSize(engine::Size(200, 100));
        node->setPosition(300, 200);
        holder->addChild(node);
        focus = Node::create();
        focus->setPosition(450, 300);
        scene->addChild(focus);
    }
    Node* holder = nullptr;
    KQSprite* node = nullptr;
    Node* focus = nullptr;
};

TEST_F(ZoomTest, AZoomKeepsTheFocusInPlaceAndTheZoomOutPutsEverythingBack) {
    int userData = 0;
    // The zoom keeps the old anchor in the node's user object and has to put a foreign one back.
    // The raw user data pointer is a separate slot that it must not touch.
    node->setUserData(&userData);
    engine::RefPtr<engine::Ref> theirs = marker();
    node->setUserObject(theirs.get());
    // The count is taken while the node holds the object. An equal count at the end shows that the
    // zoom neither leaked a reference nor dropped one too many.
    const int theirCount = theirs->getReferenceCount();
    const Vec2 focusWorld(450, 300);
    const Vec2 underFocus = node->convertToNodeSpace(focusWorld);
    const Vec2 corner = node->convertToWorldSpace(Vec2::ZERO);

    CallLog zoomed(clock), back(clock);
    GameUtils::nodeZoomIn(node, focus, zoomed.action(), Vec2(2, 3), true);
    // Moving the anchor from (0.5, 0.5) to (0.75, 1) without moving the position would shift the
    // picture by 50 to the left and 50 down. The position has to change by the same amount in the
    // same call.
    expectNear(node->convertToWorldSpace(Vec2::ZERO), corner, "no jump when the anchor moves");
    expectNear(node->getAnchorPoint(), Vec2(0.75f, 1), "the anchor under the focus", 1e-4f);
    start();
    clock.advanceTo(0.25);
    EXPECT_GT(node->getScaleX(), 1.5f) << "eased out: most of the way at half time";
    // Scaling leaves the anchor point fixed, so the point that lay under the focus must stay there
    // during the zoom and not merely at its end.
    expectNear(node->convertToWorldSpace(underFocus), focusWorld, "the focus stays");
    clock.advanceTo(0.6);
    Expect(0.6).scale(2, 3).check(node, "zoomed in");
    expectNear(node->convertToWorldSpace(underFocus), focusWorld, "the focus stays");
    ASSERT_EQ(zoomed.times().size(), 1u);
    EXPECT_NEAR(zoomed.times()[0], 0.5, kSlack);

    engine::clearSoundLog();
    GameUtils::nodeZoomOut(node, back.action(), false);
    clock.advanceTo(0.7);
    // The first zoom-out runs from 0.6 to 1.1, so this one comes in the middle of it. Both pass
    // the same log, so a single call at 1.1 shows that the second did not restart the motion or
    // add its own ending.
    GameUtils::nodeZoomOut(node, back.action(), false);
    EXPECT_EQ(soundTimes("P007:001", 0).size(), 1u) << "the second zoom-out starts nothing";
    clock.advanceTo(1.2);
    ASSERT_EQ(back.times().size(), 1u);
    EXPECT_NEAR(back.times()[0], 1.1, kSlack);
    Expect(1.2).scale(1, 1).at(Vec2(300, 200)).check(node, "zoomed out");
    expectNear(node->getAnchorPoint(), Vec2(0.5f, 0.5f), "the anchor back", 1e-4f);
    EXPECT_EQ(node->getUserData(), &userData) << "the untyped user data is not ours";
    EXPECT_EQ(node->getUserObject(), theirs.get()) << "the user object before the zoom is back";
    EXPECT_EQ(theirs->getReferenceCount(), theirCount);
}

TEST_F(ZoomTest, EdgeCasesKeepTheAnchorTheyCannotPlace) {
    // A zoom-out without a zoom-in centres the anchor and keeps a foreign user object.
    engine::RefPtr<engine::Ref> theirs = marker();
    node->setUserObject(theirs.get());
    node->setAnchorPoint(Vec2(0.2f, 0.8f));
    // The zoom-out returns to saved properties, so they have to be stored first when no zoom-in
    // has run.
    node->saveCurrentProperties();
    GameUtils::nodeZoomOut(node, nullptr, true);
    start();
    clock.advanceTo(0.6);
    expectNear(node->getAnchorPoint(), Vec2(0.5f, 0.5f), "no anchor kept: the centre", 1e-4f);
    EXPECT_EQ(node->getUserObject(), theirs.get());

    // A node without extent keeps its anchor and position while it zooms.
    KQSprite* dot = KQSprite::create();
    // The anchor under the focus is an offset divided by the size, which has no meaning at a size
    // of 0. The zoom must then leave anchor and position alone and change just the scale.
    dot->setContentSize(engine::Size(0, 0));
    dot->setAnchorPoint(Vec2(0.3f, 0.6f));
    dot->setPosition(40, 40);
    scene->addChild(dot);
    GameUtils::nodeZoomIn(dot, focus, nullptr, Vec2(2, 2), false);
    EXPECT_EQ(dot->getAnchorPoint(), Vec2(0.3f, 0.6f));
    EXPECT_EQ(dot->getPosition(), Vec2(40, 40));
    // The dot's zoom began at 0.6 and takes 0.5 s, so it is over at 1.1. The zoom-out started at
    // 1.2 is likewise over by 1.8.
    clock.advanceTo(1.2);
    EXPECT_NEAR(dot->getScale(), 2, 1e-3f);
    GameUtils::nodeZoomOut(dot, nullptr, false);
    clock.advanceTo(1.8);
    EXPECT_EQ(dot->getAnchorPoint(), Vec2(0.3f, 0.6f)) << "its own anchor came back";
    EXPECT_EQ(dot->getUserObject(), nullptr) << "the kept anchor is freed when read back";

    // A plain node has no saved properties to zoom back to; no focus, nothing to zoom about.
    Node* plain = Node::create();
    scene->addChild(plain);
    kqtest::LogCapture log;
    GameUtils::nodeZoomIn(plain, focus, nullptr, Vec2(2, 2), false);
    GameUtils::nodeZoomIn(node, nullptr, nullptr, Vec2(2, 2), false);
    GameUtils::nodeZoomOut(plain, nullptr, false);
    GameUtils::nodeZoomIn(nullptr, focus, nullptr, Vec2(2, 2), false);
    EXPECT_TRUE(log.contains("framework node", "KQUtils"));
    // Both counts are unsigned, so a sum of 0 means that neither node has an action running.
    EXPECT_EQ(plain->getNumberOfRunningActions() + node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(plain->getScale(), 1);
}

// ---- the selected item ----

TEST_F(MotionTest, TheSelectedItemMovesOutAndTheOthersGoBack) {
    const Vec2 saved[] = {Vec2(100, 100), Vec2(200, 100), Vec2(300, 100)};
    // The index 1 selects an item and -1 lies outside the list. The index 3 is inside it but hits
    // the null entry appended below, so nothing moves out and the three items still have to go
    // back.
    for (int index : {1, -1, 3}) {
        SCOPED_TRACE(index);
        std::vector<KQSprite*> items;
        for (const Vec2& p : saved) {
            KQSprite* item = addSprite(p);
            item->saveCurrentPosition();
            item->setPosition(Vec2(0, 0));
            // This action stands for a motion that is still under way. If it were not stopped, it
            // would drag the item by 50 a second on each axis, 17.5 by the time of the check.
            item->runAction(engine::MoveBy::create(10, Vec2(500, 500)));
            items.push_back(item);
        }
        items.push_back(nullptr);
        GameUtils::moveOutSelectItem(index, items);
        start();
        clock.advanceTo(0.35);
        for (int i = 0; i < 3; ++i) {
            // The target is counted from the saved position and not from where the item is now:
            // the item at index 1 ends at (250, 100) although it was moved to (0, 0).
            const Vec2 expected = saved[i] + (i == index ? Vec2(50, 0) : Vec2::ZERO);
            expectNear(items[static_cast<size_t>(i)]->getPosition(), expected, "item " + std::to_string(i));
            EXPECT_EQ(items[static_cast<size_t>(i)]->getNumberOfRunningActions(), 0u);
            items[static_cast<size_t>(i)]->removeFromParent();
        }
    }
}

// ---- Bezier path files ----

std::string bezier(const std::string& name) { return kqtest::fixture("play/bezier/" + name); }

void expectConfig(const engine::ccBezierConfig& c, const Vec2& end, const Vec2& c1, const Vec2& c2,
                  const std::string& where) {
    expectNear(c.endPosition, end, where + ": end", 1e-4f);
    expectNear(c.controlPoint_1, c1, where + ": control 1", 1e-4f);
    expectNear(c.controlPoint_2, c2, where + ": control 2", 1e-4f);
}

// The configuration takes its first control point from entry 0 and its second control point and
// end from entry 1. The starting point is not part of it, and in the file with four entries the
// last two have no effect.
TEST(BezierConfigTest, OneConfigurationIsTheSegmentFromTheFirstEntryToTheSecond) {
    expectConfig(GameUtils::GetOneBezierConfig(bezier("two.plist")), Vec2(100, 0), Vec2(10, 20), Vec2(90, 30),
                 "two entries");
    expectConfig(GameUtils::GetOneBezierConfig(bezier("path.plist")), Vec2(110, 10), Vec2(20, 0), Vec2(100, 0),
                 "four entries");
    struct Bad {
        const char* file;
        const char* logged;
    };
    // A file that is missing or cut off is reported like one with too few entries. In each of
    // these cases the caller gets a configuration of zeros, not a partly filled one.
    for (const Bad& bad : {Bad{"short.plist", "two entries"}, Bad{"no_points.plist", "no array points"},
                           Bad{"truncated.plist", "two entries"}, Bad{"missing.plist", "two entries"}}) {
        SCOPED_TRACE(bad.file);
        kqtest::LogCapture log;
        expectConfig(GameUtils::GetOneBezierConfig(bezier(bad.file)), Vec2::ZERO, Vec2::ZERO, Vec2::ZERO, bad.file);
        EXPECT_TRUE(log.contains(bad.logged, "KQUtils"));
    }
    // Entry 0 is no string (zeros); entry 1 lacks its outgoing handle.
    kqtest::LogCapture log;
    // A bad entry spoils just its own share: the first control point falls to zero, while the end
    // and the second control point from entry 1 are kept.
    expectConfig(GameUtils::GetOneBezierConfig(bezier("malformed.plist")), Vec2(100, 0), Vec2::ZERO, Vec2(90, 30),
                 "malformed");
    EXPECT_TRUE(log.contains("(0, 0)", "KQUtils"));
}

class BezierActionTest : public MotionTest {
protected:
    // The node at (50, 60) in a parent of 200 x 100 anchored at its centre: the first anchor
    // (10, 10) lands at (150, 110), every point moves by (140, 100).
    void SetUp() override {
        MotionTest::SetUp();
        parent = Node::create();
        // The size and the anchor give the parent's own centre, (100, 50). Added to the node's
        // (50, 60) it makes (150, 110), the place of the first path point, and taking off (10, 10)
        // leaves the shift of (140, 100).
        parent->setContentSize(engine::Size(200, 100));
        parent->setAnchorPoint(Vec2(0.5f, 0.5f));
        scene->addChild(parent);
        node = Node::create();
        node->setPosition(50, 60);
        parent->addChild(node);
    }
    // Runs the list as one sequence of 1 s moves and samples the position.
    std::vector<Vec2> run(const engine::Vector<engine::FiniteTimeAction>& list, const std::vector<double>& at) {
        node->runAction(engine::Sequence::create(list));
        start();
        std::vector<Vec2> seen;
        for (double t : at) {
            clock.advanceTo(t);
            seen.push_back(node->getPosition());
        }
        // A move left running would go on changing the position after the next list has been
        // started.
        node->stopAllActions();
        return seen;
    }
    Node* parent = nullptr;
    Node* node = nullptr;
};

TEST_F(BezierActionTest, EachCurveBecomesAPlaceAndOneMovePerFurtherIndex) {
    const Vec2 off(140, 100);
    const Vec2 a0 = Vec2(10, 10) + off, a1 = Vec2(110, 10) + off, a2 = Vec2(110, 110) + off, a3 = Vec2(10, 110) + off;
    auto mid = [](const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3) {
        // A cubic Bezier at half time weighs its points 1/8, 3/8, 3/8 and 1/8. For the first
        // segment this gives x = (150 + 480 + 720 + 250) / 8 = 200 and y = (110 + 300 + 300 + 110)
        // / 8 = 102.5.
        return (p0 + c1 * 3 + c2 * 3 + p3) * 0.125f;
    };
    struct CurveRow {
        bool close;
        size_t curve;
        size_t actions;
        std::vector<double> at;
        std::vector<Vec2> expected;
    };
    // Closing a path adds no action: it sends the last move to entry 0 of the points instead of
    // the last index. This holds for a curve that starts elsewhere too: curve 1 goes from a2 to a3
    // when open and from a2 to a0 when closed.
    const std::vector<CurveRow> rows = {
        {false, 0, 4, {0, 0.5, 1, 2, 3.1},
         {a0, mid(a0, Vec2(20, 0) + off, Vec2(100, 0) + off, a1), a1, a2, a3}},
        {true, 0, 4, {1, 2, 2.5, 3.1},
         {a1, a2, mid(a2, Vec2(0, 100) + off, Vec2(0, 10) + off, a0), a0}},
        {false, 1, 2, {0, 0.5, 1.1}, {a2, mid(a2, Vec2(100, 120) + off, Vec2(20, 120) + off, a3), a3}},
        {true, 1, 2, {0, 1.1}, {a2, a0}},
    };
    for (const CurveRow& row : rows) {
        const std::string where = std::string(row.close ? "closed" : "open") + " curve " + std::to_string(row.curve);
        SCOPED_TRACE(where);
        // The shift of the path is worked out from the node's position at the time of reading, and
        // the row before has left the node at the end of its curve. Without this reset the next
        // path would be moved by a different amount.
        node->setPosition(50, 60);
        const auto lists = GameUtils::readBezierAction(node, bezier("path.plist"), 1, row.close);
        ASSERT_EQ(lists.size(), 2u);
        ASSERT_EQ(lists[row.curve].size(), row.actions);
        const std::vector<Vec2> seen = run(lists[row.curve], row.at);
        for (size_t i = 0; i < seen.size(); ++i)
            expectNear(seen[i], row.expected[i], where + " at " + std::to_string(row.at[i]));
    }
}

TEST_F(BezierActionTest, ShortAndMalformedFilesGiveWhatTheyCan) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        // One index: the place only, closed or not.
        auto lists = GameUtils::readBezierAction(node, bezier("short.plist"), 1, close);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].size(), 1u);

        // Indices outside the list are skipped; a curve that is no string is an empty list;
        // entry 0 after another takes its first handle from the last entry.
        kqtest::LogCapture log;
        lists = GameUtils::readBezierAction(node, bezier("malformed.plist"), 1, close);
        ASSERT_EQ(lists.size(), 3u);
        EXPECT_EQ(lists[0].size(), 3u);
        EXPECT_EQ(lists[1].size(), 0u);
        ASSERT_EQ(lists[2].size(), 3u);
        EXPECT_TRUE(log.contains("outside points", "KQUtils"));
        // The last action has to be a real curve back to the start, not a second placing, which
        // would also pass the position check at the end.
        auto* back = dynamic_cast<engine::BezierTo*>(lists[2].at(2));
        ASSERT_NE(back, nullptr);
        const std::vector<Vec2> seen = run(lists[2], {0, 1.1, 2.1});
        // A handle missing from the file must not turn into NaN or infinity, which would spread to
        // the node's position.
        for (const Vec2& p : seen) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        // The two samples are compared with each other and not with fixed numbers, because the
        // node is not put back between the open and the closed pass and the path shifts with it.
        expectNear(seen[2], seen[0], "back at entry 0");

        // The file with two entries is good enough for a single configuration, but it yields no
        // curve lists here and so counts as empty, like the broken ones.
        for (const char* file : {"no_points.plist", "truncated.plist", "missing.plist", "two.plist"})
            EXPECT_TRUE(GameUtils::readBezierAction(node, bezier(file), 1, close).empty()) << file;
        EXPECT_TRUE(GameUtils::readBezierAction(nullptr, bezier("path.plist"), 1, close).empty());
    }
}

}  // namespace
