// The tea party: registration, set-up from the layout, the entry and the step machine that
// the next button drives.
#include "scenes/p001/p001.h"

#include <cstdio>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/p_loader.h"
#include "engine/action/action_instant.h"
#include "engine/base/log.h"
#include "engine/io/user_default.h"
#include "engine/nodes/clipping_node.h"
#include "play/utils/game_utils.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

// Builds the tea party from its layout file and moves it from step to step. Set-up looks the nodes
// up, wires the touch callbacks and leaves the step layers disabled; a missing required node
// clears commonNode, which makes init fail. The entry slides in the cloth layer, and from then on
// the next button drives the steps. Each press runs the handler twice, first for the praise and
// then, from the praise's end, for the change of step. The member targets is the list of drop
// places, and it must be swapped together with step.
constexpr const char* kTag = "KQUtils";
constexpr const char* kSkeletons[] = {"game/skeleton/MC/Tobin", "game/skeleton/MC/Nela",
                                      "game/skeleton/p001_teaparty/monkey", "game/skeleton/p001_teaparty/hamster"};
// Upper bound for the numbered families: set-up tries 1 to 8 for each and skips the numbers the
// layout lacks.
constexpr int kLayoutSlots = 8;
constexpr int kPlateKinds = 5;
constexpr float kClothClipAlpha = 0.05f;
constexpr float kCandleMix = 0.1f;
constexpr float kVoiceAfterPlates = 0.5f;
constexpr float kVoiceAfterCups = 1.0f;

}  // namespace

// Formats with one placeholder simply ignore b. "plate%02d_%d" with 3 and 1 gives "plate03_1"; a
// result over 63 characters is cut.
std::string P001::numbered(const char* format, int a, int b) {
    char name[64];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// Goes through world space because node and marker may have different parents. It only computes
// the position; the caller moves the node or passes the result to a slide.
Vec2 P001::placeOver(Node* node, Node* marker) {
    return GameUtils::parentSpaceOf(node, GameUtils::worldPositionOf(marker));
}

// Constructed during static initialisation, so the scene's number and its two functions are handed
// over without an explicit call.
static PLoader s_loader(P001::kGameNumber, P001::createSceneNode, P001::asyncLoadSceneResource);

// ---- registration ----

P001::P001() = default;
P001::~P001() = default;

Node* P001::createSceneNode(void* data) {
    return createScene<P001>(data, true);
}

// Requests the same layout file that init reads, and the skeletons by their .json and .atlas pair.
// No callbacks are passed, so nothing here learns when the loading ends.
void P001::asyncLoadSceneResource() {
    KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr);
    for (const char* base : kSkeletons)
        KQSkeletonDataCache::getInstance()->addSkeletonDataAsync(std::string(base) + ".json",
                                                                 std::string(base) + ".atlas", nullptr, nullptr);
}

// ---- set-up ----

bool P001::init() {
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    // InitGame's failure arrives here as a null commonNode, because initSceneJson returns nothing.
    return getSceneJson() && commonNode;
}

void P001::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    if (getSceneJson() && !InitGame()) commonNode = nullptr;
}

template <class T>
T* P001::required(T* found, const char* name, std::string& missing) {
    // Keeps the first missing name only, so the log line names the first lookup that failed even
    // when several did.
    if (!found && missing.empty()) missing = name;
    return found;
}

// Works in two phases: first it looks up every single node the scene needs, then it wires
// callbacks and builds the lists. Members of the numbered families are optional and are skipped
// when absent.
bool P001::InitGame() {
    KQLayerJson* layout = getSceneJson();
    std::string missing;
    auto layer = [&](const char* name) { return required(layout->getSubLayer(name), name, missing); };
    auto sprite = [&](const char* name) { return required(layout->getSubSprite(name), name, missing); };
    auto skeleton = [&](const char* name) { return required(layout->getSubSkeleton(name), name, missing); };

    teapot2 = skeleton("teapot2");
    teapot1 = skeleton("teapot1");
    candle = skeleton("candle");
    raidosLayer = layer("raidosLayer");
    tissueboxLayer = layer("tissuebox");
    npcheadLayer = layer("npcheadLayer");
    plateLayer = layer("plateLayer");
    teacupLayer = layer("teacupLayer");
    commonNode = required(layout->getSubNode("common _node"), "common _node", missing);
    cakeLayer = layer("cakeLayer");
    cakeplateLayer = layer("cakeplateLayer");
    tableclothLayer = layer("tableclothLayer");
    tableclothBoard = sprite("tableclothBoard");
    circleTable = sprite("circle_table");
    table = layer("table");
    // A missing table is already recorded by the line above, so its child is looked up only when
    // there is a table.
    if (table) maxClothZOrderNode = required(table->getChildByName("maxclothzorder"), "maxclothzorder", missing);
    layer("chairTouchLayer");  // required by the chairs, not kept
    bubbles = skeleton("bubbles");
    bell = skeleton("bell");
    bg01 = layer("bg01");
    bg02 = layer("bg02");
    // Must stay ahead of the wiring, which uses these pointers without further null checks.
    if (!missing.empty()) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks %s", __func__, kLayoutFile, missing.c_str());
        return false;
    }

    candle->playAnimation("aniAction", true);
    // The user string holds the candle's state; it starts as lit, matching the animation just
    // started.
    candle->setUserString(kLighting);
    candle->noClickMoveEffect();
    candle->setAnimationMix("aniClose", "aniOpen", kCandleMix);
    candle->setAnimationMix("aniOpen", "aniClose", kCandleMix);
    candle->setOnClick([this](Node* n, KQTouchEvent* e) { onCandleClick(n, e); });
    candle->setEnabled(false, true);

    bell->noClickMoveEffect();
    bell->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onBellTouchAble(n, e); });
    bell->setOnWillMoveTo([](Node*, KQTouchEvent*) { return false; });
    bell->setEnabled(false, true);
    bell->setTouchSwallowsTouches(true);

    // One pass serves all families: n is the number in the layout names, i the index from 0. Which
    // of the two becomes a tag differs by family.
    for (int i = 0; i < kLayoutSlots; ++i) {
        const int n = i + 1;
        auto* chooser = dynamic_cast<KQSprite*>(tableclothBoard->getChildByName(numbered("tablecloth%02d", n)));
        auto* large = dynamic_cast<KQSprite*>(table->getChildByName(numbered("tablecloth%02d", n)));
        if (chooser && large) {
            // The clip is built once, from the first complete pair of cloths, whose texture and
            // position give the stencil its shape.
            if (cloths.empty()) {
                auto* stencil = KQSprite::createWithTexture(large->getTexture(), large->getSpriteFileName());
                stencil->setPosition(large->getPosition());
                clothClip = engine::ClippingNode::create(stencil);
                clothClip->setAlphaThreshold(kClothClipAlpha);
                // At the origin of the large cloth's parent, the clip's children use the same
                // coordinates as the table's, so the stencil lies exactly over the cloth.
                clothClip->setPosition(Vec2::ZERO);
                large->getParent()->addChild(clothClip, maxClothZOrderNode->getLocalZOrder() + 1);
                glow = dynamic_cast<KQSprite*>(table->getChildByName("glow"));
                glowEndNode = table->getChildByName("glowEndNode");
                if (glow) {
                    // Inside the clip the glow shows only within the cloth's outline. Its home
                    // position is saved after the change of parent, so it belongs to the new one.
                    GameUtils::layerChange(glow, clothClip, 0);
                    glow->saveCurrentPosition();
                    glow->setVisible(false);
                }
            }
            // Keyed by the place in the list: a gap in the chooser's numbering leaves no hole.
            chooser->setTag(static_cast<int>(cloths.size()));
            // The tag was read from the size before this append, so it equals the pair's index: if
            // only pair 3 is incomplete, tablecloth04 gets tag 2.
            cloths.emplace_back(chooser, large);
            chooser->noClickMoveEffect();
            chooser->setOnTouchAble([this](Node* c, KQTouchEvent* e) { return onTableClothTouchAble(c, e); });
            chooser->setOnWillMoveTo([this](Node* c, KQTouchEvent* e) { return onTableClothTouchMove(c, e); });
            chooser->setOnTouchEnded([this](Node* c, KQTouchEvent* e) { onTableClothTouchEnd(c, e); });
        }
        if (n <= kPlateKinds) {
            // Copy 3 of each plate kind is the model for the shadow: copies 1 and 2 take over its
            // position below, while copy 4 keeps its own shadow as laid out.
            KQSprite* top = layout->getSubSprite(numbered("plate%02d_3", n));
            Node* topShadow = top ? top->getChildByName("shadow") : nullptr;
            if (topShadow) topShadow->setVisible(false);
            for (int k = 4; k >= 1; --k) {
                if (KQSprite* plate = layout->getSubSprite(numbered("plate%02d_%d", n, k))) {
                    Node* shadow = plate->getChildByName("shadow");
                    if (shadow && k <= 2) {
                        shadow->setVisible(false);
                        if (topShadow) shadow->setPosition(topShadow->getPosition());
                    }
                    _registerToCommonEvent(plate);
                    plate->setTouchSwallowsTouches(true);
                    // The tag is the plate's kind; the change from plates to cups reads it back
                    // for the egg.
                    plate->setTag(n);
                }
                if (KQSkeletonAnimation* cup = layout->getSubSkeleton(numbered("teacup%02d_%d", n, k))) {
                    cup->setTag(n);
                    _registerToCommonEvent(cup);
                }
            }
        }
        // By kind: the stand's plate of cake kind n, null when the layout lacks it.
        readyPlates.push_back(layout->getSubSprite(numbered("readyPlate%d", n)));
        if (KQSprite* ready = readyPlates.back()) {
            ready->setVisible(false);
            // Mixes both counters: i of 2 and 3 means plates 3 and 4, so the places come from
            // plates 3, 4 and 7, in that order.
            if (i == 2 || i == 3 || n == 7) readyPlatePositions.push_back(ready->getPosition());
        }
        if (KQSprite* cake = layout->getSubSprite(numbered("cake%02d", n))) {
            cake->setTag(n);
            CreateCakeShadowByState(cake, false);
            _registerToCommonEvent(cake);
        }
        if (KQSprite* card = layout->getSubSprite(numbered("npcHead%d", n))) {
            // Counts from 0, unlike plates and cakes, because the tag is the guest kind: npcHead1
            // gets 0, and npcHead5 gets 4, which is beyond the kGuestKinds range of 0 to 3.
            card->setTag(i);
            _registerToCommonEvent(card);
        }
        if (KQLayer* chairs = layout->getSubLayer(numbered("chairLayer%d", n))) {
            if (!currentChairLayer) currentChairLayer = chairs;
            chairLayers.push_back(chairs);
            chairs->setVisible(i == 0);
            for (int c = 1; c <= kSeats; ++c) {
                auto* chair = dynamic_cast<KQSprite*>(chairs->getChildByName(numbered("chair%d", c)));
                if (!chair) continue;
                if (Node* frame = chairs->getChildByName(numbered("chair%dshadow", c))) {
                    // Ties the frame to its chair, so code that holds the chair can reach the
                    // frame without building its name.
                    chair->setUserRef(frame);
                    frame->setVisible(false);
                }
                chair->noClickMoveEffect();
                chair->setOnClick([this](Node* t, KQTouchEvent* e) { onChairClick(t, e); });
            }
            // Chairs stay untouchable through the earlier steps, until offerChoices.
            chairs->setEnabled(false, true);
        }
        if (KQSprite* box = layout->getSubSprite(numbered("tissuebox0%d", n))) {
            if (KQSprite* frame = layout->getSubSprite(numbered("tissuebox0%dshadow", n))) {
                box->setUserRef(frame);
                frame->setVisible(false);
            }
            if (Node* tissue = box->getChildByName("tissue")) tissue->setVisible(false);
            // The floor shadows are siblings of the boxes, not children, so hiding a box doesn't
            // hide its shadow; each is set here.
            if (Node* floor = box->getParent()->getChildByName(numbered("shadow%d", n))) floor->setVisible(i == 0);
            box->noClickMoveEffect();
            box->setOnClick([this](Node* t, KQTouchEvent* e) { onTissueBoxClick(t, e); });
            if (i == 0)
                currentTissueBox = box;
            else
                box->setVisible(false);
            box->setEnabled(false, true);
        }
    }

    // All five start disabled; the end of a layer's slide-in enables it, so nothing can be picked
    // up before it has arrived.
    for (KQLayer* stepLayer : {tableclothLayer, plateLayer, teacupLayer, cakeLayer, npcheadLayer})
        stepLayer->setEnabled(false, true);

    for (int s = 1; s <= kSeats; ++s) {
        if (KQLayer* place = layout->getSubLayer(numbered("plateLayer%d", s))) plateTargets.push_back(place);
        if (KQLayer* place = layout->getSubLayer(numbered("teacuplayer%d", s))) cupTargets.push_back(place);
        if (KQLayer* seat = layout->getSubLayer(numbered("npc_headlayer%d", s))) {
            seatTargets.push_back(seat);
            // The drop area for a guest's card is laid over the "pos" mark of the chair at that
            // seat, taken from the starting chair layer.
            Node* chair = currentChairLayer ? currentChairLayer->getChildByName(numbered("chair%d", s)) : nullptr;
            Node* pos = chair ? chair->getChildByName("pos") : nullptr;
            if (pos) seat->setPosition(placeOver(seat, pos));
        }
        if (KQLayer* mouth = layout->getSubLayer(numbered("npcMouseArea%d", s))) mouthAreas.push_back(mouth);
    }
    // Prepared for the plates already: the cloth has handlers of its own, and the change from
    // cloth to plates doesn't set targets.
    targets = plateTargets;
    return true;
}

// ---- entry ----

void P001::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    if (!commonNode) return;
    Common::sound.play("Voice:girl_p001_01");
    KQLayer* cloth = tableclothLayer;
    // The layer becomes touchable when the slide ends, 1.0 + 0.5 = 1.5 s after the entry.
    GameUtils::moveInSlaverLayer(cloth, placeOver(cloth, commonNode), kEntrySlideDelay, kSlideSeconds,
                                 engine::CallFunc::create([cloth] { cloth->setEnabled(true, true); }), "Common:move");
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // The stored flag limits this event to the first entry; later entries find it set.
    if (!store->getBoolForKey(kKeyIn, false)) {
        store->setBoolForKey(kKeyIn, true);
        KQUtils::umengEvent1("p001_egg", "all");
    }
}

// ---- the step machine ----

KQLayer* P001::getStepLayer(int which) const {
    switch (which) {
        case kCloth: return tableclothLayer;
        case kPlates: return plateLayer;
        case kCups: return teacupLayer;
        case kCakes: return cakeLayer;
        case kPlaces: return npcheadLayer;
        // kClearing has no step layer and ends here, so callers must be ready for null.
        default: return nullptr;
    }
}

// The second slide starts in the end callback of the first, so the layers never cross. Each takes
// 0.5 s, which makes the new layer touchable after about 1 s. The target place is computed only
// when the second slide begins.
template <class T>
void P001::StepToTask(T* out, T* in) {
    out->setEnabled(false, true);
    Node* place = commonNode;
    GameUtils::moveOutSlaverLayer(out, out->getSavedPosition(), 0, kSlideSeconds, engine::CallFunc::create([in, place] {
        GameUtils::moveInSlaverLayer(in, placeOver(in, place), 0, kSlideSeconds,
                                     engine::CallFunc::create([in] { in->setEnabled(true, true); }), "Common:move");
    }));
}

// Disabling the layer stops new touches, and the new serial marks drags already under way as
// belonging to an old step.
void P001::freezeStep() {
    // A thing lifted during the praise would otherwise land by the next step's rules.
    if (KQLayer* current = layerOf(step)) current->setEnabled(false, true);
    ++stepSerial;
}

void P001::onNextButtonClick() {
    if (!scoreShown) {
        Common::sound.stop("Voice:girl_p001_03");
        hideNextButton();
        freezeStep();
        showScore(Vec2(getVisibleRect().getMidX(), getVisibleRect().getMidY()), [this] {
            // Must be set before the handler is called again, or that call would start the praise
            // once more instead of changing the step.
            scoreShown = true;
            onNextButtonClick();
        }, 1.0f);
        return;
    }
    // Cleared for the next step, whose first press has to praise again; the count of filled places
    // also starts anew.
    scoreShown = false;
    filledTargets = 0;
    switch (step) {
        case kCloth:
            step = kPlates;
            StepToTask(tableclothLayer, plateLayer);
            runActionDelay(kVoiceAfterPlates, [] { Common::sound.play("Voice:boy_p001_02"); });
            break;
        case kPlates:
            step = kCups;
            chosenPlates.clear();
            chosenPlateShadows.clear();
            eggFlags[kEggPlate] = false;
            // Reads the result of the step from the scene itself: a laid plate is the child named
            // kPlaced of its place, and an empty place is skipped.
            for (KQBase* place : plateTargets) {
                Node* plate = place->nodeInstance()->getChildByName(kPlaced);
                if (!plate) continue;
                // Only plates with a shadow add an entry, so this list can be shorter than
                // chosenPlates and must not be paired with it by index.
                if (Node* shadow = plate->getChildByName("shadow")) chosenPlateShadows.push_back(shadow);
                chosenPlates.push_back(KQBase::convertToKQBase(plate));
                // One plate of kind 4 among the places is enough to set the flag.
                if (plate->getTag() == 4) eggFlags[kEggPlate] = true;
            }
            targets = cupTargets;
            StepToTask(plateLayer, teacupLayer);
            break;
        case kCups:
            step = kCakes;
            // Cakes are dropped on the plates themselves, so this needs the list gathered when the
            // plate step ended.
            targets = chosenPlates;
            StepToTask(teacupLayer, cakeLayer);
            runActionDelay(kVoiceAfterCups, [] { Common::sound.play("Voice:girl_p001_03"); });
            break;
        case kCakes: {
            step = kPlaces;
            targets = seatTargets;
            StepToTask(cakeLayer, npcheadLayer);
            runActionDelay(kVoiceAfterCups, [] { Common::sound.play("Voice:boy_p001_04"); });
            KQLayerJson* layout = getSceneJson();
            // The arrivals are staggered: the cards are in after about 1 s, the radio after 1.0 +
            // 0.5 = 1.5 s and the tissue box after 1.5 + 0.5 = 2 s. The choices are offered from
            // the end of that last slide, when all of them are in place.
            if (Node* radioAt = layout->getSubNode("radioNode"))
                GameUtils::moveInSlaverLayer(raidosLayer, placeOver(raidosLayer, radioAt), kRadioSlideDelay,
                                             kSlideSeconds, nullptr, "Common:itemIn");
            if (Node* boxAt = layout->getSubNode("tissueboxNode"))
                GameUtils::moveInSlaverLayer(tissueboxLayer, placeOver(tissueboxLayer, boxAt), kTissueSlideDelay,
                                             kSlideSeconds, engine::CallFunc::create([this] { offerChoices(); }),
                                             "Common:itemIn");
            break;
        }
        default:
            break;  // step 5 ends with the bell, step 6 with the clearing
    }
}
