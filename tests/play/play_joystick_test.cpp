// The on-screen joystick on the engine clock: which touches it takes (at the radius, one
// beyond, anywhere with follow touch), the stick held within the radius and the knob
// halving its way to it frame by frame, direction and speed, the release back to the rest
// centre, the callbacks, and turning it off in the middle of a touch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/scene/scene.h"
#include "play/utils/joystick.h"
#include "support/gestures.h"
#include "support/toolkit_support.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Input;
using engine::Vec2;

namespace {

const Vec2 kCentre(300, 200);
constexpr float kRadius = 40;

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
    }
    Joystick* add(bool followTouch, float radius = kRadius) {
        Joystick* joystick = Joystick::create(kCentre, radius, KQSprite::create("harness/knob.png", true),
                                              KQSprite::create("harness/slot.png", true), followTouch);
        EXPECT_NE(joystick, nullptr);
        if (!joystick) return nullptr;
        scene->addChild(joystick);
        kqtest::step();
        return joystick;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(JoystickTest, CreationPlacesBothSpritesOnTheCentreHiddenAndActive) {
    Joystick* joystick = add(false);
    ASSERT_NE(joystick, nullptr);
    EXPECT_TRUE(joystick->isActive());
    for (KQSprite* sprite : {joystick->getKnob(), joystick->getBase()}) {
        EXPECT_EQ(sprite->getParent(), joystick);
        EXPECT_EQ(sprite->getPosition(), kCentre);
        EXPECT_FALSE(sprite->isVisible());
    }
    EXPECT_EQ(joystick->getKnob()->getLocalZOrder(), Joystick::kKnobZOrder);
    EXPECT_EQ(joystick->getBase()->getLocalZOrder(), Joystick::kBaseZOrder);
    EXPECT_EQ(joystick->getDirection(), Vec2::ZERO);
    EXPECT_EQ(joystick->getVelocity(), 0);

    // A sprite that is missing or already placed elsewhere makes no joystick.
    KQSprite* placed = KQSprite::create("harness/knob.png", true);
    scene->addChild(placed);
    EXPECT_EQ(Joystick::create(kCentre, kRadius, nullptr, KQSprite::create("harness/slot.png", true), false), nullptr);
    EXPECT_EQ(Joystick::create(kCentre, kRadius, placed, KQSprite::create("harness/slot.png", true), false), nullptr);
}

TEST_F(JoystickTest, TakesATouchWithinTheRadiusOnlyUnlessItFollowsTheFinger) {
    struct Row {
        const char* name;
        bool follow;
        Vec2 at;
        bool taken;
        Vec2 baseAfterTouch;
    };
    const Row rows[] = {
        {"on the centre", false, kCentre, true, kCentre},
        {"exactly at the radius", false, kCentre + Vec2(kRadius, 0), true, kCentre},
        {"at the radius, diagonally", false, kCentre + Vec2(24, -32), true, kCentre},
        {"one beyond the radius", false, kCentre + Vec2(kRadius + 1, 0), false, kCentre},
        {"far away", false, Vec2(900, 600), false, kCentre},
        {"far away, following the finger", true, Vec2(900, 600), true, Vec2(900, 600)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Joystick* joystick = add(row.follow);
        ASSERT_NE(joystick, nullptr);
        int touchAble = 0;
        joystick->setJoyTouchAbleFunc([&](KQTouchEvent* e) {
            EXPECT_NE(e, nullptr);
            ++touchAble;
            return false;  // the answer is not the joystick's business
        });
        Input::touchBegan(0, row.at);
        kqtest::step();
        EXPECT_EQ(joystick->isJoyTouching(), row.taken);
        EXPECT_EQ(touchAble, row.taken ? 1 : 0);
        EXPECT_EQ(joystick->getStick(), row.taken ? row.at : kCentre);
        EXPECT_EQ(joystick->getBaseCentre(), row.baseAfterTouch);
        if (row.follow) {
            EXPECT_EQ(joystick->getBase()->getPosition(), row.at);
        }
        // Hidden at every touch start, taken or not.
        EXPECT_FALSE(joystick->getKnob()->isVisible());
        EXPECT_FALSE(joystick->getBase()->isVisible());
        Input::touchEnded(0, row.at);
        kqtest::step();
        EXPECT_FALSE(joystick->isJoyTouching());
        EXPECT_EQ(joystick->getBaseCentre(), kCentre);
        EXPECT_EQ(joystick->getBase()->getPosition(), kCentre);
        joystick->removeFromParent();
    }
}

TEST_F(JoystickTest, ADragPastTheRadiusHoldsTheStickOnItAndTheKnobHalvesItsWay) {
    Joystick* joystick = add(false);
    ASSERT_NE(joystick, nullptr);
    std::vector<Vec2> moves;
    joystick->setJoyMoveFunc([&](KQTouchEvent*) { moves.push_back(joystick->getStick()); });
    int ends = 0;
    joystick->setJoyTouchEndFunc([&](KQTouchEvent* e) {
        EXPECT_NE(e, nullptr);
        ++ends;
    });

    Input::touchBegan(0, kCentre);
    kqtest::step();
    // 100 units right in four moves: 25 and 50 beyond the start, then held at 40.
    for (int i = 1; i <= 4; ++i) {
        Input::touchMoved(0, kCentre + Vec2(25.0f * static_cast<float>(i), 0));
        kqtest::step();
    }
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0], kCentre + Vec2(25, 0));
    EXPECT_EQ(moves[1], kCentre + Vec2(40, 0));
    // Beyond the ring the stick stays on it, and the finger's way back counts from there.
    EXPECT_EQ(moves[3], kCentre + Vec2(40, 0));
    EXPECT_FLOAT_EQ(joystick->getVelocity(), 40);
    // The direction points from the stick back to the centre: left.
    EXPECT_TRUE(joystick->getDirection().fuzzyEquals(Vec2(-1, 0), 1e-6f));

    // The knob covers half of what is left every frame.
    float left = joystick->getStick().x - joystick->getKnob()->getPositionX();
    for (int frame = 0; frame < 5; ++frame) {
        kqtest::step();
        const float now = joystick->getStick().x - joystick->getKnob()->getPositionX();
        EXPECT_NEAR(now, left / 2, 1e-3f);
        left = now;
    }
    // The joystick never moves itself.
    EXPECT_EQ(joystick->getPosition(), Vec2::ZERO);

    // A move back by 30 starts from the held stick, not from the finger.
    Input::touchMoved(0, kCentre + Vec2(70, 0));
    kqtest::step();
    EXPECT_EQ(joystick->getStick(), kCentre + Vec2(10, 0));

    Input::touchEnded(0, kCentre + Vec2(70, 0));
    kqtest::step();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(joystick->getStick(), kCentre);
    EXPECT_EQ(joystick->getDirection(), Vec2::ZERO);
}

TEST_F(JoystickTest, WithoutARadiusTheStickStaysOnTheCentreAndNoNaNComesOut) {
    for (float radius : {0.0f, -5.0f}) {
        SCOPED_TRACE(radius);
        Joystick* joystick = add(true, radius);
        ASSERT_NE(joystick, nullptr);
        Input::touchBegan(0, kCentre);
        kqtest::step();
        Input::touchMoved(0, kCentre + Vec2(30, 10));
        kqtest::step();
        EXPECT_EQ(joystick->getStick(), kCentre);
        const Vec2 direction = joystick->getDirection();
        EXPECT_FALSE(std::isnan(direction.x) || std::isnan(direction.y));
        EXPECT_EQ(direction, Vec2::ZERO);
        EXPECT_FALSE(std::isnan(joystick->getKnob()->getPositionX()));
        Input::touchEnded(0, kCentre);
        kqtest::step();
        joystick->removeFromParent();
    }
}

TEST_F(JoystickTest, InactiveDropsTheTouchWithoutACallbackAndActiveTakesTouchesAgain) {
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "following the finger" : "fixed ring");
        Joystick* joystick = add(follow);
        ASSERT_NE(joystick, nullptr);
        int moves = 0;
        int ends = 0;
        joystick->setJoyMoveFunc([&](KQTouchEvent*) { ++moves; });
        joystick->setJoyTouchEndFunc([&](KQTouchEvent*) { ++ends; });

        Input::touchBegan(0, kCentre);
        kqtest::step();
        Input::touchMoved(0, kCentre + Vec2(20, 0));
        kqtest::step();
        ASSERT_EQ(moves, 1);
        joystick->getKnob()->setVisible(true);
        joystick->getBase()->setVisible(true);

        joystick->Inactive();
        EXPECT_FALSE(joystick->isActive());
        EXPECT_FALSE(joystick->isEnabled());
        EXPECT_FALSE(joystick->isJoyTouching());
        EXPECT_EQ(joystick->getStick(), joystick->getBaseCentre());
        EXPECT_EQ(joystick->getBase()->isVisible(), !follow);
        // The rest of the touch reaches nobody, and the knob stands still.
        const Vec2 knob = joystick->getKnob()->getPosition();
        Input::touchMoved(0, kCentre + Vec2(30, 0));
        kqtest::step(3);
        Input::touchEnded(0, kCentre + Vec2(30, 0));
        kqtest::step();
        EXPECT_EQ(moves, 1);
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(joystick->getKnob()->getPosition(), knob);
        // Nothing is taken while inactive.
        Input::touchBegan(1, kCentre);
        kqtest::step();
        EXPECT_FALSE(joystick->isJoyTouching());
        Input::touchEnded(1, kCentre);
        kqtest::step();

        joystick->Active();
        EXPECT_TRUE(joystick->isActive());
        EXPECT_FALSE(joystick->getKnob()->isVisible());
        kqtest::drag(kCentre, kCentre + Vec2(10, 0), 2);
        EXPECT_EQ(moves, 3);
        EXPECT_EQ(ends, 1);
        joystick->removeFromParent();
    }
}

}  // namespace
