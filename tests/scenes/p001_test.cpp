// The tea party played through the harness on the sample pack: the entry, the cloth, plates
// taken top first, cups, cakes at their table offsets, the guests' cards and the bell; the
// guests, the cakes fed and served, both teas poured and drunk, a spill wiped, the table
// cleared, the finish and home. Then tables of the rules it plays by (the step swaps, drops,
// style cycles, the radio's switch, the candle and the egg; wishes, reactions, dressing,
// pouring, sips and bites).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/loading/loading.h"
#include "app/state/game_save_data.h"
#include "engine/audio/sound_log.h"
#include "engine/base/random.h"
#include "engine/event/input.h"
#include "engine/skeleton/attachment.h"
#include "play/dialog/pop_finish.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "scenes/p001_fixture.h"
#include "support/gestures.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;
using kqtest::SceneHarness;

using namespace p001test;

namespace {

// The meal played by touches: bites, pieces from the stand, pours and sips (the fixture's
// meal helpers).
class TeaPartyMeal : public TeaParty {};

// A layout whose numbered families have gaps: cloths 01, 02, 04; chair layers 1, 3;
// radios 1, 3; tissue boxes 01, 03.
class TeaPartyGaps : public TeaParty {
protected:
    const char* frontPack() const override { return "p001_gaps"; }
};

}  // namespace

// ---- the playthrough ----

TEST_F(TeaPartyMeal, FromEntryThroughTheMealAndTeaToTheFinishAndHome) {
    // Entry: the voice, the first-visit key and its event, the chooser at the step place.
    EXPECT_TRUE(started("Voice:girl_p001_01", 0));
    EXPECT_TRUE(h.storedBool("p001In"));
    const auto calls = h.hostCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const engine::HostCall& c) { return c.text == "p001_egg,all"; }),
              1);
    EXPECT_EQ(scene->getStep(), P001::kCloth);

    // A cloth dropped over the chooser returns home; one on the table spreads with the glow.
    Node* chooser = node("tableclothBoard/tablecloth02");
    const Vec2 home = chooser->getPosition();
    kqtest::drag(centre(chooser), centre(chooser) + Vec2(0, 40), 8);
    h.advance(0.5);
    EXPECT_EQ(chooser->getPosition(), home);
    EXPECT_EQ(scene->getCurrentCloth(), nullptr);
    EXPECT_FALSE(nextShown());
    spreadCloth(5);
    ASSERT_NE(scene->getCurrentCloth(), nullptr);
    EXPECT_EQ(scene->getCurrentCloth()->getName(), "tablecloth05");
    EXPECT_EQ(scene->getCurrentCloth()->getOpacity(), 255);
    EXPECT_EQ(node("tableclothBoard/tablecloth05")->getOpacity(), 0);
    EXPECT_TRUE(scene->getEggFlags()[P001::kEggCloth]);
    EXPECT_TRUE(nextShown());

    // Next praises first, then the plates come in.
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_FALSE(nextShown());

    // Plates: a lower plate is refused while an upper one is there; the last of a stack
    // takes the floor shadow with it.
    Node* lower = node("plateLayer/plate04_1");
    const Vec2 lowerAt = lower->getPosition();
    // Its lower rim, below the plates over it.
    const Vec2 rim = centre(lower) - Vec2(0, 26);
    kqtest::drag(rim, centre(place("plateLayer%d", 1)) - kPlateOffset, 12);
    h.advance(0.5);
    EXPECT_EQ(lower->getPosition(), lowerAt);
    EXPECT_EQ(scene->getFilledTargets(), 0);
    for (int seat = 1; seat <= 3; ++seat) {
        char name[32];
        std::snprintf(name, sizeof name, "plateLayer/plate04_%d", 4 - seat);
        dragOnto(node(name), place("plateLayer%d", seat), kPlateOffset);
        EXPECT_EQ(scene->getFilledTargets(), seat);
    }
    EXPECT_FALSE(node("plateLayer/shadow04")->isVisible());
    for (int seat = 1; seat <= 3; ++seat) {
        Node* onTable = place("plateLayer%d", seat)->getChildByName(P001::kPlaced);
        ASSERT_NE(onTable, nullptr);
        EXPECT_EQ(onTable->getTag(), 4);
        EXPECT_TRUE(place("plateLayer%d", seat)->getChildByName("plateShadows")->isVisible());
    }
    EXPECT_TRUE(nextShown());
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_TRUE(scene->getEggFlags()[P001::kEggPlate]);
    EXPECT_EQ(scene->getChosenPlates().size(), 3u);

    // Cups, one of each stack.
    for (int seat = 1; seat <= 3; ++seat) {
        char name[32];
        std::snprintf(name, sizeof name, "teacupLayer/teacup0%d_3", seat);
        dragOnto(node(name), place("teacuplayer%d", seat), kCupOffset);
    }
    EXPECT_EQ(scene->getFilledTargets(), 3);
    EXPECT_TRUE(place("teacuplayer%d", 1)->getChildByName("teaCupShadows")->isVisible());
    const size_t beforeCakes = engine::soundLog().size();
    ASSERT_NO_FATAL_FAILURE(next());
    EXPECT_TRUE(started("Voice:girl_p001_03", beforeCakes));

    // Cakes sit at the table's offset for their kind on that plate.
    for (int seat = 1; seat <= 3; ++seat) {
        char name[32];
        std::snprintf(name, sizeof name, "cakeLayer/cake0%d", seat);
        Node* plate = scene->getChosenPlates()[seat - 1]->nodeInstance();
        dragOnto(node(name), plate, kCakeOffset);
        Node* cake = plate->getParent()->getChildByName(P001::kPlacedCake);
        ASSERT_NE(cake, nullptr);
        EXPECT_EQ(cake->getTag(), seat);
        const Vec2 at = plate->getPosition() + P001::cakeOffset(seat, 4);
        EXPECT_NEAR(cake->getPositionX(), at.x, 0.5);
        EXPECT_NEAR(cake->getPositionY(), at.y, 0.5);
    }
    EXPECT_EQ(scene->getFilledTargets(), 3);
    ASSERT_NO_FATAL_FAILURE(next());

    // The places: the radio and the tissue box slide in and the choices glow.
    ASSERT_TRUE(h.runUntil([&] { return scene->getCurrentRadio() != nullptr; }, 3, "the choices"));
    EXPECT_TRUE(node("raidoK1")->isVisible());
    EXPECT_TRUE(node("tissuebox01shadow")->isVisible());
    for (int seat = 1; seat <= 3; ++seat) {
        char name[32];
        std::snprintf(name, sizeof name, "npcheadLayer/npcHead%d", seat);
        dragOnto(node(name), place("npc_headlayer%d", seat), Vec2::ZERO);
    }
    EXPECT_EQ(scene->getFilledTargets(), 3);
    EXPECT_FALSE(scene->isBellPending());
    EXPECT_FALSE(nextShown());

    // The bell comes in and rings; the praise, then the guests of the three cards rise,
    // the main characters in their saved outfits; the teapots and the candle come in.
    ASSERT_TRUE(h.runUntil([&] { return scene->getBell()->isEnabled(); }, 3, "the bell"));
    EXPECT_EQ(scene->getBell()->getPlayingAnimationName(0), "aniIdle");
    const size_t atBell = engine::soundLog().size();
    kqtest::tap(centre(scene->getBell()));
    EXPECT_TRUE(started("Voice:boy_p001_05", atBell));
    EXPECT_FALSE(scene->getRaidosLayer()->isEnabled());
    ASSERT_TRUE(h.runUntil([&] { return scene->getScoreJson()->getPositionX() != PBase::kScoreParkedAt; }, 3,
                           "the praise"));
    ASSERT_TRUE(h.runUntil([&] { return mealStarted(); }, 10, "the teapots"));
    ASSERT_EQ(scene->getGuests().size(), 3u);
    for (int seat = 0; seat < 3; ++seat) {
        ASSERT_NE(guest(seat), nullptr);
        EXPECT_EQ(guest(seat)->getTag(), seat);  // the cards' kinds: girl, boy, hamster
        EXPECT_EQ(guest(seat)->getName(), "NpcAni");
    }
    EXPECT_EQ(attachmentOf(guest(0), "bodys"), "girl/bodys/bodys_03");
    EXPECT_EQ(attachmentOf(guest(1), "hand"), "boy/hand/hand_02");
    EXPECT_EQ(scene->getCakesTotal(), 12);
    EXPECT_EQ(scene->getCakesLeft(), 3);
    EXPECT_EQ(scene->getCurrentRadio()->getUserString(), P001::kPlayingMusic);

    // Tea: the first teapot's tea into seat 1, the other's into seat 2; both drunk up.
    ASSERT_NO_FATAL_FAILURE(pour(2, 0));
    ASSERT_NO_FATAL_FAILURE(pour(1, 1));
    for (int seat = 0; seat < 2; ++seat) {
        const P001::CupRecord& r = scene->getCupRecords()[seat];
        EXPECT_EQ(r.state, P001::kCupFilled);
        EXPECT_EQ(r.sips, 3);
        EXPECT_EQ(r.drink, seat);  // the teapots' tags
        EXPECT_EQ(scene->getGuestCups()[seat]->getUserString(), seat == 0 ? "A" : "B");
        EXPECT_TRUE(scene->getGuestCups()[seat]->isEnabled());
    }
    for (int seat = 0; seat < 2; ++seat) {
        ASSERT_NO_FATAL_FAILURE(drinkUp(seat));
        EXPECT_EQ(scene->getCupRecords()[seat].fill, 0);
        EXPECT_EQ(scene->getCupRecords()[seat].state, P001::kCupFilled);
    }

    // Cakes: every cake eaten, a tap and two bites each; empty plates served from the stand.
    int rounds = 0;
    while (scene->getCakesEaten() < scene->getCakesTotal() - 1 && rounds++ < 12) {
        for (int seat = 0; seat < 3 && scene->getCakesEaten() < scene->getCakesTotal() - 1; ++seat) {
            if (!plateCake(seat)) {
                if (!pieceOnTheStand()) continue;
                ASSERT_NO_FATAL_FAILURE(serve(seat));
            }
            ASSERT_NO_FATAL_FAILURE(eatUp(seat));
        }
    }
    EXPECT_EQ(scene->getCakesEaten(), 11);

    // A spill: seat 3's cup filled, then a touch that tips it; thirty rubs of the tissue wipe
    // its stain, and the cup stands up and takes tea again.
    ASSERT_NO_FATAL_FAILURE(pour(1, 2));
    KQSkeletonAnimation* tipped = scene->getGuestCups()[2];
    const float upright = tipped->getRotation();
    seedNextDraw(0.1f, true);
    const size_t atSpill = engine::soundLog().size();
    kqtest::tap(centre(tipped));
    h.advance(0.2);
    EXPECT_TRUE(started("P001:015", atSpill));
    EXPECT_EQ(scene->getCupRecords()[2].state, P001::kCupTipped);
    EXPECT_EQ(scene->getCupRecords()[2].rubs, 30);
    EXPECT_NEAR(tipped->getRotation(), upright - 90, 0.01);
    ASSERT_EQ(scene->getStains().size(), 1u);
    KQSprite* stain = scene->getStains()[0].sprite;
    const Vec2 stainAt = kqtest::worldOf(stain);
    std::vector<Vec2> rubs = {kqtest::worldOf(scene->getCurrentTissueBox()->getChildByName("tissue"))};
    for (int i = 0; i <= 30; ++i) rubs.push_back(stainAt + Vec2(i % 2 ? 10 : -10, 0));
    press(rubs, 1);
    lift(rubs.back());
    h.advance(1.0);
    EXPECT_EQ(scene->getCupRecords()[2].rubs, 0);
    EXPECT_EQ(stain->getUserString(), "inVisible");
    EXPECT_EQ(stain->getOpacity(), 15);
    EXPECT_NEAR(tipped->getRotation(), upright, 0.01);
    ASSERT_NO_FATAL_FAILURE(pour(2, 2));
    EXPECT_EQ(scene->getCupRecords()[2].state, P001::kCupFilled);
    EXPECT_EQ(scene->getCupRecords()[2].drink, 0);

    // The last cake ends the meal.
    int last = 0;
    while (last < 3 && !plateCake(last)) ++last;
    if (last == 3) {
        last = 0;
        ASSERT_NO_FATAL_FAILURE(serve(last));
    }
    EXPECT_EQ(scene->getCakesLeft(), 0);
    EXPECT_EQ(pieceOnTheStand(), nullptr);
    ASSERT_NO_FATAL_FAILURE(eatUp(last));
    EXPECT_EQ(scene->getCakesEaten(), 12);
    EXPECT_EQ(scene->getStep(), P001::kClearing);
    EXPECT_FALSE(scene->getTeapot(1)->isEnabled());

    // The clearing: the guests go, the tub comes; a plate and a cup dropped into it, the
    // rest tapped in.
    ASSERT_TRUE(h.runUntil([&] { return scene->getCleanThings() > 0; }, 8, "the dish tub"));
    h.advance(1.0);
    EXPECT_EQ(scene->getCleanThings(), 6);
    const Vec2 tub = centre(node("dishArea"));
    kqtest::drag(centre(scene->getEatingPlates()[0]), tub, 12);
    h.advance(0.8);
    kqtest::drag(centre(scene->getGuestCups()[0]), tub - Vec2(0, 15), 12);
    h.advance(0.8);
    EXPECT_EQ(scene->getThingsInTub(), 2);
    for (int seat = 1; seat < 3; ++seat)
        for (Node* thing : {static_cast<Node*>(scene->getEatingPlates()[seat]),
                            static_cast<Node*>(scene->getGuestCups()[seat])}) {
            kqtest::tap(centre(thing));
            h.advance(0.8);
        }
    EXPECT_EQ(scene->getThingsInTub(), 6);

    // The tub leaves, the praise, and the finish dialog with the experience; its close
    // leads home.
    ASSERT_TRUE(h.runUntil([&] { return kqtest::findIn<PopFinish>(kqdesktop::playedScene()) != nullptr; }, 6,
                           "the finish dialog"));
    PopFinish* dialog = kqtest::findIn<PopFinish>(kqdesktop::playedScene());
    EXPECT_EQ(dialog->getNewExp() - dialog->getStoredExp(), 75);
    ASSERT_TRUE(h.runUntil(
        [&] {
            KQSprite* close = dialog->getCloseButton();
            return close && close->isVisible() && close->isEnabled();
        },
        10, "the close button"));
    kqtest::tap(centre(dialog->getCloseButton()));
    ASSERT_TRUE(h.runUntil([&] { return h.sceneNumber() == Loading::kHomeGameNumber; },
                           SceneHarness::kSceneBoundSeconds, "the way home"));
}

// ---- the step machine ----

TEST_F(TeaParty, ThePraiseFreezesTheStepAndAThingHeldAcrossItReturnsHome) {
    spreadCloth(1);
    ASSERT_TRUE(nextShown());
    kqtest::tap(centre(scene->getNextButton()));
    kqtest::step();
    // The cloth layer is off at the praise's start, the button hides, and the step only
    // changes once the praise is over.
    EXPECT_FALSE(scene->getStepLayer(P001::kCloth)->isEnabled());
    ASSERT_TRUE(h.runUntil([&] { return !nextShown(); }, 2, "the button to hide"));
    EXPECT_EQ(scene->getStep(), P001::kCloth);
    ASSERT_TRUE(h.runUntil([&] { return layerReady(P001::kPlates); }, 8, "the plates"));

    // The chooser stays off with its step, even if asked.
    spreadCloth(2);
    EXPECT_EQ(scene->getCurrentCloth()->getName(), "tablecloth01");

    // A plate lifted, then the praise and the swap to the cups while it is held: dropped on
    // a cup place it goes home and fills nothing.
    Node* plate = node("plateLayer/plate01_3");
    const Vec2 from = centre(plate);
    engine::Input::touchBegan(0, from);
    kqtest::step();
    engine::Input::touchMoved(0, from + Vec2(10, 0));
    kqtest::step();
    scene->onNextButtonClick();
    ASSERT_TRUE(h.runUntil([&] { return layerReady(P001::kCups); }, 8, "the cups"));
    engine::Input::touchMoved(0, centre(place("teacuplayer%d", 1)) - kPlateOffset);
    kqtest::step();
    engine::Input::touchEnded(0, centre(place("teacuplayer%d", 1)) - kPlateOffset);
    h.advance(0.5);
    EXPECT_EQ(scene->getFilledTargets(), 0);
    EXPECT_EQ(place("teacuplayer%d", 1)->getChildByName(P001::kPlaced), nullptr);
    EXPECT_TRUE(node("plateLayer/plate01_3")->isVisible());
}

TEST_F(TeaParty, ACloseSpreadBeforeNextLeavesTheChooserOff) {
    spreadCloth(1);
    ASSERT_TRUE(nextShown());
    // A second cloth, and next at once: its glow ends during the praise.
    kqtest::drag(centre(node("tableclothBoard/tablecloth06")), centre(node("circle_table")), 12);
    scene->onNextButtonClick();
    h.advance(1.5);
    EXPECT_EQ(scene->getCurrentCloth()->getName(), "tablecloth06");
    EXPECT_EQ(scene->getClothIndex(), 5);
    KQBase* board = KQBase::convertToKQBase(node("tableclothBoard"));
    EXPECT_FALSE(board->isEnabled());
    // The first cloth, replaced, is back in the chooser at its saved opacity.
    EXPECT_EQ(node("tableclothBoard/tablecloth01")->getOpacity(), 255);
}

TEST_F(TeaParty, ADropFillsTheFirstPlaceItTouchesAndAReplacementIsNotCounted) {
    spreadCloth(3);
    ASSERT_NO_FATAL_FAILURE(next());
    // Over the seam of places 1 and 2: the first of the list wins.
    const Vec2 seam = (centre(place("plateLayer%d", 1)) + centre(place("plateLayer%d", 2))) * 0.5f;
    kqtest::drag(centre(node("plateLayer/plate02_3")), seam - kPlateOffset, 12);
    h.advance(0.5);
    EXPECT_NE(place("plateLayer%d", 1)->getChildByName(P001::kPlaced), nullptr);
    EXPECT_EQ(place("plateLayer%d", 2)->getChildByName(P001::kPlaced), nullptr);
    EXPECT_EQ(scene->getFilledTargets(), 1);

    // Another plate on the same place sends the first home, and the count stays.
    dragOnto(node("plateLayer/plate03_3"), place("plateLayer%d", 1), kPlateOffset);
    h.advance(0.5);
    EXPECT_EQ(scene->getFilledTargets(), 1);
    Node* onTable = place("plateLayer%d", 1)->getChildByName(P001::kPlaced);
    ASSERT_NE(onTable, nullptr);
    EXPECT_EQ(onTable->getTag(), 3);
    EXPECT_TRUE(node("plateLayer/plate02_3")->isVisible());
    EXPECT_FALSE(nextShown());
}

TEST_F(TeaParty, AMissReturnsHomeAndOnlyAMovedOneComplains) {
    spreadCloth(3);
    ASSERT_NO_FATAL_FAILURE(next());
    struct Case {
        const char* what;
        int frames;  // 0: touched and let go
        bool complains;
    };
    for (const Case& c : {Case{"a tap", 0, false}, Case{"a drag off the table", 10, true}}) {
        SCOPED_TRACE(c.what);
        Node* plate = node("plateLayer/plate05_3");
        const Vec2 at = centre(plate);
        const size_t before = engine::soundLog().size();
        if (c.frames)
            kqtest::drag(at, Vec2(600, 700), c.frames);
        else
            kqtest::tap(at);
        h.advance(0.5);
        EXPECT_EQ(started("Common:008", before), c.complains);
        Node* back = node("plateLayer/plate05_3");
        EXPECT_TRUE(back->isVisible());
        EXPECT_TRUE(node("plateLayer/shadow05")->isVisible());
        EXPECT_EQ(scene->getFilledTargets(), 0);
    }
}

TEST_F(TeaParty, EachStepSwapsInItsLayerWithItsTargetsVoiceAndDelay) {
    spreadCloth(1);
    const std::vector<std::string> voices = {"Voice:boy_p001_02", "Voice:girl_p001_03", "Voice:boy_p001_04"};
    struct Row {
        int step;
        const char* layer;
        std::function<std::vector<KQBase*>()> targets;
        const char* voice;  // null: none
        double delay;
    };
    const std::vector<Row> rows = {
        {P001::kPlates, "plateLayer", [&] { return scene->getPlateTargets(); }, "Voice:boy_p001_02", 0.5},
        {P001::kCups, "teacupLayer", [&] { return scene->getCupTargets(); }, nullptr, 0},
        {P001::kCakes, "cakeLayer", [&] { return scene->getChosenPlates(); }, "Voice:girl_p001_03", 1.0},
        {P001::kPlaces, "npcheadLayer", [&] { return scene->getSeatTargets(); }, "Voice:boy_p001_04", 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layer);
        KQLayer* out = scene->getStepLayer(row.step - 1);
        scene->onNextButtonClick();
        ASSERT_TRUE(h.runUntil([&] { return scene->getStep() == row.step; }, 8, "the step change"));
        // The praise's voice, still sounding, would hold the step's voice line back.
        Common::sound.stopAll();
        const size_t from = engine::soundLog().size();
        EXPECT_FALSE(out->isEnabled());
        EXPECT_EQ(scene->getFilledTargets(), 0);
        if (row.voice) {
            h.advance(row.delay - 0.05);
            EXPECT_FALSE(started(row.voice, from));
            h.advance(0.1);
            EXPECT_TRUE(started(row.voice, from));
        } else {
            h.advance(1.2);
            for (const std::string& voice : voices) EXPECT_FALSE(started(voice, from)) << voice;
        }
        ASSERT_TRUE(h.runUntil([&] { return layerReady(row.step); }, 3, "the layer in front"));
        KQLayer* in = scene->getStepLayer(row.step);
        EXPECT_EQ(in, node(row.layer));
        const Vec2 at = kqtest::worldOf(in), stepPlace = kqtest::worldOf(scene->getCommonNode());
        EXPECT_NEAR(at.x, stepPlace.x, 0.5);
        EXPECT_NEAR(at.y, stepPlace.y, 0.5);
        EXPECT_EQ(out->getPosition(), out->getSavedPosition());
        EXPECT_EQ(scene->getTargets(), row.targets());
        if (row.step == P001::kPlates)
            for (int seat = 1; seat <= 3; ++seat) {
                char name[32];
                std::snprintf(name, sizeof name, "plateLayer/plate0%d_3", seat);
                dragOnto(node(name), place("plateLayer%d", seat), kPlateOffset);
            }
    }
    EXPECT_EQ(scene->getTargets().size(), 3u);
}

TEST_F(TeaParty, ThePlacesBringTheRadioAndThenTheTissueBoxWithTheirChoices) {
    spreadCloth(1);
    for (int s = P001::kCloth; s < P001::kCakes; ++s) {
        const int from = scene->getStep();
        scene->onNextButtonClick();
        ASSERT_TRUE(h.runUntil([&] { return scene->getStep() == from + 1 && layerReady(from + 1); }, 8, "the next step"));
    }
    KQLayer* radios = static_cast<KQLayer*>(node("raidosLayer"));
    KQLayer* boxes = static_cast<KQLayer*>(node("tissuebox"));
    const Vec2 radiosAway = radios->getPosition(), boxesAway = boxes->getPosition();
    scene->onNextButtonClick();
    ASSERT_TRUE(h.runUntil([&] { return scene->getStep() == P001::kPlaces; }, 8, "the places"));
    const size_t from = engine::soundLog().size();
    struct Slide {
        KQLayer* layer;
        Vec2 away;
        const char* marker;
        double delay;
    };
    const Slide slides[] = {{radios, radiosAway, "radioNode", 1.0}, {boxes, boxesAway, "tissueboxNode", 1.5}};
    // Each stands until its delay has passed and is at its marker half a second later.
    const double checks[] = {0.95, 1.45, 1.55, 2.05};
    double now = 0;
    for (double at : checks) {
        h.advance(at - now);
        now = at;
        for (const Slide& s : slides) {
            SCOPED_TRACE(std::string(s.marker) + " at " + std::to_string(at));
            if (at < s.delay) {
                EXPECT_EQ(s.layer->getPosition(), s.away);
            } else if (at > s.delay + 0.5) {
                const Vec2 was = kqtest::worldOf(s.layer), marker = kqtest::worldOf(node(s.marker));
                EXPECT_NEAR(was.x, marker.x, 0.5);
                EXPECT_NEAR(was.y, marker.y, 0.5);
            }
        }
        if (at < 1.5) {
            EXPECT_EQ(scene->getCurrentRadio(), nullptr) << "no choices before the tissue box";
        }
    }
    EXPECT_EQ(kqtest::soundsSince(from, "Common:itemIn").size(), 2u);
    // The choices come with the tissue box, not before.
    EXPECT_NE(scene->getCurrentRadio(), nullptr);
    EXPECT_TRUE(scene->getCurrentChairLayer()->isEnabled());
    EXPECT_TRUE(scene->getCurrentTissueBox()->isEnabled());
}

TEST_F(TeaParty, TouchingAThingOutlinesTheStepsFreePlacesUntilItIsLetGo) {
    spreadCloth(2);
    auto named = [&](const char* format, int n) {
        char name[40];
        std::snprintf(name, sizeof name, format, n);
        return node(name);
    };
    struct Row {
        int step;
        const char* thing;  // by seat
        Vec2 offset;
        std::function<Node*(int seat)> place;
        std::function<Node*(int seat, Node* thing)> outline;
    };
    const std::vector<Row> rows = {
        {P001::kPlates, "plateLayer/plate0%d_3", kPlateOffset, [&](int s) { return place("plateLayer%d", s); },
         [&](int s, Node* plate) {
             char name[16];
             std::snprintf(name, sizeof name, "shadow%02d", plate->getTag());
             return place("plateLayer%d", s)->getChildByName(name);
         }},
        {P001::kCups, "teacupLayer/teacup0%d_3", kCupOffset, [&](int s) { return place("teacuplayer%d", s); },
         [&](int s, Node*) { return place("teacuplayer%d", s)->getChildByName("shadow"); }},
        {P001::kCakes, "cakeLayer/cake0%d", kCakeOffset,
         [&](int s) { return scene->getChosenPlates()[s - 1]->nodeInstance(); },
         [&](int s, Node*) { return scene->getChosenPlates()[s - 1]->nodeInstance()->getChildByName("shadow"); }},
        {P001::kPlaces, "npcheadLayer/npcHead%d", Vec2::ZERO, [&](int s) { return place("npc_headlayer%d", s); },
         [&](int s, Node*) { return place("npc_headlayer%d", s)->getChildByName("shadow"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.thing);
        scene->onNextButtonClick();
        ASSERT_TRUE(h.runUntil([&] { return scene->getStep() == row.step && layerReady(row.step); }, 8, "the step"));
        if (row.step == P001::kPlaces) {
            ASSERT_TRUE(h.runUntil([&] { return scene->getCurrentRadio() != nullptr; }, 3, "the choices"));
        }
        for (int seat = 1; seat <= 3; ++seat) {
            // Held: every place still free shows the outline, a filled one none.
            Node* thing = named(row.thing, seat);
            const Vec2 at = centre(thing);
            engine::Input::touchBegan(0, at);
            kqtest::step(2);
            for (int s = 1; s <= 3; ++s) {
                Node* outline = row.outline(s, thing);
                ASSERT_NE(outline, nullptr);
                EXPECT_EQ(outline->isVisible(), s >= seat) << "seat " << s << " while seat " << seat << " is held";
            }
            if (row.step == P001::kPlates) {
                // Only the outline of the held plate's kind.
                char other[16];
                std::snprintf(other, sizeof other, "shadow%02d", thing->getTag() % 5 + 1);
                EXPECT_FALSE(place("plateLayer%d", 3)->getChildByName(other)->isVisible());
            }
            engine::Input::touchEnded(0, at);
            h.advance(0.5);
            for (int s = 1; s <= 3; ++s) EXPECT_FALSE(row.outline(s, thing)->isVisible()) << "seat " << s << " let go";
            dragOnto(named(row.thing, seat), row.place(seat), row.offset);
        }
        EXPECT_EQ(scene->getFilledTargets(), 3);
    }
}

// ---- the egg flags ----

TEST_F(TeaParty, TheEggFlagsFollowTheClothPlatesAndChairsInPlace) {
    struct Drop {
        int kind;
        int seat;
    };
    struct Case {
        const char* what;
        std::vector<int> cloths;  // spread in this order
        std::vector<Drop> plates;
        int chairTaps;
        bool cloth, plate, chair;
    };
    const std::vector<Case> cases = {
        {"all three", {5}, {{4, 1}, {1, 2}, {2, 3}}, 3, true, true, true},
        {"cloth 05 replaced", {5, 3}, {{1, 1}, {2, 2}, {4, 3}}, 3, false, true, true},
        {"cloth 05 spread last", {3, 5}, {{1, 1}, {2, 2}, {3, 3}}, 3, true, false, true},
        {"plate 4 replaced, chair past 4", {5}, {{4, 1}, {1, 1}, {2, 2}, {3, 3}}, 4, true, false, false},
        {"chairs round to 4 again", {1}, {{2, 1}, {3, 2}, {4, 3}}, 8, false, true, true},
    };
    eachOnItsOwnVisit(cases, [&](const Case& c) {
        for (int cloth : c.cloths) spreadCloth(cloth);
        ASSERT_NO_FATAL_FAILURE(next());
        for (const Drop& d : c.plates) {
            char name[32];
            std::snprintf(name, sizeof name, "plateLayer/plate0%d_3", d.kind);
            dragOnto(node(name), place("plateLayer%d", d.seat), kPlateOffset);
        }
        h.advance(0.5);
        ASSERT_NO_FATAL_FAILURE(next());
        ASSERT_NO_FATAL_FAILURE(skipToPlaces());
        for (int i = 0; i < c.chairTaps; ++i) scene->onChairClick(nullptr, nullptr);
        const std::array<bool, 4>& flags = scene->getEggFlags();
        EXPECT_EQ(flags[P001::kEggCloth], c.cloth);
        EXPECT_EQ(flags[P001::kEggPlate], c.plate);
        EXPECT_EQ(flags[P001::kEggChair], c.chair);
        // Without the cup's flag the guests start at once and nothing is found.
        int guests = 0;
        scene->checkEgg([&] { ++guests; });
        EXPECT_EQ(guests, 1);
        EXPECT_FALSE(scene->isEggFound());
        EXPECT_FALSE(h.storedBool("p001Egg"));
    });
}

// ---- chairs, radio, tissue box and candle ----

TEST_F(TeaParty, StylesCycleThroughWhatTheLayoutHas) {
    ASSERT_NO_FATAL_FAILURE(skipToPlaces());
    struct Case {
        const char* what;
        int styles;
        std::function<void()> tap;
        std::function<int()> style;
    };
    const std::vector<Case> cases = {
        {"chairs", 5, [&] { scene->onChairClick(scene->getCurrentChairLayer()->getChildByName("chair1"), nullptr); },
         [&] { return scene->getChairStyle(); }},
        {"radios", 5, [&] { scene->onRadioClick(scene->getCurrentRadio(), nullptr); },
         [&] { return scene->getRadioStyle(); }},
        {"tissue boxes", 6, [&] { scene->onTissueBoxClick(scene->getCurrentTissueBox(), nullptr); },
         [&] { return scene->getTissueBoxStyle(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> seen;
        for (int i = 0; i < c.styles + 1; ++i) {
            c.tap();
            seen.push_back(c.style());
        }
        std::vector<int> expected;
        for (int i = 0; i < c.styles + 1; ++i) expected.push_back((i + 1) % c.styles + 1);
        EXPECT_EQ(seen, expected);
    }
    // Only the chair style in place counts for the egg: 4 then 5 clears it.
    while (scene->getChairStyle() != 4) scene->onChairClick(nullptr, nullptr);
    EXPECT_TRUE(scene->getEggFlags()[P001::kEggChair]);
    scene->onChairClick(nullptr, nullptr);
    EXPECT_FALSE(scene->getEggFlags()[P001::kEggChair]);
    // The seat cards follow the new chairs.
    Node* pos = scene->getCurrentChairLayer()->getChildByName("chair2")->getChildByName("pos");
    Node* seat = scene->getSeatTargets()[1]->nodeInstance();
    const Vec2 seatWorld = kqtest::worldOf(seat);
    const Vec2 posWorld = kqtest::worldOf(pos);
    EXPECT_NEAR(seatWorld.x, posWorld.x, 0.5);
    EXPECT_NEAR(seatWorld.y, posWorld.y, 0.5);
}

TEST_F(TeaParty, TheRadioIsOnFromTheTapAndItsTunesAlternate) {
    ASSERT_NO_FATAL_FAILURE(skipToPlaces());
    const size_t meal = engine::soundLog().size();
    scene->startMealRadio();
    EXPECT_TRUE(started("BGM:p001_teaparty01", meal));
    KQSkeletonAnimation* radio = scene->getCurrentRadio();
    EXPECT_EQ(radio->getUserString(), P001::kPlayingMusic);

    // Off, then on: tune 02 after 1.5 s; off and on again at once: tune 01, started once.
    scene->PlayRaidoMusic();
    EXPECT_EQ(radio->getUserString(), "");
    size_t from = engine::soundLog().size();
    scene->PlayRaidoMusic();
    EXPECT_EQ(radio->getUserString(), P001::kPlayingMusic);
    h.advance(1.0);
    EXPECT_FALSE(started("BGM:p001_teaparty02", from));
    h.advance(0.6);
    EXPECT_TRUE(started("BGM:p001_teaparty02", from));

    from = engine::soundLog().size();
    scene->PlayRaidoMusic();  // off
    scene->PlayRaidoMusic();  // on: tune 01
    scene->PlayRaidoMusic();  // off before its start
    h.advance(2.0);
    EXPECT_FALSE(started("BGM:p001_teaparty01", from));
    scene->PlayRaidoMusic();  // on: tune 02
    scene->PlayRaidoMusic();  // off
    scene->PlayRaidoMusic();  // on: tune 01, once
    h.advance(2.0);
    EXPECT_EQ(kqtest::soundsSince(from, "BGM:p001_teaparty01").size(), 1u);
    EXPECT_FALSE(started("BGM:p001_teaparty02", from));
}

TEST_F(TeaParty, TheCandleLightsAndBlowsOut) {
    KQSkeletonAnimation* candle = h.find("candle") ? static_cast<KQSkeletonAnimation*>(h.find("candle")) : nullptr;
    ASSERT_NE(candle, nullptr);
    EXPECT_FALSE(candle->isEnabled());
    EXPECT_EQ(candle->getUserString(), P001::kLighting);
    scene->onCandleClick(candle, nullptr);
    EXPECT_EQ(candle->getUserString(), "");
    EXPECT_EQ(candle->getPlayingAnimationName(), "aniClose");
    scene->onCandleClick(candle, nullptr);
    EXPECT_EQ(candle->getUserString(), P001::kLighting);
    EXPECT_EQ(candle->getPlayingAnimationName(), "aniOpen");
    h.advance(0.6);
    EXPECT_EQ(candle->getPlayingAnimationName(), "aniAction");
}

// ---- the egg ----

TEST_F(TeaParty, WithoutEveryFlagTheGuestsStartAtOnceAndNothingIsStored) {
    int started = 0;
    scene->checkEgg([&] { ++started; });
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(scene->isEggFound());
    EXPECT_FALSE(h.storedBool("p001Egg"));
    EXPECT_TRUE(node("bg01")->isVisible());
}

// ---- a layout with gaps ----

TEST_F(TeaPartyGaps, ClothsAreKeyedByTheirPlaceAndStylesCycleOverWhatExists) {
    ASSERT_EQ(scene->getCloths().size(), 3u);
    for (size_t i = 0; i < scene->getCloths().size(); ++i) {
        const auto& pair = scene->getCloths()[i];
        EXPECT_EQ(pair.first->getTag(), static_cast<int>(i));
        EXPECT_EQ(pair.first->getName(), pair.second->getName());
    }
    // The cloth after the gap spreads its own large cloth; replaced, it is back in the chooser.
    spreadCloth(4);
    ASSERT_NE(scene->getCurrentCloth(), nullptr);
    EXPECT_EQ(scene->getCurrentCloth()->getName(), "tablecloth04");
    EXPECT_EQ(scene->getClothIndex(), 2);
    EXPECT_TRUE(nextShown());
    spreadCloth(1);
    EXPECT_EQ(scene->getCurrentCloth()->getName(), "tablecloth01");
    EXPECT_EQ(node("tableclothBoard/tablecloth04")->getOpacity(), 255);
    EXPECT_EQ(node("table/tablecloth04")->getOpacity(), 0);

    ASSERT_NO_FATAL_FAILURE(skipToPlaces());
    std::vector<std::string> chairs, radios, boxes;
    for (int i = 0; i < 3; ++i) {
        scene->onChairClick(nullptr, nullptr);
        chairs.push_back(scene->getCurrentChairLayer()->getName());
        scene->onRadioClick(scene->getCurrentRadio(), nullptr);
        radios.push_back(scene->getCurrentRadio()->getName());
        scene->onTissueBoxClick(scene->getCurrentTissueBox(), nullptr);
        boxes.push_back(scene->getCurrentTissueBox()->getName());
    }
    EXPECT_EQ(chairs, (std::vector<std::string>{"chairLayer3", "chairLayer1", "chairLayer3"}));
    EXPECT_EQ(radios, (std::vector<std::string>{"raido3", "raido1", "raido3"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"tissuebox03", "tissuebox01", "tissuebox03"}));
}

TEST(TeaPartyTable, AMissingCakeRowPutsTheCakeAtThePlatesCentre) {
    kqtest::LogCapture log;
    EXPECT_EQ(P001::cakeOffset(99, 99), Vec2::ZERO);
    EXPECT_TRUE(log.contains("99:99"));
}
