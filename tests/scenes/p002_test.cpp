// The music house on the sample pack, played through the harness with a seeded run and a
// headless GL context (the keys' hit images are drawn at set-up): the wheel's entry, keys
// by animal, the chooser, the count-down, a song played candy by candy, the praise, the
// music, OK, the finish dialog and the way home; then the tables of the wheel, the keys,
// the key slots, the song's timing, the chooser's answers, the restart and the variants.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/event/input.h"
#include "engine/nodes/particle_system.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/interaction.h"
#include "scenes/p002/p002.h"
#include "scenes/p002/pop_music.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Director;
using engine::Input;
using engine::Node;
using engine::Vec2;
using kqtest::SceneHarness;
using kqtest::findIn;
using kqtest::registerHomeWhereFree;
using kqtest::soundsSince;
using kqtest::worldOf;

namespace {

constexpr int kFinger = 7;
constexpr int kSecondFinger = 8;
constexpr double kFrame = 1.0 / 60;
// 2026-12-27 00:00 UTC.
constexpr std::time_t kEpoch = 1798329600;
constexpr float kPi = 3.14159265f;

// The same direction, whatever whole turns lie between.
bool sameAngle(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)) < 0.01f; }

P002* runningMusicHouse() { return kqtest::playedSceneLayer<P002>(); }

// A melody row changed for one test and put back after it.
class MelodyRow {
public:
    MelodyRow(const char* key, const char* notes, const char* times)
        : _row(ConfigDataTemplate<MusicHouseTemplate>::Tem(key)), _saved(*_row) {
        _row->notes = notes;
        _row->times = times;
    }
    ~MelodyRow() { *_row = _saved; }

private:
    MusicHouseTemplate* _row;
    MusicHouseTemplate _saved;
};

kqtest::HarnessOptions withGl() {
    kqtest::HarnessOptions options;
    options.gl = true;
    return options;
}

class MusicHouse : public ::testing::Test {
protected:
    MusicHouse() : h(withGl()) {}

    void SetUp() override {
        registerHomeWhereFree();
        engine::DateSource::setEpoch(kEpoch);
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
        soundsAtEntry = engine::soundLog().size();
        ASSERT_TRUE(h.enterScene(P002::kGameNumber));
        scene = runningMusicHouse();
        ASSERT_NE(scene, nullptr);
        wheel = scene->getWheel();
        ASSERT_NE(wheel, nullptr);
    }

    unsigned frame() const { return Director::getInstance()->getTotalFrames(); }
    size_t sounds() const { return engine::soundLog().size(); }

    // The wheel has dropped, spun and may be turned.
    void settleWheel() {
        ASSERT_TRUE(h.runUntil(
            [&] { return wheel->isEnabled() && wheel->getTag() == P002::kWheelFree && !wheel->getNumberOfRunningActions(); },
            4, "the wheel to settle"));
    }
    Vec2 wheelCentre() const { return worldOf(wheel); }

    // ---- keys ----
    Vec2 keyPoint(int key, const Vec2& offset = Vec2::ZERO) {
        return worldOf(h.node("grayline0" + std::to_string(key) + "_show")) + offset;
    }
    void tapKey(int key, const Vec2& offset = Vec2::ZERO) { h.tapAt(keyPoint(key, offset)); }
    std::string keySound(int instrument, int key) {
        char name[16];
        std::snprintf(name, sizeof name, "P002:%02d%02d", instrument, key);
        return name;
    }

    // ---- the chooser ----
    void openChooser() {
        h.tap("music_btn");
        ASSERT_TRUE(h.runUntil([&] { return scene->getPopMusic() && scene->getPopMusic()->isShown(); }, 2,
                               "the chooser"));
    }
    void chooseSong(int song) {
        ASSERT_NO_FATAL_FAILURE(openChooser());
        h.tap("singItem0" + std::to_string(song));
        h.tap("sureBtn");
    }
    void waitForPlay() {
        ASSERT_TRUE(h.runUntil([&] { return scene->getSongClock() > 0; }, 8, "the count-down to end"));
    }
    // Steps until the play waits on the oldest candy.
    void waitOnOldest(double bound = 3) {
        ASSERT_TRUE(h.runUntil([&] { return scene->isPaused() && !scene->getCandies().empty(); }, bound,
                               "a wait on the oldest candy"));
    }
    // The same, then presses its key.
    void pressOldestWhenWaiting(double bound = 3) {
        ASSERT_NO_FATAL_FAILURE(waitOnOldest(bound));
        tapKey(scene->getCandies().front()->getTag());
    }
    int fireworksShown() {
        int n = 0;
        for (Node* child : h.node("gamutLayer")->getChildren()) n += child->getName() == "fireworks";
        return n;
    }

    SceneHarness h;
    P002* scene = nullptr;
    KQLayer* wheel = nullptr;
    size_t soundsAtEntry = 0;
};

// ---- the playthrough ----

TEST_F(MusicHouse, PlaysASongFromTheWheelAndTheChooserToTheFinishAndHome) {
    // Entry: the wheel drops in, then spins once while six clicks come at 0.5 + i / 12 s
    // after it arrived; then it may be turned.
    const auto in = soundsSince(soundsAtEntry, "Common:itemIn");
    ASSERT_EQ(in.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    const auto clicks = soundsSince(soundsAtEntry, "P002:001");
    ASSERT_EQ(clicks.size(), 6u);
    EXPECT_NEAR((clicks[0].frame - in[0].frame) * kFrame, 0.5 + 0.5, 3 * kFrame);
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR((clicks[i].frame - clicks[0].frame) * kFrame, i / 12.0, kFrame) << i;
    EXPECT_EQ(wheel->getPosition(), wheel->getSavedPosition());
    EXPECT_FLOAT_EQ(std::fmod(wheel->getRotation(), 360.0f), 0);
    EXPECT_TRUE(scene->getMusicButton()->isEnabled());
    EXPECT_TRUE(Interaction::isTip(scene->getMusicButton()));

    // Keys sound with the current animal's instrument: animal 1 plays 1, animal 2 plays 5.
    size_t from = sounds();
    tapKey(3);
    EXPECT_EQ(soundsSince(from, "P002:0103").size(), 1u);
    // A tap on the wheel past 60 degrees from its reference turns it one animal on.
    const Vec2 reference(wheel->getPositionX() - 100, wheel->getPositionY());
    const Vec2 b = reference.getNormalized().rotateByAngle(Vec2::ZERO, 100 * kPi / 180) * 60;
    h.tapAt(wheelCentre() - b);
    h.advance(0.4);
    EXPECT_EQ(scene->getCurrentAnimal(), 2);
    EXPECT_TRUE(sameAngle(wheel->getRotation(), 60)) << wheel->getRotation();
    from = sounds();
    tapKey(3);
    EXPECT_EQ(soundsSince(from, "P002:0503").size(), 1u);

    // The chooser: a tapped song previews its music; sure starts the count-down 1.0 s on.
    ASSERT_NO_FATAL_FAILURE(openChooser());
    h.tap("singItem05");
    EXPECT_TRUE(Common::sound.isPlaying("BGM:005"));
    h.tap("sureBtn");
    const unsigned choseAt = frame();
    EXPECT_EQ(scene->getChosenSong(), 5);
    EXPECT_FALSE(scene->getMusicButton()->isEnabled());
    EXPECT_FALSE(Common::sound.isPlaying("BGM:005"));
    ASSERT_TRUE(h.runUntil([&] { return scene->getCountDownSprite() != nullptr; }, 2, "the count-down"));
    EXPECT_NEAR((frame() - choseAt) * kFrame, 1.0, 3 * kFrame);
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    EXPECT_TRUE(scene->getMusicButton()->isEnabled());

    // The song: each oldest candy's key once the play waits on it, with fireworks each time.
    const size_t notes = scene->getNotes().size();
    ASSERT_EQ(notes, 25u);
    for (size_t i = 0; i < notes; ++i) {
        ASSERT_NO_FATAL_FAILURE(waitOnOldest());
        const int shown = fireworksShown();
        tapKey(scene->getCandies().front()->getTag());
        EXPECT_EQ(fireworksShown(), shown + 1) << i;
    }
    EXPECT_TRUE(scene->isKeysLocked());
    EXPECT_FALSE(scene->getMusicButton()->isEnabled());

    // The praise, then the song's music with the darkened room, the buttons and fireworks.
    ASSERT_TRUE(h.runUntil([&] { return scene->isFinished(); }, 1, "the praise"));
    from = sounds();
    ASSERT_TRUE(h.runUntil([&] { return !soundsSince(from, "BGM:005").empty(); }, 1.2, "the song's music"));
    h.advance(0.6);
    EXPECT_EQ(h.node("shadowBg")->getOpacity(), 102);
    EXPECT_TRUE(h.node("musicfire")->isVisible());
    EXPECT_NE(scene->getActionByTag(P002::kEndTimerTag), nullptr);

    // OK: the finish dialog, whose close leads home.
    h.tap("okBtn");
    EXPECT_FALSE(scene->isFinished());
    ASSERT_TRUE(h.runUntil([&] { return findIn<PopFinish>(kqdesktop::playedScene()) != nullptr; }, 2,
                           "the finish dialog"));
    KQSprite* close = findIn<PopFinish>(kqdesktop::playedScene())->getCloseButton();
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(h.runUntil([&] { return close->isVisible() && close->isEnabled(); }, 10, "the finish dialog's button"));
    h.tapAt(kqdesktop::touchPoint(close));
    ASSERT_TRUE(h.runUntil(
        [&] {
            auto* loading = kqtest::loadingScreen();
            return loading && loading->getGameNumber() == Loading::kHomeGameNumber;
        },
        2, "the loading screen towards home"));
    ASSERT_TRUE(h.runUntil([&] { return kqdesktop::sceneStands() && !runningMusicHouse(); }, 10, "the way home"));
}

// ---- the wheel ----

// Dragging round the wheel turns it by minus half the finger's angle, clicking each time
// the turn since the last click reaches 60 degrees; a rotation past +-360 wraps; the
// release snaps to the animal of the nearest 60 degrees.
TEST_F(MusicHouse, WheelDragsTurnClickAndSnap) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    struct Row {
        float startRotation;
        float stepDegrees;  // the finger's step round the centre, anticlockwise
        int steps;
        size_t clicks;
        float rotation;
        int animal;
    };
    const Row rows[] = {
        {0, 10, 13, 1, -65, 6},      // -5 a step: the 12th reaches -60
        {0, -10, 25, 2, 125, 3},     // +5 a step: clicks at 60 and at 120
        {358, -10, 1, 0, 3, 1},      // 363 wraps to 3
        {-358, 10, 1, 0, -3, 1},     // -363 wraps to -3
        {200, 6, 3, 0, 191, 4},
    };
    for (const Row& row : rows) {
        wheel->setRotation(row.startRotation);
        const Vec2 c = wheelCentre();
        float a = 0;
        auto at = [&](float degrees) { return c + Vec2(std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)) * 80; };
        const size_t from = sounds();
        Input::touchBegan(kFinger, at(a));
        h.step();
        for (int i = 0; i < row.steps; ++i) {
            a += row.stepDegrees;
            Input::touchMoved(kFinger, at(a));
            h.step();
        }
        EXPECT_EQ(soundsSince(from, "P002:001").size(), row.clicks) << row.startRotation << " " << row.steps;
        EXPECT_NEAR(wheel->getRotation(), row.rotation, 0.01) << row.startRotation << " " << row.steps;
        Input::touchEnded(kFinger, at(a));
        h.step();
        EXPECT_EQ(scene->getCurrentAnimal(), row.animal) << row.startRotation << " " << row.steps;
        h.advance(0.4);
        EXPECT_TRUE(sameAngle(wheel->getRotation(), (row.animal - 1) * 60.0f)) << wheel->getRotation();
        EXPECT_EQ(wheel->getTag(), P002::kWheelFree);
    }
}

// The release's rotation picks the animal: [i - 0.5, i + 0.5) x 60 degrees is animal i + 1,
// 330 and over is animal 1; negative rotations count from 360.
TEST_F(MusicHouse, WheelReleaseSnapsAtTheHalfWayRotations) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    const struct {
        float rotation;
        int animal;
    } rows[] = {{29.9f, 1}, {30, 2}, {89.9f, 2}, {329.9f, 6}, {330, 1}, {-15, 1}, {-45, 6}, {-300, 2}};
    for (const auto& row : rows) {
        const Vec2 start = wheelCentre() + Vec2(60, 0);
        Input::touchBegan(kFinger, start);
        h.step();
        Input::touchMoved(kFinger, start + Vec2(0, 6));
        h.step();
        wheel->setRotation(row.rotation);
        Input::touchEnded(kFinger, start + Vec2(0, 6));
        h.step();
        EXPECT_EQ(scene->getCurrentAnimal(), row.animal) << row.rotation;
        h.advance(0.4);
    }
}

// A tap turns the wheel by the angle e from (wheel x - 100, wheel y), taken as a vector,
// to the wheel-to-tap vector: e <= 0 one animal back, e >= 60 one on, else none; the turn
// wraps between 1 and 6 and an unchanged animal plays no click.
TEST_F(MusicHouse, WheelTapsStepByTheirAngle) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    const struct {
        float e;
        int step;
    } rows[] = {{-30, -1}, {-150, -1}, {30, 0}, {59, 0}, {61, 1}, {150, 1}, {10, 0}};
    for (const auto& row : rows) {
        const int before = scene->getCurrentAnimal();
        const Vec2 reference(wheel->getPositionX() - 100, wheel->getPositionY());
        const Vec2 b = reference.getNormalized().rotateByAngle(Vec2::ZERO, row.e * kPi / 180) * 60;
        ASSERT_TRUE(h.runUntil([&] { return !Common::sound.isPlaying("P002:001"); }, 3, "the last click to end"));
        const size_t from = sounds();
        h.tapAt(wheelCentre() - b);
        const int expected = (before - 1 + row.step + 6) % 6 + 1;
        EXPECT_EQ(scene->getCurrentAnimal(), expected) << row.e;
        EXPECT_EQ(soundsSince(from, "P002:001").size(), row.step ? 1u : 0u) << row.e;
        h.advance(0.4);
        EXPECT_TRUE(sameAngle(wheel->getRotation(), (expected - 1) * 60.0f)) << row.e << " " << wheel->getRotation();
        EXPECT_TRUE(h.node("animalBg0" + std::to_string(expected))->isVisible());
        if (row.step) {
            EXPECT_FALSE(h.node("animalBg0" + std::to_string(before))->isVisible()) << row.e;
        }
    }
}

// ---- the animals ----

// Animal 1 reacts to its eyes only; the others to their noses and eyes. A reaction keeps
// further pokes out until it completes.
TEST_F(MusicHouse, AnimalsReactToPokesOneAtATime) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    size_t from = sounds();
    h.tapSlot("animalBg01/ske", "boxnose");
    EXPECT_TRUE(soundsSince(from, "P001:003").empty());
    h.tapSlot("animalBg01/ske", "boxeye1");
    EXPECT_EQ(soundsSince(from, "P001:003").size(), 1u);
    EXPECT_TRUE(scene->isAnimalBusy());
    h.tapSlot("animalBg01/ske", "boxeye2");
    EXPECT_EQ(soundsSince(from, "P001:003").size(), 1u);
    ASSERT_TRUE(h.runUntil([&] { return !scene->isAnimalBusy(); }, 2, "the reaction to end"));
    auto* ske = dynamic_cast<KQSkeletonAnimation*>(h.node("animalBg01/ske"));
    EXPECT_EQ(ske->getAnimationName(0), "aniActionidleeye");

    scene->setCurrentAnimal(3);
    scene->exchangeAnimal(1);
    h.advance(0.4);
    from = sounds();
    h.tapSlot("animalBg03/ske", "boxnose");
    EXPECT_EQ(soundsSince(from, "P001:003").size(), 1u);
    ASSERT_TRUE(h.runUntil([&] { return !scene->isAnimalBusy(); }, 2, "the nose reaction to end"));
}

// ---- keys ----

// A key sounds only on an opaque pixel of its shape (alpha above 200) inside the current
// animal's key area; without the animal's skeleton no key sounds.
TEST_F(MusicHouse, KeysSoundOnTheirShapeInsideTheKeyArea) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    for (engine::Image* image : scene->getLineImages()) ASSERT_NE(image, nullptr);
    // The key is 80 x 240 about its centre with a rim of 8 pixels at alpha 200.
    const struct {
        Vec2 offset;
        bool sounds;
    } rows[] = {
        {{0, 0}, true},         {{-31.5f, 0}, true},  {{-32.5f, 0}, false},  {{-37, 0}, false},
        {{-39, 119}, false},    {{0, 111.5f}, true},  {{0, 112.5f}, false},  {{45, 0}, false},
    };
    for (const auto& row : rows) {
        const size_t from = sounds();
        tapKey(1, row.offset);
        EXPECT_EQ(soundsSince(from, "P002:0101").size(), row.sounds ? 1u : 0u) << row.offset.x << "," << row.offset.y;
    }
    // Without the current animal's skeleton there is no key area.
    Node* ske = h.node("animalBg01/ske");
    ske->retain();
    ske->removeFromParent();
    size_t from = sounds();
    tapKey(1);
    EXPECT_TRUE(soundsSince(from, "P002:0101").empty());
    h.node("animalBg01")->addChild(ske);
    ske->release();
    // Locked keys refuse touches too.
    scene->setP002ItemTouchAble(false);
    from = sounds();
    tapKey(2);
    EXPECT_TRUE(soundsSince(from, "P002:0102").empty());
    EXPECT_FALSE(scene->getMusicButton()->isEnabled());
    scene->setP002ItemTouchAble(true);
    tapKey(2);
    EXPECT_EQ(soundsSince(from, "P002:0102").size(), 1u);
}

// A touch that starts on a key holds it; sliding on plays the keys it reaches and frees
// those it leaves; its end, or its cancel, frees every slot it held, so each key plays
// again.
TEST_F(MusicHouse, KeySlotsFollowTheirTouchAndAllFreeAtItsEnd) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    const auto& slots = scene->getKeySlots();
    for (const char* how : {"ended", "cancelled"}) {
        size_t from = sounds();
        Input::touchBegan(kFinger, keyPoint(2));
        h.step();
        EXPECT_EQ(slots[1].touchId, kFinger) << how;
        EXPECT_TRUE(h.node("clickeffect02")->isVisible());
        // A slide to key 3 plays it through the pad; key 2 stays held by its own listener.
        for (int i = 1; i <= 6; ++i) {
            Input::touchMoved(kFinger, keyPoint(2) + (keyPoint(3) - keyPoint(2)) * (i / 6.0f));
            h.step();
        }
        EXPECT_EQ(soundsSince(from, "P002:0103").size(), 1u) << how;
        EXPECT_EQ(slots[1].touchId, kFinger) << how;
        EXPECT_EQ(slots[2].touchId, kFinger) << how;
        // On to key 4: key 3 is released at once, key 4 plays.
        for (int i = 1; i <= 6; ++i) {
            Input::touchMoved(kFinger, keyPoint(3) + (keyPoint(4) - keyPoint(3)) * (i / 6.0f));
            h.step();
        }
        EXPECT_EQ(slots[2].touchId, -1) << how;
        EXPECT_FALSE(h.node("clickeffect03")->isVisible());
        EXPECT_EQ(slots[3].touchId, kFinger) << how;
        // A second touch on the held key 2 does nothing.
        Input::touchBegan(kSecondFinger, keyPoint(2));
        h.step();
        Input::touchEnded(kSecondFinger, keyPoint(2));
        h.step();
        EXPECT_EQ(soundsSince(from, "P002:0102").size(), 1u) << how;
        if (std::string(how) == "ended")
            Input::touchEnded(kFinger, keyPoint(4));
        else
            Input::touchCancelled(kFinger, keyPoint(4));
        h.step();
        for (const P002::KeySlot& slot : slots) EXPECT_EQ(slot.touchId, -1) << how;
        for (int k = 1; k <= P002::kKeys; ++k)
            EXPECT_FALSE(h.node("clickeffect0" + std::to_string(k))->isVisible()) << how << " " << k;
        from = sounds();
        for (int k : {2, 4}) tapKey(k);
        EXPECT_EQ(soundsSince(from, "P002:0102").size(), 1u) << how;
        EXPECT_EQ(soundsSince(from, "P002:0104").size(), 1u) << how;
    }
}

// ---- the song's timing ----

// Candies spawn at their times; when the oldest reaches its line's end the clock and the
// candies stop and it pulses; a wrong key only sounds; the right key removes it, counts,
// shows fireworks within 50 units of the end, and the play goes on.
TEST_F(MusicHouse, CandiesSpawnFallWaitAndMatchTheirKeys) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    // With only the last template left every note still gets its candy, drawn from it.
    for (int n = 1; n <= 9; ++n) scene->getSceneJson()->removeSubNode("candy0" + std::to_string(n), true);
    ASSERT_NO_FATAL_FAILURE(chooseSong(5));
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    EXPECT_FLOAT_EQ(scene->getSpeed(), 300);
    // Song 5 begins 1:1:2:1:4:3 at 0, 0.5, 1.0 ... s; each line is 410 long, 1.37 s of fall.
    h.advance(0.52);
    EXPECT_EQ(scene->getCandies().size(), 2u);
    EXPECT_EQ(scene->getCandies()[1]->getTag(), 1);
    for (KQSprite* candy : scene->getCandies())
        EXPECT_EQ(candy->getSpriteFileName(), "game/p002_musichouse/candy10.png");
    ASSERT_TRUE(h.runUntil([&] { return scene->isPaused(); }, 2, "the first wait"));
    EXPECT_NEAR(scene->getSongClock(), 410.0f / 300, 2 * kFrame);
    const float clock = scene->getSongClock();
    KQSprite* oldest = scene->getCandies().front();
    EXPECT_FALSE(oldest->isVisible());
    auto* copy = dynamic_cast<KQSprite*>(oldest->getUserRef());
    ASSERT_NE(copy, nullptr);
    const Vec2 second = scene->getCandies()[1]->getPosition();
    h.advance(0.3);
    EXPECT_NE(copy->getScale(), copy->getSavedScale());
    EXPECT_EQ(scene->getCandies()[1]->getPosition(), second);
    EXPECT_FLOAT_EQ(scene->getSongClock(), clock);

    // A wrong key: its sound, no count.
    size_t from = sounds();
    tapKey(8);
    EXPECT_EQ(soundsSince(from, "P002:0108").size(), 1u);
    EXPECT_EQ(scene->getRightCount(), 0);
    EXPECT_TRUE(scene->isPaused());

    // The right key at the end: fireworks, one right, the play goes on.
    const size_t before = scene->getCandies().size();
    tapKey(1);
    EXPECT_EQ(fireworksShown(), 1);
    EXPECT_EQ(scene->getRightCount(), 1);
    EXPECT_EQ(scene->getCandies().size(), before - 1);
    EXPECT_FALSE(scene->isPaused());
    h.step(3);
    EXPECT_GT(scene->getSongClock(), clock);
    EXPECT_NE(scene->getCandies().front()->getPosition(), second);

    // The next oldest pressed while far from its end: counted, no fireworks.
    KQSprite* falling = scene->getCandies().front();
    const Vec2 end = h.node("gamutLayer/endPos0" + std::to_string(falling->getTag()))->getPosition();
    ASSERT_GT(falling->getPosition().distance(end), 50);
    const int shown = fireworksShown();
    tapKey(falling->getTag());
    EXPECT_EQ(scene->getRightCount(), 2);
    EXPECT_EQ(fireworksShown(), shown);
}

// A candy that is not the oldest may arrive first (a shorter line): the play waits with
// the oldest pulsing mid-line; once the arrived candy becomes the oldest the play waits on
// it at once.
TEST_F(MusicHouse, AnArrivedCandyStopsThePlayOnceItIsTheOldest) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    Node* end2 = h.node("gamutLayer/endPos02");
    h.node("gamutLayer/startPos02")->setPosition(end2->getPosition() + Vec2(0, 30));
    ASSERT_NO_FATAL_FAILURE(chooseSong(5));
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    // The third note (line 2, at 1.0 s) arrives 0.1 s later, before the first (1.37 s).
    ASSERT_TRUE(h.runUntil([&] { return scene->isPaused(); }, 2, "the short line's wait"));
    EXPECT_NEAR(scene->getSongClock(), 1.1, 2 * kFrame);
    ASSERT_EQ(scene->getCandies().size(), 3u);
    KQSprite* oldest = scene->getCandies().front();
    EXPECT_NE(oldest->getUserRef(), nullptr);
    EXPECT_GT(oldest->getPositionY(), h.node("gamutLayer/endPos01")->getPositionY() + 50);
    tapKey(1);
    EXPECT_FALSE(scene->isPaused());
    ASSERT_NO_FATAL_FAILURE(pressOldestWhenWaiting());
    // The line-2 candy is the oldest now and already at its end.
    ASSERT_FALSE(scene->getCandies().empty());
    EXPECT_EQ(scene->getCandies().front()->getTag(), 2);
    EXPECT_TRUE(scene->isPaused());
    EXPECT_NE(scene->getCandies().front()->getUserRef(), nullptr);
    const float clock = scene->getSongClock();
    h.advance(0.3);
    EXPECT_FLOAT_EQ(scene->getSongClock(), clock);
}

// A row with unequal lists plays the shorter; a row without notes, or no row, is refused
// and free play stays.
TEST_F(MusicHouse, MelodyRowsThatCannotBePlayedAreRefused) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    {
        MelodyRow row("music05", "1:2:3", "0:0.5");
        ASSERT_NO_FATAL_FAILURE(chooseSong(5));
        ASSERT_NO_FATAL_FAILURE(waitForPlay());
        EXPECT_EQ(scene->getNotes().size(), 2u);
        EXPECT_EQ(scene->getTimes().size(), 2u);
        ASSERT_NO_FATAL_FAILURE(pressOldestWhenWaiting());
        ASSERT_NO_FATAL_FAILURE(pressOldestWhenWaiting());
        ASSERT_TRUE(h.runUntil([&] { return scene->isFinished(); }, 1, "the two-note song's end"));
        scene->onRestartBtnClicked(h.node("restartBtn"), nullptr);
        h.advance(1.2);
    }
    for (int song : {5, 7}) {
        MelodyRow row("music05", "", "");
        kqtest::LogCapture log;
        if (song == 5) {
            ASSERT_NO_FATAL_FAILURE(chooseSong(5));
        } else {
            scene->onSongChosen(song);
        }
        EXPECT_EQ(scene->getChosenSong(), 0) << song;
        EXPECT_TRUE(scene->getMusicButton()->isEnabled()) << song;
        EXPECT_TRUE(log.contains("P002")) << song;
        h.advance(1.2);
        EXPECT_EQ(scene->getCountDownSprite(), nullptr) << song;
        h.advance(0.5);
    }
}

// ---- the chooser's answers ----

TEST_F(MusicHouse, ChooserAnswersOncePerShowing) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    KQSprite* button = scene->getMusicButton();
    auto reopen = [&] {
        ASSERT_TRUE(h.runUntil([&] { return !scene->getPopMusic() || !scene->getPopMusic()->isVisible(); }, 2,
                               "the chooser to hide"));
        h.advance(1.0);
        ASSERT_NO_FATAL_FAILURE(openChooser());
    };

    // Tapping the chosen song again restarts neither its music nor its animation.
    ASSERT_NO_FATAL_FAILURE(openChooser());
    size_t from = sounds();
    h.tap("singItem02");
    h.step(10);
    h.tap("singItem02");
    EXPECT_EQ(soundsSince(from, "BGM:002").size(), 1u);
    // Another song stops the first's preview and animation.
    h.tap("singItem03");
    EXPECT_FALSE(Common::sound.isPlaying("BGM:002"));
    EXPECT_TRUE(Common::sound.isPlaying("BGM:003"));
    EXPECT_EQ(dynamic_cast<KQSkeletonAnimation*>(h.node("singItem02"))->getCurrent(0), nullptr);
    EXPECT_NE(dynamic_cast<KQSkeletonAnimation*>(h.node("singItem03"))->getCurrent(0), nullptr);
    // Close: no song, the preview stops, free play with the button and its hint.
    h.tap("closeBtn");
    EXPECT_EQ(scene->getChosenSong(), 0);
    EXPECT_FALSE(Common::sound.isPlaying("BGM:003"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(Interaction::isTip(button));

    // Sure without a song answers -1 and keeps -1 until the next opening clears it.
    ASSERT_NO_FATAL_FAILURE(reopen());
    h.tap("sureBtn");
    EXPECT_EQ(scene->getPopMusic()->getCurrentSong(), PopMusic::kNoSong);
    EXPECT_EQ(scene->getChosenSong(), 0);
    EXPECT_TRUE(button->isEnabled());

    // The back key answers -1 too, even after a song was tapped.
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(scene->getPopMusic()->getCurrentSong(), 0);
    h.tap("singItem04");
    h.key(6);
    EXPECT_EQ(scene->getChosenSong(), 0);
    EXPECT_FALSE(Common::sound.isPlaying("BGM:004"));

    // Sure, then the back key and an outside tap while it closes: one answer, one count-down.
    ASSERT_NO_FATAL_FAILURE(reopen());
    h.tap("singItem01");
    h.tap("sureBtn");
    h.key(6);
    h.tapAt(Vec2(1300, 60));
    EXPECT_EQ(scene->getChosenSong(), 1);
    EXPECT_FALSE(button->isEnabled());
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    EXPECT_TRUE(button->isEnabled());
}

// A refused click on the music button (within 1000 ms of the last) changes nothing.
TEST_F(MusicHouse, ARefusedMusicButtonClickLeavesTheButtonAsItWas) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    KQSprite* button = scene->getMusicButton();
    h.tap("music_btn");
    ASSERT_NE(scene->getPopMusic(), nullptr);
    EXPECT_TRUE(scene->getPopMusic()->isVisible());
    // An outside tap (on the music button's place) closes it without a song at once.
    h.step(6);
    h.tap("music_btn");
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(h.runUntil([&] { return !scene->getPopMusic()->isVisible(); }, 1, "the chooser to hide"));
    // Within 1000 ms of the first click: refused, and the button stays enabled.
    h.tap("music_btn");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(scene->getPopMusic()->isVisible());
    h.advance(0.4);
    h.tap("music_btn");
    EXPECT_TRUE(scene->getPopMusic()->isVisible());
    EXPECT_FALSE(button->isEnabled());
}

// ---- restart, OK and the end timer ----

TEST_F(MusicHouse, TheFinishEndsByOkByTheTimerOrReturnsToFreePlay) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    MelodyRow row("music05", "1:2", "0:0.5");
    enum class End { Restart, Ok, Timer };
    for (End end : {End::Restart, End::Ok, End::Timer}) {
        if (end != End::Restart) {
            // A fresh scene for each way out.
            ASSERT_TRUE(h.enterScene(P002::kGameNumber));
            scene = runningMusicHouse();
            wheel = scene->getWheel();
            ASSERT_NO_FATAL_FAILURE(settleWheel());
        }
        ASSERT_NO_FATAL_FAILURE(chooseSong(5));
        ASSERT_NO_FATAL_FAILURE(waitForPlay());
        // Both candies are pressed while they fall: the song ends before they arrive.
        ASSERT_TRUE(h.runUntil([&] { return scene->getCandies().size() == 2; }, 1, "two candies"));
        tapKey(1);
        tapKey(2);
        EXPECT_TRUE(scene->isKeysLocked());
        ASSERT_TRUE(h.runUntil([&] { return scene->isFinished(); }, 1, "the praise"));
        h.advance(1.2);
        ASSERT_TRUE(Common::sound.isPlaying("BGM:005"));
        if (end == End::Restart) {
            h.advance(0.5);
            h.tap("restartBtn");
            EXPECT_EQ(scene->getActionByTag(P002::kEndTimerTag), nullptr);
            EXPECT_FALSE(Common::sound.isPlaying("BGM:005"));
            EXPECT_EQ(scene->getChosenSong(), 0);
            h.advance(0.6);
            EXPECT_FALSE(scene->isKeysLocked());
            EXPECT_TRUE(scene->getMusicButton()->isEnabled());
            EXPECT_TRUE(Interaction::isTip(scene->getMusicButton()));
            EXPECT_EQ(h.node("shadowBg")->getOpacity(), 0);
            // The finished flag stays: OK would still end the scene.
            EXPECT_TRUE(scene->isFinished());
            scene->onOKBtnClicked(nullptr, nullptr);
        } else if (end == End::Ok) {
            h.advance(0.5);
            h.tap("okBtn");
        } else {
            const unsigned musicAt = frame();
            ASSERT_TRUE(h.runUntil([&] { return !scene->isFinished(); }, 25, "the end timer"));
            EXPECT_NEAR((frame() - musicAt) * kFrame, P002::s_songSeconds[4] - 0.2, 0.1);
        }
        EXPECT_FALSE(scene->isFinished());
        EXPECT_FALSE(Common::sound.isPlaying("BGM:005"));
        ASSERT_TRUE(h.runUntil([&] { return findIn<PopFinish>(kqdesktop::playedScene()) != nullptr; }, 2,
                               "the finish dialog"));
    }
}

// ---- song 4's variants ----

// In song 4 a key whose line carries a variant note (11 or 15) on screen sounds its "_1"
// variant; other keys, and the same key once the variant candy is gone, sound plainly.
TEST_F(MusicHouse, SongFourSoundsTheVariantOfLinesWithAVariantCandy) {
    ASSERT_NO_FATAL_FAILURE(settleWheel());
    ASSERT_NO_FATAL_FAILURE(chooseSong(4));
    ASSERT_NO_FATAL_FAILURE(waitForPlay());
    // Song 4 begins 2:4:8:15 at 0, 1.0, 1.5, 3.0 s: the fourth is a variant on line 7.
    auto variantOnScreen = [&] {
        for (KQSprite* candy : scene->getCandies())
            if (candy->getUserTag() == 15) return true;
        return false;
    };
    while (!variantOnScreen()) {
        if (scene->isPaused()) tapKey(scene->getCandies().front()->getTag());
        h.step();
        ASSERT_LT(scene->getSongClock(), 4);
    }
    EXPECT_EQ(scene->getCandies().back()->getTag(), 7);
    size_t from = sounds();
    tapKey(4);
    EXPECT_EQ(soundsSince(from, "P002:0104").size(), 1u);
    while (variantOnScreen()) {
        if (scene->isPaused() && scene->getCandies().front()->getTag() != 7) tapKey(scene->getCandies().front()->getTag());
        if (scene->isPaused() && scene->getCandies().front()->getTag() == 7) break;
        h.step();
    }
    from = sounds();
    tapKey(7);
    EXPECT_EQ(soundsSince(from, "P002:0107_1").size(), 1u);
    EXPECT_FALSE(variantOnScreen());
    tapKey(7);
    EXPECT_EQ(soundsSince(from, "P002:0107").size(), 1u);
}

}  // namespace
