// The dressing room's wardrobe carousel: the clipped window, what each item shows (worn,
// new, locked), the slide-in of a whole wardrobe, and turning the pages by hand.
#include <cmath>
#include <cstdio>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/io/user_default.h"
#include "engine/nodes/clipping_node.h"
#include "engine/nodes/label.h"
#include "engine/scene/layer.h"
#include "play/utils/game_utils.h"
#include "scenes/p031/p031.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kLevelCaption = "common:level";
constexpr const char* kBone = "guadian";
// The one unlockType for which a row's unlockLevel counts; a row of another type leaves its item
// open.
constexpr int kUnlockByLevel = 2;
constexpr int kTouchAreaZ = 100;
// The show page waits this many pages along while a whole wardrobe slides past.
constexpr float kSlidePages = 9;
// Must stay shorter than kSlideInSeconds. The delayed refill moves the show page far along the
// strip, and after finishShowScroll that would leave the window empty.
constexpr float kSlideWait = 0.5f;
constexpr float kShoesTurn = -90;
// A settle longer than this swings the hangers.
constexpr float kSwingDistance = 150;
constexpr int64_t kSlowDragMs = 500;
constexpr float kSlowThreshold = 300;
constexpr float kQuickThreshold = 30;
// How much higher a page's hanger hangs than its wardrobe's, by item type.
constexpr float kHangerRise[P031::kItemsPerPage] = {52, 33, 33, 0};

// Numbers start at 1 and are padded to two digits, so 7 gives "item07" and 12 gives "item12".
std::string itemName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "item%02d", n);
    return name;
}

}  // namespace

// snprintf cuts the result to 255 characters and still ends it with a null, so a long caption can
// lose the level number.
std::string P031::levelText(int level) {
    char text[256];
    std::snprintf(text, sizeof text, "%s%d", MessageTemplate::getText(kLevelCaption).c_str(), level);
    return text;
}

// ---- the item layers' children ----

KQSprite* P031::pictureOf(Node* item) { return dynamic_cast<KQSprite*>(item->getChildByName("itemThing")); }

KQSkeletonAnimation* P031::hangerOf(Node* item) {
    return dynamic_cast<KQSkeletonAnimation*>(item->getChildByName("hanger"));
}

KQSprite* P031::lockOf(Node* item) { return dynamic_cast<KQSprite*>(item->getChildByName("lock")); }

// The caption is a child of the lock, not of the item, so it is found in two steps.
engine::Label* P031::lockTextOf(Node* item) {
    KQSprite* lock = lockOf(item);
    return lock ? dynamic_cast<engine::Label*>(lock->getChildByName("Textlock")) : nullptr;
}

KQSprite* P031::lightOf(Node* item) { return dynamic_cast<KQSprite*>(item->getChildByName("light")); }

// Missing is both input and output: once it holds a name, further calls return at once. Calls for
// several parents can therefore be chained, and the first gap found is the one reported. A null
// parent reports nothing.
void P031::findIncompleteItem(Node* parent, int count, std::string& missing) {
    if (!missing.empty() || !parent) return;
    for (int n = 1; n <= count; ++n) {
        Node* item = parent->getChildByName(itemName(n));
        // The order matters. A missing item fails the cast before the helpers would use it, and a
        // missing hanger stops the chain before findBone is called on it.
        if (!dynamic_cast<KQLayer*>(item) || !pictureOf(item) || !hangerOf(item) || !lockTextOf(item) ||
            !lightOf(item) || !hangerOf(item)->findBone(kBone)) {
            missing = parent->getName() + "/" + itemName(n) + " (or its itemThing, hanger, lock, Textlock, light)";
            return;
        }
    }
}

void P031::unbindFromHanger(Node* item) {
    KQSprite* picture = pictureOf(item);
    // The picture's user reference doubles as the sign that it is bound. On a slot's first fill it
    // is empty and there is nothing to undo; otherwise the picture and the lock are released
    // together, as they were bound together.
    if (auto* hanger = dynamic_cast<KQSkeletonAnimation*>(picture->getUserRef())) {
        hanger->removeBindNode(picture);
        hanger->removeBindNode(lockOf(item));
        picture->setUserRef(nullptr);
    }
}

KQLayer* P031::frontWardrobe() const { return girlInFront() ? _girlWardrobe : _boyWardrobe; }

// Corrects a single step past either end: kPages + 1 becomes 1 and 0 becomes kPages. It is no
// modulo, so larger overshoots also land on the first or last page.
int P031::wrapPage(int page) {
    if (page > kPages) return 1;
    if (page < 1) return kPages;
    return page;
}

// ---- set-up ----

void P031::initClothScroll() {
    // Needs a complete layout, as the item layers are fetched by name and used unchecked. It
    // places the nodes and connects the handlers; the pages get their contents from
    // updateItemByIndex.
    _busy = false;
    _tapAllowed = false;
    _scrollOffset = 0;
    _lastTouch = Vec2::ZERO;

    _touchArea->setLocalZOrder(kTouchAreaZ);
    _touchArea->noClickMoveEffect();
    _touchArea->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onScrollLayerTouchAble(n, e); });
    _touchArea->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onScrollLayerWillMoveTo(n, e); });
    _touchArea->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onScrollLayerTouchEnded(n, e); });

    const engine::Size& area = _touchArea->getContentSize();
    // The stencil has the size of the touch area, so the strip is drawn only inside that window
    // although it is many pages long.
    engine::LayerColor* stencil = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), area.width, area.height);
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    clip->setAnchorPoint(Vec2::ZERO);
    clip->setPosition(Vec2::ZERO);
    _touchArea->addChild(clip);
    GameUtils::layerChange(_clothScroll, clip, 0);

    // One page is exactly as wide as the window, and every position on the strip is a multiple of
    // this width.
    _pageWidth = area.width;
    _hideOnRight = true;
    _girlWardrobe->setPosition(Vec2::ZERO);
    _boyWardrobe->setPosition(Vec2::ZERO);
    _girlWardrobe->setVisible(girlInFront());
    _boyWardrobe->setVisible(!girlInFront());
    // The wardrobe starts at 0 and the show page waits nine widths along, with the hidden page
    // just behind it. The first slide moves the strip nine widths left, which brings the show page
    // into the window.
    _showPage->setPositionX(kSlidePages * _pageWidth);
    _hidePage->setPositionX((kSlidePages + 1) * _pageWidth);

    _items.clear();
    for (KQLayer* page : {_showPage, _hidePage}) {
        for (int t = 0; t < kItemsPerPage; ++t) {
            auto* item = static_cast<KQLayer*>(page->getChildByName(itemName(t + 1)));
            // Saved before any press can change it.
            item->saveCurrentScale();
            pictureOf(item)->saveCurrentScale();
            // The tag is the item type and counts from 0, while child names count from 1: "item01"
            // has tag 0. It also serves as the index into kHangerRise.
            item->setTag(t);
            // The touch has to reach the touch area as well, or a drag that begins on an item
            // could never turn the page.
            item->setTouchSwallowsTouches(false);
            item->noClickMoveEffect();
            item->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onClothItemTouchAble(n, e); });
            item->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onClothItemWillMoveTo(n, e); });
            item->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onClothItemTouchEnded(n, e); });
            _items.push_back(item);
        }
    }
}

// ---- what each item shows ----

void P031::updateItemByIndex(KQLayer* pageLayer, int page) {
    // The front child's wardrobe is the model: it holds the items of all pages, and each slot of
    // the page takes over the look and place of one of them.
    KQLayer* wardrobe = frontWardrobe();
    for (int t = 0; t < kItemsPerPage; ++t) {
        char key[32];
        // Page 3 with t = 1 gives the key "cloth03:02". With four items a page, the id below is 2
        // * 4 + 1 + 1 = 10, so the source is "item10".
        std::snprintf(key, sizeof key, "cloth%02d:%02d", page, t + 1);
        const ClothTemplate* row = ConfigDataTemplate<ClothTemplate>::Tem(key);
        const int id = (page - 1) * kItemsPerPage + t + 1;
        Node* source = wardrobe->getChildByName(itemName(id));
        auto* item = static_cast<KQLayer*>(pageLayer->getChildByName(itemName(t + 1)));
        KQSprite* picture = pictureOf(item);
        KQSprite* sourcePicture = pictureOf(source);
        KQSkeletonAnimation* hanger = hangerOf(item);
        KQSkeletonAnimation* sourceHanger = hangerOf(source);
        KQSprite* lock = lockOf(item);

        // A fade of a put-on still running would hide the item that fills this place now.
        picture->stopAllActions();
        // The slot may still carry the worn or locked mark of the page it showed before.
        item->setUserString("");
        picture->setOpacity(255);
        if (checkIsEquip(t, page)) {
            item->setUserString(kWorn);
            picture->setVisible(false);
        } else {
            picture->setVisible(true);
        }
        lightOf(item)->setVisible(checkIsNew(id, false));

        // Released before the new place and scale are set, so the picture and the lock are never
        // bound to the hanger twice.
        unbindFromHanger(item);
        picture->loadSpriteTexture(sourcePicture->getSpriteFileName(), false, true);
        picture->setScale(sourcePicture->getScaleX(), sourcePicture->getScaleY());
        // Pressing, lifting and flying back all work from this saved scale, so it has to be taken
        // after the new item's scale is set.
        picture->saveCurrentScale();
        picture->setPosition(sourcePicture->getPosition());
        // The hanger must be in its final place before the offsets are measured below, because
        // they are taken in its own space.
        hanger->setPosition(sourceHanger->getPosition() + Vec2(0, kHangerRise[t]));
        hanger->setScale(sourceHanger->getScaleX(), sourceHanger->getScaleY());

        // Bound where they hang now: the offset from the bone in the hanger's own space.
        const Vec2 bone = hanger->getBonePosition(kBone);
        // Goes from the node's parent space through world space into the hanger's. A node at (10,
        // -80) there, with the bone at (0, -30), gets the offset (10, -50).
        auto offsetOf = [&](Node* node) {
            return hanger->convertToNodeSpace(node->getParent()->convertToWorldSpace(node->getPosition())) - bone;
        };
        const bool shoes = t == kShoes;
        hanger->bindNodeToBone(picture, kBone, offsetOf(picture), shoes, shoes ? kShoesTurn : 0, false, 1);
        // Lets the touch handlers reach the hanger from the picture, and tells unbindFromHanger
        // that there is something to undo.
        picture->setUserRef(hanger);
        hanger->bindNodeToBone(lock, kBone, offsetOf(lock), false, 0, false, 1);

        engine::Label* lockText = lockTextOf(item);
        lock->setVisible(false);
        lockText->setVisible(false);
        // The comparison is strict: an item with unlockLevel 5 is locked at level 4 and open at
        // level 5. Without a row for the key the item stays open.
        if (row && row->unlockType == kUnlockByLevel && _level < row->unlockLevel) {
            // Kept for showLockMessage, which puts it into the text.
            item->setUserTag(static_cast<float>(row->unlockLevel));
            item->setUserString(kLocked);
            lock->setVisible(true);
            lockText->setVisible(true);
            lockText->setString(levelText(row->unlockLevel));
        }
    }
}

// The save data holds one page number per type and child, so an item is worn when its page equals
// that number.
bool P031::checkIsEquip(int type, int page) {
    GameSaveData* state = GameSaveData::getInstance();
    const bool girl = girlInFront();
    switch (type) {
        case kCloth: return state->getSavedCloth(girl) == page;
        case kHat: return state->getSavedHat(girl) == page;
        case kAddition: return state->getSavedAddtion(girl) == page;
        case kShoes: return state->getSavedShoes(girl) == page;
        default: return false;
    }
}

// Looks the id up in the front child's list of new items and, with remove set, also takes it out.
// Without remove the first match is enough; with it the loop runs on, so duplicates go too.
bool P031::checkIsNew(int id, bool remove) {
    GameSaveData* state = GameSaveData::getInstance();
    const bool girl = girlInFront();
    const std::vector<std::string> list = girl ? state->getGirlNewCloths() : state->getBoyNewCloths();
    const std::string wanted = std::to_string(id);
    bool found = false;
    std::vector<std::string> kept;
    // The stored text always begins with "0". Removing 5 from the entries 0, 5, 9 keeps 9 and
    // stores "0:9"; removing the last id leaves just "0".
    std::string text = "0";
    for (const std::string& entry : list) {
        if (entry == wanted) {
            found = true;
            if (!remove) return true;
        } else if (entry != "0") {
            kept.push_back(entry);
            text += ":" + entry;
        }
    }
    // An id that wasn't listed changes nothing, so nothing is written.
    if (!remove || !found) return found;
    if (girl)
        state->setGirlNewCloths(kept);
    else
        state->setBoyNewCloths(kept);
    // The running state and the stored text are changed together so that they keep agreeing.
    engine::UserDefault::getInstance()->setStringForKey(girl ? "girlNewCloths" : "boyNewCloths", text);
    return true;
}

int P031::firstPage(int newestPage, const std::string& equipment) {
    // A valid newest page wins over the rest. Zero and numbers out of range fall through to the
    // choice by equipment.
    if (newestPage >= 1 && newestPage <= kPages) return newestPage;
    // When all four worn items are from page 1, that page would show nothing but empty hangers, so
    // page 2 opens instead.
    return equipment == "1:1:1:1" ? 2 : 1;
}

int P031::checkFirstItemIsBlank() {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    const bool girl = girlInFront();
    const std::string equipment = store->getStringForKey(girl ? "girlEquip" : "boyEquip", "0:0:0:0");
    const char* showKey = girl ? "girlNewShowIdx" : "boyNewShowIdx";
    const int newest = store->getIntegerForKey(showKey, 0);
    // Reading uses the value up: the newest page is opened once, and a second call can give a
    // different answer.
    store->setIntegerForKey(showKey, 0);
    if (newest != 0 && (newest < 1 || newest > kPages))
        engine::logf(engine::LogLevel::Debug, kTag, "%s: stored %s %d names no page", __func__, showKey, newest);
    return firstPage(newest, equipment);
}

// ---- sliding a whole wardrobe in ----

void P031::autoShowScroll(bool afterExchange) {
    _busy = true;
    Common::sound.play("P031:004");
    const float w = _pageWidth;
    if (!afterExchange) {
        // finishShowScroll goes back to this position, so it must be saved before the strip moves.
        _clothScroll->saveCurrentPosition();
        _clothScroll->runAction(engine::Sequence::createWithTwoActions(
            engine::EaseBackOut::create(engine::MoveBy::create(kSlideInSeconds, Vec2(-kSlidePages * w, 0))),
            engine::CallFunc::create([this] { finishShowScroll(); })));
        return;
    }
    // The old page stays in the window at 0, the new child's wardrobe follows from one width on,
    // and the hidden page moves out to eleven widths. That leaves the tenth place free for the
    // show page.
    _clothScroll->setPositionX(0);
    _showPage->setPositionX(0);
    _clothScroll->saveCurrentPosition();
    _girlWardrobe->setPosition(Vec2(w, 0));
    _boyWardrobe->setPosition(Vec2(w, 0));
    _girlWardrobe->setVisible(girlInFront());
    _boyWardrobe->setVisible(!girlInFront());
    _hidePage->setPositionX((kSlidePages + 2) * w);
    // For this short wait the show page slides out with the previous child's items. Then it is
    // refilled for the new one and placed ten widths along, where the slide ends.
    runActionDelay(kSlideWait, [this, w] {
        _curPage = checkFirstItemIsBlank();
        updateItemByIndex(_showPage, _curPage);
        updateItemByIndex(_hidePage, wrapPage(_curPage + 1));
        _showPage->setPositionX((kSlidePages + 1) * w);
    });
    _clothScroll->runAction(engine::Sequence::createWithTwoActions(
        engine::EaseBackOut::create(engine::MoveBy::create(kSlideInSeconds, Vec2(-(kSlidePages + 1) * w, 0))),
        engine::CallFunc::create([this] {
            // The swipe before may have left the hidden page on the left, while finishShowScroll
            // puts it on the right.
            _hideOnRight = true;
            finishShowScroll();
        })));
}

void P031::finishShowScroll() {
    _girlWardrobe->setVisible(false);
    _boyWardrobe->setVisible(false);
    // The pages and the strip jump back in the same call. The strip returns by as much as the show
    // page moves, so nothing is seen to move, and the next drag starts from small coordinates.
    _showPage->setPositionX(0);
    _hidePage->setPositionX(_pageWidth);
    _clothScroll->restoreSavedPosition(0);
    _busy = false;
}

// ---- turning the pages by hand ----

bool P031::onScrollLayerTouchAble(Node*, KQTouchEvent* event) {
    if (_busy || !event->touch) return false;
    _dragging = true;
    _lastTouch = event->touch->getLocation();
    _scrollOffset = 0;
    // The contents of the hidden page may be out of date, for instance after an item was put on,
    // so each touch has it filled again.
    _nextPrepared = false;
    return true;
}

bool P031::onScrollLayerWillMoveTo(Node*, KQTouchEvent* event) {
    if (!event->touch) return false;
    const Vec2 at = event->touch->getLocation();
    // False once an item has been lifted from this touch; the strip then stays where it is.
    if (_dragging) {
        const float dx = at.x - _lastTouch.x;
        _clothScroll->setPositionX(_clothScroll->getPositionX() + dx);
        _scrollOffset += dx;
        // A full page has gone by within one drag. With a width of 600, an offset of -610 becomes
        // -10 and the pages swap roles. The old page now lies to the left, hence the flipped side;
        // the test below then moves it to the right for the next page.
        if (_scrollOffset <= -_pageWidth) {
            _scrollOffset += _pageWidth;
            _hideOnRight = !_hideOnRight;
            exchangeHideShowItem(1);
        } else if (_scrollOffset >= _pageWidth) {
            _scrollOffset -= _pageWidth;
            _hideOnRight = !_hideOnRight;
            exchangeHideShowItem(-1);
        }
        if (_scrollOffset < 0) {
            if (!_hideOnRight) changeScrollItems(1);
            // Filling a page is done once per side, not on every move event.
            if (!_nextPrepared) {
                _nextPrepared = true;
                updateItemByIndex(_hidePage, wrapPage(_curPage + 1));
            }
        }
        if (_scrollOffset > 0) {
            if (_hideOnRight) changeScrollItems(-1);
            if (!_nextPrepared) {
                _nextPrepared = true;
                updateItemByIndex(_hidePage, wrapPage(_curPage - 1));
            }
        }
    }
    _lastTouch = at;
    return false;
}

void P031::changeScrollItems(int side) {
    // The hidden page now stands for the other neighbour, so what it was filled with no longer
    // fits.
    _nextPrepared = false;
    _hideOnRight = side == 1;
    _hidePage->setPosition(_showPage->getPosition() + Vec2(side == 1 ? _pageWidth : -_pageWidth, 0));
}

// Only the roles and the page number change here. No node moves, so callers have to put the new
// hidden page where it belongs.
void P031::exchangeHideShowItem(int step) {
    _nextPrepared = false;
    std::swap(_showPage, _hidePage);
    _curPage = wrapPage(_curPage + step);
}

// A quick flick needs less distance than a slow drag: 120 units in 200 ms turn the page, while 120
// units in 800 ms slide back.
float P031::releaseThreshold(int64_t elapsedMs) { return elapsedMs >= kSlowDragMs ? kSlowThreshold : kQuickThreshold; }

void P031::onScrollLayerTouchEnded(Node*, KQTouchEvent* event) {
    const float threshold = releaseThreshold(event->elapsedMs);
    if (std::fabs(_scrollOffset) >= threshold)
        autoMoveScroll(_scrollOffset < 0 ? -1 : 1);
    else
        autoMoveScroll(0);
}

void P031::autoMoveScroll(int direction) {
    // Even a plain tap ends here with distance 0, so the room is busy for the length of the
    // settle.
    _busy = true;
    // With a width of 600 and an offset of -200, turning moves the strip by -400 and staying moves
    // it by +200.
    float distance = -_scrollOffset;
    if (direction == -1) distance = -_scrollOffset - _pageWidth;
    if (direction == 1) distance = _pageWidth - _scrollOffset;
    engine::Action* settle = engine::Sequence::createWithTwoActions(
        engine::MoveBy::create(kSettleSeconds, Vec2(distance, 0)), engine::CallFunc::create([this, direction, distance] {
            // The settle's own action may still be listed while its callback runs, so the copies
            // are asked here, not isSettling.
            _busy = isCopyFlying();
            // The signs are opposite: a strip moving left (-1) brings in the next page (+1).
            if (direction != 0) exchangeHideShowItem(-direction);
            // At rest the hidden page is always on the right, the same state finishShowScroll
            // leaves behind.
            _hideOnRight = true;
            _hidePage->setPosition(_showPage->getPosition() + Vec2(_pageWidth, 0));
            if (distance < -kSwingDistance)
                shakeHanger("aniActionL03");
            else if (distance > kSwingDistance)
                shakeHanger("aniActionR03");
        }));
    settle->setTag(kTagSettle);
    _clothScroll->runAction(settle);
}

// A lifted copy and the carousel's settle end at different times; the room is busy until both have.
bool P031::isSettling() const { return _clothScroll->getActionByTag(kTagSettle) != nullptr; }

// Looks through both pages, because a page turn may have swapped the item's page out of view while
// its copy was in the air.
bool P031::isCopyFlying() const {
    for (KQLayer* item : _items)
        if (item->getUserRef()) return true;
    return false;
}

// The settle swaps the pages first, so it is the newly shown page whose hangers swing.
void P031::shakeHanger(const std::string& animation) {
    for (int t = 1; t <= kItemsPerPage; ++t)
        if (KQSkeletonAnimation* hanger = hangerOf(_showPage->getChildByName(itemName(t))))
            hanger->playAnimation(animation, false, 0);
}
