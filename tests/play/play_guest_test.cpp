// The seated guest on the sample pack's guest figures (models 3 and 10, with their front
// figures) and the engine clock: the sound keys of its model, eating and drinking with the
// front figure mirroring, the "k" sound once, the drink sound 0.7 s in and the ending's
// sound, the standing animations that hide the front figure, the bubbles (none with the
// flag, undistorted by the guest's scale), and the front figure let go on replacement and
// when the guest goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/sound/sound_template.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton.h"
#include "play/characters/guest.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"

using engine::Vec2;

namespace {

// The guest voices are table rows outside the library; the tests give them one file each.
const char* const kTestKeys[] = {"Npc03:011", "Npc03:012", "Npc03:013", "Npc04:011", "Npc04:013", "Npc00:012",
                                 Guest::kDrinkSound, Guest::kSitSound};

// Rounds to the nearest frame at 60 a second, so 0.65 s is 39 frames. Plain truncation could lose
// a frame when the float product falls just below a whole number.
int frames(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
// Moves the engine clock on by whole frames without waiting in real time. Successive waits add up,
// so the expectations in a test depend on the sum of the waits before them.
void wait(float seconds) { kqtest::step(frames(seconds)); }

// Copies the keys in the order they were logged since the last clear, duplicates included, so a
// comparison with a vector checks order and number as well as names.
std::vector<std::string> soundKeys() {
    std::vector<std::string> keys;
    for (const engine::SoundLogEntry& e : engine::soundLog()) keys.push_back(e.key);
    return keys;
}

int count(const std::vector<std::string>& keys, const std::string& key) {
    int n = 0;
    for (const std::string& k : keys) n += k == key ? 1 : 0;
    return n;
}

// Asks track 0 of the skeleton for its current animation. Right after a play call the tests step a
// frame or more before they ask.
std::string playing(Guest* guest) { return guest->getSkeleton()->getPlayingAnimationName(0); }

class GuestTest : public ::testing::Test {
protected:
    // The test rows go in after InitData so that whatever it loads cannot replace them. The log is
    // cleared last, so a test starts with no sounds from the set-up.
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        SoundTemplate::InitData();
        for (const char* key : kTestKeys) {
            auto row = std::make_unique<SoundTemplate>();
            row->key = key;
            row->files = "sound/button.mp3";
            row->volume = 1;
            // The table takes over the row, and row is empty afterwards. An entry already under
            // this key is replaced.
            ConfigDataTemplate<SoundTemplate>::mapdata[key] = std::move(row);
        }
        scene = kqtest::runScene();
        engine::clearSoundLog();
    }
    // The table is static and outlives the fixture, so rows left here would still be found by
    // tests that run later in the same process.
    void TearDown() override {
        for (const char* key : kTestKeys) ConfigDataTemplate<SoundTemplate>::mapdata.erase(key);
    }
    // A guest with its front figure, both in the scene.
    Guest* seated(int model) {
        // The second argument makes the difference between the pair: false for the guest, true for
        // its front figure. EXPECT is used since gtest's ASSERT macros cannot return from a
        // function with a result; callers check for null instead.
        Guest* guest = Guest::create(model, false);
        Guest* front = Guest::create(model, true);
        EXPECT_NE(guest, nullptr);
        EXPECT_NE(front, nullptr);
        if (!guest || !front) return nullptr;
        guest->setPosition(400, 200);
        scene->addChild(guest);
        // The higher z order draws the front figure over the guest. It gets no position of its
        // own, as it takes the guest's by following it.
        scene->addChild(front, 1);
        guest->setSKFront(front);
        // Following works frame by frame, so one frame has to pass before the front figure stands
        // where the guest does.
        kqtest::step();
        return guest;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(GuestTest, SoundKeysCarryTheModelNumberAndModelTenSpeaksAsFour) {
    struct Row {
        int model;
        int n;
        const char* key;
    };
    // The key is built from a two-digit model number and a three-digit sound number: model 3 with
    // 11 gives "Npc03:011". Model 10 is the exception and gives "Npc04:011".
    for (const Row& row : {Row{3, 11, "Npc03:011"}, Row{10, 11, "Npc04:011"}, Row{0, 12, "Npc00:012"},
                           Row{3, 13, "Npc03:013"}}) {
        SCOPED_TRACE(row.key);
        Guest* guest = Guest::create(row.model, false);
        ASSERT_NE(guest, nullptr);
        EXPECT_EQ(guest->getAnimationSoundKey(row.n), row.key);
        // Without this the keys of the rows before would still be in the log, and the comparison
        // with a single key would fail from the second row on.
        engine::clearSoundLog();
        kqtest::LogCapture log;
        guest->playAnimationSound(row.n);
        EXPECT_EQ(soundKeys(), std::vector<std::string>{row.key});
        // The log line carries the bare number, 11 for "Npc03:011", and not the finished key.
        EXPECT_TRUE(log.contains("playAnimationSound key = " + std::to_string(row.n)));
        EXPECT_TRUE(Common::sound.isPlaying(row.key));
        guest->stopAllAnimationSound();
        EXPECT_FALSE(Common::sound.isPlaying(row.key));
    }
    // A row that cannot be made gives no guest.
    EXPECT_EQ(Guest::create(18, false), nullptr);
    EXPECT_EQ(Guest::create(-1, true), nullptr);
}

// One flag at creation has three effects: it picks the model's second figure file, starts the
// figure hidden and forbids bubbles.
TEST_F(GuestTest, CreationPassesTheNoBubbleFlagAsTheAlternateFigure) {
    Guest* guest = Guest::create(3, false);
    Guest* front = Guest::create(3, true);
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_STREQ(guest->getModelName(), "game/skeleton/npc/pangdun/pangdun01");
    EXPECT_STREQ(front->getModelName(), "game/skeleton/npc/pangdun/pangdun02");
    EXPECT_TRUE(guest->isVisible());
    EXPECT_FALSE(front->isVisible());
    EXPECT_FALSE(guest->isNoBubble());
    EXPECT_TRUE(front->isNoBubble());
    EXPECT_TRUE(guest->isSoundOn());
    EXPECT_EQ(guest->getFoodType(), 0);
    // Three flags share one expectation, so a failure here does not tell which of them was set.
    EXPECT_FALSE(guest->isHaveStory() || guest->isShownStory() || guest->getIsEnd());
    guest->setShownStory();
    EXPECT_TRUE(guest->isShownStory());
}

// The eating animation lasts 0.8 s and plays twice. The waits add up to 0.4 s (first pass), 1.2 s
// (second pass), 1.7 s (0.1 s into the ending) and 2.4 s (sitting idle).
TEST_F(GuestTest, EatingPlaysTwiceThenTheEndingWithTheFrontFigureAndSaysKOnce) {
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "second ending" : "first ending");
        Guest* guest = seated(3);
        ASSERT_NE(guest, nullptr);
        Guest* front = guest->getSKFront();
        engine::clearSoundLog();
        const char* ending = second ? "aniEating_end_02" : "aniEating_end_01";

        // The duration returned covers the two passes, 1.6 s, and leaves out the ending that
        // follows.
        EXPECT_FLOAT_EQ(guest->playAnimationEat(second), 2 * 0.8f);
        EXPECT_TRUE(front->isVisible());
        wait(0.4f);
        EXPECT_EQ(playing(guest), "aniEating");
        EXPECT_EQ(playing(front), "aniEating");
        EXPECT_EQ(count(soundKeys(), "Npc03:011"), 1);
        wait(0.8f);  // the second pass, whose "k" says nothing
        EXPECT_EQ(playing(guest), "aniEating");
        EXPECT_EQ(count(soundKeys(), "Npc03:013"), 0);
        wait(0.5f);
        EXPECT_EQ(playing(guest), ending);
        EXPECT_EQ(playing(front), ending);
        // The ending brings the one "k" sound. Its count was still 0 during the second pass, so
        // this shows when it comes and not just that it came.
        EXPECT_EQ(count(soundKeys(), "Npc03:013"), 1);
        wait(0.7f);
        EXPECT_EQ(playing(guest), "aniIdle_sit");
        EXPECT_EQ(playing(front), "aniIdle_sit");
        // Both counts are taken again once the guest is idle, to catch a sound repeated by the
        // ending or by the return to sitting.
        EXPECT_EQ(count(soundKeys(), "Npc03:011"), 1);
        EXPECT_EQ(count(soundKeys(), "Npc03:013"), 1);
        // The second round seats a new pair. The front figure leaves the scene along with its
        // guest, so the front pointer must not be used after this.
        guest->removeFromParent();
    }
}

TEST_F(GuestTest, DrinkingShowsTheCupInFrontAndSoundsSevenTenthsOfASecondIn) {
    Guest* guest = seated(3);
    ASSERT_NE(guest, nullptr);
    Guest* front = guest->getSKFront();
    // The cup is attached a second time further down, after many frames. This reference keeps it
    // alive in between, when the figure has let go of it.
    engine::RefPtr<engine::Sprite> cupHeld(engine::Sprite::create("game/guest/cup.png"));
    engine::Sprite* cup = cupHeld.get();
    ASSERT_NE(cup, nullptr);

    EXPECT_FLOAT_EQ(guest->playAnimationDrink(false, cup), 1.2f);
    // The cup goes onto the front figure's skeleton, not the guest's, so it is the front figure's
    // count that rises.
    EXPECT_EQ(front->getSkeleton()->getReplacedAttachmentCount(), 1u);
    EXPECT_TRUE(front->isVisible());
    // 0.65 s is 39 frames, just before the sound is due at 0.7 s. The next wait goes to 45 frames,
    // 0.75 s, so the sound is pinned between the two.
    wait(0.65f);
    EXPECT_EQ(count(soundKeys(), Guest::kDrinkSound), 0);
    EXPECT_EQ(playing(front), "aniDrink");
    wait(0.1f);
    EXPECT_EQ(count(soundKeys(), Guest::kDrinkSound), 1);
    // The total is now 1.3 s, past the 1.2 s of "aniDrink", so both figures are in the ending.
    wait(0.55f);
    EXPECT_EQ(playing(guest), "aniEating_end_01");
    EXPECT_EQ(playing(front), "aniEating_end_01");
    EXPECT_EQ(count(soundKeys(), "Npc03:013"), 1);
    wait(0.6f);
    EXPECT_EQ(playing(guest), "aniIdle_sit");

    // Without a cup the slot is empty; clearDrink empties it too.
    guest->playAnimationDrink(false, nullptr);
    engine::skel::Slot* slot = front->getSkeleton()->findSlot(Guest::kCupSlot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getAttachment(), nullptr);
    // An emptied slot is not counted as a replaced attachment, so the count drops to 0 although
    // the slot differs from its normal look.
    EXPECT_EQ(front->getSkeleton()->getReplacedAttachmentCount(), 0u);
    // The cup is put back first, as clearDrink would otherwise have nothing to take away and its
    // check would prove nothing.
    guest->playAnimationDrink(false, cup);
    EXPECT_EQ(front->getSkeleton()->getReplacedAttachmentCount(), 1u);
    guest->clearDrink();
    EXPECT_EQ(front->getSkeleton()->getReplacedAttachmentCount(), 0u);
}

TEST_F(GuestTest, SeatedAnimationsMirrorAndStandingOnesHideTheFrontFigure) {
    Guest* guest = seated(3);
    ASSERT_NE(guest, nullptr);
    Guest* front = guest->getSKFront();
    // What each call does to the front figure itself: shows it, hides it or leaves it.
    enum Front { kShown, kHidden, kKept };
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        float (*play)(Guest*);
        const char* first;
        float duration;
        Front front;
        // The front figure can be hidden in two ways, as a node and through its skeleton. This is
        // the skeleton's state after the call, while the field above is about the node.
        bool frontSkeletonShown;
        bool mirrored;
    };
    const Row rows[] = {
        {"sit", [](Guest* g) { return g->playAnimationSit(); }, "aniSit", 0.6f, kShown, true, true},
        {"ready", [](Guest* g) { return g->playAnimationReadySit(); }, "aniReady_sit", 0.9f, kKept, true, true},
        {"happy sit", [](Guest* g) { return g->playAnimationHappySit(); }, "aniHappy_sit", 0.75f, kShown, true, true},
        {"score end", [](Guest* g) { return g->playAnimationScoreEnd(); }, "aniScore_end", 0.85f, kShown, true, true},
        {"score", [](Guest* g) { return g->playAnimationScore(); }, "aniScore", 0.95f, kShown, true, true},
        {"walk", [](Guest* g) { return g->playAnimationWalk(); }, "aniWalk", 0.7f, kHidden, true, false},
        {"happy", [](Guest* g) { return g->playAnimationHappy(); }, "aniHappy", 1.05f, kHidden, true, false},
        {"hello", [](Guest* g) { return g->playAnimationHello(false); }, "aniHello", 1.15f, kHidden, true, false},
        {"walk back", [](Guest* g) { return g->playAnimationWalkBack(); }, "aniWalk_back", 0.65f, kHidden, true, false},
        {"idle", [](Guest* g) { return g->playAnimationIdle(); }, "aniIdle", 1.3f, kKept, false, false},
        {"idle sit", [](Guest* g) { return g->playAnimationIdleSit(); }, "aniIdle_sit", 1.1f, kKept, true, true},
    };
    for (const Row& row : rows) {
        // Running each row from both starting states tells a call that sets the visibility from
        // one that leaves it: a kept figure must end as it began.
        for (bool wasShown : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (wasShown ? ", front shown before" : ", front hidden before"));
            front->setVisible(wasShown);
            // Only the ready, idle and idle-sit calls reach the front figure's skeleton.
            const bool touchesSkeleton = row.front == kKept;
            // Where a call is expected to set the skeleton's visibility, it starts from the
            // opposite, so a call that did nothing would fail. "idle" starts shown and must end
            // hidden. For the others it starts in the expected state and must stay there.
            front->getSkeleton()->setVisible(touchesSkeleton ? !row.frontSkeletonShown : row.frontSkeletonShown);
            EXPECT_FLOAT_EQ(row.play(guest), row.duration);
            kqtest::step();
            EXPECT_EQ(playing(guest), row.first);
            EXPECT_EQ(front->isVisible(), row.front == kKept ? wasShown : row.front == kShown);
            EXPECT_EQ(front->getSkeleton()->isVisible(), row.frontSkeletonShown);
            // Rows that are not mirrored make no claim about what the front figure plays
            // meanwhile.
            if (row.mirrored) {
                EXPECT_EQ(playing(front), row.first);
            }
        }
    }
    // "aniSit" and the happy ones go on sitting.
    guest->playAnimationSit();
    // Just past the 0.6 s of "aniSit", so the follow-up animation has taken over on both figures.
    wait(0.7f);
    EXPECT_EQ(playing(guest), "aniIdle_sit");
    EXPECT_EQ(playing(front), "aniIdle_sit");
    guest->playAnimationHello(false);
    // Hello lasts 1.15 s and goes over to the standing idle, not the seated one.
    wait(1.2f);
    EXPECT_EQ(playing(guest), "aniIdle");
    guest->addAnimationName("aniScore", false);
    EXPECT_FLOAT_EQ(guest->getAnimationDuration("aniDrink"), 1.2f);
    // An unknown animation name gives a duration of 0.
    EXPECT_FLOAT_EQ(guest->getAnimationDuration("no such"), 0);
}

TEST_F(GuestTest, VoicesOfSittingAndHelloAndWalkBackOnlyForModelThree) {
    Guest* guest = seated(3);
    ASSERT_NE(guest, nullptr);
    guest->playAnimationSit();
    guest->playAnimationHello(true);
    guest->playAnimationHello(false);
    // The argument of hello decides whether it speaks: true logs the voice, false adds nothing.
    // Comparing the whole list also rules out extra sounds.
    EXPECT_EQ(soundKeys(), (std::vector<std::string>{Guest::kSitSound, "Npc03:012"}));

    Guest* other = Guest::create(10, false);
    ASSERT_NE(other, nullptr);
    scene->addChild(other);
    other->playAnimationIdle();
    kqtest::step();
    // Model 10 does not walk back: the call returns 0 and the idle animation goes on. This guest
    // has no front figure either, so these calls also run with none set.
    EXPECT_FLOAT_EQ(other->playAnimationWalkBack(), 0);
    kqtest::step();
    EXPECT_EQ(playing(other), "aniIdle");
}

TEST_F(GuestTest, BubblesUndoTheGuestScaleAndNeverShowWithTheFlag) {
    Guest* guest = seated(3);
    ASSERT_NE(guest, nullptr);
    // The two axes differ in size and one is mirrored. The bubble gets the inverse of the size
    // without the sign: 1 / 2 = 0.5 across and 1 / 0.5 = 2 down.
    guest->setScale(2, -0.5f);
    const Vec2 world(500, 400);
    guest->creatThinkBubble(world, 1);
    ThinkBubble* bubble = guest->getBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getParent(), guest);
    // The bubble is a child of the guest, so its position is in the guest's space. Converting it
    // back must give the world point asked for, within float error.
    EXPECT_TRUE(guest->convertToWorldSpace(bubble->getPosition()).fuzzyEquals(world, 1e-3f));
    EXPECT_FLOAT_EQ(bubble->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(bubble->getScaleY(), 2);
    EXPECT_EQ(guest->getBubblePosition(), bubble->getPosition());

    // A new think bubble takes the old one's place.
    engine::RefPtr<ThinkBubble> old(bubble);
    guest->creatThinkBubble(world, 2);
    // The reference taken above keeps the old bubble alive, so it can still be asked for its
    // parent, and its address cannot be reused by the new one.
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_NE(guest->getBubble(), old.get());
    guest->setThinkBubbleTag(77);
    EXPECT_EQ(guest->getBubble()->getTag(), 77);
    guest->setThinkBubbleType(3);
    EXPECT_EQ(guest->getBubble()->getType(), 3);

    guest->createTipBubble();
    ThinkBubble* tip = guest->getTipBubble();
    ASSERT_NE(tip, nullptr);
    // A tip bubble is marked by type -2 and stands where the think bubble does, so it is created
    // here after the think bubble has its position.
    EXPECT_EQ(tip->getType(), -2);
    EXPECT_EQ(tip->getPosition(), guest->getBubblePosition());
    engine::RefPtr<ThinkBubble> oldTip(tip);
    guest->createTipBubble();
    EXPECT_EQ(oldTip->getParent(), nullptr);

    guest->removeBubble();
    EXPECT_EQ(guest->getBubble(), nullptr);
    guest->doThinkBubbleClickAction();  // the tip bubble's
    // The think bubble is gone by now, so showing and hiding have to cope with having none.
    guest->showBubble();
    guest->hideBubble();

    // A flattened guest keeps the bubble at scale 1 on that axis.
    guest->setScale(0, 0);
    guest->creatThinkBubble(world, 1);
    ASSERT_NE(guest->getBubble(), nullptr);
    EXPECT_FLOAT_EQ(guest->getBubble()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(guest->getBubble()->getScaleY(), 1);

    Guest* quiet = Guest::create(3, true);
    ASSERT_NE(quiet, nullptr);
    scene->addChild(quiet);
    // For a guest with the flag, both create calls leave no bubble behind, and the later calls
    // must do nothing with the null pointers.
    quiet->creatThinkBubble(world, 1);
    quiet->createTipBubble();
    EXPECT_EQ(quiet->getBubble(), nullptr);
    EXPECT_EQ(quiet->getTipBubble(), nullptr);
    quiet->doThinkBubbleClickAction();
    quiet->showBubble();
    quiet->setThinkBubbleType(2);
    quiet->removeBubble();
}

TEST_F(GuestTest, TheFrontFigureFollowsAndIsLetGoOnReplacementAndDestruction) {
    Guest* guest = Guest::create(3, false);
    ASSERT_NE(guest, nullptr);
    guest->setPosition(300, 150);
    scene->addChild(guest);
    // Both front figures are held here because the guest gives up its own hold on them, and they
    // are still examined after that.
    engine::RefPtr<Guest> first(Guest::create(3, true));
    engine::RefPtr<Guest> second(Guest::create(3, true));
    scene->addChild(first.get());
    scene->addChild(second.get());

    // Its own front figure it cannot be.
    guest->setSKFront(guest);
    EXPECT_EQ(guest->getSKFront(), nullptr);

    guest->setSKFront(first.get());
    EXPECT_EQ(first->getFollowingNode(), guest);
    // The link is set at once, but position and scale are copied when a frame runs.
    kqtest::step();
    EXPECT_EQ(first->getPosition(), Vec2(300, 150));
    guest->setScale(1.5f);
    kqtest::step();
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.5f);

    // Read while the guest still holds the figure. The guest's release is delayed until the end of
    // the frame, so the count may be compared only after the step below.
    const unsigned before = first->getReferenceCount();
    guest->setSKFront(second.get());
    EXPECT_EQ(guest->getSKFront(), second.get());
    EXPECT_EQ(first->getFollowingNode(), nullptr);
    kqtest::step();  // the guest's hold goes with the frame's pool
    EXPECT_LT(first->getReferenceCount(), before);
    // A replaced front figure stays in the scene, unlike one whose guest is destroyed, which is
    // taken out of its parent.
    EXPECT_EQ(first->getParent(), scene);
    EXPECT_EQ(second->getFollowingNode(), guest);

    // Gone with the guest: the front figure leaves its parent and follows nothing.
    guest->removeFromParent();
    kqtest::step(2);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(second->getFollowingNode(), nullptr);
    // The one reference left is the test's own: neither the scene nor the guest still holds the
    // figure.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // Runs on with the guest gone, so a leftover link to it would be followed during these frames.
    kqtest::step(2);
}

}  // namespace
