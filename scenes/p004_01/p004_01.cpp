/*
 * Lets a dragged finger steer the father through a maze and shows the tunnel he leaves in the
 * soil. Set-up gathers the nodes and ends in _ready, which gates the timers and the touches. A
 * touch gives him a physics body and a target; a scheduled step then moves the body towards it,
 * draws a stroke into a hidden canvas at his place and composes soil and canvas into the visible
 * texture. Lifting the finger destroys the body, whose pointer in his user data marks a drag in
 * progress.
 */
#include "scenes/p004_01/p004_01.h"

#include <cmath>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "engine/image/texture2d.h"
#include "engine/nodes/render_texture.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "play/physics/simple_box2d.h"
#include "play/utils/game_utils.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/canvas/kq_pen.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

constexpr float kIntroDelay = 0.5f;
constexpr float kIntroWalk = 0.5f;
constexpr float kPenSize = 1.5f;

b2Vec2 toMetres(const Vec2& p) { return b2Vec2(p.x / SimpleBox2d::kPixelsPerMetre, p.y / SimpleBox2d::kPixelsPerMetre); }

}  // namespace

// ---- registration ----

Node* P004_01::createSceneNode(void* data) { return createScene<P004_01>(data, false); }

void P004_01::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, {}); }

namespace {
// Constructed during static initialisation, so scene number 5 and its two functions are handed
// over without an explicit call from anywhere.
PLoader s_p004_01Loader(P004_01::kSceneNumber, P004_01::createSceneNode, P004_01::asyncLoadSceneResource);
}  // namespace

// The world goes first: bodies refer to nodes the tree still holds.
P004_01::~P004_01() { _box2d.reset(); }

// ---- set-up ----

bool P004_01::init() {
    if (!PBase::init()) return false;
    // A gap in the layout doesn't fail init(): the scene is still created, and _ready keeps its
    // timers and touches off.
    initSceneJson(kLayoutFile);
    return true;
}

void P004_01::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    // The base class has to load the file before this line. The test before && matters, because
    // initData() uses the layout without checking it for null.
    _ready = getSceneJson() && initData();
}

// Looks at no more than the first two of the shuffled three: with 1 stored, the order 1, 2, 0
// gives 2 and the order 0, 1, 2 gives 0. A stored value outside 0 to 2 matches nothing, so the
// first entry is taken.
int P004_01::randomGraphIndex() {
    std::vector<int> order = {0, 1, 2};
    GameUtils::MakeRandomVector(order);
    return order[0] == GameSaveData::getInstance()->getP004GraphIndex() ? order[1] : order[0];
}

bool P004_01::initData() {
    KQLayerJson* layout = getSceneJson();
    auto missing = [](const std::string& name) {
        KQUtils::logDebug("P004_01::initData", "no node " + name);
        return false;
    };
    GameSaveData* state = GameSaveData::getInstance();
    _hatIndex = state->getP004HatIndex();
    const int index = randomGraphIndex();
    _introMove = Vec2(0, -80);

    _bgLayer = layout->getSubLayer("layer_bg");
    if (!_bgLayer) return missing("layer_bg");
    for (int i = 0; i < kMazeCount; ++i) {
        _mazeLayers[static_cast<size_t>(i)] = dynamic_cast<KQLayer*>(_bgLayer->getChildByName(KQHostText::format("layer_%02d", i + 1)));
        if (!_mazeLayers[static_cast<size_t>(i)]) return missing(KQHostText::format("layer_%02d", i + 1));
        _mazeLayers[static_cast<size_t>(i)]->setVisible(i == index);
    }
    _maze = _mazeLayers[static_cast<size_t>(index)];
    // Stored ahead of the remaining checks, so the next randomGraphIndex() avoids this maze even
    // if the set-up stops further down.
    state->setP004GraphIndex(index);
    _maze->setTag(index);

    _dady = dynamic_cast<KQSkeletonAnimation*>(_maze->getChildByName("ani_dady_test"));
    if (!_dady) return missing("ani_dady_test");
    for (const char* probe : {"touchLayer", "touchLayer_eat", "touchLayer_hat"})
        if (!_dady->getChildByName(probe)) return missing(std::string("ani_dady_test/") + probe);
    Node* door = _maze->getChildByName("door");
    if (!door || !door->getChildByName("touchLayer") || !door->getChildByName("touchLayer_open"))
        return missing("door/touchLayer, touchLayer_open");
    _bubble = layout->getSubSkeleton("ani_bubble");
    KQLayer* keyLayer = layout->getSubLayer("layer_key");
    if (!_bubble || !keyLayer) return missing(!_bubble ? "ani_bubble" : "layer_key");
    for (int n = 1; n <= kKeyCount; ++n)
        if (!dynamic_cast<KQSkeletonAnimation*>(keyLayer->getChildByName(KQHostText::format("ani_key%02d", n))))
            return missing(KQHostText::format("layer_key/ani_key%02d", n));
    for (int n = 1; n <= 2; ++n)
        if (!_maze->getChildByName(KQHostText::format("ani_bug_%02d", n))) return missing(KQHostText::format("ani_bug_%02d", n));

    // Body names count from 1: maze index 2 uses bg01_3. A null world isn't treated as a gap; a
    // touch then makes no body, and updateMoveDady() returns at once, so the father doesn't follow
    // the finger.
    _box2d = SimpleBox2d::creatSimpleBox2d(_maze, kBodyFile, KQHostText::format("bg01_%d", index + 1));
    // The father's body is dynamic, so gravity would pull him down between two dig steps.
    if (_box2d) _box2d->setBox2dGravity(b2Vec2(0, 0));

    _dady->setTimeScale(kDigTimeScale);
    // Skins count from 1: hat 0 wears mz1, and an index of -1 gives mz0.
    _dady->setSkin(KQHostText::format("mz%d", _hatIndex + 1));
    _dady->setCompleteListener([this](int track, int loops) { dadyCompleteListen(track, loops); });

    KQBase* touches = KQBase::convertToKQBase(layout);
    touches->noClickMoveEffect();
    touches->setOnTouchAble([this](Node* node, KQTouchEvent* event) { return onScenceTouchAble(node, event); });
    touches->setOnWillMoveTo([this](Node* node, KQTouchEvent* event) { return onScenceWillMoveTo(node, event); });
    touches->setOnTouchEnded([this](Node* node, KQTouchEvent* event) { onScenceTouchEnded(node, event); });

    initBgSolidRender();
    // initBgSolidRender() returns nothing and simply stops at a gap, so these two pointers tell
    // whether it got through.
    if (!_soilRender || !_digCanvas) return missing("bg_soil (or its render targets)");
    initKeyAndBox();
    if (_items.size() != 1 + kKeyCount) return missing("the items or their places");

    // Shadow n lands in slot n - 1, the number that key n carries as its tag, so both lists agree.
    for (int n = 1; n <= kKeyCount; ++n) {
        KQSprite* shadow = KQSprite::create(KQHostText::format("game/p004_gopherlos/key/key_key%02d_shadow.png", n), true);
        if (!shadow) return missing(KQHostText::format("key_key%02d_shadow.png", n));
        shadow->setVisible(false);
        shadow->setScale(kShadowScale);
        shadow->saveCurrentProperties();
        _bubble->addChild(shadow);
        _bubble->bindNodeToBone(shadow, KQHostText::format("guadian%d", n), Vec2::ZERO, false, 0, false, 1.0f);
        _keyShadows.push_back(shadow);
    }

    for (int n = 0; n < 2; ++n) _bugEnds[static_cast<size_t>(n)] = GameUtils::worldPositionOf(_maze->getChildByName(KQHostText::format("ani_bug_%02d", n + 1)));
    _bug = KQSkeletonAnimationEx::create("game/skeleton/p004_gopherlost/bug/bug", 1.0f);
    if (!_bug) return missing("the bug's skeleton");
    _maze->addChild(_bug, 0);
    _bug->playAnimation("aniRatating", true, 0);
    _bug->SetPositionChangeCallBack([this](Node* node) { CheckBugHitMosue(node); });
    return true;
}

void P004_01::initBgSolidRender() {
    _soil = dynamic_cast<KQSprite*>(_bgLayer->getChildByName("bg_soil"));
    if (!_soil) return;
    _soilRect = _soil->getBoundingBox();
    const int width = static_cast<int>(_soilRect.size.width), height = static_cast<int>(_soilRect.size.height);
    const Vec2 middle(_soilRect.getMidX(), _soilRect.getMidY());
    const int z = _soil->getLocalZOrder() + 1;

    _soilRender = engine::RenderTexture::create(width, height);
    if (!_soilRender) return;
    _soilRender->setIgnoreAnchorPointForPosition(true);
    _soilRender->setAnchorPoint(Vec2(0.5f, 0.5f));
    _soilRender->setVisible(true);
    if (engine::Texture2D* texture = _soilRender->getSprite()->getTexture()) texture->setAntiAliasTexParameters();
    _soilRender->setPosition(middle);
    _soilRender->setLocalZOrder(z);
    if (engine::Texture2D* texture = _soilRender->getSprite()->getTexture()) texture->setAntiAliasTexParameters();
    _bgLayer->addChild(_soilRender);

    _digCanvas = KQCanvas::create(static_cast<float>(width), static_cast<float>(height));
    if (!_digCanvas) return;
    _digCanvas->setCanvasSize(width, height);
    _digCanvas->setIgnoreAnchorPointForPosition(false);
    _digCanvas->setAnchorPoint(Vec2(0.5f, 0.5f));
    _digCanvas->setPosition(middle);
    _digCanvas->setVisible(false);
    _bgLayer->addChild(_digCanvas, z);
    if (KQPen* pen = KQPen::create(kPenFile)) {
        pen->setPenSize(kPenSize);
        _digCanvas->setPen(pen);
    }
    // What the canvas holds cuts the soil away where it is drawn over it.
    if (engine::Sprite* sprite = _digCanvas->getCanvasSprite()) sprite->setBlendFunc({GL_ZERO, GL_ONE_MINUS_SRC_ALPHA});

    // The first copy is taken before the soil is hidden, because render() puts back the visibility
    // it found. The hidden sprite remains the source for each later copy.
    render(_soilRender, _soil);
    _soil->setVisible(false);
}

// Shuffles the four places and deals them to the items in the fixed order of kNames. If
// layer_pos03 comes first, the box goes to the marker layer_box inside it. An early return leaves
// _items shorter than four, which initData() takes as a gap.
void P004_01::initKeyAndBox() {
    std::vector<Node*> places;
    for (int n = 1; n <= 4; ++n) {
        Node* place = _maze->getChildByName(KQHostText::format("layer_pos%02d", n));
        if (!place) return;
        place->setVisible(false);
        places.push_back(place);
    }
    GameUtils::MakeRandomVector(places);
    static const char* const kNames[] = {"layer_box", "layer_key01", "layer_key02", "layer_key03"};
    for (size_t i = 0; i < places.size(); ++i) {
        auto* item = dynamic_cast<KQLayer*>(_maze->getChildByName(kNames[i]));
        Node* marker = places[i]->getChildByName(kNames[i]);
        if (!item || !marker) return;
        if (i == 0) {
            item->setUserString("box");
        } else {
            item->setTag(static_cast<int>(i) - 1);
            item->setUserString("key");
        }
        item->setPosition(_maze->convertToNodeSpace(GameUtils::worldPositionOf(marker)));
        _items.push_back(item);
    }
}

// ---- drawing into the soil ----

void P004_01::visitNode(Node* node, const engine::Rect& rect) {
    if (KQBase* base = KQBase::convertToKQBase(node)) {
        base->saveCurrentVisible();
        base->saveCurrentPosition();
    }
    node->setVisible(true);
    node->setPosition(Vec2(node->getPositionX() - rect.getMinX(), node->getPositionY() - rect.getMinY()));
    node->visit(engine::Renderer::getInstance(), engine::Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
}

void P004_01::render(engine::RenderTexture* target, KQSprite* sprite) {
    target->begin();
    visitNode(sprite, sprite->getBoundingBox());
    target->end();
    engine::Renderer::getInstance()->render();
    sprite->restoreSavedVisible();
    sprite->restoreSavedPosition(0);
}

// Composes the whole picture anew after each step. The soil must come before the canvas, whose
// blending removes what already lies below it; the other way round it would cut nothing. The
// canvas is centred on rect, so the same shift lays it over the soil.
void P004_01::render(engine::RenderTexture* target, KQCanvas* canvas, const engine::Rect& rect) {
    target->clear(0, 0, 0, 0);
    target->begin();
    visitNode(_soil, _soil->getBoundingBox());
    visitNode(canvas, rect);
    target->end();
    engine::Renderer::getInstance()->render();
    canvas->restoreSavedVisible();
    canvas->restoreSavedPosition(0);
    _soil->restoreSavedVisible();
    _soil->restoreSavedPosition(0);
}

// ---- the engine's steps ----

void P004_01::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    GameSaveData::getInstance()->setIsP004OpenBox(false);
    if (!_ready) return;
    scheduleUpdate();
    schedule([this](float dt) { updateMoveDady(dt); }, kDigInterval, kDigStepKey);
    getSceneJson()->setEnabled(false, false);

    Common::sound.play(kDigSound, 0, 0, true, nullptr, 1.0f);
    // Played once, not looped: _isDigLoop starts out true, so dadyCompleteListen() starts the
    // animation again after each run until onIntroOver() clears the flag.
    _dady->playAnimation("aniAction", false, 0);
    Common::sound.play("Voice:boy_p004_01");
    // He digs in fast (time scale 6) while he walks in.
    _dady->runAction(Sequence::create(DelayTime::create(kIntroDelay), engine::MoveBy::create(kIntroWalk, _introMove),
                                      CallFunc::create([this] { onIntroOver(); }), nullptr));
}

void P004_01::onIntroOver() {
    _isDigLoop = false;
    Common::sound.stop(kDigSound);
    getSceneJson()->setEnabled(true, false);
}

void P004_01::update(float dt) {
    if (_box2d) _box2d->update(dt);
}

// Chooses the next animation when a dig run ends, so clearing _isDigLoop lets the current run
// finish before he rests. The name test ignores the ends of other animations.
void P004_01::dadyCompleteListen(int, int) {
    if (_dady->getAnimationName(0) != "aniAction") return;
    if (_isDigLoop) {
        _dady->setTimeScale(kDigTimeScale);
        _dady->playAnimation("aniAction", false, 0);
    } else {
        _dady->setTimeScale(1);
        _dady->playAnimation("aniIdle", true, 0);
    }
}

// ---- dragging and digging ----

float P004_01::twoPointRadian(const Vec2& from, const Vec2& to) {
    // A point to the right (dx = 10, dy = 0) gives pi/2, one to the left -pi/2 and one straight
    // above pi.
    const float dx = to.x - from.x, dy = to.y - from.y;
    // A finger right on him gives no direction: he keeps the one he had.
    if (dx != 0 || dy != 0) _lastAngle = std::atan2(dx, -dy);
    return _lastAngle;
}

// Rewrites the touch itself, so the canvas draws where the father is and not under the finger.
// Read the finger's own place before calling this.
void P004_01::moveTouchToDady(engine::Touch* touch) {
    const Vec2 ui = engine::Director::getInstance()->convertToUI(GameUtils::worldPositionOf(_dady));
    touch->setTouchInfo(touch->getID(), ui.x, ui.y);
}

Node* P004_01::dadyProbe(const char* name) const { return _dady->getChildByName(name); }

bool P004_01::onScenceTouchAble(Node*, KQTouchEvent* event) {
    // A scene whose set-up stopped short stands still.
    if (!_ready) return false;
    engine::Touch* touch = event->touch;
    // Has to be read first: the next line replaces the touch's point with the father's place.
    _targetPoint = touch->getLocation();
    moveTouchToDady(touch);
    _digCanvas->setTouchDrawEnabled(true, false, false, false);
    _digCanvas->doTouchBegan(touch);
    _isMoving = true;

    // The user data holds his body for as long as the drag lasts; the test keeps another touch
    // from adding a second one.
    if (_box2d && !_dady->getUserData()) {
        if (b2Body* body = _box2d->addBodyByPlist(_dady, b2_dynamicBody, kBodyFile, kDadyShape, 0)) {
            body->SetFixedRotation(true);
            // He is moved by setting his place, never by a speed: without this he would fall
            // asleep after half a second and pass through the walls.
            body->SetSleepingAllowed(false);
            body->SetTransform(toMetres(GameUtils::worldPositionOf(_dady)), twoPointRadian(GameUtils::worldPositionOf(_dady), _targetPoint));
        }
    }
    KQBase::convertToKQBase(_dady)->setUserRef(touch);
    _isDigLoop = true;
    _dady->setTimeScale(kDigTimeScale);
    _dady->playAnimation("aniAction", false, 0);
    Common::sound.stop(kDigSound);
    return true;
}

bool P004_01::onScenceWillMoveTo(Node*, KQTouchEvent* event) {
    _targetPoint = event->touch->getLocation();
    KQBase::convertToKQBase(_dady)->setUserRef(event->touch);
    if (!_isBugStarted) {
        _isBugStarted = true;
        showBug();
    }
    return false;
}

// Takes one dig step by a share of the remaining distance: 400 away he moves 400 * 0.02 = 8, but
// 600 away only 600 * 0.005 = 3. Near the finger the steps shrink with the distance, so no
// separate stopping test is needed.
void P004_01::updateMoveDady(float) {
    auto* body = static_cast<b2Body*>(_dady->getUserData());
    if (!body || !_isMoving) return;
    const Vec2 p = GameUtils::worldPositionOf(_dady);
    const Vec2 t = _targetPoint;
    const float k = stepFraction(p.distance(t));
    for (const char* key : {kDigSound, kCrawlSound}) {
        if (Common::sound.isPlaying(key)) continue;
        Common::sound.stop(key);
        Common::sound.play(key);
    }
    body->SetTransform(toMetres(p + (t - p) * k), twoPointRadian(p, t));

    checkCollisionTool();
    checkCollisionDoor();

    // The reference is null after the finger is lifted, which skips the digging. Without render()
    // a new stroke would stay unseen in the hidden canvas.
    if (auto* touch = dynamic_cast<engine::Touch*>(KQBase::convertToKQBase(_dady)->getUserRef())) {
        moveTouchToDady(touch);
        _digCanvas->doTouchMoved(touch);
        render(_soilRender, _digCanvas, _soilRect);
    }
}

// The user data is cleared before the body goes, so updateMoveDady() finds no dangling pointer and
// the next touch makes a new body. Box2D forbids DestroyBody() during a world step, so don't call
// this from a contact callback.
void P004_01::destroyDadyBody() {
    auto* body = static_cast<b2Body*>(_dady->getUserData());
    if (!body || !_box2d) return;
    _dady->setUserData(nullptr);
    _box2d->getWorld()->DestroyBody(body);
}

void P004_01::onScenceTouchEnded(Node*, KQTouchEvent* event) {
    Common::sound.stop(kDigSound);
    Common::sound.stop(kCrawlSound);
    KQBase::convertToKQBase(_dady)->setUserRef(nullptr);
    _isDigLoop = false;
    // The stroke has to end at the father's place; otherwise it would run on to the lifted finger.
    moveTouchToDady(event->touch);
    _digCanvas->doTouchEnded(event->touch);
    _digCanvas->setTouchDrawEnabled(false, false, false, false);
    _isMoving = false;
    destroyDadyBody();
}
