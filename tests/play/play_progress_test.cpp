// The four bars of play/utils on the sample asset pack's layouts and the engine clock: the
// progress bar's fills, star and slides; the timing bar's run, checks and area bars; the
// doneness bar's marks and areas; the fill bar's self-filling and set fills; the broken
// layouts of tests/fixtures/play/progress. Every wait is whole frames of the engine clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/launch/screen_scale.h"
#include "app/sound/sound_template.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/progress_timer.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/utils/progress_default.h"
#include "play/utils/progress_pointer.h"
#include "play/utils/progress_special.h"
#include "play/utils/progress_vertical.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;
using kqtest::kFrame;

namespace {

// Frames of 1/60 s that make up seconds.
int frames(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
// The time is rounded to whole frames before stepping: 0.05 s is 3 frames and 0.25 s is 15. A wait
// shorter than half a frame rounds to 0 and steps nothing.
void wait(float seconds) { kqtest::step(frames(seconds)); }

// Where the sample layouts put the layer "progress": off the screen at set-up, on it once
// slid in.
const Vec2 kDefaultHidden(431.5f, 868);
// The slide moves the layer along y only, 868 - 680 = 188 units. The tests compare these positions
// exactly, so a slide has to end on its target and not merely near it.
const Vec2 kDefaultShown(431.5f, 680);

// Each test gets a clock at 0, the sample pack as its search path and a newly run scene. That
// scene plays two parts for a bar: it is handed to create() as the owner and then becomes the
// parent through add(), which puts the bar in the running tree.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        useSearchPaths({});
        scene = kqtest::runScene();
    }
    // Fixture folders under tests/fixtures/play/progress first, then the pack if asked.
    static void useSearchPaths(const std::vector<std::string>& fixtureFolders, bool pack = true) {
        // The order of the paths carries the meaning. A fixture layout has the same relative name
        // as the one in the pack, and because its folder comes first it is found in place of the
        // pack's. With pack false, a name missing from the fixture folders cannot be loaded at
        // all.
        std::vector<std::string> paths;
        for (const std::string& folder : fixtureFolders) paths.push_back(kqtest::fixture("play/progress/" + folder) + "/");
        if (pack) paths.push_back(std::string(KQ_ASSETS) + "/");
        engine::FileUtils::getInstance()->setSearchPaths(paths);
    }
    template <typename Bar>
    Bar* add(Bar* bar) {
        // A fatal ASSERT can only stand in a function returning void, so a null bar is recorded
        // here as a failure and passed back. Callers assert on the result before they use it.
        EXPECT_NE(bar, nullptr);
        if (bar) scene->addChild(bar);
        return bar;
    }
    static Node* progressLayer(KQLayerJson* layout) { return layout->getSubNode("progress"); }

    engine::Scene* scene = nullptr;
};

// "Common:toolIn" is no row of the sound table; the slide-in tests give it one.
void addSlideInSoundRow() {
    SoundTemplate::InitData();
    SoundTemplate row;
    row.key = "Common:toolIn";
    row.files = "sound/Common_uiIn.mp3";
    row.mode = "Order";
    row.volume = 1;
    ConfigDataTemplate<SoundTemplate>::addRow(row);
}

// Engine milliseconds of every "Common:toolIn" started.
std::vector<int64_t> slideInSounds() {
    // This filters the whole sound log, so starts from before the test would count too. Tests that
    // check the number of sounds call engine::clearSoundLog() first.
    std::vector<int64_t> at;
    for (const engine::SoundLogEntry& entry : engine::soundLog())
        if (entry.key == "Common:toolIn") at.push_back(entry.ms);
    return at;
}

}  // namespace

// ---- the make-up the bars share ----

TEST_F(ProgressTest, EveryBarStandsItsLayoutAtTheWindowCentreScaledByTheScreenHeight) {
    const float savedScale = TO_SCALE_HEIGHT;
    // The scale is a global, so it must be set before the bars are created and put back at the
    // end, or later tests would build their layouts at 0.75.
    TO_SCALE_HEIGHT = 0.75f;
    struct Row {
        const char* file;
        std::function<KQLayerJson*()> make;
    };
    // Each row holds a function rather than a bar, so that the bar is created inside the loop,
    // under the trace naming its layout file.
    const std::vector<Row> rows = {
        {"game/json/ProgressDefault.json", [&] { return add(ProgressDefault::create(scene))->getLayout(); }},
        {"game/json/progressPointer.json",
         [&] { return add(ProgressPointer::create(scene, "p", 2, 60, 80))->getLayout(); }},
        {"game/json/progressSpecial.json", [&] { return add(ProgressSpecial::create(scene, true, 2))->getLayout(); }},
        {"game/json/progressVertical.json", [&] { return add(ProgressVertical::create(scene))->getLayout(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        KQLayerJson* layout = row.make();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getJsonFileName(), row.file);
        EXPECT_FALSE(layout->isIgnoreAnchorPointForPosition());
        EXPECT_EQ(layout->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // With the anchor honoured and set to the middle, the position is where the layout's
        // centre lands: half of a 1363 x 768 window, that is (681.5, 384).
        EXPECT_EQ(layout->getPosition(), Vec2(1363 / 2.0f, 768 / 2.0f));
        EXPECT_FLOAT_EQ(layout->getScaleX(), 0.75f);
        EXPECT_FLOAT_EQ(layout->getScaleY(), 0.75f);
        EXPECT_EQ(layout->getLocalZOrder(), 0);
    }
    TO_SCALE_HEIGHT = savedScale;
}

// Each broken layout must make create() return null and log what was missing, instead of giving a
// half-built bar. The message has to name the exact node, animation or file, so that a layout
// error can be found from the log alone.
TEST_F(ProgressTest, ALayoutWithoutANodeOrASlideItUsesGivesNoBar) {
    struct Row {
        const char* folder;
        bool pack;
        std::function<bool()> creates;
        const char* logged;
    };
    // The last row turns the pack off. The vertical layout is then in no search path, which tests
    // a file that fails to load, as opposed to one that loads but lacks a part.
    const std::vector<Row> rows = {
        {"missing", true, [&] { return ProgressDefault::create(scene) != nullptr; }, "has no node starArea"},
        {"missing", true, [&] { return ProgressPointer::create(scene, "p", 2, 60, 80) != nullptr; },
         "has no node endPos"},
        {"missing", true, [&] { return ProgressSpecial::create(scene, false, 2) != nullptr; }, "has no node youbiao_02"},
        // "bar" is there, but a layer.
        {"missing", true, [&] { return ProgressVertical::create(scene) != nullptr; }, "has no node bar"},
        {"no_slide", true, [&] { return ProgressDefault::create(scene) != nullptr; }, "has no animation progressOut"},
        {"no_slide", false, [&] { return ProgressVertical::create(scene) != nullptr; },
         "cannot load game/json/progressVertical.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logged);
        // The search paths change before the bar is created, and a new log capture starts for each
        // row, so a message from an earlier row cannot satisfy this one.
        useSearchPaths({row.folder}, row.pack);
        kqtest::LogCapture log;
        EXPECT_FALSE(row.creates());
        EXPECT_TRUE(log.contains(row.logged, "KQUtils"));
    }
}

// ---- ProgressDefault: fills and the star ----

TEST_F(ProgressTest, DefaultFillsMoveTheBarAndTheStarAndCallCompleteAtEachReachOf100) {
    using Call = std::function<void(ProgressDefault&)>;
    // A phase makes its call, waits, and then compares everything at once. The number of completes
    // is a running total for the bar and does not start again with each phase.
    struct Phase {
        Call call;  // may be empty
        float wait;
        float percent;
        float starFraction;  // of the travel, from the star's start
        int state;
        int completes;
    };
    struct Row {
        const char* name;
        std::vector<Phase> phases;
    };
    // The two helpers stand for the two forms under test. The one-argument form only ever raises
    // the fill, while the three-argument form may also lower it and takes its own duration.
    const auto raise = [](float p) { return [p](ProgressDefault& bar) { bar.setPercentage(p); }; };
    const auto set = [](float p, bool animate, float d) {
        return [=](ProgressDefault& bar) { bar.setPercentage(p, animate, d); };
    };
    // In the first row the bar is near 33.3 after 2 of 6 frames, a third of 100 and not of 120, so
    // the target is limited before the fill starts. In the last row, 60 runs for one counted frame
    // and reaches 10; the raise to 100 then starts from there, and two counted frames give 10 + 90
    // * 2 / 6 = 40. State 2, once reached, survives a later lowering of the fill.
    const std::vector<Row> rows = {
        // The first step of a fill takes no time: 3 frames are 2 of its 6.
        {"120 fills to 100 once; a later 130 does nothing",
         {{raise(120), 0.05f, 33.3f, 0.333f, 0, 0}, {nullptr, 0.2f, 100, 1, 2, 1}, {raise(130), 0.3f, 100, 1, 2, 1}}},
        {"30 after 50 does nothing", {{raise(50), 0.3f, 50, 0.5f, 0, 0}, {raise(30), 0.3f, 50, 0.5f, 0, 0}}},
        {"30 animated over 0.5 s lowers it, half way at 0.25 s",
         {{raise(50), 0.3f, 50, 0.5f, 0, 0}, {set(30, true, 0.5f), 0.25f + kFrame, 40, 0.4f, 0, 0},
          {nullptr, 0.3f, 30, 0.3f, 0, 0}}},
        {"0 animated empties it and brings the star back",
         {{raise(100), 0.3f, 100, 1, 2, 1}, {set(0, true, 0.4f), 0.2f + kFrame, 50, 0.5f, 2, 1},
          {nullptr, 0.3f, 0, 0, 2, 1}}},
        {"not animated the duration is 0", {{set(70, false, 5), 0.05f, 70, 0.7f, 0, 0}}},
        {"the three-argument form calls complete at every reach of 100",
         {{set(100, false, 0), 0.05f, 100, 1, 2, 1}, {set(30, true, 0.1f), 0.3f, 30, 0.3f, 2, 1},
          {set(150, true, 0.1f), 0.3f, 100, 1, 2, 2}}},
        {"a raise while one runs replaces it: one complete, the star where the bar is",
         {{raise(60), 2 * kFrame, 10, 0.1f, 0, 0}, {raise(100), 0.05f, 40, 0.4f, 0, 0},
          {raise(100), 0.3f, 100, 1, 2, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgressDefault* bar = add(ProgressDefault::create(scene));
        ASSERT_NE(bar, nullptr);
        int completes = 0;
        bar->setOnProgressComplete([&] { ++completes; });
        // The start and the travel are read before the first fill, and later star positions are
        // worked out from them: start 0 and travel 480 put the star at 240 for a fraction of 0.5.
        const float startX = bar->getStarStartX();
        const float travel = bar->getStarTravel();
        for (size_t i = 0; i < row.phases.size(); ++i) {
            SCOPED_TRACE("phase " + std::to_string(i));
            const Phase& phase = row.phases[i];
            if (phase.call) phase.call(*bar);
            wait(phase.wait);
            // Mid-way values fall between frames: within 3 points.
            EXPECT_NEAR(bar->getPercentage(), phase.percent, 3.0f);
            // The tolerance is the same 3 points as for the percent, expressed in travel: 0.03 *
            // 480 = 14.4 units. The star therefore has to keep pace with the bar during a fill and
            // not just meet it at the end.
            EXPECT_NEAR(bar->getProgressStar()->getPositionX(), startX + phase.starFraction * travel, 0.03f * travel);
            EXPECT_FLOAT_EQ(bar->getProgressStar()->getPositionY(), ProgressDefault::kStarY);
            EXPECT_EQ(bar->getState(), phase.state);
            EXPECT_EQ(completes, phase.completes);
        }
        // The complete callback refers to the counter of this loop pass, so the bar leaves the
        // scene before that counter goes out of scope. It also keeps the next row's bar alone in
        // the scene.
        bar->removeFromParent();
    }
}

// Checks what create() derives from the layout. The travel of 480 is 50 less than the 530 width of
// the star area, so a wider area in the layout lengthens the star's path by the same amount.
TEST_F(ProgressTest, DefaultReadsItsStarAndBarFromTheLayout) {
    ProgressDefault* bar = add(ProgressDefault::create(scene));
    ASSERT_NE(bar, nullptr);
    KQLayerJson* layout = bar->getLayout();
    // "starArea" is 530 wide; the star starts at 0.
    EXPECT_FLOAT_EQ(bar->getStarTravel(), 480);
    EXPECT_FLOAT_EQ(bar->getStarStartX(), 0);
    EXPECT_EQ(bar->getProgressStar(), layout->getSubLayer("starNode"));
    // The bar took the sprite's place in "progress"; the sprite left the tree.
    engine::ProgressTimer* timer = bar->getBar();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getParent(), progressLayer(layout));
    EXPECT_EQ(timer->getType(), engine::ProgressTimer::Type::BAR);
    // A change rate of (1, 0) makes the fill grow along x alone, and a midpoint at x 0 fixes its
    // left edge, so the bar fills from left to right.
    EXPECT_EQ(timer->getBarChangeRate(), Vec2(1, 0));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0, 0));
    EXPECT_EQ(timer->getPosition(), Vec2(250, 30));
    // The layout still finds the sprite by name although it has no parent any more. Code that
    // looks up "bar" gets this detached sprite and not the timer that is drawn.
    EXPECT_EQ(layout->getSubNode("bar")->getParent(), nullptr);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);

    // Another star takes the moves from then on.
    KQLayer* other = KQLayer::create();
    progressLayer(layout)->addChild(other);
    bar->setProgressStar(other);
    bar->setPercentage(50);
    wait(0.3f);
    // Half of the 480 travel from a start of 0. The start and travel measured for the first star
    // are also used for its replacement, and the first star stays where it was.
    EXPECT_NEAR(other->getPositionX(), 240, 0.01f);
    EXPECT_FLOAT_EQ(layout->getSubNode("starNode")->getPositionX(), 0);
}

TEST_F(ProgressTest, ParticleInfoIsKeptForTheOwnerWithTheNodeRetained) {
    ProgressDefault* bar = add(ProgressDefault::create(scene));
    ProgressVertical* vertical = add(ProgressVertical::create(scene));
    ASSERT_TRUE(bar && vertical);
    EXPECT_EQ(bar->getParticleName(), "barend");
    EXPECT_EQ(vertical->getParticleName(), "barend");
    EXPECT_EQ(bar->getOwner(), scene);

    Node* first = Node::create();
    Node* second = Node::create();
    // The count is taken before the bar sees the node, so the checks measure only the bar's own
    // retain and release, whatever count a new node starts with.
    const unsigned before = first->getReferenceCount();
    bar->setParticleInfo(first, Vec2(3, 4), "spark");
    EXPECT_EQ(first->getReferenceCount(), before + 1);
    // Replacing the node alone keeps the offset and the name given earlier with setParticleInfo.
    bar->setParticleNode(second);
    EXPECT_EQ(first->getReferenceCount(), before) << "the previous node is released";
    EXPECT_EQ(bar->getParticleNode(), second);
    EXPECT_EQ(bar->getParticleOffset(), Vec2(3, 4));
    EXPECT_EQ(bar->getParticleName(), "spark");
    // A null name is accepted and stored as an empty string, so getParticleName() always has a
    // string to return here.
    bar->setParticleName(nullptr);
    EXPECT_EQ(bar->getParticleName(), "");
}

// ---- ProgressDefault: the slides ----

TEST_F(ProgressTest, DefaultSlidesInWithTheSound02SecondsInThenIsShown) {
    addSlideInSoundRow();
    engine::clearSoundLog();
    ProgressDefault* bar = add(ProgressDefault::create(scene));
    ASSERT_NE(bar, nullptr);
    Node* progress = progressLayer(bar->getLayout());
    EXPECT_EQ(progress->getPosition(), kDefaultHidden);

    // The start time is taken in the same frame as the show, so the difference from the logged
    // sound is the true delay. It may be one frame of about 16.7 ms late, which the tolerance of
    // 20 ms allows.
    const int64_t shownAt = engine::Clock::millisecond();
    bar->showProgress(false);
    EXPECT_TRUE(bar->isBusy());
    EXPECT_EQ(bar->getState(), 0);
    // The three waits sample the slide at 9, 15 and 33 frames: before the sound at 0.2 s, after it
    // but still sliding, and past the end at 30 frames. State stays 0 until that end.
    wait(0.15f);
    EXPECT_TRUE(slideInSounds().empty());
    wait(0.1f);
    ASSERT_EQ(slideInSounds().size(), 1u);
    EXPECT_NEAR(static_cast<double>(slideInSounds()[0] - shownAt), 200, 20) << "0.2 s and the frame it starts in";
    EXPECT_TRUE(bar->isBusy()) << "the slide lasts 30 frames";
    wait(0.3f);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(bar->getState(), 1);
    EXPECT_EQ(progress->getPosition(), kDefaultShown);

    // Shown: a second show neither slides nor sounds.
    bar->showProgress(false);
    EXPECT_FALSE(bar->isBusy());
    wait(0.5f);
    EXPECT_EQ(slideInSounds().size(), 1u);

    // Without a row for the key nothing sounds.
    ConfigDataTemplate<SoundTemplate>::mapdata.erase("Common:toolIn");
    // The bar is already shown, so showProgress(false) would be refused. Passing true resets it
    // and makes it slide again, which is what gives the removed sound row a chance to matter: the
    // slide still completes without it.
    bar->showProgress(true);
    wait(0.6f);
    EXPECT_EQ(bar->getState(), 1);
    EXPECT_EQ(slideInSounds().size(), 1u);
}

// Walks the states 0 hidden, 1 shown and 2 full. Showing without a reset is accepted only from 0
// and hiding only from 2, and neither is accepted while a slide runs. A refused call leaves
// isBusy() false, or unchanged during a slide.
TEST_F(ProgressTest, DefaultStateMachineRefusesOutOfTurnCallsAndSlidesOutWhenFull) {
    ProgressDefault* bar = add(ProgressDefault::create(scene));
    ASSERT_NE(bar, nullptr);
    Node* progress = progressLayer(bar->getLayout());
    int hides = 0;
    // The callback sees state 2, so an owner can still tell that a full bar is leaving. State 0 is
    // set only after the callback has returned.
    bar->setOnProgressHide([&] {
        ++hides;
        EXPECT_EQ(bar->getState(), 2) << "the hide callback runs before the state changes";
    });

    bar->hideProgress();
    EXPECT_FALSE(bar->isBusy()) << "hidden: nothing to hide";
    bar->showProgress(false);
    wait(0.6f);
    ASSERT_EQ(bar->getState(), 1);
    bar->hideProgress();
    EXPECT_FALSE(bar->isBusy()) << "shown but not full";
    wait(0.6f);
    EXPECT_EQ(progress->getPosition(), kDefaultShown);

    bar->setPercentage(100);
    wait(0.2f);
    ASSERT_EQ(bar->getState(), 2);
    bar->showProgress(false);
    EXPECT_FALSE(bar->isBusy()) << "full: show does nothing";

    bar->hideProgress();
    EXPECT_TRUE(bar->isBusy());
    // Both calls come while the slide-out runs and must be ignored. If the second hide were
    // accepted, the slide would start over or the callback would run twice, and the count of 1
    // below would fail.
    bar->hideProgress();
    bar->showProgress(false);
    wait(0.25f);
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(bar->getState(), 2);
    wait(0.35f);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(bar->getState(), 0);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(progress->getPosition(), kDefaultHidden);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100) << "sliding out leaves the fill";

    // showProgress(true) resets, then slides in.
    bar->showProgress(true);
    // Checked before any frame has run: the reset inside showProgress(true) empties the bar at
    // once, without an animated fill.
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
    EXPECT_FLOAT_EQ(bar->getProgressStar()->getPositionX(), bar->getStarStartX());
    wait(0.6f);
    EXPECT_EQ(bar->getState(), 1);
}

// A reset has to cancel everything that is still pending, not only move things back. The long
// waits after each reset run past the moment when a leftover slide, sound or fill would have
// acted.
TEST_F(ProgressTest, DefaultResetDuringASlideOrAFillStopsItForGood) {
    addSlideInSoundRow();
    engine::clearSoundLog();
    ProgressDefault* bar = add(ProgressDefault::create(scene));
    ASSERT_NE(bar, nullptr);
    Node* progress = progressLayer(bar->getLayout());
    int completes = 0;
    bar->setOnProgressComplete([&] { ++completes; });

    // Reset half way through the slide-in: its end neither shows the bar nor clears busy later.
    bar->showProgress(false);
    wait(0.1f);
    bar->resetProgress();
    EXPECT_EQ(bar->getState(), 0);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(progress->getPosition(), kDefaultHidden);
    wait(1);
    EXPECT_EQ(bar->getState(), 0);
    EXPECT_EQ(progress->getPosition(), kDefaultHidden);
    EXPECT_TRUE(slideInSounds().empty()) << "the slide-in's sound went with it";

    // showProgress(true) during a slide starts a new one: shown 0.5 s after it, not before.
    bar->showProgress(false);
    // The first slide has sounded at 0.2 s when the second starts at 0.25 s. The check at 0.55 s
    // falls after the first would have ended, at 0.5 s, and before the second ends at 0.75 s. The
    // second sounds at about 0.45 s, which makes two sounds in all.
    wait(0.25f);
    bar->showProgress(true);
    EXPECT_TRUE(bar->isBusy());
    wait(0.3f);
    EXPECT_EQ(bar->getState(), 0) << "the first slide's end would have come now";
    EXPECT_TRUE(bar->isBusy());
    wait(0.3f);
    EXPECT_EQ(bar->getState(), 1);
    EXPECT_EQ(slideInSounds().size(), 2u);

    // A reset during a fill to 100: no complete, the bar stays empty.
    bar->setPercentage(100);
    // Two frames put the fill on its way but well short of 100, so a complete callback after the
    // reset could only come from a fill that was not stopped.
    wait(2 * kFrame);
    bar->resetProgress();
    wait(0.3f);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
    EXPECT_FLOAT_EQ(bar->getProgressStar()->getPositionX(), bar->getStarStartX());
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(bar->getState(), 0);
}

// The callbacks form a chain: reaching 100 hides the bar, and the end of the slide-out removes it.
// Hiding is accepted only in state 2, so that state must be set before the complete callback runs.
// The bar must also survive until its hide callback returns, even if the removal drops its last
// reference.
TEST_F(ProgressTest, ACallbackMayRemoveTheBar) {
    ProgressDefault* bar = add(ProgressDefault::create(scene));
    ASSERT_NE(bar, nullptr);
    bar->setOnProgressComplete([bar] { bar->hideProgress(); });
    bar->setOnProgressHide([bar] { bar->removeFromParent(); });
    bar->showProgress(false);
    wait(0.6f);
    bar->setPercentage(100);
    // One second covers the 0.1 s fill and the 0.5 s slide-out. After it the bar has left the
    // scene, so its pointer is not used again below.
    wait(1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // A few more frames run after the removal, so that an action or scheduled step left behind by
    // the bar would get its turn and show up.
    wait(0.1f);
}

// ---- ProgressPointer ----

namespace {

// Records the frame (counted from the run's start) of every callback.
struct PointerRecord {
    int frame = 0;
    std::vector<int> haveScore, complete, pause, xPoint;
    // The callbacks keep a pointer to this record, so it must stay in place, neither copied nor
    // moved, for as long as the bar can still call them.
    void attach(ProgressPointer* bar) {
        bar->setOnProgressHaveScore([this] { haveScore.push_back(frame); });
        bar->setOnProgressComplete([this] { complete.push_back(frame); });
        bar->setOnProgressPause([this] { pause.push_back(frame); });
    }
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            // The count goes up before the step, so a callback running inside the step records the
            // number of that same frame.
            ++frame;
            kqtest::step();
        }
    }
};

}  // namespace

// A run of 2 s is 120 frames of 100 / 120 = 0.83 percent each, over a travel of 560. The arguments
// 60 and 80 are the percents where the great area and then the good area begin.
TEST_F(ProgressTest, PointerRunsItsTimeThroughGreatGoodAndEnd) {
    ProgressPointer* bar = add(ProgressPointer::create(scene, "timing", 2, 60, 80));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getName(), "timing");
    PointerRecord rec;
    rec.attach(bar);
    const float startX = bar->getStartPoint().x;
    const float endX = bar->getEndPoint().x;
    EXPECT_FLOAT_EQ(endX - startX, 560);

    bar->runProgress();
    bar->startUpdate();  // once only: a second schedule would double the pace
    rec.run(1);          // the step's first frame
    // Time is counted from the step's first frame, so this is frame 0 of the run. Have-score is
    // then due 72 frames later and complete 120 frames later, each within one frame.
    const int first = rec.frame;
    rec.run(frames(1.0f));
    EXPECT_NEAR(bar->getCurPercent(), 50, 1);
    // Half of 560 is 280. One frame moves the pointer about 4.7 units, so the tolerance of 6
    // allows it to be a single frame off.
    EXPECT_NEAR(bar->getPointer()->getPositionX(), startX + 280, 6);
    EXPECT_EQ(bar->getProgressState(), ProgressPointer::kStateNone);

    rec.run(frames(1.0f) + 5);
    // Have-score once as the pointer passes 60 % (1.2 s), state 2 from 80 % (1.6 s), then
    // complete and stop at 2 s.
    ASSERT_EQ(rec.haveScore.size(), 1u);
    EXPECT_NEAR(rec.haveScore[0] - first, frames(1.2f), 1);
    ASSERT_EQ(rec.complete.size(), 1u);
    EXPECT_NEAR(rec.complete[0] - first, frames(2.0f), 1);
    EXPECT_TRUE(bar->isInCloseArea());
    EXPECT_FALSE(bar->isRunning());
    EXPECT_FLOAT_EQ(bar->getPointer()->getPositionX(), endX);
    const float stoppedAt = bar->getCurPercent();
    rec.run(10);
    EXPECT_FLOAT_EQ(bar->getCurPercent(), stoppedAt) << "the step is unscheduled";
    EXPECT_EQ(rec.complete.size(), 1u);
}

// The great area ends where the good area begins, so only one of the flags is true at a time. The
// close area starts at the very end, which is why it is still false at 99.
TEST_F(ProgressTest, PointerStatesFollowThePercentInTheirOrder) {
    ProgressPointer* bar = add(ProgressPointer::create(scene, "", 2, 60, 80));
    ASSERT_NE(bar, nullptr);
    bar->runProgress();
    kqtest::step();
    struct Row {
        float untilPercent;
        int state;
        bool great, good, close;
    };
    const Row rows[] = {
        {55, 0, false, false, false},
        {65, 1, true, false, false},
        {78, 1, true, false, false},
        {85, 2, false, true, false},
        {99, 2, false, true, false},
    };
    for (const Row& row : rows) {
        // The loop stops on the first frame at or past the target, at most 0.83 percent beyond it,
        // so the row for 78 stays below 80 and the one for 99 below 100. The guard of 240 frames
        // is twice the full run and ends the loop if the pointer stands still.
        for (int guard = 0; guard < 240 && bar->getCurPercent() < row.untilPercent; ++guard) kqtest::step();
        SCOPED_TRACE(row.untilPercent);
        EXPECT_EQ(bar->getProgressState(), row.state);
        EXPECT_EQ(bar->isInGreatArea(), row.great);
        EXPECT_EQ(bar->isInGoodArea(), row.good);
        EXPECT_EQ(bar->isInCloseArea(), row.close);
    }
}

// The checks of one frame run in a fixed order, and one that holds keeps the later ones from being
// reached. An area check holds on every frame inside its area, while a pause or x-point holds once
// and then gives way.
TEST_F(ProgressTest, PointerPauseAndXPointFireOnceAndWaitWhileAnEarlierCheckHolds) {
    struct Row {
        const char* name;
        bool needPause;
        float pausePercent;
        float xPointPercent;  // < 0: none
        float pauseAt;        // percent when the pause callback runs, < 0: never
        float xPointAt;       // percent when the x-point callback runs, < 0: never
    };
    const Row rows[] = {
        {"pause at 20, x-point at 30", true, 20, 30, 20, 30},
        {"x-point alone", false, 0, 40, -1, 40},
        // In the great area its check holds every frame, so the later checks never come.
        {"x-point inside the great area never fires", false, 0, 70, -1, -1},
        {"pause inside the good area never fires", true, 85, -1, -1, -1},
        // Both due in one frame: the pause acts, the x-point in the next frame.
        {"pause and x-point at the same percent", true, 30, 30, 30, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgressPointer* bar = add(ProgressPointer::create(scene, "", 2, 60, 80));
        ASSERT_NE(bar, nullptr);
        std::vector<float> pauses, xPoints;
        bar->setNeedPause(row.needPause);
        bar->setNeedPausePercent(row.pausePercent);
        EXPECT_EQ(bar->getNeedPause(), row.needPause);
        EXPECT_FLOAT_EQ(bar->getNeedPausePercent(), row.pausePercent);
        bar->setOnProgressPause([&] { pauses.push_back(bar->getCurPercent()); });
        // A negative percent in the table means that no x-point function is registered at all, not
        // one registered at a negative percent.
        if (row.xPointPercent >= 0)
            bar->setOnProgressXPointFunc([&] { xPoints.push_back(bar->getCurPercent()); }, row.xPointPercent);
        bar->runProgress();
        // 132 frames take the pointer past the end of its 120-frame run. The pause callback does
        // not itself stop the pointer, so the run still ends in the close area.
        wait(2.2f);
        ASSERT_TRUE(bar->isInCloseArea());
        // One frame is 100 / 120 of a percent.
        ASSERT_EQ(pauses.size(), row.pauseAt < 0 ? 0u : 1u);
        if (row.pauseAt >= 0) {
            EXPECT_NEAR(pauses[0], row.pauseAt, 1.0f);
        }
        ASSERT_EQ(xPoints.size(), row.xPointAt < 0 ? 0u : 1u);
        if (row.xPointAt >= 0) {
            EXPECT_NEAR(xPoints[0], row.xPointAt, 1.0f);
        }
        if (row.pauseAt >= 0 && row.pauseAt == row.xPointAt) {
            // Both fall due at 30, but the x-point waits one frame behind the pause, so it must
            // read a higher percent, about 0.83 more.
            EXPECT_GT(xPoints[0], pauses[0]);
        }
        // The need for a pause is switched off once it has been served. A pause that never fired
        // is left out of this check.
        EXPECT_FALSE(bar->getNeedPause() && row.pauseAt >= 0);
        bar->removeFromParent();
    }
}

// The good area covers 100 - 80 = 20 % of the length, 112 units or a scale of 112 / 8 = 14. The
// great area covers 80 - 50 = 30 %, 168 units or a scale of 21. From the right end at 580 they lie
// one after the other: good from 468 to 580, great from 300 to 468.
TEST_F(ProgressTest, PointerAreaBarsSpanTheirShareOfTheBarLength) {
    // L = 560 (pointer at 20, "endPos" at (580, 28)); the part image is 8 x 24.
    ProgressPointer* bar = add(ProgressPointer::create(scene, "", 2, 50, 80));
    ASSERT_NE(bar, nullptr);
    KQLayerJson* layout = bar->getLayout();
    Node* progress = progressLayer(layout);
    engine::Sprite* good = bar->getGoodAreaBar();
    engine::Sprite* great = bar->getGreatAreaBar();
    ASSERT_TRUE(good && great);
    EXPECT_EQ(good->getParent(), progress);
    // Anchored at the lower right corner, a bar grows to the left when scaled, so its position is
    // the end of its area and not the start.
    EXPECT_EQ(good->getAnchorPoint(), Vec2(1, 0));
    EXPECT_EQ(good->getPosition(), Vec2(580, 28));
    EXPECT_FLOAT_EQ(good->getScaleX(), 560 * 0.2f / 8);
    // The good area bar starts out fully transparent while the great one is opaque.
    EXPECT_EQ(good->getOpacity(), 0);
    EXPECT_EQ(good->getLocalZOrder(), ProgressPointer::kZAreaGood);
    EXPECT_FLOAT_EQ(great->getPositionX(), 580 - 8 * (560 * 0.2f / 8));
    EXPECT_FLOAT_EQ(great->getPositionY(), 28);
    EXPECT_FLOAT_EQ(great->getScaleX(), 560 * 0.3f / 8);
    EXPECT_EQ(great->getOpacity(), 255);
    EXPECT_EQ(great->getLocalZOrder(), ProgressPointer::kZAreaGreat);
    // Each mark sits at the centre of its area bar.
    EXPECT_NEAR(bar->getGoodMark()->getPositionX(), 580 - 56, 1e-3);
    EXPECT_NEAR(bar->getGoodMark()->getPositionY(), 40, 1e-3);
    EXPECT_NEAR(bar->getGreatMark()->getPositionX(), 468 - 84, 1e-3);
    EXPECT_EQ(bar->getGreatMark()->getTexture(), layout->getSubSprite("yesSprite")->getTexture());
    EXPECT_EQ(bar->getGoodMark()->getTexture(), layout->getSubSprite("noSprite")->getTexture());
    // The templates stay hidden.
    for (const char* name : {"partSprite", "noSprite", "yesSprite"}) EXPECT_FALSE(layout->getSubNode(name)->isVisible());
}

// The scale is a length divided by the image width, so a width of 0 would give an infinite scale
// and carry it into the position of the great bar. The scale stays 1 instead, and the problem is
// logged.
TEST_F(ProgressTest, PointerAreaBarOfAnImageWithoutWidthIsLeftUnscaled) {
    useSearchPaths({"zero_width"});
    kqtest::LogCapture log;
    ProgressPointer* bar = add(ProgressPointer::create(scene, "", 2, 60, 80));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getGoodAreaBar()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(bar->getGreatAreaBar()->getScaleX(), 1);
    EXPECT_TRUE(std::isfinite(bar->getGreatAreaBar()->getPositionX()));
    EXPECT_TRUE(log.contains("area bar has no width", "KQUtils"));
}

// Hiding a hidden bar does nothing, and a second show is ignored: one sound is logged for two
// calls. isShown() changes as soon as a call is accepted, not when the slide ends.
TEST_F(ProgressTest, PointerShowsAndHidesOnceEachAndStopsWithASlideOut) {
    addSlideInSoundRow();
    engine::clearSoundLog();
    ProgressPointer* bar = add(ProgressPointer::create(scene, "", 2, 60, 80));
    ASSERT_NE(bar, nullptr);
    Node* progress = progressLayer(bar->getLayout());
    const Vec2 hidden = progress->getPosition();
    bar->hideProgress();
    bar->showProgress();
    bar->showProgress();
    EXPECT_TRUE(bar->isShown());
    wait(0.6f);
    EXPECT_EQ(slideInSounds().size(), 1u);
    EXPECT_NE(progress->getPosition(), hidden);
    bar->runProgress();
    wait(0.5f);
    // With true the run stops and the bar slides out as well. The percent keeps the value it had
    // at that moment.
    bar->stopProgress(true);
    EXPECT_FALSE(bar->isShown());
    EXPECT_FALSE(bar->isRunning());
    const float stoppedAt = bar->getCurPercent();
    wait(0.6f);
    EXPECT_EQ(progress->getPosition(), hidden);
    EXPECT_FLOAT_EQ(bar->getCurPercent(), stoppedAt);
    bar->stopProgress(false);
    EXPECT_FALSE(bar->isShown());
}

// ---- zero times ----

TEST_F(ProgressTest, ZeroOrNegativeTimesEndAtTheNextStep) {
    // The percent comes from elapsed time against the total, so a total of 0 or less needs its own
    // treatment: the run must go straight to 100 with one complete, never divide by zero or run
    // backwards.
    for (float time : {0.0f, -1.0f}) {
        SCOPED_TRACE(time);
        ProgressPointer* pointer = add(ProgressPointer::create(scene, "", time, 60, 80));
        ProgressSpecial* special = add(ProgressSpecial::create(scene, true, 2));
        ASSERT_TRUE(pointer && special);
        int completes = 0;
        pointer->setOnProgressComplete([&] { ++completes; });
        special->setTime(time, false);
        special->setTime(time, true);
        pointer->runProgress();
        special->runAllMark();
        kqtest::step(2);
        EXPECT_FLOAT_EQ(pointer->getCurPercent(), 100);
        EXPECT_TRUE(pointer->isInCloseArea());
        EXPECT_EQ(completes, 1);
        EXPECT_FLOAT_EQ(pointer->getPointer()->getPositionX(), pointer->getEndPoint().x);
        for (bool second : {false, true}) {
            EXPECT_FLOAT_EQ(special->getPercent(second), 100);
            EXPECT_TRUE(special->isEnd(second));
        }
        // Both marks are at 100, so nothing is left to update and the step takes itself off.
        EXPECT_FALSE(special->isStepScheduled());
        pointer->removeFromParent();
        special->removeFromParent();
    }
}

// ---- ProgressSpecial ----

TEST_F(ProgressTest, SpecialAreaFlagsByPercent) {
    struct Row {
        float percent;
        bool operate, notGood, halfGood, good, goodLater, burnt, end;
    };
    // The limits lie at 50, 65, 85 and 100, and each belongs to the area above it: 64.9 is half
    // good, 65 is good. The operate and good-later flags have no upper limit, so they stay true in
    // the burnt area and at the end.
    const Row rows[] = {
        {0, false, true, false, false, false, false, false},
        {49.9f, false, true, false, false, false, false, false},
        {50, true, false, true, false, false, false, false},
        {64.9f, true, false, true, false, false, false, false},
        {65, true, false, false, true, true, false, false},
        {70, true, false, false, true, true, false, false},
        {84.9f, true, false, false, true, true, false, false},
        {85, true, false, false, false, true, true, false},
        {100, true, false, false, false, true, true, true},
    };
    ProgressSpecial* bar = add(ProgressSpecial::create(scene, true, 2));
    ASSERT_NE(bar, nullptr);
    // The area limit is kept as a fraction, while the percents passed to the bar run from 0 to
    // 100.
    EXPECT_FLOAT_EQ(bar->getGoogArea(), 0.65f);
    for (const Row& row : rows) {
        for (bool second : {false, true}) {
            SCOPED_TRACE(std::to_string(row.percent) + (second ? " second" : " first"));
            // setPercent() brings the flags up to date at once, so no frame is stepped before the
            // checks. The moving marks and addPercent() leave that to the step.
            bar->setPercent(row.percent, second);
            EXPECT_FLOAT_EQ(bar->getPercent(second), row.percent);
            EXPECT_EQ(bar->isInOperateArea(second), row.operate);
            EXPECT_EQ(bar->isInNotGoodArea(second), row.notGood);
            EXPECT_EQ(bar->isInHalfGoodArea(second), row.halfGood);
            EXPECT_EQ(bar->isInGoodArea(second), row.good);
            EXPECT_EQ(bar->isInGoodLaterArea(second), row.goodLater);
            EXPECT_EQ(bar->isInBurntArea(second), row.burnt);
            EXPECT_EQ(bar->isEnd(second), row.end);
        }
    }
    // Out of range percents are clamped; the mark moves there in 0.1 s.
    bar->setPercent(130, false);
    bar->setPercent(-20, true);
    EXPECT_FLOAT_EQ(bar->getPercent(false), 100);
    EXPECT_FLOAT_EQ(bar->getPercent(true), 0);
    wait(0.2f);
    // The marks travel "bar_02"'s 560 units from x 20.
    EXPECT_FLOAT_EQ(bar->getMarkSprite(false)->getPositionX(), 580);
    EXPECT_FLOAT_EQ(bar->getMarkSprite(true)->getPositionX(), 20);
}

// Follows one mark through run, pause and run again. The step is scheduled only while it is
// needed: a pause that leaves no mark running takes it off, and so does reaching 100.
TEST_F(ProgressTest, SpecialOneMarkCreepsOverItsTimeAndTheStepStopsAtTheEnd) {
    ProgressSpecial* bar = add(ProgressSpecial::create(scene, false, 2));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->getLayout()->getSubNode("youbiao_02")->isVisible()) << "one mark: the second is hidden";
    EXPECT_FLOAT_EQ(bar->getTotalTime(), 2);
    EXPECT_FLOAT_EQ(bar->getTime(false), 2);

    bar->runMark(false);
    wait(1);
    EXPECT_NEAR(bar->getPercent(false), 50, 1);
    EXPECT_NEAR(bar->getMarkSprite(false)->getPositionX(), 20 + 280, 6);
    // After 60 frames the mark is within a point of 50, the very limit between the two areas, so
    // either flag is right here. The 6 frames that follow bring it to about 55, clearly half good.
    EXPECT_TRUE(bar->isInNotGoodArea(false) || bar->isInHalfGoodArea(false));
    wait(0.1f);
    EXPECT_TRUE(bar->isInOperateArea(false));
    EXPECT_TRUE(bar->isInHalfGoodArea(false));

    // Paused it stays, and with no mark running the step is off.
    bar->pauseMark(false);
    EXPECT_FALSE(bar->isStepScheduled());
    const float pausedAt = bar->getPercent(false);
    wait(0.5f);
    EXPECT_FLOAT_EQ(bar->getPercent(false), pausedAt);

    // "second" on a one-mark bar is the first mark.
    bar->runMark(true);
    EXPECT_TRUE(bar->isMarkRunning(false));
    // From about 55 percent the rest takes some 0.9 s of the 2 s total, so 1.1 s carries the mark
    // past its end and shows that it stops at exactly 100.
    wait(1.1f);
    EXPECT_FLOAT_EQ(bar->getPercent(false), 100);
    EXPECT_TRUE(bar->isEnd(false));
    EXPECT_TRUE(bar->isInBurntArea(false));
    EXPECT_FLOAT_EQ(bar->getMarkSprite(false)->getPositionX(), 580);
    EXPECT_FALSE(bar->isStepScheduled()) << "done: the step is unscheduled";
}

// Each mark keeps its own time: after 0.5 s the first has done 0.5 / 2 = 25 percent and the second
// 0.5 / 1 = 50. Pausing one must not disturb the other, although both share a single step.
TEST_F(ProgressTest, SpecialTwoMarksRunAndPauseEachOnTheirOwnTime) {
    ProgressSpecial* bar = add(ProgressSpecial::create(scene, true, 2));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->getLayout()->getSubNode("youbiao_02")->isVisible());
    bar->setTime(1, true);
    EXPECT_FLOAT_EQ(bar->getTime(true), 1);
    EXPECT_FLOAT_EQ(bar->getTotalTime(), 2) << "the first mark's time";

    bar->runAllMark();
    wait(0.5f);
    EXPECT_NEAR(bar->getPercent(false), 25, 1);
    EXPECT_NEAR(bar->getPercent(true), 50, 1);

    bar->pauseMark(false);
    EXPECT_TRUE(bar->isStepScheduled()) << "the second still runs";
    const float firstAt = bar->getPercent(false);
    wait(0.6f);
    EXPECT_FLOAT_EQ(bar->getPercent(false), firstAt);
    EXPECT_FLOAT_EQ(bar->getPercent(true), 100);
    // The second mark reaching 100 does not end the shared step while the first stands at 25. It
    // ends once both are at 100, or when a pause leaves none running.
    EXPECT_TRUE(bar->isStepScheduled()) << "the first is not at 100 yet";

    bar->pauseAllMark();
    EXPECT_FALSE(bar->isStepScheduled());
    bar->runMark(false);
    // The first mark still has 75 percent of its 2 s to go, which is 1.5 s, so it resumes from
    // where it was paused instead of starting over.
    wait(1.6f);
    EXPECT_FLOAT_EQ(bar->getPercent(false), 100);
    EXPECT_FALSE(bar->isStepScheduled()) << "both at 100";
}

// addPercent() changes only the stored percent of running marks. The sprite and the area flags
// follow at the next step, so code reading a flag right after the call still gets the old answer.
TEST_F(ProgressTest, SpecialAddPercentMovesNoMarkAndLeavesTheFlagsToTheNextStep) {
    ProgressSpecial* bar = add(ProgressSpecial::create(scene, true, 20));
    ASSERT_NE(bar, nullptr);
    bar->addPercent(30, false);
    EXPECT_FLOAT_EQ(bar->getPercent(false), 0) << "only running marks take it";

    bar->runMark(false);
    // The argument is true here, yet it is the running first mark that takes the 70, and the
    // second stays at 0 because it does not run.
    bar->addPercent(70, true);
    EXPECT_FLOAT_EQ(bar->getPercent(false), 70);
    EXPECT_FLOAT_EQ(bar->getPercent(true), 0) << "the second does not run";
    EXPECT_TRUE(bar->isInNotGoodArea(false)) << "flags wait";
    EXPECT_FLOAT_EQ(bar->getMarkSprite(false)->getPositionX(), 20) << "the mark waits";
    // 70 + 50 would be 120, and the sum is limited to 100 as it is stored, before any step runs.
    bar->addPercent(50, false);
    EXPECT_FLOAT_EQ(bar->getPercent(false), 100) << "at most 100";

    kqtest::step();
    EXPECT_TRUE(bar->isEnd(false));
    EXPECT_FALSE(bar->isInNotGoodArea(false));
}

// This bar can be hidden as soon as its slide-in is over; it need not be full as ProgressDefault
// must be. The hide sent during the slide-in is dropped and not queued, so the bar is still out
// after the first wait.
TEST_F(ProgressTest, SpecialSlidesClearBusyAtTheirLastFrame) {
    ProgressSpecial* bar = add(ProgressSpecial::create(scene, false, 2));
    ASSERT_NE(bar, nullptr);
    Node* progress = progressLayer(bar->getLayout());
    const Vec2 hidden = progress->getPosition();
    bar->showProgress();
    EXPECT_TRUE(bar->isBusy());
    bar->hideProgress();  // refused while busy
    wait(0.6f);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_NE(progress->getPosition(), hidden);
    bar->hideProgress();
    wait(0.6f);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(progress->getPosition(), hidden);
}

// ---- ProgressVertical ----

TEST_F(ProgressTest, VerticalRatesOutsideZeroToOneBecomeATenth) {
    ProgressVertical* bar = add(ProgressVertical::create(scene));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getScaleRate(), 0.005f);
    // Both ends of the range are valid, so 0 and 1 are kept. A value outside becomes 0.1 and is
    // not moved to the nearer end: 1.0001 gives 0.1, not 1.
    const struct {
        float given, kept;
    } rows[] = {{2, 0.1f}, {-0.5f, 0.1f}, {1.0001f, 0.1f}, {0, 0}, {1, 1}, {0.3f, 0.3f}};
    for (const auto& row : rows) {
        bar->setScaleRate(row.given);
        EXPECT_FLOAT_EQ(bar->getScaleRate(), row.kept) << row.given;
    }
}

// The rate is added in percent points for each frame, so 30 frames at 0.1 give 3.0, whether a
// frame lasts 1/60 s, a whole second or no time. The first frame counts too, unlike in the bars
// that run on time.
TEST_F(ProgressTest, VerticalFillsByItsRateEachFrameWhateverTheFrameTime) {
    ProgressVertical* bar = add(ProgressVertical::create(scene));
    ASSERT_NE(bar, nullptr);
    int completes = 0;
    bar->setOnProgressComplete([&] { ++completes; });
    bar->setScaleRate(0.1f);
    bar->runProcess();
    bar->runProcess();  // once only
    kqtest::step(10, kFrame);
    kqtest::step(10, 1.0f);
    kqtest::step(10, 0);
    EXPECT_NEAR(bar->getPercentage(), 3.0f, 1e-4);
    // getCurRate() gives the same fill as a fraction, 3.0 / 100 = 0.03.
    EXPECT_NEAR(bar->getCurRate(), 0.03f, 1e-6);

    bar->pauseProcess();
    kqtest::step(5);
    EXPECT_NEAR(bar->getPercentage(), 3.0f, 1e-4);
    bar->runProcess();
    // With the 30 frames before the pause this makes 999, or 99.9 percent, so the bar must not be
    // complete yet. The next frame is the thousandth and completes it.
    kqtest::step(969);
    EXPECT_FALSE(bar->isComplete());
    kqtest::step();
    EXPECT_TRUE(bar->isComplete());
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(bar->getState(), 0) << "filling by itself sets no state";
    // Running a bar that is already complete must not bring a second complete callback.
    bar->runProcess();
    kqtest::step(10);
    EXPECT_EQ(completes, 1);
}

// 100 / 0.005 = 20000 frames. The exact count leaves no room for rounding errors that add up over
// so many small steps to even one frame. The limit of 20100 ends the loop if the bar never
// completes.
TEST_F(ProgressTest, VerticalAtTheDefaultRateNeeds20000Frames) {
    ProgressVertical* bar = add(ProgressVertical::create(scene));
    ASSERT_NE(bar, nullptr);
    bar->runProcess();
    int frameCount = 0;
    while (!bar->isComplete() && frameCount < 20100) {
        kqtest::step(1, 0);
        ++frameCount;
    }
    EXPECT_EQ(frameCount, 20000);
}

// Covers both forms. With one argument the fill only rises, at 100 points a second. With a flag in
// front it may go either way, in 0.05 s, or in 0.5 s when the value is 0 or less.
TEST_F(ProgressTest, VerticalSetPercentageDurationsAndOneCompleteCallback) {
    using Call = std::function<void(ProgressVertical&)>;
    struct Row {
        const char* name;
        float from;
        Call call;
        float duration;  // when the bar reaches its end value
        float to;
        int completes;
        int state;
    };
    // In the second row the time follows the limited target: from 60 to 100 takes 40 / 100 = 0.4
    // s, not the 0.6 s that 120 would give.
    const Row rows[] = {
        {"a raise runs (p - current) / 100 s", 0, [](ProgressVertical& b) { b.setPercentage(50); }, 0.5f, 50, 0, 0},
        {"a raise to 100 fills and completes", 60, [](ProgressVertical& b) { b.setPercentage(120); }, 0.4f, 100, 1, 2},
        {"a raise never lowers", 60, [](ProgressVertical& b) { b.setPercentage(30); }, 0, 60, 0, 0},
        {"above 100 is 100 in 0.05 s", 20, [](ProgressVertical& b) { b.setPercentage(true, 150); }, 0.05f, 100, 1, 2},
        {"0 or below takes 0.5 s", 60, [](ProgressVertical& b) { b.setPercentage(false, -5); }, 0.5f, 0, 0, 0},
        {"any other value 0.05 s, also down", 60, [](ProgressVertical& b) { b.setPercentage(true, 30); }, 0.05f, 30,
         0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgressVertical* bar = add(ProgressVertical::create(scene));
        ASSERT_NE(bar, nullptr);
        int completes = 0;
        bar->setOnProgressComplete([&] { ++completes; });
        // The starting value is set with the quick form, whose 0.05 s is well over after the wait.
        // None of the starting values is 100, so the counter is still 0 when the call under test
        // is made.
        if (row.from > 0) {
            bar->setPercentage(true, row.from);
            wait(0.2f);
        }
        ASSERT_FLOAT_EQ(bar->getPercentage(), row.from);
        row.call(*bar);
        // Fills of 0.05 s last only about 3 frames, too short to sample half way. For the longer
        // ones the bar must be more than 1 point from both ends, which rules out a jump.
        if (row.duration > 0.1f) {
            // Half way it is on its way.
            wait(row.duration / 2);
            EXPECT_GT(std::fabs(bar->getPercentage() - row.to), 1);
            EXPECT_GT(std::fabs(bar->getPercentage() - row.from), 1);
        }
        // Waits out the other half of the duration and 0.1 s more, so the end value is compared
        // after the fill has settled.
        wait(0.1f + row.duration / 2);
        EXPECT_FLOAT_EQ(bar->getPercentage(), row.to);
        EXPECT_EQ(completes, row.completes);
        EXPECT_EQ(bar->getState(), row.state);
        if (row.to == 100) {
            // Once full, a raise does nothing and calls nothing.
            bar->setPercentage(150);
            bar->addPercentage(10);
            wait(0.2f);
            EXPECT_EQ(completes, row.completes);
        }
        bar->removeFromParent();
    }
}

// State 0, 1 and 2 rule the slides as in ProgressDefault: a hidden bar refuses to hide, and a full
// one slides out and returns to 0. The second half mixes this with the bar's self-filling, which a
// reset must stop as well.
TEST_F(ProgressTest, VerticalSlidesAndResetsLikeTheProgressBar) {
    addSlideInSoundRow();
    engine::clearSoundLog();
    ProgressVertical* bar = add(ProgressVertical::create(scene));
    ASSERT_NE(bar, nullptr);
    Node* progress = progressLayer(bar->getLayout());
    const Vec2 hidden = progress->getPosition();
    bar->hideProgress();
    EXPECT_FALSE(bar->isBusy());
    bar->showProgress();
    EXPECT_TRUE(bar->isBusy());
    wait(0.6f);
    EXPECT_EQ(bar->getState(), 1);
    EXPECT_EQ(slideInSounds().size(), 1u);
    bar->setPercentage(true, 100);
    wait(0.2f);
    ASSERT_EQ(bar->getState(), 2);
    bar->hideProgress();
    wait(0.6f);
    EXPECT_EQ(bar->getState(), 0);
    EXPECT_EQ(progress->getPosition(), hidden);

    // A reset mid-slide stops the slide; a bar complete by itself is no longer complete.
    bar->setScaleRate(1);
    // The bar is still full from the first half, and a full bar does not fill again, so it is
    // reset before it runs. At a rate of 1 it needs 100 frames; 102 leaves two to spare.
    bar->resetProgress();
    bar->runProcess();
    kqtest::step(102);
    ASSERT_TRUE(bar->isComplete());
    // Filling by itself left the state at 0, so the show is accepted although the bar is complete.
    // The reset 0.1 s later then catches it in the middle of the slide.
    bar->showProgress();
    wait(0.1f);
    bar->resetProgress();
    EXPECT_FALSE(bar->isComplete());
    EXPECT_FALSE(bar->isRunning());
    EXPECT_FALSE(bar->isBusy());
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
    EXPECT_EQ(progress->getPosition(), hidden);
    // A full second passes with no slide end and no filling, so the reset has stopped both for
    // good. Only the new runProcess() below sets the bar going again.
    wait(1);
    EXPECT_EQ(bar->getState(), 0);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
    bar->runProcess();
    kqtest::step(10);
    EXPECT_GT(bar->getPercentage(), 0) << "it fills again";
}
