// The scrolling sky behind the fairy: two back layers, four middle layers and two clouds
// moving right and wrapping round, some things on a fixed loop, one drifting thing at a
// time and one that pops up, at the speeds of the "skynight" rows of the current mode.
#include <cstdio>
#include <cstdlib>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "scenes/p008/p008.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr int kThingCount = 7;
// A back layer passing 1363 goes round to -1363, so one lap is 2726 units.
constexpr float kBackWrap = 1363;
// The middle lap runs from -512 to 1536, which is 2048 units, or 512 for each of the four layers.
constexpr float kMidLow = -512;
constexpr float kMidHigh = 1536;
constexpr float kFixedTrip = 1800;
constexpr float kSimilarTrip = 2500;
constexpr float kFade = 0.5f;
// The record's entry of the pause of a mode; the speed's is the mode itself.
constexpr int kPauseEntry = 5;

// A missing row gives speed 0, which leaves the layers using it standing still instead of failing.
float speedOf(const char* key) {
    const skynight* row = ConfigDataTemplate<skynight>::Tem(key);
    return row ? row->speed : 0;
}

bool isSkeleton(Node* node) { return dynamic_cast<KQSkeletonAnimation*>(node) != nullptr; }

}  // namespace

// ---- set-up ----

bool P008::IsFixedThing(int number, bool isSkeleton) { return isSkeleton ? number != 2 : number <= 2; }

// Nodes are looked up once and kept; layer and cloud slots may be null, which makeBgMoveLogic
// checks. Things are visited in rising number, so thing 1, fixed in either form, is at the front
// of m_fixedThings when it exists. PlaceThings1Pos relies on that.
void P008::initScenery() {
    KQLayerJson* json = getSceneJson();
    m_bg01 = json->getSubLayer("bg01");
    m_bg02 = json->getSubLayer("bg02");
    m_backLayers = {json->getSubNode("bg01_back"), json->getSubNode("bg01_back_1")};
    for (int i = 0; i < 4; ++i) m_midLayers[i] = json->getSubNode("bg_mid" + std::to_string(i + 1));
    m_clouds = {json->getSubNode("cloud01N"), json->getSubNode("cloud02N")};
    m_backSpeed = speedOf("bg_back");
    m_midSpeed = speedOf("bg_mid");
    m_thing1Left = json->getSubNode("thing1Left");
    m_thing1Right = json->getSubNode("thing1Right");
    for (int n = 1; n <= kThingCount; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "things%02d", n);
        Node* thing = json->getSubNode(name);
        if (!thing) continue;
        SThingData& data = m_thingData[n - 1];
        // The speeds of modes 1 and 2 go to entries 0 and 1 and their pauses to entries 5 and 6.
        // For example, the pause of things03_2 lands in m_thingData[2].value[6].
        for (int mode = 1; mode <= 2; ++mode) {
            char key[16];
            std::snprintf(key, sizeof key, "things%02d_%d", n, mode);
            if (const skynight* row = ConfigDataTemplate<skynight>::Tem(key)) {
                data.value[mode - 1] = row->speed;
                data.value[kPauseEntry + mode - 1] = row->pause;
            }
        }
        // The start methods read speed and pause back through this pointer into m_thingData, so
        // its elements must not move. The tag holds the thing's number, which startFixedThing
        // tests and the log prints.
        thing->setUserData(&data);
        thing->setTag(n);
        (IsFixedThing(n, isSkeleton(thing)) ? m_fixedThings : m_similarThings).push_back(thing);
    }
}

// ---- start and stop ----

void P008::StartBgMove() {
    // The scroll runs under a key so that StopBgMove can end it alone. The two calls after it
    // start the loops of the fixed things and the chain of drifting ones.
    schedule([this](float dt) { makeBgMoveLogic(dt); }, kBgMoveKey);
    ControlFixThingsAction(false);
    MakeSimilaryFixThingsMove(false);
}

// The back layers, middle layers and clouds halt where they are, while the things fade out and
// return to their saved places, ready for another StartBgMove.
void P008::StopBgMove() {
    unschedule(kBgMoveKey);
    MakeSimilaryFixThingsMove(true);
    ControlFixThingsAction(true);
}

// Only the tagged move is stopped, and the fade itself carries no tag. The node goes home while
// transparent and becomes opaque after that, so the jump is not seen.
void P008::fadeAndPark(Node* node) {
    node->stopActionByTag(kActionTag);
    node->runAction(engine::Sequence::create(engine::FadeOut::create(kFade), engine::CallFunc::create([node] {
                                                 if (KQBase* base = KQBase::convertToKQBase(node))
                                                     base->restoreSavedPosition(0);
                                                 node->setOpacity(255);
                                             }),
                                             nullptr));
}

// ---- the scroll, then the fairy ----

void P008::makeBgMoveLogic(float dt) {
    // Speeds are in units per second, so scaling by dt keeps the pace independent of the frame
    // rate: speed 100 with a dt of 0.02 moves 2 units.
    const float back = m_backSpeed * dt;
    const float mid = m_midSpeed * dt;
    for (int i = 0; i < 2; ++i) {
        if (Node* layer = m_backLayers[i]) IsMoveOutScreen(layer, layer->getPositionX() + back, -kBackWrap, kBackWrap);
        if (Node* cloud = m_clouds[i]) {
            // Clouds share the back speed but wrap at their own width, from w to -w.
            const float w = cloud->getContentSize().width;
            IsMoveOutScreen(cloud, cloud->getPositionX() + back, -w, w);
        }
    }
    for (Node* layer : m_midLayers)
        if (layer) IsMoveOutScreen(layer, layer->getPositionX() + mid, kMidLow, kMidHigh);
    // The fairy moves, and can reach the tutorial star, only once a finger set a target.
    if (m_fingerTarget == Vec2::ZERO) return;
    MakeFairyMove();
    CheckNoviceStar();
}

// Sets the position as well as testing it. The overshoot is carried over to keep the spacing
// between layers: a back layer due at 1370 goes to -1363 + 7 = -1356. An x exactly equal to high
// is not wrapped yet.
void P008::IsMoveOutScreen(Node* node, float x, float low, float high) {
    node->setPositionX(x > high ? low + (x - high) : x);
}

// ---- the drifting things ----

void P008::ControlFixThingsAction(bool stop) {
    for (Node* thing : m_fixedThings) {
        if (stop)
            fadeAndPark(thing);
        else
            startFixedThing(thing);
    }
}

// Builds the endless loop of one fixed thing. Speed and pause are read here, once, so a change of
// mode takes effect when the loop is built again through StopBgMove and StartBgMove.
void P008::startFixedThing(Node* thing) {
    const auto* data = static_cast<const SThingData*>(thing->getUserData());
    const float speed = data->value[thingEntry()];
    const float pause = data->value[kPauseEntry + thingEntry()];
    engine::ActionInterval* loop = nullptr;
    if (!isSkeleton(thing)) {
        // The speed is a divisor below, so zero or less must not get through.
        if (speed <= 0) {
            engine::logf(engine::LogLevel::Debug, kTag, "%s: %s %d", __func__, "no speed for thing", thing->getTag());
            return;
        }
        // One round is the move, the jump home and the pause; at speed 100 the move takes 18 s.
        // MoveBy is relative, so without the jump each round would start 1800 units further right.
        loop = engine::Sequence::create(engine::MoveBy::create(kFixedTrip / speed, Vec2(kFixedTrip, 0)),
                                        engine::CallFunc::create([thing] {
                                            if (KQBase* base = KQBase::convertToKQBase(thing))
                                                base->restoreSavedPosition(0);
                                        }),
                                        engine::DelayTime::create(pause), nullptr);
    } else if (thing->getTag() == 1 && pause > 0) {
        // Thing 1 as a skeleton does not travel: after each pause it appears at a new place. The
        // pause comes first, so it also precedes the first appearance.
        loop = engine::Sequence::create(engine::DelayTime::create(pause),
                                        engine::CallFunc::create([this] { PlaceThings1Pos(); }), nullptr);
    }
    // Other skeletons, and a thing 1 without a pause, get no loop.
    if (!loop) return;
    auto* forever = engine::RepeatForever::create(loop);
    forever->setTag(kActionTag);
    thing->runAction(forever);
}

void P008::PlaceThings1Pos() {
    if (m_fixedThings.empty() || !m_thing1Left || !m_thing1Right) return;
    auto* thing = dynamic_cast<KQSkeletonAnimation*>(m_fixedThings.front());
    if (!thing) return;
    const float left = m_thing1Left->getPositionX();
    // A random point between the two markers: with left 200, right 1000 and a draw of 0.25, x is
    // 200 + 0.25 * 800 = 400.
    thing->setPositionX(left + randomUnit() * (m_thing1Right->getPositionX() - left));
    thing->setVisible(true);
    thing->playAnimation("aniIdle", false, 0);
}

// Draws again until the index differs from the last one, so no thing drifts twice running when
// there is a choice. An empty list gives -1. A count of 1 must return early, since with last at 0
// the loop would never end.
int P008::DrawSimilarIndex(int count, int last) {
    if (count <= 0) return -1;
    if (count == 1) return 0;
    int index = static_cast<int>(lrand48() % count);
    while (index == last) index = static_cast<int>(lrand48() % count);
    return index;
}

void P008::MakeSimilaryFixThingsMove(bool stop) {
    if (stop) {
        // m_iLastSimilarIndex is kept on a stop, so the first draw after a restart still avoids
        // the thing that was drifting.
        if (m_currentSimilar) fadeAndPark(m_currentSimilar);
        return;
    }
    const int index = DrawSimilarIndex(static_cast<int>(m_similarThings.size()), m_iLastSimilarIndex);
    if (index < 0) return;
    m_iLastSimilarIndex = index;
    m_currentSimilar = m_similarThings[index];
    startSimilarThing(m_currentSimilar);
}

void P008::startSimilarThing(Node* thing) {
    const auto* data = static_cast<const SThingData*>(thing->getUserData());
    const float speed = data->value[thingEntry()];
    if (speed <= 0) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: %s %d", __func__, "no speed for thing", thing->getTag());
        return;
    }
    // After the trip and the pause, the last callback sends the thing home and draws the next,
    // which keeps the chain going. At speed 125 the trip lasts 2500 / 125 = 20 s.
    auto* trip = engine::Sequence::create(
        engine::MoveBy::create(kSimilarTrip / speed, Vec2(kSimilarTrip, 0)),
        engine::DelayTime::create(data->value[kPauseEntry + thingEntry()]), engine::CallFunc::create([this, thing] {
            if (KQBase* base = KQBase::convertToKQBase(thing)) base->restoreSavedPosition(0);
            MakeSimilaryFixThingsMove(false);
        }),
        nullptr);
    // fadeAndPark stops the trip by this tag, and the callback that would draw the next thing goes
    // with it.
    trip->setTag(kActionTag);
    thing->runAction(trip);
}

// ---- the super-mode sky ----

void P008::switchSceneryToSuperMode() {
    KQLayerJson* json = getSceneJson();
    if (m_bg02) {
        // Replaces the pointers that makeBgMoveLogic scrolls; speeds and wrap limits stay as they
        // were. Without m_bg02 the old layers remain in use.
        for (int i = 0; i < 4; ++i) m_midLayers[i] = m_bg02->getChildByName("bg_mid" + std::to_string(i + 1));
        m_backLayers = {m_bg02->getChildByName("bg02_back"), m_bg02->getChildByName("bg02_back_0")};
    }
    for (int i = 0; i < 2; ++i) {
        if (KQBase* old = KQBase::convertToKQBase(m_clouds[i])) old->runActionFadeOut(kFade, 0, false, 0, false);
        char name[16];
        std::snprintf(name, sizeof name, "cloud0%dS", i + 1);
        KQSprite* cloud = json->getSubSprite(name);
        m_clouds[i] = cloud;
        if (!cloud) continue;
        // Made transparent before it is shown, so the new cloud fades in without a flash.
        cloud->setOpacity(0);
        cloud->setVisible(true);
        cloud->runActionFadeIn(kFade, 0, false, 0, false);
    }
}
