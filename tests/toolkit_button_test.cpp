// The push button driven by injected touches and the engine clock: click kinds, the squash
// that follows the finger, idle kinds sampled at chosen times, the click sound and the title.
// Every button stands at (200, 200) on "btn.png" (8 x 4) with a base scale of 2, so it
// covers x 192..208 and y 196..204.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/event/input.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/utils/kq_utils.h"

using namespace engine;

namespace {

// Swaps the click sound player shared by the buttons for one that notes the names. It has to
// outlive the last click, since the player points back to it.
struct Sounds {
    std::vector<std::string> played;
    void install() {
        KQButton::setClickSoundPlayer([this](const std::string& name, bool loop, float volume) {
            EXPECT_FALSE(loop);
            EXPECT_FLOAT_EQ(volume, 1.0f);
            played.push_back(name);
            // A new positive number for each sound: 1, then 2.
            return static_cast<int>(played.size());
        });
    }
    // The player holds this object's address, so it must be gone before the object is.
    ~Sounds() { KQButton::setClickSoundPlayer(nullptr); }
};

// One button on a running scene. The click handler points back to the stage, so a stage must stay
// in place for as long as its button can be touched.
struct Stage {
    Scene* scene = nullptr;
    KQButton* button = nullptr;
    std::vector<int64_t> clicks;  // engine milliseconds of each click

    explicit Stage(int clickKind, int idleKind = 0) {
        // The paths come first, because create already needs to find btn.png and gives null for a
        // missing file.
        kqtest::useToolkitFixtures();
        scene = kqtest::runScene();
        button = KQButton::create("btn.png");
        button->setPosition(200, 200);
        button->setScale(2);
        button->setClickAniType(clickKind);
        button->setNormalAniType(idleKind);
        button->setOnClick([this](Node*, KQTouchEvent*) { clicks.push_back(KQUtils::millisecond()); });
        // Added last, so that entering the running scene starts the idle kind set above.
        scene->addChild(button);
    }
};

::testing::AssertionResult scaleIs(KQButton* b, float x, float y) {
    // The margin of 0.002 absorbs float rounding in the animation steps.
    if (std::fabs(b->getScaleX() - x) < 2e-3f && std::fabs(b->getScaleY() - y) < 2e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "scale (" << b->getScaleX() << ", " << b->getScaleY() << "), want (" << x
                                         << ", " << y << ")";
}

}  // namespace

// ---- click kinds ----

TEST(KQButtonClick, BounceDropsAClickInsideItAndTheSoundFollowsAcceptedClicks) {
    struct Row {
        int gapFrames;   // frames between the two taps: clicks 150 ms or 700 ms apart
        int clickKind;
        size_t clicks;
    };
    // From click to click it is the gap plus two frames: 9 * 1000 / 60 = 150 ms falls inside the
    // bounce, 42 * 1000 / 60 = 700 ms after it. Kind 0 has no bounce, so its second click counts
    // even at 150 ms.
    const std::vector<Row> rows = {{7, 1, 1}, {40, 1, 2}, {7, 0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.clickKind << ", gap " << row.gapFrames);
        Sounds sounds;
        sounds.install();
        Stage stage(row.clickKind);
        stage.button->setClickSoundName("Common:button");
        kqtest::tap(Vec2(200, 200));
        kqtest::step(row.gapFrames);
        kqtest::tap(Vec2(200, 200));
        ASSERT_EQ(stage.clicks.size(), row.clicks);
        if (row.clicks == 2) {
            EXPECT_NEAR(stage.clicks[1] - stage.clicks[0], (row.gapFrames + 2) * 1000 / 60, 1);
        }
        // One name for each accepted click, so the dropped one has to stay silent as well.
        EXPECT_EQ(sounds.played, std::vector<std::string>(row.clicks, "Common:button"));
        // Takes the button away before the stage its click handler points to goes out of scope.
        stage.scene->removeAllChildren();
    }
}

TEST(KQButtonClick, ClickBounceScalesFromTheBaseAndRestartsTheIdle) {
    Stage stage(1, 2);
    kqtest::tap(Vec2(200, 200));
    ASSERT_NE(stage.button->getActionByTag(KQButton::kTagClickBounce), nullptr);
    // Bounce and idle both change the scale, so the idle has to be gone while the bounce runs.
    EXPECT_EQ(stage.button->getActionByTag(KQButton::kTagIdle), nullptr);
    kqtest::step(6);
    // Six frames, 0.1 s, reach the peak of 2 * 1.2 = 2.4. The factor applies to the base scale,
    // not to the size the idle had reached.
    EXPECT_TRUE(scaleIs(stage.button, 2.4f, 2.4f));
    EXPECT_FALSE(stage.button->playClickAniScale());  // refused while it runs
    // With the six above that makes 37 frames, about 0.62 s, which is past the end of the bounce.
    kqtest::step(31);
    EXPECT_EQ(stage.button->getActionByTag(KQButton::kTagClickBounce), nullptr);
    EXPECT_NE(stage.button->getActionByTag(KQButton::kTagIdle), nullptr);
}

TEST(KQButtonClick, NewButtonPlaysNoSoundUntilItHasAName) {
    Sounds sounds;
    sounds.install();
    Stage stage(0);
    EXPECT_EQ(stage.button->getClickSoundName(), "");
    kqtest::tap(Vec2(200, 200));
    // The click is reported all the same; only the sound depends on the name.
    EXPECT_EQ(stage.clicks.size(), 1u);
    EXPECT_TRUE(sounds.played.empty());
    stage.button->setClickSoundName("P051:001");
    kqtest::tap(Vec2(200, 200));
    kqtest::step(20);
    kqtest::tap(Vec2(200, 200));
    // Two entries for three taps: the tap made before the name was set is not made up for.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"P051:001", "P051:001"}));
}

// ---- press squash (kind 2) ----

TEST(KQButtonSquash, FollowsTheFingerAndNeverMoves) {
    Stage stage(2, 2);
    KQButton* b = stage.button;
    // The flag would allow moving, so the unchanged position checked below is not its doing.
    EXPECT_TRUE(b->isMoveAble());
    Input::touchBegan(0, Vec2(200, 200));
    // The first frame starts the squash and takes no time; the six after it make 0.1 s. Then x is
    // 2 * 1.1 = 2.2 and y is 2 * 0.8 = 1.6.
    kqtest::step(7);
    EXPECT_TRUE(b->isPressed());
    EXPECT_TRUE(scaleIs(b, 2.2f, 1.6f));
    EXPECT_EQ(b->getActionByTag(KQButton::kTagIdle), nullptr);

    // Off the button: the spring back bounces it to rest.
    Input::touchMoved(0, Vec2(300, 200));
    // This frame starts the spring back, so its peak is due six frames later, as with the click
    // bounce.
    kqtest::step();
    EXPECT_FALSE(b->isPressed());
    EXPECT_NE(b->getActionByTag(KQButton::kTagSpringBack), nullptr);
    kqtest::step(6);
    EXPECT_TRUE(scaleIs(b, 2.4f, 2.4f));
    kqtest::step(31);
    EXPECT_TRUE(scaleIs(b, 2, 2));
    EXPECT_EQ(b->getActionByTag(KQButton::kTagIdle), nullptr);  // not before the touch ends

    // Back on it: squashed again.
    Input::touchMoved(0, Vec2(201, 201));
    kqtest::step(7);
    EXPECT_TRUE(b->isPressed());
    EXPECT_TRUE(scaleIs(b, 2.2f, 1.6f));
    // The finger is one unit off the centre in x and y, so a button that followed it would show
    // here.
    EXPECT_EQ(b->getPosition(), Vec2(200, 200));

    // Lifted inside, but after a drag: no click; the timed spring back and the idle follow.
    Input::touchEnded(0, Vec2(201, 201));
    kqtest::step();
    EXPECT_TRUE(stage.clicks.empty());
    // Long enough for the spring back to end, which the idle waits for.
    kqtest::step(40);
    EXPECT_NE(b->getActionByTag(KQButton::kTagIdle), nullptr);
    EXPECT_EQ(b->getPosition(), Vec2(200, 200));
}

TEST(KQButtonSquash, TapClicksAndSpringsBack) {
    Stage stage(2);
    kqtest::tap(Vec2(200, 200));
    EXPECT_EQ(stage.clicks.size(), 1u);
    EXPECT_NE(stage.button->getActionByTag(KQButton::kTagSpringBack), nullptr);
    // With idle kind 0 nothing changes the scale after the spring back, so the base scale can be
    // compared directly.
    kqtest::step(40);
    EXPECT_TRUE(scaleIs(stage.button, 2, 2));
    EXPECT_FALSE(stage.button->isPressed());
}

TEST(KQButtonSquash, EveryEndOfTouchReturnsToRestWithTheIdle) {
    struct Row {
        const char* name;
        bool slideOut;
        bool cancel;
    };
    // A release inside is not among the rows, as it clicks; TapClicksAndSpringsBack has that case.
    const std::vector<Row> rows = {
        {"ReleasedOutside", true, false},
        {"CancelledInside", false, true},
        {"CancelledOutside", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stage stage(2, 3);
        KQButton* b = stage.button;
        Input::touchBegan(0, Vec2(200, 200));
        kqtest::step(3);
        if (row.slideOut) {
            Input::touchMoved(0, Vec2(300, 200));
            kqtest::step(2);  // lifted while the spring back still runs
        }
        // The release point is fixed outside the button, which fits because the one row that
        // releases also slides out. A row releasing inside would need its own point.
        if (row.cancel)
            Input::touchCancelled(0, row.slideOut ? Vec2(300, 200) : Vec2(200, 200));
        else
            Input::touchEnded(0, Vec2(300, 200));
        kqtest::step();
        // A touch that slid out must not click; for the row that stays inside, this holds either
        // way.
        EXPECT_TRUE(stage.clicks.empty() || !row.slideOut);
        kqtest::step(40);
        EXPECT_FALSE(b->isPressed());
        // Rest is judged by the actions and the position, not by the scale, which the running idle
        // is already changing again.
        EXPECT_NE(b->getActionByTag(KQButton::kTagIdle), nullptr);
        EXPECT_EQ(b->getActionByTag(KQButton::kTagSpringBack), nullptr);
        EXPECT_EQ(b->getActionByTag(KQButton::kTagPress), nullptr);
        EXPECT_EQ(b->getPosition(), Vec2(200, 200));
        stage.scene->removeAllChildren();
    }
}

TEST(KQButtonSquash, RefusedTouchLeavesItAtRest) {
    Stage stage(2, 2);
    stage.button->setOnTouchAble([](Node*, KQTouchEvent*) { return false; });
    // Lets the idle shrink the button to about 1.81 first. If it simply went on through the touch
    // it would be near 1.74 at the check below, while a restart gives 1.94.
    kqtest::step(30);
    Input::touchBegan(0, Vec2(200, 200));
    kqtest::step(10);
    EXPECT_FALSE(stage.button->isPressed());
    EXPECT_EQ(stage.button->getActionByTag(KQButton::kTagPress), nullptr);
    EXPECT_NE(stage.button->getActionByTag(KQButton::kTagIdle), nullptr);
    // The idle started again from the base scale in the touch's frame: 9 frames of breathing.
    EXPECT_TRUE(scaleIs(stage.button, 2 * (1 - 0.2f * 9 / 60), 2 * (1 - 0.2f * 9 / 60)));
    // Lifts the finger, so that touch 0 is not left down when the test ends.
    Input::touchEnded(0, Vec2(200, 200));
    kqtest::step();
}

// ---- idle kinds ----

TEST(KQButtonIdle, KindsSampledAtChosenTimes) {
    struct Sample {
        float at;  // seconds since the idle animation's first step
        float x, y;
    };
    struct Row {
        int kind;
        std::vector<Sample> samples;
    };
    // Kind 1 waits 5 s, then bounces for 0.6 s, so the second peak comes at 5.6 + 5.1 = 10.7 s.
    // Kind 2 shrinks evenly to 2 * 0.8 = 1.6 in one second and grows back in the next. Kind 3
    // narrows x to 2 * 0.95 = 1.9 in the first second; from then on x and y take turns, one
    // recovering while the other shrinks.
    const std::vector<Row> rows = {
        {1, {{4.9f, 2, 2}, {5.1f, 2.4f, 2.4f}, {5.2f, 2, 2}, {5.25f, 2.15f, 2.15f}, {5.6f, 2, 2}, {10.7f, 2.4f, 2.4f}}},
        {2, {{0.5f, 1.8f, 1.8f}, {1, 1.6f, 1.6f}, {1.5f, 1.8f, 1.8f}, {2, 2, 2}, {2.5f, 1.8f, 1.8f}}},
        {3, {{0.5f, 1.95f, 2}, {1, 1.9f, 2}, {1.5f, 1.95f, 1.95f}, {2, 2, 1.9f}, {3, 1.9f, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "idle kind " << row.kind);
        Stage stage(0, row.kind);
        ASSERT_NE(stage.button->getActionByTag(KQButton::kTagIdle), nullptr);
        Director::getInstance()->step(0.001f);  // the first step takes no time
        float now = 0;
        for (const Sample& s : row.samples) {
            // Steps only the time since the last sample, for example 5.1 - 4.9 = 0.2 s, so a row's
            // samples must be in rising order.
            Director::getInstance()->step(s.at - now);
            now = s.at;
            EXPECT_TRUE(scaleIs(stage.button, s.x, s.y)) << "at " << s.at;
        }
        stage.scene->removeAllChildren();
    }
    // Kind 0 runs no idle action at all.
    Stage none(0, 0);
    EXPECT_EQ(none.button->getActionByTag(KQButton::kTagIdle), nullptr);
    none.button->setNormalAniType(2);  // on a running button it starts at once
    EXPECT_NE(none.button->getActionByTag(KQButton::kTagIdle), nullptr);
}

TEST(KQButtonIdle, LeavingTheSceneKeepsTheBaseScale) {
    Stage stage(0, 2);
    Director::getInstance()->step(0.001f);
    Director::getInstance()->step(0.5f);
    EXPECT_TRUE(scaleIs(stage.button, 1.8f, 1.8f));
    // Removal drops the scene's hold on the button, so this reference keeps it alive until it is
    // added again.
    RefPtr<KQButton> keep(stage.button);
    stage.button->removeFromParent();
    // Leaving in the middle of the idle puts the base scale back, not the 1.8 reached so far.
    EXPECT_TRUE(scaleIs(stage.button, 2, 2));
    stage.scene->addChild(stage.button);
    Director::getInstance()->step(0.001f);
    Director::getInstance()->step(0.5f);
    // 1.8 again shows that the idle restarted from 2; from a kept 1.8 it would have come to 1.62.
    EXPECT_TRUE(scaleIs(stage.button, 1.8f, 1.8f));
}

TEST(KQButtonIdle, JumpReplacesTheIdleAndClickBounceStopsIt) {
    Stage stage(1, 2);
    stage.button->playJumpAni();
    EXPECT_EQ(stage.button->getActionByTag(KQButton::kTagIdle), nullptr);
    EXPECT_NE(stage.button->getActionByTag(KQButton::kTagJump), nullptr);
    kqtest::step(19);  // 0.3 s after the first step
    // The jump has lifted the button 5 above its place at y 200.
    EXPECT_NEAR(stage.button->getPositionY(), 205, 0.01);
    // Accepted, because only a running bounce refuses a new one; the jump is stopped instead.
    EXPECT_TRUE(stage.button->playClickAniScale());
    EXPECT_EQ(stage.button->getActionByTag(KQButton::kTagJump), nullptr);
}

// ---- title ----

TEST(KQButtonTitle, EmptyTextHidesAndTextShowsCentred) {
    kqtest::useToolkitFixtures();
    KQButton* b = KQButton::create("btn.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTitleControl(), nullptr);
    // Even an empty text creates the label, but hidden; before the first title there is none.
    b->setTitle("");
    Label* label = b->getTitleControl();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->getParent(), b->getProtectedNode());
    EXPECT_EQ(label->getLocalZOrder(), 1);
    b->setTitle("Play");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Half of the 8 x 4 content size; the label sits inside the button, so the button's scale
    // plays no part.
    EXPECT_EQ(label->getPosition(), Vec2(4, 2));
    // The cast makes the null a C string, which counts as empty text: the label stays but is
    // hidden.
    b->setTitle(static_cast<const char*>(nullptr));
    EXPECT_EQ(label->getString(), "");
    EXPECT_FALSE(label->isVisible());
    b->setTitleFontSize(20);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 20);
    b->setTitleColor(Color3B(1, 2, 3));
    EXPECT_EQ(label->getColor(), Color3B(1, 2, 3));
    // A label exists: the font forms change nothing.
    b->setTitleSystemFont("Other", "", 30, Color3B(255, 0, 0));
    EXPECT_EQ(b->getTitleControl(), label);
    // Still empty, so the text passed along with the font was ignored too.
    EXPECT_EQ(label->getString(), "");

    KQButton* styled = KQButton::create("btn.png");
    // Without a label the same call creates one and applies its text and colour.
    styled->setTitleSystemFont("Go", "", 12, Color3B(255, 0, 0));
    ASSERT_NE(styled->getTitleControl(), nullptr);
    EXPECT_TRUE(styled->getTitleControl()->isVisible());
    EXPECT_EQ(styled->getTitleControl()->getString(), "Go");
    // The colour goes to the text colour with full alpha, whereas setTitleColor above is read back
    // through getColor.
    EXPECT_EQ(styled->getTitleControl()->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(styled->getTitleControl()->getPosition(), Vec2(4, 2));
}

TEST(KQButtonTitle, KeepsItsFirstSizeAndClonesAsAButton) {
    kqtest::useToolkitFixtures();
    EXPECT_EQ(KQButton::create("missing.png"), nullptr);
    KQButton* b = KQButton::create("btn.png");
    b->loadSpriteTexture("btn_sel.png", false, true);
    // The size comes from the first texture and stays when another one is loaded.
    EXPECT_EQ(b->getContentSize(), Size(8, 4));
    b->setClickAniType(1);
    b->setNormalAniType(3);
    b->setClickSoundName("Common:button");
    b->setTitle("Play");

    // The cast gives null unless the clone is a button itself, hence the assert before its
    // settings are read.
    auto* copy = dynamic_cast<KQButton*>(b->clone(true, false));
    ASSERT_NE(copy, nullptr);
    // The copy takes the texture loaded last, yet keeps the size of the first.
    EXPECT_EQ(copy->getSpriteFileName(), "btn_sel.png");
    EXPECT_EQ(copy->getContentSize(), Size(8, 4));
    EXPECT_EQ(copy->getClickAniType(), 1);
    EXPECT_EQ(copy->getNormalAniType(), 3);
    EXPECT_EQ(copy->getClickSoundName(), "Common:button");
    ASSERT_NE(copy->getTitleControl(), nullptr);
    EXPECT_EQ(copy->getTitleControl()->getString(), "Play");
    EXPECT_TRUE(copy->getTitleControl()->isVisible());
}
