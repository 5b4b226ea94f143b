// The windmill flight on the sample pack, played through the harness with a seeded run: a
// windmill handed over as the workshop leaves it (old wind systems in its marks, one mark
// missing), the wind and the count-down, the first clock tick, the windmill steered through
// white clouds to a praise and into a black one, time up, the rainbow at 2 s, the finish
// dialog at 5 s with the table's result, the way home and the handed tree freed. Then the
// layout's own windmill (nothing handed, or a handed node without a rotor), the hit rules,
// black clouds on the clock, the sides of the clouds, the banner floor and the skew clamp,
// the shared ramp, the spawner's one pause and clouds leaving the layer, and the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/state/game_manager.h"
#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/base/ref.h"
#include "engine/event/input.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/interaction.h"
#include "play/utils/particle_system_quad_ex.h"
#include "scenes/p003_02/p003_02.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Input;
using engine::Node;
using engine::RefPtr;
using engine::Vec2;
using kqtest::findIn;
using kqtest::SceneHarness;
using kqtest::soundsSince;
using kqtest::worldOf;

namespace {

constexpr int kFinger = 4;
constexpr int kPaper = 1;

std::string markName(int paper, int mark) {
    char name[32];
    std::snprintf(name, sizeof name, "particle_%02d_%02d", paper + 1, mark);
    return name;
}

KQLayer* box(const std::string& name, float size) {
    KQLayer* layer = KQLayer::create();
    layer->setName(name);
    layer->setContentSize(engine::Size(size, size));
    layer->setIgnoreAnchorPointForPosition(false);
    layer->setAnchorPoint(Vec2(0.5f, 0.5f));
    return layer;
}

// What the workshop hands over: "nextScenceLayer" holding the painted rotor with the wind
// marks of the paper (the first three of four: a mark may be missing), the stick and the
// pin. Mark 1 retains its wind system, mark 2 names one of the rotor's children by a raw
// pointer, mark 3 by a raw pointer to a node elsewhere (as a system that ended would
// leave it), which must be left alone.
struct Handed {
    RefPtr<KQLayer> layer;
    KQLayer* rotor = nullptr;
    RefPtr<Node> retainedWind;
    RefPtr<Node> rawWind;
    RefPtr<Node> elsewhere;
    RefPtr<Node> elsewhereParent;
};

Handed makeHanded(bool withRotor) {
    Handed h;
    h.layer = box("nextScenceLayer", 320);
    if (!withRotor) return h;
    h.rotor = box("layer_aniWindmill", 320);
    h.rotor->setPosition(160, 160);
    h.layer->addChild(h.rotor, 20);
    h.layer->addChild(KQSprite::create("game/p003_windmill/pin/pin_01.png", true), 21);
    h.layer->addChild(KQSprite::create("game/p003_windmill/stick/stick_01.png", true), 19);
    const Vec2 tips[3] = {Vec2(160, 290), Vec2(290, 160), Vec2(160, 30)};
    for (int i = 0; i < 3; ++i) {
        Node* mark = Node::create();
        mark->setName(markName(kPaper, i + 1));
        mark->setTag(i + 2);
        mark->setPosition(tips[i]);
        h.rotor->addChild(mark);
    }
    // The marks of another paper are not the flight's.
    Node* other = Node::create();
    other->setName(markName(kPaper + 1, 1));
    h.rotor->addChild(other);

    h.retainedWind = ParticleSystemQuadEx::create("particles/wind01.plist", false);
    h.rotor->addChild(h.retainedWind.get());
    h.rotor->getChildByName(markName(kPaper, 1))->setUserObject(h.retainedWind.get());
    h.rawWind = ParticleSystemQuadEx::create("particles/wind02.plist", false);
    h.rotor->addChild(h.rawWind.get());
    h.rotor->getChildByName(markName(kPaper, 2))->setUserData(h.rawWind.get());
    h.elsewhereParent = Node::create();
    h.elsewhere = Node::create();
    h.elsewhereParent->addChild(h.elsewhere.get());
    h.rotor->getChildByName(markName(kPaper, 3))->setUserData(h.elsewhere.get());
    return h;
}

class WindmillFlight : public ::testing::Test {
protected:
    void SetUp() override {
        kqtest::registerHomeWhereFree();
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
    }
    void TearDown() override { GameManager::getInstance()->releaseReplace(); }

    // Into scene 4 as the workshop leads there (nothing handed when handed is null).
    void enter(Node* handed, int paper = kPaper) {
        GameSaveData::getInstance()->setP003PaperIndex(paper);
        GameSaveData::getInstance()->setScore(0);
        if (handed) GameManager::getInstance()->setReplaceNode(handed, GameManager::kWindmillTag);
        ASSERT_TRUE(h.enterScene(P003_02::kSceneNumber));
        scene = kqtest::playedSceneLayer<P003_02>();
        ASSERT_NE(scene, nullptr);
    }
    bool waitForPlay() { return h.runUntil([&] { return scene->isPlaying(); }, 12, "the count-down"); }
    std::string label(const char* name) {
        auto* l = dynamic_cast<engine::Label*>(scene->getSceneJson()->getSubLabel(name));
        return l ? l->getString() : "(none)";
    }
    std::vector<KQSkeletonAnimation*> clouds() {
        std::vector<KQSkeletonAnimation*> out;
        for (Node* n : scene->getCloudLayer()->getChildren())
            if (auto* c = dynamic_cast<KQSkeletonAnimation*>(n)) out.push_back(c);
        return out;
    }
    // Play without the spawner or leftover clouds, so each case places its own.
    void quietSky() {
        scene->stopActionByTag(P003_02::kTagSpawner);
        scene->getCloudLayer()->removeAllChildren();
    }
    // A cloud of the kind right where the windmill is.
    KQSkeletonAnimation* cloudOnWindmill(int kind) {
        KQSkeletonAnimation* c = KQSkeletonAnimation::createWithFile(
            kind == P003_02::kCloudBlack ? P003_02::getCloudPath(kind) : P003_02::getCloudPath(P003_02::kCloudWhite),
            1.0f);
        c->setTag(kind);
        c->setPosition(scene->getCloudLayer()->convertToNodeSpace(worldOf(scene->getWindmill())));
        scene->getCloudLayer()->addChild(c, P003_02::kCloudZ);
        return c;
    }
    // Leads the finger, held on the windmill, to the nearest fresh cloud of the kind in
    // sight, frame by frame, until done holds.
    bool steer(int kind, const std::function<bool()>& done, double bound, const std::string& what) {
        const engine::Rect sight = scene->getVisibleRect();
        for (int i = 0, n = static_cast<int>(bound * 60); i < n; ++i) {
            if (done()) return true;
            if (!down && scene->isPlaying()) {
                finger = worldOf(scene->getWindmill());
                Input::touchBegan(kFinger, finger);
                down = true;
            }
            const Vec2 at = worldOf(scene->getWindmill());
            float best = 1e9f;
            for (KQSkeletonAnimation* c : clouds()) {
                const Vec2 w = worldOf(c);
                if (c->getTag() != kind || P003_02::isCloudHit(c) || c->getOpacity() <= 127) continue;
                if (!sight.containsPoint(w) || w.y < scene->GetAdsH() + 40) continue;
                if (w.distance(at) < best) {
                    best = w.distance(at);
                    finger = w;
                }
            }
            if (down) Input::touchMoved(kFinger, finger);
            h.step();
        }
        ADD_FAILURE() << h.dump("steered " + std::to_string(bound) + " s without " + what);
        return false;
    }
    void lift() {
        if (down) Input::touchEnded(kFinger, finger);
        down = false;
        h.step();
    }

    SceneHarness h;
    P003_02* scene = nullptr;
    bool down = false;
    Vec2 finger;
};

// ---- playthrough ----

TEST_F(WindmillFlight, HandedWindmillFliesThroughCloudsToTheFinishAndHome) {
    Handed handed = makeHanded(true);
    const size_t atEntry = engine::soundLog().size();
    ASSERT_NO_FATAL_FAILURE(enter(handed.layer.get()));

    // Set-up: the handed windmill, hidden in the hand behind the needle; the manager let go.
    KQLayerJson* layout = scene->getSceneJson();
    Node* own = scene->getHand()->getChildByName("layer_aniWindmill");
    ASSERT_TRUE(scene->isHandedWindmill());
    EXPECT_EQ(scene->getWindmill(), handed.layer.get());
    EXPECT_EQ(scene->getRotor(), handed.rotor);
    EXPECT_EQ(handed.layer->getParent(), scene->getHand());
    EXPECT_EQ(handed.layer->getLocalZOrder(), scene->getHand()->getChildByName("handneedleA")->getLocalZOrder() - 1);
    EXPECT_FALSE(own->isVisible()) << "the layout's own windmill stays hidden";
    EXPECT_EQ(GameManager::getInstance()->getReplaceNode(), nullptr);
    EXPECT_EQ(handed.retainedWind->getParent(), nullptr) << "the workshop's wind is taken off";
    EXPECT_EQ(handed.rawWind->getParent(), nullptr);
    EXPECT_EQ(handed.elsewhere->getParent(), handed.elsewhereParent.get()) << "a stale pointer is not followed";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(scene->getArrow(i)->getParent(), handed.layer.get()) << i;
    EXPECT_EQ(label("text_time"), "45");
    EXPECT_EQ(label("text"), "00");
    EXPECT_FALSE(scene->getRainbow()->isVisible());

    // The entry: the windmill fades in, the wind blows from each mark present, the count-down.
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(soundsSince(atEntry, "Common:itemIn").size(), 1u);
    EXPECT_EQ(soundsSince(atEntry, "P003:023").size(), 1u);
    EXPECT_EQ(soundsSince(atEntry, "Common:countdown_go").size(), 1u);
    EXPECT_TRUE(handed.layer->isVisible());
    for (int i = 1; i <= 3; ++i) {
        auto* wind = dynamic_cast<engine::ParticleSystemQuad*>(
            handed.rotor->getChildByName(markName(kPaper, i))->getUserObject());
        ASSERT_NE(wind, nullptr) << i;
        EXPECT_EQ(wind->getParent(), handed.rotor) << i;
    }
    EXPECT_EQ(handed.rotor->getChildByName(markName(kPaper + 1, 1))->getUserObject(), nullptr);

    // Play: the windmill leaves the hand, the first tick comes at once, the arrows blink.
    EXPECT_EQ(handed.layer->getParent(), layout);
    EXPECT_EQ(soundsSince(atEntry, "Voice:girl_p003_05").size(), 1u);
    h.step();
    EXPECT_EQ(label("text_time"), "44");
    EXPECT_NE(scene->getArrow(0)->getActionByTag(P003_02::kTagArrowBlink), nullptr);
    h.advance(0.6);
    EXPECT_EQ(scene->getHand()->getOpacity(), 0) << "the hand fades out";

    // White clouds: each scores, the fifth in a row brings the praise.
    const size_t atPlay = engine::soundLog().size();
    ASSERT_TRUE(steer(P003_02::kCloudWhite, [&] { return scene->getWhiteCount() >= 4; }, 30, "four white clouds"));
    EXPECT_EQ(scene->getArrow(0)->getActionByTag(P003_02::kTagArrowBlink), nullptr) << "a drag stops the arrows";
    EXPECT_EQ(scene->getArrow(0)->getOpacity(), 0);
    EXPECT_EQ(scene->getScoreJson()->getPositionX(), PBase::kScoreParkedAt);
    ASSERT_TRUE(steer(P003_02::kCloudWhite, [&] { return scene->getWhiteCount() >= 5; }, 20, "a fifth white cloud"));
    EXPECT_NE(scene->getScoreJson()->getPositionX(), PBase::kScoreParkedAt) << "the praise";
    EXPECT_EQ(scene->getWhiteRun(), 0);
    EXPECT_EQ(soundsSince(atPlay, "P003:024").size(), 5u);
    EXPECT_EQ(label("text"), "05");

    // A black cloud: the windmill stops and shakes, and 1.5 s later the clock lost 2 s.
    ASSERT_TRUE(steer(P003_02::kCloudBlack, [&] { return !scene->isPlaying(); }, 30, "a black cloud"));
    const int before = scene->getTimeLeft();
    EXPECT_FALSE(scene->isSpinning());
    EXPECT_EQ(soundsSince(atPlay, "P003:025").size(), 1u);
    EXPECT_NE(scene->getWindmill()->getActionByTag(Interaction::kTagTipRotate), nullptr);
    h.advance(1.4);
    EXPECT_FALSE(scene->isPlaying());
    EXPECT_EQ(scene->getTimeLeft(), before) << "the clock stands while the windmill is stopped";
    ASSERT_TRUE(h.runUntil([&] { return scene->isPlaying(); }, 0.2, "the windmill to fly again"));
    EXPECT_EQ(scene->getTimeLeft(), before - 2);
    EXPECT_TRUE(scene->isSpinning());
    lift();

    // Time up: the clouds go, the windmill glides home, the rainbow, then the finish.
    ASSERT_TRUE(h.runUntil([&] { return scene->isGameOver(); }, 45, "time up"));
    const int white = scene->getWhiteCount();
    EXPECT_EQ(label("text_time"), "0");
    EXPECT_EQ(soundsSince(atPlay, "Common:timeup").size(), 1u);
    EXPECT_EQ(soundsSince(atPlay, "Common:002").size(), 1u);
    // One for each second from 10 down to 1 that the clock showed (a black cloud skips two).
    EXPECT_GE(soundsSince(atPlay, "Common:003").size(), 6u);
    EXPECT_LE(soundsSince(atPlay, "Common:003").size(), 10u);
    EXPECT_EQ(scene->getSceneJson()->getSubLabel("text_time")->getColor(), engine::Color3B(255, 0, 0));
    const P003_02::Score result = P003_02::scoreFor(white);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), result.stars);
    EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), result.exp);
    h.advance(1.9);
    EXPECT_FALSE(scene->getRainbow()->isVisible());
    EXPECT_TRUE(clouds().empty()) << "every cloud left the layer when its fade ended";
    h.advance(0.15);
    EXPECT_TRUE(scene->getRainbow()->isVisible());
    EXPECT_EQ(scene->getRainbow()->getPlayingAnimationName(0), "aniShow");
    EXPECT_EQ(soundsSince(atPlay, "P003:027").size(), 1u);
    const Vec2 home = KQBase::convertToKQBase(scene->getWindmill())->getSavedPosition();
    EXPECT_LT(scene->getWindmill()->getPosition().distance(home), 1.0f) << "back where it took off";
    h.advance(2.85);
    EXPECT_EQ(findIn<PopFinish>(kqdesktop::playedScene()), nullptr);
    h.advance(0.15);
    EXPECT_NE(findIn<PopFinish>(kqdesktop::playedScene()), nullptr) << "the finish 5 s after time up";
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), result.stars) << "the finish keeps the flight's stars";

    // Home, and nothing but this test holds the handed tree any more.
    ASSERT_TRUE(h.runUntil(
        [&] {
            auto* b = dynamic_cast<KQSprite*>(h.find("closeBtn"));
            return b && b->isVisible() && b->isEnabled();
        },
        10, "the finish dialog's close button"));
    h.tap("closeBtn");
    ASSERT_TRUE(h.runUntil([&] { return h.sceneNumber() == PBase::kHomeScene; }, SceneHarness::kSceneBoundSeconds,
                           "home"));
    EXPECT_EQ(h.storedInt("npcExp"), result.exp);
    scene = nullptr;
    h.step(2);
    EXPECT_EQ(handed.layer->getReferenceCount(), 1u);
}

// ---- the layout's own windmill ----

// Entered straight (nothing handed), or handed a node without a rotor: the layout's own
// windmill flies, and a handed node is let go.
TEST_F(WindmillFlight, WithoutAHandedRotorTheLayoutsOwnWindmillFlies) {
    for (bool handedSomething : {false, true}) {
        SCOPED_TRACE(handedSomething ? "handed without a rotor" : "nothing handed");
        Handed handed = makeHanded(false);
        ASSERT_NO_FATAL_FAILURE(enter(handedSomething ? handed.layer.get() : nullptr, 2));
        Node* own = scene->getHand()->getChildByName("layer_aniWindmill");
        EXPECT_FALSE(scene->isHandedWindmill());
        EXPECT_EQ(scene->getWindmill(), own);
        EXPECT_EQ(scene->getRotor(), own);
        EXPECT_EQ(GameManager::getInstance()->getReplaceNode(), nullptr);
        EXPECT_EQ(handed.layer->getParent(), nullptr);
        EXPECT_EQ(handed.layer->getReferenceCount(), 1u);
        ASSERT_TRUE(waitForPlay());
        EXPECT_TRUE(own->isVisible());
        for (int i = 1; i <= 4; ++i)
            EXPECT_NE(dynamic_cast<engine::ParticleSystemQuad*>(own->getChildByName(markName(2, i))->getUserObject()),
                      nullptr)
                << i;
        const float turned = own->getRotation();
        h.advance(0.5);
        EXPECT_GT(own->getRotation(), turned) << "it spins";
        h.key(6);
        ASSERT_TRUE(h.runUntil([&] { return h.sceneNumber() == PBase::kHomeScene; }, SceneHarness::kSceneBoundSeconds,
                               "home"));
    }
}

// ---- rules ----

// A cloud is hit once, only while it shows (opacity above 127); white scores and counts
// towards the praise, black stops play, still fades and leaves. A hit is a flag: the cloud
// holds no reference to itself and is freed once it has left the layer.
TEST_F(WindmillFlight, HitRules) {
    ASSERT_NO_FATAL_FAILURE(enter(nullptr));
    ASSERT_TRUE(waitForPlay());
    quietSky();
    struct Case {
        int kind;
        int opacity;
        int checks;
        bool hit;
        int whiteGain;
        bool stops;
    };
    const Case cases[] = {
        {P003_02::kCloudWhite, 255, 1, true, 1, false},  {P003_02::kCloudWhite, 128, 1, true, 1, false},
        {P003_02::kCloudWhite, 127, 1, false, 0, false}, {P003_02::kCloudWhite, 255, 3, true, 1, false},
        {P003_02::kCloudBlack, 255, 1, true, 0, true},   {P003_02::kCloudBlack, 127, 1, false, 0, false},
        {P003_02::kCloudStill, 255, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " opacity " + std::to_string(c.opacity));
        const int white = scene->getWhiteCount();
        RefPtr<KQSkeletonAnimation> cloud(cloudOnWindmill(c.kind));
        cloud->setOpacity(static_cast<uint8_t>(c.opacity));
        for (int i = 0; i < c.checks; ++i) scene->checkCollision();
        EXPECT_EQ(P003_02::isCloudHit(cloud.get()), c.hit);
        EXPECT_EQ(cloud->getUserRef(), nullptr);
        EXPECT_EQ(scene->getWhiteCount(), white + c.whiteGain);
        EXPECT_EQ(scene->isPlaying(), !c.stops);
        if (c.hit && c.kind != P003_02::kCloudStill) {
            EXPECT_EQ(cloud->getPlayingAnimationName(0), "aniBoom");
        }
        if (c.kind == P003_02::kCloudStill) {
            h.advance(0.55);
            EXPECT_EQ(cloud->getParent(), nullptr) << "gone when its fade ended";
            EXPECT_EQ(cloud->getReferenceCount(), 1u);
        }
        if (c.stops) {
            ASSERT_TRUE(h.runUntil([&] { return scene->isPlaying(); }, 2, "the black cloud's stop"));
        }
        scene->getCloudLayer()->removeAllChildren();
    }

    // The run: four whites, a black resets it, then five more for the next praise.
    const std::vector<int> hits = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<int> runs = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
    for (size_t i = 0; i < hits.size(); ++i) {
        cloudOnWindmill(hits[i]);
        scene->checkCollision();
        EXPECT_EQ(scene->getWhiteRun(), runs[i]) << i;
        if (hits[i] == 1) {
            ASSERT_TRUE(h.runUntil([&] { return scene->isPlaying(); }, 2, "the black cloud's stop"));
        }
        EXPECT_EQ(scene->getScoreJson()->getPositionX() != PBase::kScoreParkedAt, i == hits.size() - 1) << i;
        scene->getCloudLayer()->removeAllChildren();
    }
}

// A black cloud takes 2 s off the clock, never below 0; at 0 the next tick is time up.
TEST_F(WindmillFlight, BlackCloudsOnTheClock) {
    ASSERT_NO_FATAL_FAILURE(enter(nullptr));
    ASSERT_TRUE(waitForPlay());
    quietSky();
    struct Case {
        int left;
        int after;
    };
    for (const Case& c : {Case{10, 8}, Case{3, 1}, Case{2, 0}}) {
        scene->setTimeLeft(c.left);
        cloudOnWindmill(P003_02::kCloudBlack);
        scene->checkCollision();
        ASSERT_FALSE(scene->isPlaying());
        ASSERT_TRUE(h.runUntil([&] { return scene->isPlaying(); }, 2, "the black cloud's stop"));
        EXPECT_EQ(scene->getTimeLeft(), c.after) << c.left;
        EXPECT_EQ(label("text_time"), std::to_string(c.after)) << c.left;
        scene->getCloudLayer()->removeAllChildren();
    }
    const size_t mark = engine::soundLog().size();
    ASSERT_TRUE(h.runUntil([&] { return scene->isGameOver(); }, 1.1, "the tick after 0"));
    EXPECT_EQ(soundsSince(mark, "Common:timeup").size(), 1u);
    EXPECT_EQ(soundsSince(mark, "Common:002").size(), 1u);
}

// Never three clouds in a row from one side.
TEST(WindmillFlightRules, CloudSides) {
    struct Case {
        std::vector<int> draws;
        std::vector<int> sides;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{1, 1, 1}, {1, 1, 0}},
        {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}},
        {{0, 1, 1, 1, 1}, {0, 1, 1, 0, 1}},
        {{1, 0, 1, 0}, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        P003_02::CloudSides sides;
        std::vector<int> got;
        for (int draw : c.draws) got.push_back(sides.next(draw));
        EXPECT_EQ(got, c.sides);
    }
}

TEST(WindmillFlightRules, ResultsByWhiteClouds) {
    struct Case {
        int white;
        int stars;
        int exp;
    };
    const Case cases[] = {{-1, 1, 70}, {0, 1, 70}, {1, 2, 70}, {9, 2, 70}, {10, 3, 75}, {19, 3, 75}, {20, 4, 80}, {57, 4, 80}};
    for (const Case& c : cases) {
        const P003_02::Score s = P003_02::scoreFor(c.white);
        EXPECT_EQ(s.stars, c.stars) << c.white;
        EXPECT_EQ(s.exp, c.exp) << c.white;
    }
}

// The windmill never goes below the banner, and its lean stays within 20 degrees; a lean
// that reaches the limit under the finger swings back under tag 10.
TEST_F(WindmillFlight, BannerFloorAndSkewClamp) {
    ASSERT_NO_FATAL_FAILURE(enter(nullptr));
    ASSERT_TRUE(waitForPlay());
    Node* windmill = scene->getWindmill();
    const Vec2 from = windmill->getPosition();

    scene->setTarget(Vec2(from.x, -200));
    scene->moveWindmill();
    EXPECT_EQ(scene->getTarget().y, scene->GetAdsH());

    struct Case {
        float skew;
        float dx;
        bool touching;
        float after;
        bool swingsBack;
    };
    const Case cases[] = {
        {0, 400, true, 1, false},       {19.5f, 400, true, 20, true},  {19.5f, 400, false, 20, false},
        {-19.5f, -400, true, -20, true}, {25, 0, false, 20, false},     {-25, 0, true, -20, true},
    };
    for (const Case& c : cases) {
        windmill->stopActionByTag(P003_02::kTagSkewBack);
        windmill->setPosition(from);
        windmill->setSkewY(c.skew);
        scene->setTouching(c.touching);
        scene->setTarget(from + Vec2(c.dx, 0));
        scene->moveWindmill();
        EXPECT_NEAR(windmill->getSkewY(), c.after, 1e-3) << c.skew << " " << c.dx;
        EXPECT_EQ(windmill->getActionByTag(P003_02::kTagSkewBack) != nullptr, c.swingsBack) << c.skew << " " << c.dx;
    }
}

// The rotor and the sky ramp on one accumulator: it grows twice as fast while both ramp, and
// a rotor stopped by a black cloud is back at full speed on its next tick.
TEST_F(WindmillFlight, SharedRamp) {
    ASSERT_NO_FATAL_FAILURE(enter(nullptr));
    ASSERT_TRUE(waitForPlay());
    quietSky();
    h.advance(0.5);
    EXPECT_NEAR(scene->getRampTime(), 2 * 0.5, 0.05);
    EXPECT_NEAR(scene->getRotorSpeed(), 0.5f * scene->getRampTime(), 0.011);
    EXPECT_NEAR(scene->getSkySpeed(), 0.5f * scene->getRampTime(), 0.011);
    ASSERT_TRUE(h.runUntil([&] { return scene->getRotorSpeed() >= P003_02::kRotorTopSpeed; }, 6, "the rotor's top"));
    EXPECT_GE(scene->getSkySpeed(), P003_02::kSkyTopSpeed);

    cloudOnWindmill(P003_02::kCloudBlack);
    scene->checkCollision();
    ASSERT_TRUE(h.runUntil([&] { return scene->isPlaying(); }, 2, "the black cloud's stop"));
    EXPECT_EQ(scene->getRotorSpeed(), 0);
    h.step();
    EXPECT_GE(scene->getRotorSpeed(), P003_02::kRotorTopSpeed) << "0.5 x the accumulator at once";

    // The sky tiles stay one tile apart as they swap.
    Node* lower = scene->getSkyTile(true);
    ASSERT_TRUE(h.runUntil([&] { return scene->getSkyTile(true) != lower; }, 12, "a tile swap"));
    EXPECT_EQ(scene->getSkyTile(true)->getLocalZOrder(), 10);
    EXPECT_EQ(scene->getSkyTile(false)->getLocalZOrder(), 9);
    EXPECT_FLOAT_EQ(scene->getSkyTile(false)->getPositionY(), scene->getSkyTile(true)->getPositionY() + 768);
}

// The spawner keeps the pause it drew when it was built, and a cloud leaves the layer when
// its drift has faded, so the layer holds only the clouds still on their way.
TEST_F(WindmillFlight, SpawnerPauseAndCloudsLeavingTheLayer) {
    ASSERT_NO_FATAL_FAILURE(enter(nullptr));
    ASSERT_TRUE(waitForPlay());
    const float pause = scene->getSpawnPause();
    EXPECT_GE(pause, 1.0f);
    EXPECT_LE(pause, 1.9f + 1e-4f);
    // No cloud has faded yet 9 s in: every one spawned is still there.
    h.advance(9);
    const int expected = static_cast<int>(std::floor(9 / pause)) + 1;
    EXPECT_NEAR(static_cast<int>(scene->getCloudLayer()->getChildrenCount()), expected, 1);
    // A drift lasts at most 19 s and its fade 0.5 s; a layer that kept its clouds would
    // hold one for every pause gone by (22 at a pause of 1.8 s).
    size_t most = 0;
    for (int i = 0; i < 30 * 4; ++i) {
        h.advance(0.25);
        most = std::max(most, scene->getCloudLayer()->getChildrenCount());
    }
    EXPECT_LE(most, static_cast<size_t>(std::floor(19.5f / pause)) + 2);
}

}  // namespace
