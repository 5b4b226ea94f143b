// The background-music volume action on the engine clock: the start volume read when it
// starts, the line to the target, the end, and a copy starting from wherever it is then.
#include <gtest/gtest.h>

#include "app/sound/kq_audio.h"
#include "engine/base/clock.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "play/utils/game_action_bg_music_volume_to.h"
#include "support/gestures.h"
#include "support/toolkit_support.h"

TEST(GameActionBgMusicVolumeTo, MovesTheVolumeFromWhereItStartsToTheTarget) {
    engine::Clock::reset(0);
    engine::Scene* scene = kqtest::runScene();
    engine::Node* node = engine::Node::create();
    scene->addChild(node);

    KQUtils::setBackgroundMusicVolume(0.8f);
    GameActionBgMusicVolumeTo* action = GameActionBgMusicVolumeTo::create(2, 0);
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getTargetVolume(), 0);
    node->runAction(action);
    kqtest::step();  // the first step takes no time
    EXPECT_FLOAT_EQ(action->getStartVolume(), 0.8f);
    kqtest::step(60);
    EXPECT_NEAR(KQUtils::getBackgroundMusicVolume(), 0.4f, 1e-4f);
    kqtest::step(60);
    EXPECT_NEAR(KQUtils::getBackgroundMusicVolume(), 0, 1e-4f);
    // Past the end the target itself stands.
    kqtest::step(10);
    EXPECT_FLOAT_EQ(KQUtils::getBackgroundMusicVolume(), 0);

    // A copy reads the volume again when it starts, and a fade can go up.
    KQUtils::setBackgroundMusicVolume(0.2f);
    GameActionBgMusicVolumeTo* up = GameActionBgMusicVolumeTo::create(1, 1)->clone();
    node->runAction(up);
    kqtest::step(31);
    EXPECT_NEAR(KQUtils::getBackgroundMusicVolume(), 0.6f, 1e-4f);
    kqtest::step(40);
    EXPECT_FLOAT_EQ(KQUtils::getBackgroundMusicVolume(), 1);
}
