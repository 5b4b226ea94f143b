// The scene base's prompts on a small test scene entered through the harness, stepping the
// engine clock: the 3-2-1-GO count-down with its pictures, sounds, timing, offset and finish
// hook; the hint finger and the label pulse; the named particle bursts with their delayed
// forms and the scene layout standing in for a missing node; the side boards; the home
// menu slides; the photo button.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "engine/action/action.h"
#include "app/loading/p_loader.h"
#include "app/sound/sound_template.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/base/p_base.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/utils/interaction.h"
#include "play/utils/game_utils.h"
#include "play/utils/particle_system_quad_ex.h"
#include "support/node_probe.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;
using kqtest::FineClock;
using kqtest::SceneHarness;

namespace {

// A number no scene uses (90 to 94 belong to the other test scenes).
constexpr int kPromptScene = 95;
// Each count-down step starts from the last one's callback, so it is first stepped a frame
// or two later: a few fine frames per step.
constexpr double kStepSlack = 0.01;

// What the test scene saw of its count-down's end.
struct FinishRecord {
    // Fine-clock seconds of each finish hook call, in order, so its size is also the number of
    // finishes. A call made while no clock is set is stored as -1.
    std::vector<double> times;
    // Overwritten by each hook call, so it describes the latest finish only.
    bool spriteInTreeAtHook = false;
    // Optional extra step run inside the hook, before the base class's own handling. A test uses
    // it to call back into the scene at that moment.
    std::function<void()> onFinish;
};
// Static because the loader builds the scene through a plain function, which leaves the test no
// instance to hand a record to. enter() resets it for each scene.
FinishRecord s_finish;
// Borrowed from the running fixture, and null between tests.
const FineClock* s_clock = nullptr;
// The scene number the next test scene answers (20 builds the home pop-up menu).
GameNumber s_number = 1;
int s_photoClicks = 0;

// A minimal concrete scene over PBase. It answers whatever number the test chose and reports its
// hooks through the file's statics, while the prompts under test stay the base class's own.
class PromptScene : public PBase {
public:
    // The layout is loaded only if init() succeeded. When it failed the node is still returned,
    // but without the layout, and enter() stops on its getSceneJson() check.
    static Node* createSceneNode(void* data) {
        auto* scene = new PromptScene();
        scene->autorelease();
        if (scene->init()) scene->initSceneJson("harness/board.json");
        scene->setName("promptTestScene");
        scene->setSceneData(data);
        return scene;
    }
    // Read from the static on each call, so the number must be set before the scene is entered:
    // the base may decide what to build while it initialises.
    GameNumber getGameNumber() override { return s_number; }
    void onClickPhotoButton(Node*, KQTouchEvent*) override { ++s_photoClicks; }
    // The order matters. The time and the sprite's state are stored first, then the test's own
    // step runs, and the base handling comes last, so both see the scene as it is before the base
    // has reacted.
    void onCountDownActionFinish() override {
        s_finish.times.push_back(s_clock ? s_clock->now() : -1);
        s_finish.spriteInTreeAtHook = getCountDownSprite() && getCountDownSprite()->getParent();
        if (s_finish.onFinish) s_finish.onFinish();
        PBase::onCountDownActionFinish();
    }
};
// Constructed during static initialisation, so the record for scene 95 exists before a test asks
// the harness to enter it.
PLoader s_promptRecord(kPromptScene, PromptScene::createSceneNode, nullptr);

// The home scene's stand-in while the real one is not in the build.
Node* createHomeStandIn(void*) {
    // Gives the harness a home scene to reach when no loader is registered for that number. An
    // empty named layer is enough, since these tests leave it straight away.
    KQLayer* root = KQLayer::create();
    root->setName("homeStandIn");
    return root;
}

// Engine-clock seconds of each sound started under key, from mark.
std::vector<double> soundTimes(const std::string& key, double mark) {
    // The log holds engine milliseconds, while tests think in seconds from their own start. With a
    // mark of 2.4, an entry at 3200 ms becomes 0.8. Callers that only check for emptiness pass a
    // mark of 0.
    std::vector<double> times;
    for (const engine::SoundLogEntry& e : engine::soundLog())
        if (e.key == key) times.push_back(static_cast<double>(e.ms) / 1000 - mark);
    return times;
}

// Adds a sound row for a key the table lacks, so that its plays show in the sound log.
void soundRow(const std::string& key) {
    // A key the table already has keeps its own row. Added keys all share one sound file, because
    // the tests look at the key in the log and not at what is heard.
    if (hasSoundKey(key)) return;
    ConfigDataTemplate<SoundTemplate>::addRow(
        SoundTemplate{key, "sound/Common_countdown_go.mp3", "Order", 1.0f, 0.0f, 0.0f, false, ""});
}

// Compares each axis on its own, so the tolerance is a square of half a unit either way by
// default, not a distance.
void expectNear(const Vec2& actual, const Vec2& expected, const std::string& where, float eps = 0.5f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << where;
    EXPECT_NEAR(actual.y, expected.y, eps) << where;
}

// Each test gets a freshly launched harness with PromptScene running and an empty sound log. Time
// moves only when a test steps it, through the fine clock or harness->advance().
class PromptTest : public ::testing::Test {
protected:
    // Number 1 gives a scene without the home pop-up menu. The menu test calls enter() again with
    // the home number to replace this one.
    void SetUp() override { enter(1); }
    // The statics are set first because the scene reads them while it is being built. The home
    // record must be there before runToHome(), and the home scene must be reached before the test
    // scene is entered.
    void enter(GameNumber number) {
        s_number = number;
        s_photoClicks = 0;
        s_finish = FinishRecord();
        s_clock = &clock;
        harness = std::make_unique<SceneHarness>();
        ASSERT_TRUE(harness->launch());
        // Records live for the whole process by design.
        if (!PLoader::getLoader(PBase::kHomeScene)) new PLoader(PBase::kHomeScene, createHomeStandIn, nullptr);
        ASSERT_TRUE(harness->runToHome());
        ASSERT_TRUE(harness->enterScene(kPromptScene));
        // The harness does not hand back the node it entered, so it is looked up by type among the
        // running scene's children.
        for (Node* child : engine::Director::getInstance()->getRunningScene()->getChildren())
            if (auto* s = dynamic_cast<PromptScene*>(child)) scene = s;
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->getSceneJson(), nullptr);
        // Drops whatever launching and entering played, so that a test's log begins with its own
        // sounds.
        engine::AudioEngine::stopAll();
        engine::clearSoundLog();
    }
    // Members are destroyed in reverse order, so the clock goes before the harness. Clearing the
    // pointer keeps a hook that runs during the harness's teardown from reading a dead clock.
    void TearDown() override {
        s_clock = nullptr;
        s_number = 1;
    }
    // Starts the fine clock; answers the engine clock's seconds at t = 0.
    double start() {
        // Taken right before the fine clock starts, so that engine times from the sound log and
        // fine-clock times share one zero. Calling start() again begins a new zero, as the side
        // board test does for each slide.
        const double mark = engine::Clock::seconds();
        clock.start();
        return mark;
    }
    std::unique_ptr<SceneHarness> harness;
    // Owned by the scene graph, not by the fixture. It is valid until the harness leaves the scene
    // or enter() runs again.
    PromptScene* scene = nullptr;
    FineClock clock;
};

// ---- count-down ----

TEST_F(PromptTest, TheCountDownShowsThreeTwoOneGoEachForItsShowTimeAndAnotherPointSix) {
    scene->countDownAction(Vec2(0, -50));
    KQSprite* sprite = scene->getCountDownSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), scene->getSceneJson());
    EXPECT_EQ(sprite->getLocalZOrder(), 999);
    expectNear(sprite->getPosition(), Vec2(scene->getWinSize().width / 2, scene->getWinSize().height / 2),
               "an offset of (0, -50) puts it at the window's middle");
    const double mark = start();
    // Each step: a 0.2 s drop-in, then 0.6 s held, then hidden and the next step.
    struct Beat {
        double at;
        const char* image;
        int tag;
    };
    // Each sample lies 0.5 s into its step, well inside the held part from 0.2 to 0.8: 2.4 + 0.5 =
    // 2.9 for the last one. The "go" picture keeps tag 1, so the tag alone cannot tell it from
    // "num1".
    for (const Beat& beat : {Beat{0.5, "num3", 3}, Beat{1.3, "num2", 2}, Beat{2.1, "num1", 1}, Beat{2.9, "go", 1}}) {
        clock.advanceTo(beat.at);
        EXPECT_EQ(sprite->getSpriteFileName(), std::string("game/common/count/") + beat.image + ".png") << beat.at;
        EXPECT_EQ(sprite->getTag(), beat.tag) << beat.at;
        EXPECT_TRUE(sprite->isVisible()) << beat.at;
        // Full scale and opacity show that the drop-in has ended by now.
        EXPECT_NEAR(sprite->getScale(), 1, 1e-3f) << beat.at;
        EXPECT_EQ(sprite->getOpacity(), 255) << beat.at;
        if (beat.at == 0.5) {
            // A start from outside while it runs changes nothing.
            scene->countDownAction(Vec2(0, -50));
            // The same sprite must go on. A restart here would also move the finish away from 3.2
            // and log a second "countdown_3", which the checks below would catch.
            EXPECT_EQ(scene->getCountDownSprite(), sprite);
        }
    }
    clock.advanceTo(3.3);
    ASSERT_EQ(s_finish.times.size(), 1u);
    EXPECT_NEAR(s_finish.times[0], 3.2, kStepSlack);
    EXPECT_TRUE(s_finish.spriteInTreeAtHook) << "the hook runs before the sprite goes";
    // The sprite is dropped after the hook has returned, and its absence is what lets the next
    // count-down start.
    EXPECT_EQ(scene->getCountDownSprite(), nullptr);
    struct Heard {
        const char* key;
        double at;
    };
    for (const Heard& h : {Heard{"Common:countdown_3", 0}, Heard{"Common:countdown_2", 0.8},
                           Heard{"Common:countdown_1", 1.6}, Heard{"Common:countdown_go", 2.4}}) {
        // Exactly one play per key: the refused second start must not have sounded either.
        const std::vector<double> times = soundTimes(h.key, mark);
        ASSERT_EQ(times.size(), 1u) << h.key;
        EXPECT_NEAR(times[0], h.at, kStepSlack) << h.key;
    }
    // Long enough for a second count-down, had one been started by the call at 0.5 or by the
    // finish, to end and be counted.
    clock.advanceTo(8);
    EXPECT_EQ(s_finish.times.size(), 1u) << "one finish per count-down";

    // Once the sprite is gone a new count-down starts.
    scene->countDownAction(Vec2::ZERO);
    ASSERT_NE(scene->getCountDownSprite(), nullptr);
    // The base position is 50 above the middle of the window, which is why the offset of (0, -50)
    // earlier landed exactly on the middle.
    expectNear(scene->getCountDownSprite()->getPosition(),
               Vec2(scene->getWinSize().width / 2, scene->getWinSize().height / 2 + 50), "no offset");
    // Started at 8, this one ends at about 8 + 3.2 = 11.2.
    clock.advanceTo(11.5);
    EXPECT_EQ(s_finish.times.size(), 2u);
}

TEST_F(PromptTest, AFinishHookThatStartsAgainIsIgnoredUntilTheSpriteHasGone) {
    // The hook runs while the old sprite is still in place, so the new start is refused like any
    // other start during a count-down. Were it accepted, finishes would come at about 3.2, 6.4 and
    // 9.6, and the check at 10 would count three.
    s_finish.onFinish = [this] { scene->countDownAction(Vec2::ZERO); };
    scene->countDownAction(Vec2::ZERO);
    start();
    clock.advanceTo(10);
    EXPECT_EQ(s_finish.times.size(), 1u);
    EXPECT_EQ(scene->getCountDownSprite(), nullptr);
}

// ---- hint finger and label tip ----

TEST_F(PromptTest, TheFingerLivesInTheSceneLayoutAndSlidesAsAsked) {
    scene->stopFingerTip();
    EXPECT_EQ(scene->getFingerTip(), nullptr) << "a stop before any play makes no finger";
    // The way from (0, 0) to (300, 400) is 500 long. At 250 units a second it takes 2 s, so the
    // look at 2.09 falls just after the arrival.
    scene->playFingerTip(Vec2(0, 0), Vec2(300, 400), 0, 1, false, 1, 250);
    KQSprite* finger = scene->getFingerTip();
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(finger->getParent(), scene->getSceneJson());
    EXPECT_EQ(finger->getLocalZOrder(), 9999999);
    // Anchored at its top left corner, so the positions checked below are those of that corner and
    // not of the sprite's middle.
    EXPECT_EQ(finger->getAnchorPoint(), Vec2(0, 1));
    start();
    clock.advanceTo(2.09);
    expectNear(finger->getPosition(), Vec2(300, 400), "at the end of its move");
    EXPECT_EQ(finger->getOpacity(), 255);
    scene->stopFingerTip();
    // Stopping only makes the finger transparent. The sprite stays in the layout and the next play
    // uses it again.
    EXPECT_EQ(finger->getOpacity(), 0);

    // There and back is 2 x 500 units, or 4 s at the same speed. Started at 2.09 it ends at about
    // 6.09, before the look at 6.2.
    scene->playFingerTipRound(Vec2(0, 0), Vec2(300, 400), 0, 0, false, 1, 250);
    EXPECT_EQ(scene->getFingerTip(), finger) << "one finger for the scene";
    clock.advanceTo(6.2);
    expectNear(finger->getPosition(), Vec2(0, 0), "back at the start");
}

TEST_F(PromptTest, ALabelTipPulsesTwiceToATenthMore) {
    Node* label = Node::create();
    // A starting scale other than 1 shows that the pulse is relative: a tenth more than 2 is 2.2,
    // and it must come back to 2, not to 1.
    label->setScale(2);
    scene->getSceneJson()->addChild(label);
    scene->playLabelTip(label);
    // A null label must be accepted and must not disturb the pulse already running.
    scene->playLabelTip(nullptr);
    start();
    // One pulse takes 0.3 s, with its peak halfway: up at 0.15, back at 0.3, up again at 0.45 and
    // back at 0.6.
    for (const kqtest::Expect& e : {kqtest::Expect(0.15).scale(2.2f), kqtest::Expect(0.3).scale(2),
                                    kqtest::Expect(0.45).scale(2.2f), kqtest::Expect(0.6).scale(2)}) {
        clock.advanceTo(e.time());
        e.check(label, "label");
    }
    clock.advanceTo(0.7);
    // The pulse ends by itself after two rounds instead of repeating, and leaves no action behind
    // on the label.
    EXPECT_EQ(label->getNumberOfRunningActions(), 0u);
}

// ---- particle bursts ----

struct BurstRow {
    const char* name;
    // Starts the burst at once and answers the last system made, which for a burst of several is
    // the sixth of six.
    std::function<ParticleSystemQuadEx*(PBase*, Node*, const Vec2&)> now;
    // The form that takes a delay first. It is null where this table has nothing to run; the
    // delayed "finish" burst places itself differently and has its own test.
    std::function<void(PBase*, float, Node*, const Vec2&)> later;
    // Effect names in the order they are made, one particle system for each, so the size is also
    // the number of new nodes expected.
    std::vector<std::string> effects;
    bool tone;         // "Candy:tone" first
    bool nullIsLayout; // a null node means the scene layout
};

const std::vector<BurstRow>& burstRows() {
    static const std::vector<BurstRow> rows = {
        {"named", [](PBase* b, Node* n, const Vec2& o) { return b->playParticle(n, "correct02", o); },
         [](PBase* b, float d, Node* n, const Vec2& o) { b->playParticle(d, n, "correct02", o); },
         {"correct02"}, false, false},
        {"small step 1 with sound",
         [](PBase* b, Node* n, const Vec2& o) { return b->playSmallStepParticle1(n, o, true); },
         [](PBase* b, float d, Node* n, const Vec2& o) { b->playSmallStepParticle1(d, n, o); },
         {"correct01"}, true, false},
        {"small step 1 without sound",
         [](PBase* b, Node* n, const Vec2& o) { return b->playSmallStepParticle1(n, o, false); }, nullptr,
         {"correct01"}, false, false},
        {"small step 2", [](PBase* b, Node* n, const Vec2& o) { return b->playSmallStepParticle2(n, o); },
         [](PBase* b, float d, Node* n, const Vec2& o) { b->playSmallStepParticle2(d, n, o); },
         {"correct02"}, false, false},
        {"step", [](PBase* b, Node* n, const Vec2& o) { return b->playStepParticle(n, o); },
         [](PBase* b, float d, Node* n, const Vec2& o) { b->playStepParticle(d, n, o); },
         {"step01"}, true, true},
        {"finish", [](PBase* b, Node* n, const Vec2& o) { return b->playFinishParticle(n, o); }, nullptr,
         {"finish_01", "finish_02", "finish_03", "finish_04", "finish_05", "finish_06"}, false, true},
        {"end", [](PBase* b, Node* n, const Vec2& o) { return b->playEndParticle(n, o); },
         [](PBase* b, float d, Node* n, const Vec2& o) { b->playEndParticle(d, n, o); },
         {"finish"}, false, true},
    };
    return rows;
}

std::vector<ParticleSystemQuadEx*> systemsIn(Node* parent) {
    std::vector<ParticleSystemQuadEx*> out;
    // Keeps the order of the children. Callers rely on new systems coming after those already
    // there, and take everything past the old count as new.
    for (Node* child : parent->getChildren())
        if (auto* s = dynamic_cast<ParticleSystemQuadEx*>(child)) out.push_back(s);
    return out;
}

// The effects heard, in order: each system plays "Effect:<name>" as it is made.
std::vector<std::string> effectsHeard() {
    std::vector<std::string> out;
    // Strips the seven characters of the prefix, so "Effect:step01" is answered as "step01" and
    // can be compared with a row's effects directly.
    for (const engine::SoundLogEntry& e : engine::soundLog())
        if (e.key.rfind("Effect:", 0) == 0) out.push_back(e.key.substr(7));
    return out;
}

int toneCount() {
    int n = 0;
    for (const engine::SoundLogEntry& e : engine::soundLog()) n += e.key == "Candy:tone";
    return n;
}

// Runs each row at once and delayed, with a node and, where the row allows it, with null. A new
// effect in burstRows() also needs its sound key in the list below, unless the table has it
// already.
TEST_F(PromptTest, BurstsPlayTheirEffectsBesideTheNodeOrTheSceneLayout) {
    soundRow("Candy:tone");
    for (const char* effect : {"correct01", "correct02", "step01", "finish", "finish_01", "finish_02", "finish_03",
                               "finish_04", "finish_05", "finish_06"})
        soundRow(std::string("Effect:") + effect);
    Node* layout = scene->getSceneJson();
    Node* piece = Node::create();
    piece->setPosition(100, 120);
    layout->addChild(piece);
    const Vec2 offset(5, -5);
    for (const BurstRow& row : burstRows()) {
        for (bool null : {false, true}) {
            // Rows that need a node are left out here; their answer to null is checked after the
            // loop.
            if (null && !row.nullIsLayout) continue;
            SCOPED_TRACE(std::string(row.name) + (null ? ", null node" : ""));
            // The node the burst should appear beside. For the null case that is the layout,
            // although null is what gets passed.
            Node* node = null ? layout : piece;
            // Systems are added as siblings of the node, so they are looked for in its parent: the
            // layout for the piece, and the layout's own parent for the null case.
            Node* parent = node->getParent();
            for (bool delayed : {false, true}) {
                if (delayed && !row.later) continue;
                engine::AudioEngine::stopAll();
                engine::clearSoundLog();
                // Counted afresh in each pass, so systems that were there already are not taken
                // for this burst's.
                const size_t before = systemsIn(parent).size();
                if (delayed) {
                    row.later(scene, 0.5f, null ? nullptr : node, offset);
                    // With a delay of 0.5, the look at 0.4 must find nothing, and the further 0.2
                    // brings the time to 0.6, past the start.
                    harness->advance(0.4);
                    EXPECT_EQ(systemsIn(parent).size(), before) << "nothing before the delay";
                    EXPECT_TRUE(effectsHeard().empty());
                    harness->advance(0.2);
                } else {
                    ParticleSystemQuadEx* last = row.now(scene, null ? nullptr : node, offset);
                    EXPECT_NE(last, nullptr);
                    if (last) {
                        EXPECT_EQ(last, systemsIn(parent).back());
                    }
                }
                const std::vector<ParticleSystemQuadEx*> made = systemsIn(parent);
                // Fatal on a mismatch, because the loop and the comparison of effects below mean
                // nothing with a different number of systems.
                ASSERT_EQ(made.size(), before + row.effects.size());
                for (size_t i = before; i < made.size(); ++i) {
                    EXPECT_EQ(made[i]->getLocalZOrder(), PBase::kParticleZ);
                    expectNear(made[i]->getPosition(), node->getPosition() + offset, "beside the node");
                    // Cleared away so that the next pass starts from the same parent. The loop
                    // walks a copy of the list, so removing children does not upset it.
                    made[i]->removeFromParent();
                }
                EXPECT_EQ(effectsHeard(), row.effects);
                // The tone belongs to the immediate form only: delayed bursts of the same rows
                // must stay without it.
                EXPECT_EQ(toneCount(), row.tone && !delayed ? 1 : 0);
            }
        }
    }
    // A named or small burst without a node has nowhere to go.
    EXPECT_EQ(scene->playParticle(nullptr, "correct01", offset), nullptr);
    EXPECT_EQ(scene->playSmallStepParticle2(nullptr, offset), nullptr);
    scene->playParticle(0.1f, nullptr, "correct01", offset);
}

TEST_F(PromptTest, DelayedFinishBurstsSitAtTheVisibleAreasLowerCorners) {
    Node* layout = scene->getSceneJson();
    Node* parent = layout->getParent();
    // The offset of (77, 77) is passed to show that it has no effect: the positions below are the
    // plain corners.
    scene->playFinishParticle(0.5f, nullptr, Vec2(77, 77));
    harness->advance(0.6);
    const std::vector<ParticleSystemQuadEx*> made = systemsIn(parent);
    ASSERT_EQ(made.size(), 6u);
    const Vec2 left = scene->getVisibleOrigin();
    const Vec2 right = left + Vec2(scene->getVisibleSize().width, 0);
    for (size_t i = 0; i < made.size(); ++i) {
        // The first three systems go to the left corner and the last three to the right one.
        expectNear(made[i]->getPosition(), i < 3 ? left : right, "burst " + std::to_string(i + 1));
        EXPECT_EQ(made[i]->getLocalZOrder(), PBase::kParticleZ);
    }
}

// ---- side boards ----

TEST_F(PromptTest, SideBoardsSlideBetweenTheRightEdgeAndOffScreenWithTheirSounds) {
    KQLayer* board = KQLayer::create();
    Node* bar = Node::create();
    // Half of this width is the 100 in the positions below: the board rests 100 inside the right
    // edge and waits 100 beyond it.
    bar->setContentSize(engine::Size(200, 300));
    board->addChild(bar, 0, "sidebar");
    board->setPosition(10, 70);
    scene->addChild(board);
    const float right = scene->getVisibleOrigin().x + scene->getVisibleSize().width;
    // Replaces the x of 10 by one worked out from the right edge and keeps the y of 70. The place
    // on screen goes into the saved position, while the board itself is moved out.
    scene->initBoardLayer(board);
    EXPECT_EQ(board->getSavedPosition(), Vec2(right - 100, 70)) << "its place on screen";
    EXPECT_EQ(board->getPosition(), Vec2(right + 100, 70)) << "waiting off screen";

    struct SlideRow {
        const char* name;
        bool in;
        const char* sound;
        float from, to;
    };
    // The order counts: the first slide starts where initBoardLayer() left the board, and the
    // second starts where the first ended.
    for (const SlideRow& row : {SlideRow{"in", true, "Common:uiIn", right + 100, right - 100},
                                SlideRow{"out", false, "Common:uiOut", right - 100, right + 100}}) {
        SCOPED_TRACE(row.name);
        engine::AudioEngine::stopAll();
        engine::clearSoundLog();
        int called = 0;
        double calledAt = -1;
        auto done = [&] {
            ++called;
            calledAt = clock.now();
        };
        if (row.in)
            scene->moveBoardLayerIn(board, 0.5f, 1, done);
        else
            scene->moveBoardLayerOut(board, 0.5f, 1, done);
        const double mark = start();
        clock.advanceTo(0.45);
        // At 0.45 the delay of 0.5 is still running, so the board must not have moved at all.
        EXPECT_EQ(board->getPositionX(), row.from);
        // The back easings overshoot the end (in) or pull back first (out).
        clock.advanceTo(row.in ? 1.3 : 0.7);
        // Positive in both cases, because both overshoots go left: past the end at 0.8 of the way
        // in, and back from the start at 0.2 of the way out.
        const float beyond = (row.in ? row.to : row.from) - board->getPositionX();
        EXPECT_GT(beyond, 1) << "x " << board->getPositionX();
        clock.advanceTo(1.6);
        EXPECT_EQ(board->getPosition(), Vec2(row.to, 70));
        EXPECT_EQ(called, 1);
        // Delay and slide together: 0.5 + 1 = 1.5 s, give or take three fine frames.
        EXPECT_NEAR(calledAt, 1.5, 3 * FineClock::kFine);
        const std::vector<double> heard = soundTimes(row.sound, mark);
        ASSERT_EQ(heard.size(), 1u);
        // 0.3 s after the delay, on the sound controller's 0.1 s tick.
        EXPECT_NEAR(heard[0], 0.8, 0.11);
    }

    // Without a layer or its sidebar: nothing moves, nothing sounds, no callback.
    KQLayer* plain = KQLayer::create();
    plain->setPosition(5, 5);
    scene->addChild(plain);
    engine::clearSoundLog();
    int called = 0;
    // The cast gives both list entries the same type, which the braced list needs. The two cases
    // are no layer at all and a layer without a "sidebar" child.
    for (KQLayer* layer : {static_cast<KQLayer*>(nullptr), plain}) {
        scene->initBoardLayer(layer);
        scene->moveBoardLayerIn(layer, 0, 0.2f, [&] { ++called; });
        scene->moveBoardLayerOut(layer, 0, 0.2f, [&] { ++called; });
    }
    harness->advance(1);
    EXPECT_EQ(plain->getPosition(), Vec2(5, 5));
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(soundTimes("Common:uiIn", 0).empty());
    EXPECT_TRUE(soundTimes("Common:uiOut", 0).empty());
}

// ---- home pop-up menu ----

TEST_F(PromptTest, TheHomeMenuSlidesOutDisabledAndBackEnabledAtTheEnd) {
    // The home number makes the base build the pop-up menu, so the scene from SetUp() is replaced.
    enter(PBase::kHomeScene);
    RHPopupMenu* menu = scene->getPopupMenu();
    ASSERT_NE(menu, nullptr);
    // The saved position is the menu's resting place. Hiding moves it 150 to the left of this, and
    // showing brings it back here.
    const Vec2 home = menu->getSavedPosition();
    int called = 0;
    scene->hidePopupMenu([&] { ++called; });
    EXPECT_FALSE(menu->isEnabled()) << "disabled at once";
    start();
    clock.advanceTo(0.25);
    // 0.7 of the way is 105 units. A steady slide would have covered only 75 at half time, so
    // passing 105 shows the easing.
    EXPECT_LT(menu->getPositionX(), home.x - 150 * 0.7f) << "eased out: most of the way at half time";
    clock.advanceTo(0.51);
    EXPECT_EQ(menu->getPosition(), home - Vec2(150, 0));
    EXPECT_EQ(called, 1);

    scene->setPopupMenuVisible(false);
    EXPECT_FALSE(menu->isVisible());
    // Showing also undoes the setPopupMenuVisible(false) above. Started at 0.51, the slide ends at
    // about 1.01, between the looks at 0.9 and 1.05.
    scene->showPopupMenu();
    EXPECT_TRUE(menu->isVisible());
    clock.advanceTo(0.9);
    EXPECT_FALSE(menu->isEnabled()) << "enabled only once it is back";
    clock.advanceTo(1.05);
    EXPECT_EQ(menu->getPosition(), home);
    EXPECT_TRUE(menu->isEnabled());
    scene->setPopupMenuEnable(false);
    EXPECT_FALSE(menu->isEnabled());
    KQButton* main = menu->getButtonByTag(RHToolbar::kTagMenu);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isEnabled()) << "recursively";

    // The second menu is never set: its forms do nothing.
    scene->hidePopupMenu2([&] { ++called; });
    scene->showPopupMenu2();
    scene->setPopupMenu2Enable(false);
    clock.advanceTo(2);
    // Still the one call from the first menu: a hide without a menu drops its callback instead of
    // running it.
    EXPECT_EQ(called, 1);
    EXPECT_EQ(scene->getPopupMenu2(), nullptr);
}

TEST_F(PromptTest, WithoutAMenuTheSlidesDoNothing) {
    ASSERT_EQ(scene->getPopupMenu(), nullptr);
    int called = 0;
    scene->hidePopupMenu([&] { ++called; });
    scene->showPopupMenu();
    scene->setPopupMenuEnable(false);
    scene->setPopupMenuVisible(false);
    harness->advance(1);
    // The callback is not run when there is nothing to slide, so a caller must not depend on it to
    // carry on.
    EXPECT_EQ(called, 0);
}

// ---- photo button ----

TEST_F(PromptTest, ThePhotoButtonTakesTheNextButtonsPlaceAndStepsAsideForIt) {
    KQSprite* next = scene->getNextButton();
    ASSERT_NE(next, nullptr);
    // A zero position stands for the next button's place; any other is used as it is.
    scene->initPhotoButton(Vec2::ZERO);
    KQButton* photo = scene->getPhotoButton();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->getParent(), scene->getTopLayer());
    EXPECT_EQ(photo->getLocalZOrder(), 11);
    EXPECT_EQ(photo->getPosition(), next->getPosition());
    EXPECT_EQ(photo->getSavedPosition(), photo->getPosition());
    EXPECT_EQ(photo->getClickAniType(), 1);
    EXPECT_EQ(photo->getNormalAniType(), 3);
    scene->initPhotoButton(Vec2(50, 50));
    EXPECT_EQ(scene->getPhotoButton(), photo) << "one photo button";
    // The second call is ignored as a whole, its position included.
    EXPECT_EQ(photo->getPosition(), next->getPosition());

    harness->advance(0.5);
    harness->tap("photoButton");
    harness->advance(0.5);
    EXPECT_EQ(s_photoClicks, 1);

    // Shown again after something hid it: one next-button width (and 10) to the left, then enabled.
    const float room = next->getContentSize().width + 10;
    photo->setVisible(false);
    photo->setEnabled(false, true);
    scene->showPhotoButton();
    // The new position is set at once, while being visible and enabled is checked only after the
    // half second that follows.
    EXPECT_NEAR(photo->getPositionX(), next->getPositionX() - room, 0.01f);
    harness->advance(0.5);
    EXPECT_TRUE(photo->isVisible());
    EXPECT_TRUE(photo->isEnabled());
    const float shownAt = photo->getPositionX();
    scene->showPhotoButton();
    // An already visible button is left alone, so repeated calls do not move it.
    EXPECT_EQ(photo->getPositionX(), shownAt) << "a shown button stays";

    // "Hiding" the photo button hides the next button.
    scene->showNextButton();
    harness->advance(1);
    ASSERT_TRUE(next->isVisible());
    scene->hidePhotoButton();
    EXPECT_TRUE(Interaction::isHide(next));
    EXPECT_TRUE(photo->isVisible());
}

TEST_F(PromptTest, ThePhotoButtonGoesWhereItIsAsked) {
    scene->initPhotoButton(Vec2(200, 300));
    ASSERT_NE(scene->getPhotoButton(), nullptr);
    EXPECT_EQ(scene->getPhotoButton()->getPosition(), Vec2(200, 300));
}

}  // namespace
