#pragma once
// The tea party played through the harness: the scene entered on the sample pack (or a
// fixture folder before it), the step machine driven and the table laid by drags, as the
// scene tests of its two halves share them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/state/game_save_data.h"
#include "engine/base/random.h"
#include "engine/event/input.h"
#include "engine/skeleton/attachment.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "support/gestures.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

namespace p001test {

using engine::Node;
using engine::Vec2;

// The fingers' offsets of the steps: a thing stands this far from the finger.
inline const Vec2 kPlateOffset(-50, 30);
inline const Vec2 kCupOffset(-30, -20);
inline const Vec2 kCakeOffset(-30, -10);

inline Vec2 centre(Node* node) {
    const engine::Rect r = KQBase::convertToKQBase(node)->getContentRectInWorld();
    return Vec2(r.getMidX(), r.getMidY());
}

inline bool started(const std::string& key, size_t from) { return !kqtest::soundsSince(from, key).empty(); }

// Seeds every random source so that the scene's next unit draws fall below limit, or not:
// the first three, since the touch sound takes a draw of the same source before the scene's.
inline void seedNextDraw(float limit, bool below) {
    for (long seed = 1;; ++seed) {
        srand48(seed);
        bool all = true;
        for (int i = 0; i < 3; ++i) all = all && (p001::randomUnit() < limit) == below;
        if (all) {
            engine::seedRandom(seed);
            return;
        }
    }
}

// A finger down at the first point, moved along the others (frames steps a leg), held.
inline void press(const std::vector<Vec2>& path, int frames = 8) {
    engine::Input::touchBegan(0, path.front());
    kqtest::step();
    for (size_t i = 1; i < path.size(); ++i)
        for (int f = 1; f <= frames; ++f) {
            engine::Input::touchMoved(0, path[i - 1] + (path[i] - path[i - 1]) * (static_cast<float>(f) / frames));
            kqtest::step();
        }
}

inline void lift(const Vec2& at) {
    engine::Input::touchEnded(0, at);
    kqtest::step();
}

inline std::string attachmentOf(KQSkeletonAnimation* skeleton, const char* slot) {
    engine::skel::Slot* s = skeleton->findSlot(slot);
    return s && s->getAttachment() ? s->getAttachment()->getName() : std::string();
}

class TeaParty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
        // The outfits the guests are dressed in.
        GameSaveData::getInstance()->saveCloth(3, true);
        GameSaveData::getInstance()->saveHat(2, false);
        if (const char* pack = frontPack()) {
            kqtest::searchFirst(std::string(KQ_FIXTURES) + "/scenes/" + pack + "/");
        }
        ASSERT_NO_FATAL_FAILURE(enter());
    }
    // A fixture folder put before the sample pack; null: the pack alone.
    virtual const char* frontPack() const { return nullptr; }
    void enter() {
        ASSERT_TRUE(h.enterScene(P001::kGameNumber));
        scene = kqtest::playedSceneLayer<P001>();
        ASSERT_NE(scene, nullptr);
        // The cloth chooser slides in and is enabled on arrival.
        ASSERT_TRUE(h.runUntil([this] { return layerReady(P001::kCloth); }, 3, "the cloth chooser"));
    }
    bool layerReady(int step) const {
        KQLayer* layer = scene->getStepLayer(step);
        return layer->isEnabled() && layer->getNumberOfRunningActions() == 0;
    }
    Node* node(const std::string& path) { return h.node(path); }
    // A drag of a thing whose centre lands on the place's centre (the step's finger offset
    // taken off).
    void dragOnto(Node* thing, Node* place, const Vec2& offset) {
        kqtest::drag(centre(thing), centre(place) - offset, 12);
        h.advance(0.5);
    }
    // The next press: the praise, then the swap into the next step's layer.
    void next() {
        const int from = scene->getStep();
        kqtest::tap(centre(scene->getNextButton()));
        ASSERT_TRUE(h.runUntil([&] { return scene->getStep() == from + 1 && layerReady(from + 1); }, 8, "the next step"));
    }
    void spreadCloth(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "tableclothBoard/tablecloth%02d", n);
        kqtest::drag(centre(node(name)), centre(node("circle_table")), 12);
        h.advance(1.5);
    }
    Node* place(const char* format, int seat) {
        char name[32];
        std::snprintf(name, sizeof name, format, seat);
        return node(name);
    }
    // The step machine driven straight to the guests' places, as the scene base's next
    // button would once each step is done.
    void skipToPlaces() {
        while (scene->getStep() < P001::kPlaces) {
            ASSERT_NO_FATAL_FAILURE(stepOn());
        }
        ASSERT_TRUE(h.runUntil([&] { return scene->getCurrentRadio() != nullptr; }, 3, "the choices"));
    }
    bool nextShown() const { return scene->getNextButton()->isVisible(); }
    // Each case on a visit of its own: the scene is entered again before every case but
    // the first.
    template <class Case, class Play>
    void eachOnItsOwnVisit(const std::vector<Case>& cases, Play play) {
        bool first = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (!first) {
                ASSERT_NO_FATAL_FAILURE(enter());
            }
            first = false;
            play(c);
        }
    }
    // The next step, as the next button's press and the praise's end make it.
    void stepOn() {
        const int from = scene->getStep();
        scene->onNextButtonClick();
        ASSERT_TRUE(h.runUntil([&] { return scene->getStep() == from + 1 && layerReady(from + 1); }, 8, "the next step"));
    }
    // What the table is laid with, by seat; kind 0 leaves a seat's cup place empty.
    struct Table {
        int cloth = 1;
        std::vector<int> plates = {1, 2, 3};
        std::vector<int> cups = {1, 2, 3};
        int chairTaps = 0;
    };
    // The whole table by drags, from the cloth to the three cards (which call the bell).
    void layTheTable() { layTheTable(Table()); }
    void layTheTable(const Table& table) {
        // The next button once it shows, else the step machine straight on.
        auto onwards = [this] {
            if (nextShown())
                next();
            else
                stepOn();
        };
        auto stacked = [](const char* format, int kind, int taken) {
            char name[40];
            std::snprintf(name, sizeof name, format, kind, 3 - taken);
            return std::string(name);
        };
        spreadCloth(table.cloth);
        ASSERT_NO_FATAL_FAILURE(onwards());
        std::vector<int> taken(6, 0);
        for (int seat = 1; seat <= 3; ++seat) {
            const int kind = table.plates[seat - 1];
            dragOnto(node(stacked("plateLayer/plate%02d_%d", kind, taken[kind]++)), place("plateLayer%d", seat),
                     kPlateOffset);
        }
        ASSERT_NO_FATAL_FAILURE(onwards());
        std::fill(taken.begin(), taken.end(), 0);
        for (int seat = 1; seat <= 3; ++seat) {
            const int kind = table.cups[seat - 1];
            if (kind) dragOnto(node(stacked("teacupLayer/teacup%02d_%d", kind, taken[kind]++)), place("teacuplayer%d", seat),
                         kCupOffset);
        }
        ASSERT_NO_FATAL_FAILURE(onwards());
        for (int seat = 1; seat <= 3; ++seat) {
            char name[32];
            std::snprintf(name, sizeof name, "cakeLayer/cake0%d", seat);
            dragOnto(node(name), scene->getChosenPlates()[seat - 1]->nodeInstance(), kCakeOffset);
        }
        ASSERT_NO_FATAL_FAILURE(onwards());
        ASSERT_TRUE(h.runUntil([&] { return scene->getCurrentRadio() != nullptr; }, 3, "the choices"));
        for (int i = 0; i < table.chairTaps; ++i) scene->onChairClick(nullptr, nullptr);
        for (int seat = 1; seat <= 3; ++seat) {
            char name[32];
            std::snprintf(name, sizeof name, "npcheadLayer/npcHead%d", seat);
            dragOnto(node(name), place("npc_headlayer%d", seat), Vec2::ZERO);
        }
    }

    // ---- the meal ----

    void ringTheBell() {
        ASSERT_TRUE(h.runUntil([&] { return scene->getBell()->isEnabled(); }, 3, "the bell"));
        kqtest::tap(centre(scene->getBell()));
        ASSERT_TRUE(h.runUntil([&] { return mealStarted(); }, 10, "the teapots"));
    }
    bool mealStarted() const { return scene->getTeapot(1)->isEnabled() && scene->getCandle()->isEnabled(); }

    KQSkeletonAnimation* guest(int seat) const { return scene->getGuests()[seat]; }
    Node* plateCake(int seat) const {
        return scene->getEatingPlates()[seat]->getParent()->getChildByName(P001::kPlacedCake);
    }
    Vec2 mouth(int seat) const { return centre(scene->getMouthAreas()[seat]); }
    void waitUntilNotAngry(int seat) {
        ASSERT_TRUE(h.runUntil([&] { return !guest(seat) || guest(seat)->getPlayingAnimationName(0) != "aniTeaangry"; },
                               3, "the guest's anger"));
    }
    // One bite: a tap, or a bite dragged to the guest's mouth.
    void bite(int seat, bool byTap) {
        ASSERT_NO_FATAL_FAILURE(waitUntilNotAngry(seat));
        Node* cake = plateCake(seat);
        ASSERT_NE(cake, nullptr);
        if (byTap)
            kqtest::tap(centre(cake));
        else
            kqtest::drag(centre(cake), mouth(seat), 12);
        h.advance(0.2);
    }
    void eatUp(int seat) {
        for (int b = 0; b < 3; ++b) ASSERT_NO_FATAL_FAILURE(bite(seat, b == 0));
    }
    // A piece left on the stand, or null.
    KQSprite* pieceOnTheStand() const {
        for (KQSprite* stand : scene->getReadyPlates()) {
            if (!stand || !stand->isVisible()) continue;
            for (Node* holder : stand->getChildren())
                for (Node* child : holder->getChildren())
                    if (child->getName().rfind("eatcake", 0) == 0 && child->isVisible())
                        return dynamic_cast<KQSprite*>(child);
        }
        return nullptr;
    }
    void serve(int seat) {
        ASSERT_TRUE(h.runUntil([&] { return scene->getCakeplateLayer()->isEnabled(); }, 2, "the stand"));
        KQSprite* piece = pieceOnTheStand();
        ASSERT_NE(piece, nullptr);
        kqtest::drag(centre(piece), centre(scene->getEatingPlates()[seat]) - kPlateOffset, 12);
        h.advance(0.3);
        ASSERT_NE(plateCake(seat), nullptr);
    }
    // The teapot carried high over the table and lowered so its spout is over the seat's cup.
    void pour(int which, int seat) {
        KQSkeletonAnimation* teapot = scene->getTeapot(which);
        KQSkeletonAnimation* cup = scene->getGuestCups()[seat];
        const Vec2 spoutTo = cup->getBoneWorldPosition("bone") + Vec2(0, 70);
        const Vec2 from = centre(teapot);
        const Vec2 to = from + (spoutTo - teapot->getBoneWorldPosition("guadian"));
        press({from, from + Vec2(0, 250), to + Vec2(0, 250), to});
        lift(to);
        ASSERT_TRUE(h.runUntil([&] { return !scene->isPouring() && teapot->isEnabled(); }, 6, "the pour"));
    }
    // The cup held to its guest's mouth until it is empty, then let go.
    void drinkUp(int seat) {
        KQSkeletonAnimation* cup = scene->getGuestCups()[seat];
        const Vec2 at = mouth(seat) - Vec2(10, 40) + Vec2(30, 20);
        seedNextDraw(0.1f, false);
        press({centre(cup), at});
        ASSERT_TRUE(h.runUntil([&] { return scene->getCupRecords()[seat].sips == 0 && !scene->isDrinking(); }, 4,
                               "three sips"));
        lift(at);
        h.advance(0.3);
    }

    kqtest::SceneHarness h;
    P001* scene = nullptr;
};

}  // namespace p001test
