// The tap hint: an invisible sprite with its particles, shown at a world position at once
// or after a delay, and hidden again; an effect that does not load gives no hint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/scene/scene.h"
#include "play/utils/tip_particles.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"

using engine::Vec2;

namespace {

int frames(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
void wait(float seconds) { kqtest::step(frames(seconds)); }

class TipParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
        // A moved and scaled parent, so that the world position must be converted.
        parent = engine::Node::create();
        parent->setPosition(Vec2(200, 100));
        parent->setScale(2);
        scene->addChild(parent);
    }
    engine::Scene* scene = nullptr;
    engine::Node* parent = nullptr;
};

TEST_F(TipParticlesTest, StartsHiddenWithItsEffectInTheMiddle) {
    TipParticles* tip = TipParticles::create(nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->getSpriteFileName(), KQSprite::kPlaceholderFile);
    ASSERT_NE(tip->getParticle(), nullptr);
    EXPECT_EQ(tip->getParticle()->getParent(), tip);
    const engine::Size size = tip->getContentSize();
    EXPECT_EQ(tip->getParticle()->getPosition(), Vec2(size.width / 2, size.height / 2));

    kqtest::LogCapture log;
    EXPECT_EQ(TipParticles::create("particles/nothing_here.plist"), nullptr);
    EXPECT_TRUE(log.contains("nothing_here"));
}

TEST_F(TipParticlesTest, ADelayedPlayHidesAtOnceAndShowsAtItsPointLater) {
    TipParticles* tip = TipParticles::create("particles/taphint.plist");
    ASSERT_NE(tip, nullptr);
    parent->addChild(tip);
    kqtest::step();

    const Vec2 q(500, 300), p(900, 600);
    tip->playTipRapeat(q);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getPositionWorld(), q);

    tip->playTipDelay(p, 1);
    EXPECT_FALSE(tip->isVisible());
    wait(0.95f);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->getPositionWorld(), q);
    wait(0.1f);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getPositionWorld(), p);
    EXPECT_EQ(tip->getNumberOfRunningActions(), 0u);

    // Playing at once drops a delayed play still pending.
    tip->playTipDelay(p, 1);
    tip->playTipRapeat(q);
    wait(1.5f);
    EXPECT_EQ(tip->getPositionWorld(), q);
    tip->stopTipAni();
    EXPECT_FALSE(tip->isVisible());
}

}  // namespace
