#pragma once
// KQScrollLayer: the framework layer holding one long strip of items that the child drags
// along one axis, in free mode (flick, rubber band past the ends, spring-back) or paged
// mode (one page per drag). It keeps a background pinned behind the moving strip, can
// load only the pages around the current one, reports item clicks, page changes and the
// end of every scroll movement, and takes item lists built in code with animated
// insertion and removal. KQHScrollLayer and KQVScrollLayer are the two directions.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/scroll/kq_scroll_item.h"

class KQTrackBar;

// Order two nodes by ascending x or y of their positions.
bool compareNodeByPositionX(engine::Node* a, engine::Node* b);
bool compareNodeByPositionY(engine::Node* a, engine::Node* b);

class KQScrollLayer : public KQLayer {
public:
    using ItemClickCallback = std::function<void(engine::Node*, KQTouchEvent*)>;
    // The layer, the new page and the old page.
    using PageChangeCallback = std::function<void(KQScrollLayer*, int, int)>;
    using ScrollStopedCallback = std::function<void(KQScrollLayer*)>;
    using DoneCallback = std::function<void(KQScrollLayer*)>;

    // Tag of every scroll move the layer runs on itself.
    static constexpr int kScrollActionTag = 3101;
    // Tag of the background children in the protected node that stay centred.
    static constexpr int kPinnedBackgroundTag = 32020;
    // Local z order of the background set by setBackground.
    static constexpr int kBackgroundZOrder = -1000;
    // Numbers the one-shot timers of insertions and removals.
    static int s_scheduleNo;

    ~KQScrollLayer() override;

    // ---- set-up ----
    // Turns the framework children into the items, slot by slot along the axis.
    bool initWithSubNodes(bool clip);
    // Lays out a list built in code; touchRect null means the scroll rectangle.
    bool initWithItems(const engine::Vector<KQScrollItem>& items, const engine::Rect& scrollRect,
                       const engine::Rect* touchRect, bool lazyLoad, uint8_t effectOpacity,
                       const engine::Color3B& effectColor, bool clickAble, bool itemTouchRect, bool clip,
                       float spacing, float startOffset);
    // Keeps the protected node's children tagged 32020 centred in the window.
    void lockLayerJsonBackground();
    void setScrollRect(const engine::Rect& rect);
    void resetScrollRectWithBoundingBox();
    void setScrollFirstLastSpace(float first, float last);
    void setScrollContentLength(float length);
    // Replaces the background child; null only removes the old one.
    void setBackground(KQBase* background, float x, float y);
    KQBase* getBackground() const;

    // Paged mode: a drag moves one page.
    void setIsPageScroll(bool paged) { _pageScroll = paged; }
    bool getIsPageScroll() const { return _pageScroll; }
    // With it pages are reached by a move and page numbers clamp at the ends; without it
    // pages jump, page numbers wrap and the strip cannot be dragged.
    void setIsPageScrollAni(bool animated);
    bool getIsPageScrollAni() const { return _pageScrollAni; }
    void setFirstPageLoaded(bool loaded) { _firstPageLoaded = loaded; }
    bool isFirstPageLoaded() const { return _firstPageLoaded; }
    // Confines dragging to min - before ... max + after; no rubber band or overshoot then.
    void setLimitScroll(bool on, float before, float after);
    bool isLimitScroll() const { return _limitScroll; }
    // Only the items of the current page and its neighbours are loaded and shown.
    void setLazyLoad(bool lazy) { _lazyLoad = lazy; }
    bool isLazyLoad() const { return _lazyLoad; }
    void setSelectOnClick(bool on) { _selectOnClick = on; }
    bool isSelectOnClick() const { return _selectOnClick; }
    float getSpacing() const { return _spacing; }
    float getScrollContentWidth() const { return _contentWidth; }
    float getScrollContentHeight() const { return _contentHeight; }
    bool isBuiltFromSubNodes() const { return _builtFromSubNodes; }

    void pauseScroll();
    // Takes effect 0.1 s later.
    void resumeScroll();
    bool isScrollPaused() const { return _scrollPaused; }

    // ---- pages and positions ----
    void showPage(float page, bool asyncLoad, bool animated);
    void showCurrPage(bool animated);
    void showNextPage();
    void showPrevPage();
    void showLast(bool asyncLoad, bool animated);
    // Shows the current page once, unless a page was shown already.
    void loadFirstPageOnce(bool asyncLoad, bool animated);
    void showPageAndHideOther(float page);
    float getCurrentPage();
    int getCurrentPageFirstItem();
    float getPageCount() const { return _pageCount; }
    float getPageFromPosition(const engine::Vec2& position) const;
    float getMinPosition() const;
    float getMaxPosition() const;
    const engine::Vec2& getFirstPagePosition() const { return _firstPagePosition; }
    engine::Vec2 getLastPagePosition() const;
    const engine::Rect& getScrollRect() const { return _scrollRect; }
    const engine::Rect& getTouchRect() const { return _touchRect; }
    // The drag settle: a page in paged mode, a flick or a spring-back in free mode.
    void updateScrollPosition(float offset, int64_t ms);

    // ---- items and selection ----
    const engine::Vector<KQScrollItem>& getItems() const { return _items; }
    // Null outside the list.
    KQScrollItem* getItem(int index) const;
    KQScrollItem* getItem(engine::Node* node) const;
    int getItemCount() const { return static_cast<int>(_items.size()); }
    // The node's tag; -1 for null.
    int getItemIndex(engine::Node* node) const;
    void setSelectedItem(int index);
    int getSelectedItem() const { return _selectedItem; }
    int getPreSelectedItem() const { return _preSelectedItem; }
    // The click handler of items built in code.
    void onItemClick(engine::Node* node, KQTouchEvent* event);
    void setOnItemClick(const ItemClickCallback& fn) { _onItemClick = fn; }
    void setOnPageChange(const PageChangeCallback& fn) { _onPageChange = fn; }
    void setOnScrollStoped(const ScrollStopedCallback& fn) { _onScrollStoped = fn; }

    // ---- item lists built in code ----
    // Returns the position the item's content gets when the insertion finishes.
    engine::Vec2 insertItem(int index, KQScrollItem* item, float duration, const DoneCallback& done, float delay);
    engine::Vec2 addItem(KQScrollItem* item, float duration, const DoneCallback& done, float delay);
    void removeItem(int index, float duration, bool removeContent, const DoneCallback& done);
    void removeItem(KQScrollItem* item, float duration, bool removeContent, const DoneCallback& done);
    void removeItem(engine::Node* node, float duration, bool removeContent, const DoneCallback& done);
    // The pressed-image suffix and its selected part given to items by initWithItems.
    void setSpriteItemSelectedSuffix(const std::string& normal, const std::string& selected);
    // Keeps the bar's dots on the current page; shown only with more than one page.
    void setPageChangedTrackbar(KQTrackBar* bar);
    KQTrackBar* getPageChangedTrackbar() const;

    // ---- slots added after the framework layer's, in this order ----
    bool doEventTouchAble(engine::Node* node, KQTouchEvent* event) override;
    bool doEventWillMoveTo(engine::Node* node, KQTouchEvent* event) override;
    void doEventMoveEnded(engine::Node* node, KQTouchEvent* event) override;
    // The first and last item of a page and the strip offset that shows it.
    virtual void getPageItems(float page, int& first, int& last, float& position);
    virtual void doEventScrollStoped(engine::Node* node);
    virtual bool isHScrollbox() const = 0;
    virtual float getItemScrollPosition(int index) = 0;
    bool containsTouchLocation(engine::Touch* touch) override;

    // ---- engine steps ----
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    KQScrollLayer();
    // The direction's drag axes; called by the constructors of the directions.
    void setScrollAxis(bool horizontal);

    // Loads and shows the items of page - 1 to page + 1, hides the others.
    void lazyLoadPage(float page, bool async);
    // Content length from the items' slots; settles unless paused.
    void refreshScrollContent();
    // The page count from the content and scroll lengths on the axis.
    void computePageCount();
    // Runs the move under the scroll tag, replacing the running one.
    void runScrollAction(engine::Action* action);
    void pinBackground();

    // The coordinate on the scroll axis, and a point with it replaced.
    float axisOf(const engine::Vec2& v) const { return isHScrollbox() ? v.x : v.y; }
    engine::Vec2 withAxis(const engine::Vec2& v, float a) const {
        return isHScrollbox() ? engine::Vec2(a, v.y) : engine::Vec2(v.x, a);
    }
    float scrollLength() const { return isHScrollbox() ? _scrollRect.size.width : _scrollRect.size.height; }
    float contentLength() const { return isHScrollbox() ? _contentWidth : _contentHeight; }
    // The touch in the parent's coordinates.
    engine::Vec2 touchInParent(engine::Touch* touch) const;
    // The sum of (extent + spacing) along the axis over items 0 to index, unscaled.
    float slotSum(int index) const;

    engine::Vector<KQScrollItem> _items;
    float _contentWidth = 0;
    float _contentHeight = 0;
    float _pageCount = 0;
    float _currentPage = 0;
    float _prevPage = 0;
    engine::Rect _scrollRect;
    engine::Rect _touchRect;
    int _selectedItem = -1;
    int _preSelectedItem = -2;
    float _spacing = 0;
    engine::Vec2 _firstPagePosition;
    float _firstSpace = 0;
    float _lastSpace = 0;
    bool _pageScroll = false;
    bool _pageScrollAni = true;
    bool _limitScroll = false;
    bool _lazyLoad = false;
    bool _selectOnClick = false;
    bool _firstPageLoaded = false;
    bool _scrollPaused = false;
    engine::Vec2 _lastTouchPoint;
    bool _builtFromSubNodes = false;
    engine::RefPtr<KQTrackBar> _trackBar;
    engine::RefPtr<engine::Node> _background;
    std::string _itemSuffixNormal;
    std::string _itemSuffixSelected;
    ItemClickCallback _onItemClick;
    PageChangeCallback _onPageChange;
    ScrollStopedCallback _onScrollStoped;

    // The pinned background: on once locked; re-pinned when the layer's transform or the
    // scroll rectangle differs from the last pin.
    bool _pinBackground = false;
    bool _pinned = false;
    engine::Mat4 _pinnedTransform;
    engine::Rect _pinnedScrollRect;
};
