// KQScrollLayer: item lists built in code, and the animated insertion and removal of
// single items.
#include <algorithm>
#include <memory>

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "toolkit/scroll/kq_scroll_layer.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

// Holds a node for a timer and lets go of it through the auto-release pool: the timer may
// be destroyed inside the scheduler, where a node's destructor must not run.
class TimerHold {
public:
    // Takes its own reference, so the node outlives a pending timer whatever parent or list lets
    // go of it. A null node is accepted.
    explicit TimerHold(Node* node) : _node(node) {
        if (_node) _node->retain();
    }
    ~TimerHold() { drop(); }
    // A copy would release twice for one retain, so the timer lambda shares a single holder
    // through shared_ptr.
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;
    Node* get() const { return _node; }
    // Clearing the pointer makes a second call harmless: the timer drops the node itself and the
    // destructor then finds nothing to release.
    void drop() {
        if (_node) _node->autorelease();
        _node = nullptr;
    }

private:
    Node* _node;
};

// The counter is shared by all scroll layers and raised before use, so overlapping insertions and
// removals get different timer keys.
std::string timerKey(const char* prefix) {
    std::string key = prefix;
    KQUtils::stringAddInt(key, ++KQScrollLayer::s_scheduleNo, 1);
    return key;
}

// Saves the new position of an item that slid to make or close a gap.
engine::CallFuncN* savePosition() {
    // Runs as the last step of a slide's sequence, so the position saved is the final one, not one
    // from midway.
    return engine::CallFuncN::create([](Node* node) {
        if (KQBase* base = KQBase::convertToKQBase(node)) base->saveCurrentPosition();
    });
}

// The click of an item built in code goes to the scroll layer that holds it at that time.
void clickInParentScrollLayer(Node* node, KQTouchEvent* event) {
    if (auto* layer = dynamic_cast<KQScrollLayer*>(node ? node->getParent() : nullptr))
        layer->onItemClick(node, event);
}

}  // namespace

void KQScrollLayer::setSpriteItemSelectedSuffix(const std::string& normal, const std::string& selected) {
    _itemSuffixNormal = normal;
    _itemSuffixSelected = selected;
}

bool KQScrollLayer::initWithItems(const engine::Vector<KQScrollItem>& items, const Rect& scrollRect,
                                  const Rect* touchRect, bool lazyLoad, uint8_t effectOpacity,
                                  const engine::Color3B& effectColor, bool clickAble, bool itemTouchRect, bool clip,
                                  float spacing, float startOffset) {
    _builtFromSubNodes = false;
    _scrollRect = scrollRect;
    _touchRect = touchRect ? *touchRect : scrollRect;
    _lazyLoad = lazyLoad;
    _selectedItem = -1;
    _preSelectedItem = -2;
    setCustomizeTouchRect(_touchRect, true);
    // Negative spacing becomes 0, which also selects the branch below that leaves the items'
    // anchors alone.
    _spacing = spacing < 0 ? 0 : spacing;

    const bool effectOff = effectOpacity == 255 && effectColor == engine::Color3B::WHITE;
    if (_selectOnClick) clickAble = true;

    // getItems() returns this very list, so a caller may pass it back to lay the items out again.
    if (&items != &_items) _items = items;
    // The items hold their contents, so the contents outlive this.
    removeAllChildrenWithCleanup(true);
    if (_items.size() == 0) return true;

    if (clip) setClipArea(_scrollRect, true);

    const bool horizontal = isHScrollbox();
    // y grows upwards, so a vertical strip starts at the top edge and its cursor falls. With a top
    // edge of 600 and a start offset of 10 it begins at 590; an item 100 high with spacing 5 moves
    // it to 485.
    float cursor = horizontal ? startOffset + _scrollRect.getMinX() : _scrollRect.getMaxY() - startOffset;
    _contentWidth = horizontal ? 0 : _scrollRect.size.width;
    _contentHeight = horizontal ? _scrollRect.size.height : 0;

    for (size_t i = 0; i < _items.size(); ++i) {
        KQScrollItem* item = _items.at(i);
        Node* content = item->getContentNode();
        KQBase* base = item->getContentBase();
        const float width = item->getWidth(), height = item->getHeight();
        float offset = 0;
        if (horizontal) {
            // With spacing the anchor moves to the left edge and the content sits right at the
            // cursor. Without it the anchor stays and the position makes up for it: width 100,
            // anchor 0.5 and cursor 20 give x 70.
            if (_spacing > 0)
                content->setAnchorPoint(Vec2(0, content->getAnchorPoint().y));
            else
                offset = width * content->getAnchorPoint().x;
            content->setPosition(cursor + offset, content->getPositionY());
            cursor += width + _spacing;
            // The last item's spacing counts too: three items of 100 with spacing 10 make 330, the
            // same sum refreshScrollContent produces.
            _contentWidth += width + _spacing;
        } else {
            if (_spacing > 0)
                content->setAnchorPoint(Vec2(content->getAnchorPoint().x, 1));
            else
                offset = height * (1 - content->getAnchorPoint().y);
            // The offset is measured from the top edge: height 80 with anchor y 0.25 puts the
            // content 60 below the cursor.
            content->setPosition(content->getPositionX(), cursor - offset);
            cursor -= height + _spacing;
            _contentHeight += height + _spacing;
        }

        // The tag is the item's index in the list. Insertion and removal renumber later items to
        // keep this true, and removal by node depends on it.
        content->setTag(static_cast<int>(i));
        // Must follow the positioning above, so that the saved properties hold the place in the
        // strip.
        base->saveCurrentProperties();
        base->setTouchSwallowsTouches(false);
        if (getTouchPriority() != 0) base->setTouchPriority(getTouchPriority() - 1);
        base->setClickAble(clickAble);
        if (effectOff) {
            base->noClickMoveEffect();
        } else {
            base->setEffectOpacity(effectOpacity);
            base->setEffectColor(effectColor);
        }
        if (!_itemSuffixNormal.empty()) base->setSelectedSpriteSuffix(_itemSuffixNormal, _itemSuffixSelected, false);
        if (itemTouchRect && base->getKQInstanceType() == KQ_INSTANCE_LAYER) {
            const Vec2& at = content->getPosition();
            if (horizontal)
                base->setCustomizeTouchRect(Rect(-offset, _touchRect.getMinY() - at.y, width, _touchRect.size.height),
                                            true);
            else
                base->setCustomizeTouchRect(Rect(_touchRect.getMinX() - at.x, -offset, _touchRect.size.width, height),
                                            true);
        }
        if (clickAble) base->setOnClick(clickInParentScrollLayer);
        // A node can have only one parent, so it is detached before being added. Skipping the
        // cleanup keeps its running actions and timers.
        if (content->getParent()) content->removeFromParentAndCleanup(false);
        addChild(content);
    }

    // Item extents are unscaled, so the layer's scale is applied once after the loop, before the
    // page count is computed from the lengths.
    _contentWidth *= getScaleX();
    _contentHeight *= getScaleY();
    computePageCount();
    return true;
}

// Sums the whole list again instead of adjusting the old length, so overlapping insertions and
// removals cannot leave a wrong total. The settle with zero offset and time then lets the strip
// adapt to the new length.
void KQScrollLayer::refreshScrollContent() {
    float sum = 0;
    for (KQScrollItem* item : _items) sum += (isHScrollbox() ? item->getWidth() : item->getHeight()) + _spacing;
    if (isHScrollbox())
        _contentWidth = sum * getScaleX();
    else
        _contentHeight = sum * getScaleY();
    if (!_scrollPaused) updateScrollPosition(0, 0);
}

// The list and tags change at once, while the content node joins the layer only when the timer
// fires after delay + duration. Until then the later items slide to open the gap. A null item
// returns zero and never calls done.
Vec2 KQScrollLayer::insertItem(int index, KQScrollItem* item, float duration, const DoneCallback& done, float delay) {
    if (!item) {
        KQUtils::logDebug(__func__, "no item");
        return Vec2::ZERO;
    }
    // Out-of-range indexes are clamped: with 5 items, -3 inserts at the front and 99 appends.
    index = std::max(0, std::min(index, getItemCount()));
    _items.insert(static_cast<size_t>(index), item);
    auto hold = std::make_shared<TimerHold>(item->getContentNode());
    Node* content = hold->get();

    const bool horizontal = isHScrollbox();
    Vec2 base;
    if (horizontal)
        base = _builtFromSubNodes ? Vec2::ZERO : Vec2(_scrollRect.getMinX(), 0);
    else
        base = _builtFromSubNodes ? Vec2(0, _contentSize.height) : Vec2(0, _scrollRect.getMaxY());

    // Earlier items take their spacing too, as the layout and the removal give them.
    float before = index > 0 ? slotSum(index - 1) : 0;
    // The target takes off half the scaled size at the ends, so the first and last items lie flush
    // with the strip's ends; others are centred in their slot. With base 0, 220 before it, width
    // 100 and scaled width 80, a last item goes to 280 and a middle one to 270.
    const float w = item->getWidth(), h = item->getHeight();
    const engine::Size scaled = item->getContentBase()->getContentScaleSize();
    Vec2 target;
    if (index == 0)
        target = Vec2(base.x + scaled.width / 2, base.y - scaled.height / 2);
    else if (index == getItemCount() - 1)
        target = Vec2(base.x + before + w - scaled.width / 2, base.y - before - h + scaled.height / 2);
    else
        target = Vec2(base.x + before + w / 2, base.y - before - h / 2);
    if (horizontal)
        target.y = content->getPositionY();
    else
        target.x = content->getPositionX();

    content->setTag(index);
    const Vec2 shift = horizontal ? Vec2(w + _spacing, 0) : Vec2(0, -(h + _spacing));
    // The new item is already in the list, so the items to move start one past it.
    for (int i = index + 1; i < getItemCount(); ++i) {
        Node* later = _items.at(static_cast<size_t>(i))->getContentNode();
        later->setTag(later->getTag() + 1);
        later->runAction(engine::Sequence::create(engine::DelayTime::create(delay),
                                                  engine::MoveBy::create(duration, shift), savePosition(), nullptr));
    }

    scheduleOnce(
        [this, hold, target, horizontal, done](float) {
            Node* node = hold->get();
            if (!node) return;
            // A node already in this layer is only repositioned; one held by another parent is
            // detached first.
            if (node->getParent() != this) {
                if (node->getParent()) node->removeFromParentAndCleanup(false);
                addChild(node);
            }
            // The cross-axis coordinate is read again here, so a change made during the delay is
            // kept.
            node->setPosition(horizontal ? Vec2(target.x, node->getPositionY())
                                         : Vec2(node->getPositionX(), target.y));
            if (KQBase* kq = convertToKQBase(node)) kq->saveCurrentPosition();
            hold->drop();
            // Runs before done, so the callback sees the new content length.
            refreshScrollContent();
            if (done) done(this);
        },
        delay + duration, timerKey("scrollInsertItemKey"));
    return target;
}

Vec2 KQScrollLayer::addItem(KQScrollItem* item, float duration, const DoneCallback& done, float delay) {
    return insertItem(getItemCount(), item, duration, done, delay);
}

// An index outside the list does nothing, and done is not called. Later items are renumbered and
// start sliding at once, but the content length shrinks only when the timer fires.
void KQScrollLayer::removeItem(int index, float duration, bool removeContent, const DoneCallback& done) {
    KQScrollItem* item = getItem(index);
    if (!item) return;
    engine::RefPtr<KQScrollItem> keep(item);
    const bool horizontal = isHScrollbox();
    const Vec2 shift = horizontal ? Vec2(-(item->getWidth() + _spacing), 0) : Vec2(0, item->getHeight() + _spacing);
    for (int i = index + 1; i < getItemCount(); ++i) {
        Node* later = _items.at(static_cast<size_t>(i))->getContentNode();
        later->setTag(later->getTag() - 1);
        later->runAction(engine::Sequence::create(engine::MoveBy::create(duration, shift), savePosition(), nullptr));
    }
    // With removeContent false the node leaves the list but keeps its parent, and the caller
    // decides what becomes of it.
    if (removeContent) item->getContentNode()->removeFromParent();
    _items.erase(static_cast<size_t>(index));

    scheduleOnce(
        [this, done](float) {
            refreshScrollContent();
            if (done) done(this);
        },
        duration, timerKey("scrollRemoveItemKey"));
}

// A null item becomes -1, which the index version ignores.
void KQScrollLayer::removeItem(KQScrollItem* item, float duration, bool removeContent, const DoneCallback& done) {
    removeItem(item ? static_cast<int>(_items.getIndex(item)) : -1, duration, removeContent, done);
}

// The tag is used as the index without a check, so the node must be the content of an item in this
// list.
void KQScrollLayer::removeItem(Node* node, float duration, bool removeContent, const DoneCallback& done) {
    removeItem(node ? node->getTag() : -1, duration, removeContent, done);
}
