// KQScrollLayer: set-up from the layout's children, extent of travel, pages, drag
// handling (rubber band, flick, spring-back, paged settle) and the pinned background.
#include "toolkit/scroll/kq_scroll_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/scene/director.h"
#include "toolkit/scroll/kq_track_bar.h"

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kPagedDragThreshold = 100;  // a paged drag beyond this changes the page
constexpr float kFlickMinOffset = 30;       // a flick travels more than this...
constexpr int64_t kFlickMaxMs = 299;        // ...within this many milliseconds
constexpr int64_t kFlickTimeBase = 200;     // the flick multiplies its offset by this / ms
constexpr float kOvershoot = 50;            // a flick past an end overshoots it by this
constexpr float kRubberBand = 50;           // past an end a drag step shrinks by 50 / (beyond + 50)
constexpr float kPageMoveTime = 0.3f;
constexpr float kOvershootTime = 0.1f;
constexpr float kSpringBackTime = 0.2f;
constexpr float kResumeDelay = 0.1f;
constexpr float kPageFractionThreshold = 0.05f;  // a strip longer than n pages by this has page n + 1
constexpr float kNoBottomEdge = 99999;
constexpr float kLimitCrossExtent = 10000;  // half the move-able rectangle across the axis
// resumeScroll schedules under this key so that pauseScroll can cancel a resume that has not fired
// yet.
const char* const kResumeKey = "KQScrollLayerResume";

}  // namespace

int KQScrollLayer::s_scheduleNo = 0;

bool compareNodeByPositionX(Node* a, Node* b) { return a->getPositionX() < b->getPositionX(); }

bool compareNodeByPositionY(Node* a, Node* b) { return a->getPositionY() < b->getPositionY(); }

KQScrollLayer::KQScrollLayer() {
    // Only the strip inside the window is shown: items outside it take no touch there. The
    // window is the scroll rectangle in the parent's space, fixed while the strip moves.
    setChildTouchWindow([this](engine::Touch* touch) { return _scrollRect.containsPoint(touchInParent(touch)); });
    setClickAble(false);
    setMoveAble(true);
    setTouchSwallowsTouches(true);
    setMoveEffect(false);
}

KQScrollLayer::~KQScrollLayer() = default;

// Called from the derived constructors, because isHScrollbox is virtual and the base constructor
// would not reach their overrides.
void KQScrollLayer::setScrollAxis(bool horizontal) {
    setHorizontalMove(horizontal);
    setVerticalMove(!horizontal);
}

// ---- set-up ----

bool KQScrollLayer::initWithSubNodes(bool clip) {
    _builtFromSubNodes = true;
    // The window is the layer's own box at rest, in the parent's space. It has to be taken before
    // the strip moves, since the box moves with it.
    _scrollRect = getBoundingBox();
    if (clip) setClipArea(_scrollRect, true);
    _touchRect = _scrollRect;
    setCustomizeTouchRect(_touchRect, true);
    // No item has index -1, so the first setSelectedItem finds nothing to deselect.
    _selectedItem = -1;
    _preSelectedItem = -2;
    _items.clear();

    const bool horizontal = isHScrollbox();
    // A copy is sorted, so the order of the layer's own child list does not change.
    std::vector<Node*> sorted(_children.raw().begin(), _children.raw().end());
    if (horizontal) {
        std::stable_sort(sorted.begin(), sorted.end(), compareNodeByPositionX);
    } else {
        // Positions grow upwards, so the ascending order is reversed to put the topmost child
        // first. Children at equal height therefore come out in the reverse of their child order,
        // while equal x positions keep theirs.
        std::stable_sort(sorted.begin(), sorted.end(), compareNodeByPositionY);
        std::reverse(sorted.begin(), sorted.end());
    }

    Node* prev = nullptr;
    for (size_t i = 0; i < sorted.size(); ++i) {
        Node* child = sorted[i];
        KQBase* base = convertToKQBase(child);
        if (!base) continue;
        Node* next = i + 1 < sorted.size() ? sorted[i + 1] : nullptr;
        // An item must not swallow the touch, or a drag that begins on it would not reach the
        // layer.
        base->setTouchSwallowsTouches(false);
        if (getTouchPriority() != 0) base->setTouchPriority(getTouchPriority() - 1);

        const Rect box = child->getBoundingBox();
        float width, height;
        if (horizontal) {
            // Neighbouring slots meet halfway across the gap. Children spanning 10 to 110 and 130
            // to 230 get slots 0 to 120 and 120 to 230, so widths of 120 and 110; the last slot
            // ends at its child's edge.
            float start = prev ? (prev->getBoundingBox().getMaxX() + box.getMinX()) / 2 : 0;
            float end = next ? (box.getMaxX() + next->getBoundingBox().getMinX()) / 2 : box.getMaxX();
            width = end - start;
            height = _contentSize.height;
        } else {
            // The same split from the top down: in a content height of 300, boxes at 200 to 290
            // and 100 to 180 meet at 190 and get heights of 110 and 90.
            float top = prev ? (prev->getBoundingBox().getMinY() + box.getMaxY()) / 2 : _contentSize.height;
            float bottom = next ? (box.getMinY() + next->getBoundingBox().getMaxY()) / 2 : box.getMinY();
            width = _contentSize.width;
            height = top - bottom;
        }
        // The tag is the item's index. getItem, getItemIndex and onItemClick find the item by it,
        // so a changed tag breaks the look-up.
        child->setTag(static_cast<int>(_items.size()));
        _items.pushBack(KQScrollItem::create(base, width, height));
        prev = child;
    }

    if (horizontal) {
        // The length runs from the layer's origin to the furthest right edge and is scaled into
        // the parent's units, the ones _scrollRect uses. Without items it stays 0.
        float right = 0;
        for (KQScrollItem* item : _items) right = std::max(right, item->getContentNode()->getBoundingBox().getMaxX());
        _contentWidth = right * getScaleX();
        _contentHeight = _scrollRect.size.height;
    } else {
        _contentWidth = _scrollRect.size.width;
        if (_items.size() == 0) {
            // Nothing to scroll: an empty strip, like a horizontal layer without items.
            _contentHeight = 0;
        } else {
            // Starts above any expected edge so that the first item's bottom replaces it. A window
            // 300 high whose lowest item ends at -500, at scale 1, gives a content height of 800.
            float bottom = kNoBottomEdge;
            for (KQScrollItem* item : _items)
                bottom = std::min(bottom, item->getContentNode()->getBoundingBox().getMinY());
            _contentHeight = _scrollRect.size.height - bottom * getScaleY();
        }
    }

    // The resting position is the origin of all travel: both limits and the page numbers are
    // measured from it. The page count comes last because it needs the window and the content
    // length.
    _firstPagePosition = getPosition();
    computePageCount();
    return true;
}

void KQScrollLayer::computePageCount() {
    const float length = scrollLength();
    const float content = contentLength();
    if (!(length > 0)) {
        // No window to divide by: one page when there is anything to show.
        _pageCount = content > 0 ? 1 : 0;
    } else {
        // The number of windows the content fills, with a small remainder forgiven: in a window of
        // 400, content of 1210 is 3.025 windows and makes 3 pages, while 1230 is 3.075 and makes
        // 4. Content shorter than a twentieth of the window makes none.
        const float r = content / length;
        const float whole = std::floor(r);
        _pageCount = std::max(0.0f, whole + (r - whole > kPageFractionThreshold ? 1 : 0));
    }
    _currentPage = 0;
    _prevPage = 0;
    // Lets loadFirstPageOnce show a page again after the strip has been set up anew.
    _firstPageLoaded = false;
}

void KQScrollLayer::lockLayerJsonBackground() {
    if (!hasProtectedNode()) return;
    _pinBackground = true;
    // Clearing this makes the next pinBackground place the background even if the transform has
    // not changed since the last pin.
    _pinned = false;
    scheduleUpdate();
}

void KQScrollLayer::setScrollRect(const Rect& rect) {
    _scrollRect = rect;
    // The clipping state is read before setClipArea and put back after it, so a new rectangle does
    // not switch clipping on or off.
    const bool clip = isClipAreaEnabled();
    setClipArea(rect, true);
    setClipEnabled(clip);
    _touchRect = rect;
    setCustomizeTouchRect(rect, true);
    // An offset and time of 0 cannot count as a flick, so this only brings the strip back within
    // its limits or, in paged mode, to the current page. The page count is not recomputed here.
    updateScrollPosition(0, 0);
}

void KQScrollLayer::resetScrollRectWithBoundingBox() {
    // Must come before setScrollRect, which settles the strip against limits that start from this
    // position.
    _firstPagePosition = getPosition();
    setScrollRect(getBoundingBox());
}

void KQScrollLayer::setScrollFirstLastSpace(float first, float last) {
    _firstSpace = first;
    _lastSpace = last;
    updateScrollPosition(0, 0);
}

// Replaces the measured length along the scroll axis only. The limits follow at once because they
// are computed on each call, but the page count and the position stay as they are.
void KQScrollLayer::setScrollContentLength(float length) {
    if (isHScrollbox())
        _contentWidth = length;
    else
        _contentHeight = length;
}

void KQScrollLayer::setBackground(KQBase* background, float x, float y) {
    if (_background) _background->removeFromParentAndCleanup(true);
    _background.reset();
    Node* node = background ? background->nodeInstance() : nullptr;
    if (!node) return;
    // Removed without cleanup, so what runs on the node survives the change of parent.
    if (node->getParent()) node->removeFromParentAndCleanup(false);
    node->setPosition(x, y);
    addChild(node, kBackgroundZOrder);
    _background = node;
}

KQBase* KQScrollLayer::getBackground() const { return _background ? convertToKQBase(_background.get()) : nullptr; }

// Switching the animation off also stops dragging. Pages then change by a jump, wrap round at the
// ends, and updateScrollPosition does nothing.
void KQScrollLayer::setIsPageScrollAni(bool animated) {
    _pageScrollAni = animated;
    setMoveAble(animated);
}

void KQScrollLayer::setLimitScroll(bool on, float before, float after) {
    _limitScroll = on;
    if (!on) {
        setMoveAbleRect(Rect::ZERO);
        return;
    }
    // With limits of -600 and 0, before 20 and after 30, the rectangle starts at -620 and is 650
    // long, so it ends at 30. It is computed once: call this again after the content length, the
    // window or the end spaces change.
    const float lo = getMinPosition() - before;
    const float extent = getMaxPosition() - getMinPosition() + before + after;
    if (isHScrollbox())
        setMoveAbleRect(Rect(lo, -kLimitCrossExtent, extent, 2 * kLimitCrossExtent));
    else
        setMoveAbleRect(Rect(-kLimitCrossExtent, lo, 2 * kLimitCrossExtent, extent));
}

void KQScrollLayer::pauseScroll() {
    // A resume still waiting would switch the drag back on behind the pause.
    unschedule(kResumeKey);
    _scrollPaused = true;
    setHorizontalMove(false);
    setVerticalMove(false);
    setEnabled(false, false);
}

void KQScrollLayer::resumeScroll() {
    // Until the timer fires the layer still counts as paused, so a drag that ends in between does
    // not settle the strip.
    scheduleOnce(
        [this](float) {
            _scrollPaused = false;
            setScrollAxis(isHScrollbox());
            setEnabled(true, false);
        },
        kResumeDelay, kResumeKey);
}

// ---- extent of travel ----

float KQScrollLayer::getMinPosition() const {
    // The last page of a horizontal strip lies at the minimum: from 0, content of 1000 in a window
    // of 400 with a last space of 20 gives -620. Content shorter than the window leaves only the
    // spaces to travel. A vertical strip has its first page here instead.
    if (isHScrollbox()) {
        const float x = _firstPagePosition.x;
        return std::min(x, x - (_contentWidth - _scrollRect.size.width)) - _lastSpace;
    }
    return _firstPagePosition.y - _firstSpace;
}

float KQScrollLayer::getMaxPosition() const {
    // The mirror of getMinPosition: the first page's end when horizontal, the last page's end when
    // vertical. The first space belongs to the first page in both.
    if (isHScrollbox()) return _firstPagePosition.x + _firstSpace;
    const float y = _firstPagePosition.y;
    return std::max(y, y + (_contentHeight - _scrollRect.size.height)) + _lastSpace;
}

Vec2 KQScrollLayer::getLastPagePosition() const {
    if (isHScrollbox()) return Vec2(getMinPosition(), getPositionY());
    return Vec2(getPositionX(), getMaxPosition());
}

float KQScrollLayer::getPageFromPosition(const Vec2& position) const {
    const float length = scrollLength();
    // Without pages the clamp below would give page -1.
    if (!(length > 0) || _pageCount <= 0) return 0;
    // The page is a fraction: with a window of 400, a horizontal strip moved 600 to the left is at
    // page 1.5. Only the upper end is clamped, so a strip pulled back before its first page gives
    // a negative number.
    float page = isHScrollbox() ? (_firstPagePosition.x - position.x) / length
                                : (position.y - _firstPagePosition.y) / length;
    if (page >= _pageCount) page = _pageCount - 1;
    return page;
}

// In paged mode this is the page last shown, whatever the drag has done to the strip since;
// otherwise it is the fraction read from the position.
float KQScrollLayer::getCurrentPage() { return _pageScroll ? _currentPage : getPageFromPosition(getPosition()); }

int KQScrollLayer::getCurrentPageFirstItem() {
    int first, last;
    float position;
    getPageItems(getCurrentPage(), first, last, position);
    return first;
}

// Includes the slot of index itself and a spacing after each item. A negative index gives 0 and
// one past the end stops at the last item. The sum is unscaled, so callers multiply by the scale.
float KQScrollLayer::slotSum(int index) const {
    float sum = 0;
    const int end = std::min(index, getItemCount() - 1);
    for (int i = 0; i <= end; ++i) {
        KQScrollItem* item = _items.at(static_cast<size_t>(i));
        sum += (isHScrollbox() ? item->getWidth() : item->getHeight()) + _spacing;
    }
    return sum;
}

// Finds the items that begin and end a page, and the page's position before showPage applies the
// axis sign. With a window of 300 and four items of 150 without spacing, page 1 begins at item 2,
// ends at item 3 and has an offset of 300. Without items, first and last are both -1.
void KQScrollLayer::getPageItems(float page, int& first, int& last, float& position) {
    const bool horizontal = isHScrollbox();
    const float window = scrollLength();
    const float scale = horizontal ? getScaleX() : getScaleY();
    // Taking 1 off lets an item that stops up to one unit short of the page's end still count as
    // its last.
    const float end = window * (page + 1) - 1;
    const int count = getItemCount();
    first = -1;
    last = count - 1;
    // With no item to start the page, the page's own offset (the first page for none).
    position = window * std::max(page, 0.0f);
    float withSpacing = 0, withoutSpacing = 0;
    bool lastFound = false;
    for (int i = 0; i < count; ++i) {
        KQScrollItem* item = _items.at(static_cast<size_t>(i));
        const float extent = (horizontal ? item->getWidth() : item->getHeight()) * scale;
        const float slot = ((horizontal ? item->getWidth() : item->getHeight()) + _spacing) * scale;
        withSpacing += slot;
        withoutSpacing += extent;
        // An item starts the page once more than half of it lies past the page's beginning. This
        // test leaves the spacing out of the sum, but the position includes it, so the strip stops
        // at the item's real slot.
        if (first < 0 && withoutSpacing - window * page > extent / 2) {
            first = i;
            position = withSpacing - slot;
        }
        if (!lastFound && end <= withSpacing) {
            last = i;
            lastFound = true;
        }
    }
    // A page beyond all items falls back to the last one but keeps the page's own offset as its
    // position.
    if (first < 0 && count > 0) first = count - 1;
    if (count == 0) position = 0;
    // The first-page position is folded in with the sign showPage will undo: with a first x of 20
    // and an offset of 300 this is 280, and the target -280 lies 300 left of 20.
    position += horizontal ? -_firstPagePosition.x : _firstPagePosition.y;
}

// ---- pages ----

void KQScrollLayer::showPage(float page, bool asyncLoad, bool animated) {
    // With animation a page outside the range is clamped, without it the pages wrap round. Of 3
    // pages, page 3 becomes 2 or 0, and page -1 becomes 0 or 2.
    if (_pageCount <= 0) {
        page = 0;  // no page to show: stay on the first-page position
    } else if (page < 0) {
        page = _pageScrollAni ? 0 : _pageCount - 1;
    } else if (page >= _pageCount) {
        page = _pageScrollAni ? _pageCount - 1 : 0;
    }
    _currentPage = page;

    int first, last;
    float position;
    getPageItems(page, first, last, position);
    // Loading is requested before the move so that the page's items are visible while they slide
    // in.
    if (_lazyLoad) lazyLoadPage(page, asyncLoad);

    const bool horizontal = isHScrollbox();
    const Vec2 target = withAxis(getPosition(), horizontal ? -position : position);
    if (!_pageScrollAni || !animated) {
        // A move still under way would carry the strip off the page shown.
        stopActionByTag(kScrollActionTag);
        setPosition(target);
        doEventScrollStoped(this);
    } else {
        runScrollAction(engine::Sequence::create(
            engine::EaseSineOut::create(engine::MoveTo::create(kPageMoveTime, target)),
            engine::CallFunc::create([this] { doEventScrollStoped(this); }), nullptr));
    }

    // The page change is reported at once, even while an animated move is still running; the stop
    // event of such a move follows when it ends. Showing the same page again reports no change.
    if (_currentPage != _prevPage) {
        if (_trackBar) _trackBar->setSelectIndex(static_cast<int>(_currentPage));
        if (_onPageChange) _onPageChange(this, static_cast<int>(_currentPage), static_cast<int>(_prevPage));
    }
    _prevPage = _currentPage;
    _firstPageLoaded = true;
}

void KQScrollLayer::showCurrPage(bool animated) { showPage(getCurrentPage(), true, animated); }

// In free scrolling the current page can be a fraction, so from 1.5 this goes to 2.5.
void KQScrollLayer::showNextPage() { showPage(getCurrentPage() + 1, true, true); }

void KQScrollLayer::showPrevPage() { showPage(getCurrentPage() - 1, true, true); }

// With no pages this asks for page -1, which showPage turns into page 0.
void KQScrollLayer::showLast(bool asyncLoad, bool animated) { showPage(_pageCount - 1, asyncLoad, animated); }

void KQScrollLayer::loadFirstPageOnce(bool asyncLoad, bool animated) {
    if (!_firstPageLoaded) showPage(_currentPage, asyncLoad, animated);
}

void KQScrollLayer::showPageAndHideOther(float page) {
    showPage(page, _lazyLoad, false);
    int first, last;
    float position;
    // Uses _currentPage rather than the argument, because showPage may have clamped or wrapped it.
    getPageItems(_currentPage, first, last, position);
    for (int i = 0; i < getItemCount(); ++i)
        if (i < first || i > last) _items.at(static_cast<size_t>(i))->getContentNode()->setVisible(false);
}

void KQScrollLayer::lazyLoadPage(float page, bool async) {
    if (_items.size() == 0) return;
    int first, last, unusedFirst, unusedLast;
    float position;
    // The range runs from the first item of the page before to the last item of the page after, so
    // page 1 of 3 loads pages 0 to 2. At either end the page itself stands in for the neighbour it
    // lacks.
    getPageItems(page <= 0 ? page : page - 1, first, unusedLast, position);
    getPageItems(page >= _pageCount - 1 ? page : page + 1, unusedFirst, last, position);
    for (int i = 0; i < getItemCount(); ++i) {
        KQScrollItem* item = _items.at(static_cast<size_t>(i));
        if (i >= first && i <= last) {
            item->getContentBase()->loadSpriteTexture(async);
            item->getContentNode()->setVisible(true);
        } else {
            // Hidden only: its textures stay loaded for a quick way back.
            item->getContentNode()->setVisible(false);
        }
    }
}

// All scroll moves share one tag, so a new one replaces the last and a touch can stop it.
void KQScrollLayer::runScrollAction(engine::Action* action) {
    stopActionByTag(kScrollActionTag);
    action->setTag(kScrollActionTag);
    runAction(action);
}

// ---- settling ----

void KQScrollLayer::updateScrollPosition(float offset, int64_t ms) {
    // Settles the strip after a drag of offset that took ms milliseconds. Paged mode turns it into
    // a page change; otherwise the strip flicks on, springs back or stays where it is.
    if (!_pageScrollAni) return;
    const bool horizontal = isHScrollbox();
    if (_pageScroll) {
        // Dragging left leads to the next page of a horizontal strip, dragging up to the next of a
        // vertical one. A drag of exactly 100 is not enough and slides back to the current page.
        const bool forward = horizontal ? offset < -kPagedDragThreshold : offset > kPagedDragThreshold;
        const bool backward = horizontal ? offset > kPagedDragThreshold : offset < -kPagedDragThreshold;
        if (forward)
            showNextPage();
        else if (backward)
            showPrevPage();
        else
            showCurrPage(true);
        return;
    }

    const float lo = getMinPosition();
    const float hi = getMaxPosition();
    const float c = axisOf(getPosition());
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const float screen = horizontal ? win.width : win.height;
    const Vec2 here = getPosition();
    auto moveTo = [&](float duration, float to) { return engine::MoveTo::create(duration, withAxis(here, to)); };
    auto stopped = [this] { return engine::CallFunc::create([this] { doEventScrollStoped(this); }); };

    engine::Action* action = nullptr;
    float final = c;
    // The lower bound on ms keeps the division below from dividing by zero and lets calls with a
    // time of 0 pass on to the spring-back.
    if (ms >= 1 && ms <= kFlickMaxMs && std::fabs(offset) > kFlickMinOffset) {
        // Whole-number division: 60 ms gives 3, 150 ms gives 1, and more than 200 ms gives 0,
        // which leaves the target at the present position.
        const int64_t q = kFlickTimeBase / ms;
        float target = c + offset * static_cast<float>(q);
        target = engine::clampf(target, lo - screen, hi + screen);
        // From -500 with a minimum of -600, an offset of -100 in 50 ms aims at -900. The strip
        // runs to -650 and then eases back to -600.
        if (target < lo || target > hi) {
            const float end = target < lo ? lo : hi;
            const float over = target < lo ? lo - kOvershoot : hi + kOvershoot;
            // A limited strip may not overshoot, so an empty delay takes that step's place and the
            // sequence keeps its shape.
            engine::FiniteTimeAction* first =
                _limitScroll ? static_cast<engine::FiniteTimeAction*>(engine::DelayTime::create(0))
                             : engine::EaseSineIn::create(moveTo(kOvershootTime, over));
            action = engine::Sequence::create(first, engine::EaseSineOut::create(moveTo(kPageMoveTime, end)),
                                              stopped(), nullptr);
            final = end;
        } else {
            action = engine::Sequence::create(engine::EaseSineOut::create(moveTo(kPageMoveTime, target)), stopped(),
                                              nullptr);
            final = target;
        }
    } else if (c < lo || c > hi) {
        final = c < lo ? lo : hi;
        action = engine::Sequence::create(engine::EaseSineOut::create(moveTo(kSpringBackTime, final)), stopped(),
                                          nullptr);
    }

    // Loads around the place where the strip will come to rest, not where it is now, before the
    // move begins.
    if (_lazyLoad) lazyLoadPage(getPageFromPosition(withAxis(here, final)), true);
    if (action)
        runScrollAction(action);
    else
        doEventScrollStoped(this);
}

void KQScrollLayer::doEventScrollStoped(Node*) {
    if (_onScrollStoped) _onScrollStoped(this);
}

// ---- items and selection ----

KQScrollItem* KQScrollLayer::getItem(int index) const {
    if (index < 0 || index >= getItemCount()) return nullptr;
    return _items.at(static_cast<size_t>(index));
}

// Relies on the tag alone: a node from elsewhere whose tag is within range yields the item with
// that index.
KQScrollItem* KQScrollLayer::getItem(Node* node) const { return node ? getItem(node->getTag()) : nullptr; }

int KQScrollLayer::getItemIndex(Node* node) const { return node ? node->getTag() : -1; }

// The old item is deselected first, so choosing the same index again leaves it selected. An index
// without an item, such as -1, clears the selection but is still stored.
void KQScrollLayer::setSelectedItem(int index) {
    _preSelectedItem = _selectedItem;
    if (KQScrollItem* old = getItem(_selectedItem)) old->getContentBase()->setIsSelected(false);
    _selectedItem = index;
    if (KQScrollItem* item = getItem(index)) item->getContentBase()->setIsSelected(true);
}

void KQScrollLayer::onItemClick(Node* node, KQTouchEvent* event) {
    // Items slide out of the window with the strip, so a click counts only where the touch lies
    // inside the window.
    if (!event || !event->touch || !_touchRect.containsPoint(touchInParent(event->touch))) return;
    // The selection changes before the callback runs, so the callback already sees the new item.
    if (_selectOnClick && node) setSelectedItem(node->getTag());
    if (_onItemClick) _onItemClick(node, event);
}

// The bar gets the count, index and visibility as they are now. Later page changes update its
// index only, so set it again after the page count changes.
void KQScrollLayer::setPageChangedTrackbar(KQTrackBar* bar) {
    _trackBar = bar;
    if (!bar) return;
    bar->setCount(static_cast<int>(_pageCount));
    bar->setSelectIndex(static_cast<int>(_currentPage));
    bar->setVisible(_pageCount > 1);
}

KQTrackBar* KQScrollLayer::getPageChangedTrackbar() const { return _trackBar.get(); }

// ---- touch handling ----

Vec2 KQScrollLayer::touchInParent(engine::Touch* touch) const {
    // The parent's space stands still while the strip moves, so points from different moments of
    // one drag can be compared. Without a parent the touch's own location is used.
    return _parent ? _parent->convertTouchToNodeSpace(touch) : touch->getLocation();
}

bool KQScrollLayer::containsTouchLocation(engine::Touch* touch) {
    if (!touch) return false;
    if (isCustomizeTouchRectSet()) {
        // The rectangle is the window in the parent's space: it stays while the strip moves.
        Vec2 p = isCustomizeTouchRectInNodeSpace() ? touchInParent(touch) : touch->getLocation();
        return getCustomizeTouchRect().containsPoint(p);
    }
    return getContentRectInNode().containsPoint(convertTouchToNodeSpace(touch));
}

bool KQScrollLayer::doEventTouchAble(Node* node, KQTouchEvent* event) {
    // A touch catches a strip that is still moving. The stopped sequence never reaches its last
    // step, so that move sends no stop event.
    stopActionByTag(kScrollActionTag);
    if (event && event->touch) _lastTouchPoint = touchInParent(event->touch);
    return KQLayer::doEventTouchAble(node, event);
}

bool KQScrollLayer::doEventWillMoveTo(Node* node, KQTouchEvent* event) {
    if (!_limitScroll && event && event->touch) {
        const Vec2 point = touchInParent(event->touch);
        // The travel since the last step, not since the touch began, which is why the point is
        // stored even while the strip is within its limits.
        const float d = axisOf(point) - axisOf(_lastTouchPoint);
        _lastTouchPoint = point;
        const float c = axisOf(getPosition());
        const float lo = getMinPosition(), hi = getMaxPosition();
        if (c < lo || c > hi) {
            const float beyond = c - (c < lo ? lo : hi);
            // The further out, the stiffer: 50 past a minimum of -600, a step of -20 is multiplied
            // by 50 / 100, so the strip goes from -650 to -660 only. The event is changed before
            // the base class handles it.
            event->position = withAxis(event->position, c + d * kRubberBand / (std::fabs(beyond) + kRubberBand));
        }
    }
    return KQLayer::doEventWillMoveTo(node, event);
}

void KQScrollLayer::doEventMoveEnded(Node* node, KQTouchEvent* event) {
    KQLayer::doEventMoveEnded(node, event);
    // A pause or disabling during the drag leaves the strip where it is, without settling.
    if (!event || !isEnabled() || _scrollPaused) return;
    updateScrollPosition(axisOf(event->offsetInParent), event->elapsedMs);
}

// ---- engine steps ----

void KQScrollLayer::onEnter() {
    KQLayer::onEnter();
    // Entering the scene again keeps the page already shown, unless the page count was recomputed
    // meanwhile.
    loadFirstPageOnce(true, false);
}

void KQScrollLayer::onExit() { KQLayer::onExit(); }

void KQScrollLayer::update(float dt) {
    KQLayer::update(dt);
    if (_pinBackground) pinBackground();
}

void KQScrollLayer::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    // Scroll moves run after the frame's updates; the background catches up before drawing.
    if (_pinBackground) pinBackground();
    KQLayer::visit(renderer, parentTransform, parentFlags);
}

void KQScrollLayer::pinBackground() {
    if (!hasProtectedNode()) return;
    const engine::Mat4& transform = getNodeToParentTransform();
    // This runs from both update and visit, so an unchanged transform and window end it early.
    if (_pinned && transform == _pinnedTransform && _scrollRect == _pinnedScrollRect) return;
    _pinned = true;
    _pinnedTransform = transform;
    _pinnedScrollRect = _scrollRect;
    const Vec2 centre(_scrollRect.getMidX(), _scrollRect.getMidY());
    // The background is a child of the moving layer, so it has to move against it: at scale 1, a
    // strip shifted 300 to the left needs the background 300 further right in the layer's own
    // space.
    const Vec2 local = getParentToNodeTransform().transformPoint(centre);
    for (Node* child : getProtectedNode()->getChildren())
        if (child->getTag() == kPinnedBackgroundTag) child->setPosition(local);
}
