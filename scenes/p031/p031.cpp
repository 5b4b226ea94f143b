// The dressing room: registration, set-up, the two children with their name plates, the
// buttons, the swipe and the exchange of the children, the snapshot hooks.
#include "scenes/p031/p031.h"

#include <algorithm>
#include <cstdio>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "play/characters/chef.h"
#include "play/dialog/pop_dialog.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Vec2;

namespace {

// Builds the room from its layout, refuses a layout with gaps, and then drives the exchange of the
// two children. The head buttons, the swipe and a tap on the rear child all lead to exchangeNpc,
// which starts the walks, turns the plates and brings in the other wardrobe; onExchangeDone
// completes it after a delay. _frontNpc says whose clothes are shown and changes at the start of
// an exchange, while _frontChef, _backChef and _frontOnLeft change at its end. In between the two
// groups disagree on purpose of timing, so code that runs then must choose the right one.
constexpr const char* kTag = "KQUtils";
constexpr const char* kKeyLevel = "npcLevel";
constexpr const char* kKeyExp = "npcExp";
constexpr const char* kKeyHaveNewEquip = "haveNewEquip";
constexpr const char* kKeyBoyNewShowIdx = "boyNewShowIdx";
constexpr const char* kButtonKey = "p031Btn";
constexpr int kTagCameraButton = 2;
constexpr int kTagHeadButton = 3;
constexpr int kButtonLayerZ = 200;
constexpr float kSideOutside = 175.0f;
constexpr float kCameraMargin = 20.0f;
const Vec2 kTopLevelButtonsAt(0, 170);
// Place holders, by the order of _places.
enum Place { kLeftFront = 0, kRightBack = 1, kRightFront = 2, kLeftBack = 3 };
const char* const kPlaceNames[] = {"leftFrontPos", "rightBackPos", "rightFrontPos", "leftBackPos"};

}  // namespace

// Nothing below reads this object; it exists for its constructor, which is handed the scene number
// with the functions that create and preload the room.
static PLoader s_loader(P031::kGameNumber, P031::createSceneNode, P031::asyncLoadSceneResource);

// ---- registration ----

P031::P031() = default;

P031::~P031() {
    // A bound picture and its hanger hold each other: let go, or both outlive the room.
    for (KQLayer* item : _items) unbindFromHanger(item);
}

Node* P031::createSceneNode(void* data) {
    return createScene<P031>(data, true);
}

void P031::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr); }

// ---- set-up ----

bool P031::init() {
    // The order matters: the base comes first, then the layout, then the node checks, and only
    // then the set-up steps that use those nodes without testing them.
    if (!PBase::init()) return false;
    initSceneJson(kLayoutFile);
    KQLayerJson* layout = getSceneJson();
    if (!layout) return false;

    // Every node the room uses, so that a layout that lacks one is refused here.
    std::string missing;
    // Keeps the first missing name only and lets the search go on, so nothing found here may be
    // dereferenced before the test of missing further down.
    auto layer = [&](const char* name) {
        KQLayer* found = layout->getSubLayer(name);
        if (!found && missing.empty()) missing = name;
        return found;
    };
    auto sprite = [&](const char* name) {
        KQSprite* found = layout->getSubSprite(name);
        if (!found && missing.empty()) missing = name;
        return found;
    };
    for (int i = 0; i < 4; ++i) {
        _places[i] = layout->getSubNode(kPlaceNames[i]);
        if (!_places[i] && missing.empty()) missing = kPlaceNames[i];
    }
    _girlPlate = sprite("stagenela");
    _boyPlate = sprite("stagetoibn");
    _btnLayer = layer("btn");
    _cameraBtn = sprite("camera_btn");
    _headLayer = layer("headLayer");
    _headNela = sprite("head_nela");
    _headTobin = sprite("head_tobin");
    _headNew = sprite("headNew");
    // The results are dropped because initUIButtons looks both sprites up again; asking here makes
    // sure that they exist by then.
    sprite("leftSp");
    sprite("rightSp");
    _touchArea = layer("touchArea");
    _clothScroll = layer("clothScroll");
    _showPage = layer("clothScrollShow");
    _hidePage = layer("clothScrollHide");
    _girlWardrobe = layer("clothScrollgirl");
    _boyWardrobe = layer("clothScrollboy");
    for (KQSprite* plate : {_girlPlate, _boyPlate}) {
        if (plate && missing.empty() &&
            (!dynamic_cast<engine::Label*>(plate->getChildByName("levelLb")) ||
             !dynamic_cast<KQSprite*>(plate->getChildByName("expBar"))))
            missing = "levelLb or expBar of a plate";
    }
    // The two carousel pages need 4 items each, the two whole wardrobes 9 * 4 = 36 each.
    for (KQLayer* page : {_showPage, _hidePage}) findIncompleteItem(page, kItemsPerPage, missing);
    for (KQLayer* wardrobe : {_girlWardrobe, _boyWardrobe}) findIncompleteItem(wardrobe, kPages * kItemsPerPage, missing);
    if (!missing.empty()) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks %s", __func__, kLayoutFile, missing.c_str());
        return false;
    }

    // Set before the steps below, since the head buttons are shown by it. initNpc must also
    // precede initUIButtons, which reads the _level it loads.
    _frontNpc = kGirl;
    engine::UserDefault::getInstance()->setBoolForKey(kKeyHaveNewEquip, false);
    initClothScroll();
    initNpc();
    initUIButtons();
    return true;
}

void P031::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    KQLayerJson* layout = getSceneJson();
    // Returns quietly without a layout; init tests for the same null and fails there.
    if (!layout) return;
    _popDialog = PopDialog::create(PopDialog::BUTTON_CLOSE, "");
    if (_popDialog) addChild(_popDialog);
    layout->noClickMoveEffect();
    layout->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onSceneTouchAble(n, e); });
    layout->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onSceneWillMoveTo(n, e); });
    layout->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onSceneTouchEnded(n, e); });
}

// A stored 0 gives 1, and a stored 20 gives 15.
int P031::clampLevel(int stored) { return std::min(std::max(stored, 1), kTopLevel); }

void P031::initNpc() {
    _level = clampLevel(engine::UserDefault::getInstance()->getIntegerForKey(kKeyLevel, 1));
    Chef* girl = Chef::create(8);
    Chef* boy = Chef::create(9);
    // The child joins the place holder's own parent, so the holder's position, scale and z-order
    // apply to it unchanged.
    auto stand = [](Chef* chef, Node* place) {
        if (!chef) return;
        chef->setPosition(place->getPosition());
        chef->setScale(place->getScaleX(), place->getScaleY());
        place->getParent()->addChild(chef, place->getLocalZOrder());
    };
    stand(girl, _places[kLeftFront]);
    stand(boy, _places[kRightBack]);
    for (Chef* chef : {girl, boy}) {
        if (!chef) continue;
        chef->playAniIdle();
        chef->noClickMoveEffect();
        // Lets a touch that begins on a child go on to the nodes beneath, so a swipe can start
        // there too.
        chef->setTouchSwallowsTouches(false);
        chef->setOnClick([this](Node* n, KQTouchEvent* e) { onNpcClicked(n, e); });
        chef->showShadow();
    }
    if (girl) {
        girl->setToRight();
        girl->setIsFront(true);
    }
    if (boy) {
        boy->setToLeft();
        boy->setIsFront(false);
    }
    // These three must agree with the places and the front flags given above, because exchangeNpc
    // works out its targets from them. If either child could not be created, its pointer stays
    // null and exchangeNpc does nothing.
    _frontChef = girl;
    _backChef = boy;
    _frontOnLeft = true;

    _girlPlate->setVisible(true);
    _girlPlate->setRotation(0);
    _boyPlate->setOpacity(0);
    // The hidden plate waits at -90, the angle at which turnOut also leaves the boy's plate, so
    // its first entrance looks like the later ones.
    _boyPlate->setRotation(-90);
    _boyPlate->setVisible(false);
    for (KQSprite* plate : {_girlPlate, _boyPlate}) {
        // The caption and the bar fade with their plate.
        plate->setCascadeOpacityEnabled(true);
        updateNameState(plate);
    }
}

// Level 3 looks up the key "level03". If that row needs 200, an experience of 50 fills 25, and 300
// would give 150 but is held at 100.
float P031::plateFill(int level, int experience) {
    if (level >= kTopLevel) return 100.0f;
    char key[32];
    std::snprintf(key, sizeof key, "level%02d", level);
    const LevelTemplate* row = ConfigDataTemplate<LevelTemplate>::Tem(key);
    if (!row || row->exp <= 0) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: no experience need for %s: a full bar", __func__, key);
        return 100.0f;
    }
    const float fill = static_cast<float>(experience) * 100.0f / static_cast<float>(row->exp);
    return std::min(std::max(fill, 0.0f), 100.0f);
}

void P031::updateNameState(KQSprite* plate) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    const int level = clampLevel(store->getIntegerForKey(kKeyLevel, 1));
    // The unchecked cast and the bar used without a null test rely on init, which has refused any
    // plate without these two children.
    static_cast<engine::Label*>(plate->getChildByName("levelLb"))->setString(levelText(level));
    const float fill = plateFill(level, store->getIntegerForKey(kKeyExp, 0));
    plate->getChildByName("expBar")->setScaleX(fill / 100.0f);
}

void P031::initUIButtons() {
    const engine::Rect& visible = getVisibleRect();
    _btnLayer->setLocalZOrder(kButtonLayerZ);
    // _level is clamped to 15, so this holds for level 15 alone.
    if (_level > kTopLevel - 1) _btnLayer->setPosition(kTopLevelButtonsAt);
    KQLayerJson* layout = getSceneJson();
    Node* left = layout->getSubSprite("leftSp");
    Node* right = layout->getSubSprite("rightSp");
    left->setPositionX(visible.getMinX() - kSideOutside);
    right->setPositionX(visible.getMaxX() + kSideOutside);

    // Half the width comes off because the position is taken as the sprite's centre: with a right
    // edge at 1000 and a width of 100, x is 1000 - 50 - 20 = 930.
    _cameraBtn->setPositionX(visible.getMaxX() - _cameraBtn->getContentSize().width / 2 - kCameraMargin);
    _cameraBtn->setTag(kTagCameraButton);
    _cameraBtn->noClickMoveEffect();
    if (KQSprite* back = getBackButton())
        _headLayer->setPositionX(back->getPositionX() + back->getContentSize().width / 2);
    // The button shows the child who stands behind, the one a press would bring forward.
    _headNela->setVisible(!girlInFront());
    _headTobin->setVisible(girlInFront());
    for (KQSprite* button : {_cameraBtn, _headNela, _headTobin}) {
        if (button != _cameraBtn) {
            button->setTag(kTagHeadButton);
            button->noClickMoveEffect();
        }
        button->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onUIButtonTouchAble(n, e); });
        button->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onUIButtonWillMoveTo(n, e); });
        button->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onUIButtonTouchEnded(n, e); });
    }
    _headNew->setVisible(engine::UserDefault::getInstance()->getIntegerForKey(kKeyBoyNewShowIdx, 0) >= 1);
}

// ---- entry and exit ----

void P031::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    _curPage = checkFirstItemIsBlank();
    updateItemByIndex(_showPage, _curPage);
    // The hidden page is filled ahead with the following page; after page 9, wrapPage turns 10
    // into 1.
    updateItemByIndex(_hidePage, wrapPage(_curPage + 1));
    autoShowScroll(false);
    Common::sound.play(KQUtils::randomInt(2) ? "P031:boy_chloth" : "P031:girl_chloth");
}

void P031::onSnapshotBefore() {
    PBase::onSnapshotBefore();
    _btnLayer->setVisible(false);
    _headLayer->setVisible(false);
    if (KQSprite* back = getBackButton()) back->setVisible(false);
}

void P031::onSnapshotAfter() {
    PBase::onSnapshotAfter();
    // Shown again without regard to their state before the snapshot, so anything that hides these
    // nodes for another reason would be undone here.
    _btnLayer->setVisible(true);
    _headLayer->setVisible(true);
    if (KQSprite* back = getBackButton()) back->setVisible(true);
}

// ---- buttons ----

bool P031::onUIButtonTouchAble(Node*, KQTouchEvent*) { return true; }

bool P031::onUIButtonWillMoveTo(Node*, KQTouchEvent*) { return false; }

void P031::onUIButtonTouchEnded(Node* node, KQTouchEvent*) {
    // One key for the camera and the heads: a second press of either within 500 ms is dropped.
    if (!KQUtils::canClick(kButtonKey, kButtonClickMs)) return;
    // Both heads carry one tag, as either of them means the same exchange.
    if (node->getTag() == kTagCameraButton)
        showSnapshot(nullptr);
    else if (node->getTag() == kTagHeadButton)
        exchangeNpc();
}

// ---- the swipe over the scene ----

bool P031::onSceneTouchAble(Node*, KQTouchEvent* event) {
    if (_busy || !event->touch) return false;
    _swipeStart = event->touch->getLocation();
    return true;
}

bool P031::onSceneWillMoveTo(Node*, KQTouchEvent* event) {
    if (!event->touch) return false;
    // Only a drag from the front child's side towards the other counts. With the front child on
    // the left, a start at x 600 and a move to 470 gives -130, which is just enough; the same
    // distance to the right does nothing.
    const float dx = event->touch->getLocation().x - _swipeStart.x;
    if ((_frontOnLeft && dx <= -kSwipeDistance) || (!_frontOnLeft && dx >= kSwipeDistance)) {
        // The touch ends first, because _frontOnLeft flips only when the exchange is done and
        // further moves of this drag would still pass the test above.
        getSceneJson()->endThisTouch(event->touch);
        exchangeNpc();
    }
    return false;
}

void P031::onSceneTouchEnded(Node*, KQTouchEvent*) {}

void P031::onNpcClicked(Node* node, KQTouchEvent*) {
    auto* chef = dynamic_cast<Chef*>(node);
    if (chef && !chef->getIsFront()) exchangeNpc();
}

// ---- the exchange of the children ----

void P031::exchangeNpc() {
    if (_busy || !_frontChef || !_backChef) return;
    Common::sound.play("P031:003");
    for (Chef* chef : {_frontChef, _backChef}) {
        chef->stopAllAni();
        chef->playAniIdleBack();
        chef->hideShadow();
    }
    // Stays disabled until onExchangeDone enables it again, so the layout takes no new input
    // during the walk.
    getSceneJson()->setEnabled(false, true);
    _backChef->sayInEffect();

    // Each child keeps to its side and changes only its depth. From the left front the front child
    // steps to the left back, while the other comes from the right back to the right front.
    const bool wasOnLeft = _frontOnLeft;
    Node* newFront = _places[wasOnLeft ? kRightFront : kLeftFront];
    Node* newBack = _places[wasOnLeft ? kLeftBack : kRightBack];
    auto walk = [](Chef* chef, Node* place) {
        chef->runAction(engine::Spawn::createWithTwoActions(
            engine::EaseSineIn::create(engine::MoveTo::create(kExchangeSeconds, place->getPosition())),
            engine::ScaleTo::create(kExchangeSeconds, place->getScaleX(), place->getScaleY())));
    };
    walk(_frontChef, newBack);
    walk(_backChef, newFront);

    // The plate of the child who leaves the front turns away; the other turns in.
    auto turnOut = [](KQSprite* plate, float angle) {
        plate->runAction(engine::Sequence::createWithTwoActions(
            engine::Spawn::createWithTwoActions(engine::FadeOut::create(kExchangeSeconds),
                                                engine::RotateTo::create(kExchangeSeconds, angle)),
            engine::Hide::create()));
    };
    auto turnIn = [](KQSprite* plate) {
        plate->runAction(engine::Sequence::createWithTwoActions(
            engine::Show::create(), engine::Spawn::createWithTwoActions(engine::FadeIn::create(kExchangeSeconds),
                                                                        engine::RotateTo::create(kExchangeSeconds, 0))));
    };
    if (_frontNpc == kGirl) {
        // Switched before the head buttons and autoShowScroll below, so that they already work for
        // the child who is coming forward.
        _frontNpc = kBoy;
        turnOut(_girlPlate, 90);
        turnIn(_boyPlate);
    } else {
        _frontNpc = kGirl;
        turnOut(_boyPlate, -90);
        turnIn(_girlPlate);
    }

    _headNew->setVisible(false);
    _headNela->setVisible(!girlInFront());
    _headTobin->setVisible(girlInFront());
    autoShowScroll(true);
    // The 0.6 s wait outlasts the 0.5 s walks and plate turns, so they are over when the roles
    // swap. The old side is passed by value.
    runActionDelay(kExchangeDoneSeconds, [this, wasOnLeft] { onExchangeDone(wasOnLeft); });
}

void P031::onExchangeDone(bool wasOnLeft) {
    // The swap comes first, so that from here on the names mean the new roles.
    std::swap(_frontChef, _backChef);
    _frontChef->setIsFront(true);
    _backChef->setIsFront(false);
    for (Chef* chef : {_frontChef, _backChef}) {
        chef->stopAllAni();
        chef->playAniIdle();
        chef->showShadow();
    }
    // If the old front child was on the left, the new one stands on the right and faces left, and
    // the rear child faces right: both look towards the middle.
    if (wasOnLeft) {
        _frontChef->setToLeft();
        _backChef->setToRight();
    } else {
        _frontChef->setToRight();
        _backChef->setToLeft();
    }
    _frontOnLeft = !_frontOnLeft;
    getSceneJson()->setEnabled(true, true);
}
