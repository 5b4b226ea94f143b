// The scroll layer built from its children, driven by injected touches and stepped frames:
// slots and content length, page counts, paged and free settles (flick, rubber band,
// overshoot, spring-back), showPage's clamping and wrapping, lazy loading, the pinned
// background, the fixed touch window, limits, pause and resume, and the layout glue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/kq_hosts.h"
#include "support/toolkit_support.h"
#include "toolkit/scroll/kq_scroll_directions.h"
#include "toolkit/scroll/kq_scroll_layout.h"

using engine::Input;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// A framework node that counts the image loads its scroll layer asks for.
class Item : public kqtest::KQTestNode {
public:
    // Autorelease leaves the new item without a lasting owner, so the caller has to hand it to a
    // parent, as the helpers below do with addChild().
    static Item* make(float x, float y, float w, float h) {
        auto* item = new Item();
        item->init();
        item->setContentSize(Size(w, h));
        item->setPosition(x, y);
        item->autorelease();
        return item;
    }
    // Nothing is loaded here. The request is counted, so a test can tell a repeated load from a
    // first one, and the flag of the latest request replaces the earlier one.
    void loadSpriteTexture(bool async) override {
        ++loads;
        lastAsync = async;
    }
    int loads = 0;
    bool lastAsync = false;
};

// Counts what the layer reports.
struct Reports {
    // One animated move, rubber-band return or plain lift is expected to add exactly one here,
    // which is how the tests catch a stop reported twice or too early.
    int stopped = 0;
    std::vector<std::pair<int, int>> pages;  // (new, old)

    // Both callbacks capture this object by pointer, so it must outlive any report from the layer.
    // The looping tests take the layer out of the scene before their Reports goes out of scope.
    // Calling watch() after the set-up showPage() keeps that first move out of the counts.
    void watch(KQScrollLayer* layer) {
        layer->setOnScrollStoped([this](KQScrollLayer*) { ++stopped; });
        layer->setOnPageChange([this](KQScrollLayer*, int now, int before) { pages.emplace_back(now, before); });
    }
};

// The window is (200, 200, 100, 100) in the scene; pages are 100 units long.
constexpr float kWindowX = 200, kWindowY = 200, kWindow = 100;
// Centre of the window, which spans 200 to 300 on both axes, so a touch starting here is accepted
// wherever the strip has scrolled to.
const Vec2 kInside(250, 250);

class ScrollTest : public ::testing::Test {
protected:
    // Time restarts at zero and a fresh scene runs for each test, so gesture durations and timers
    // don't depend on the tests that ran before.
    void SetUp() override {
        engine::Clock::reset(0);
        scene = kqtest::runScene();
    }
    // Input is reached through static calls and so is shared by the tests; resetting it keeps one
    // test's touches out of the next.
    void TearDown() override { Input::reset(); }

    // A horizontal layer of n adjacent 100-unit items, page mode as asked, not yet running.
    KQHScrollLayer* horizontal(int n, bool paged) {
        // Size, position, page mode and children are all set before initWithSubNodes(), which
        // builds the slots from the children present at that moment. Item i starts at x = 100 * i,
        // so page i is in the window when the layer's x is 200 - 100 * i; page 2 means x = 0.
        KQHScrollLayer* layer = KQHScrollLayer::create();
        layer->setContentSize(Size(kWindow, kWindow));
        layer->setPosition(kWindowX, kWindowY);
        layer->setIsPageScroll(paged);
        for (int i = 0; i < n; ++i) layer->addChild(Item::make(kWindow * static_cast<float>(i), 0, kWindow, kWindow));
        layer->initWithSubNodes(false);
        return layer;
    }
    // A vertical layer of n items going down from the top one.
    KQVScrollLayer* vertical(int n, bool paged) {
        // Same order of set-up as horizontal(), with the sign turned round: item i sits at y =
        // -100 * i, so the layer moves up to show later pages and page i means y = 200 + 100 * i.
        KQVScrollLayer* layer = KQVScrollLayer::create();
        layer->setContentSize(Size(kWindow, kWindow));
        layer->setPosition(kWindowX, kWindowY);
        layer->setIsPageScroll(paged);
        for (int i = 0; i < n; ++i) layer->addChild(Item::make(0, -kWindow * static_cast<float>(i), kWindow, kWindow));
        layer->initWithSubNodes(false);
        return layer;
    }
    template <class Layer>
    Layer* run(Layer* layer) {
        // Adding the layer to the running scene makes it enter, which shows its current page and
        // reports a stop. A Reports attached before this call counts that stop, one attached after
        // it does not.
        scene->addChild(layer);
        return layer;
    }
    // Touch down, then move and lift together ms milliseconds later.
    static void flick(const Vec2& from, const Vec2& to, int ms) {
        // The touch gets a frame of its own. Move and lift are then queued together and the next
        // frame is made ms long, so the layer measures that length as the duration of the gesture.
        Input::touchBegan(0, from);
        kqtest::step(1, 0.016f);
        Input::touchMoved(0, to);
        Input::touchEnded(0, to);
        kqtest::step(1, static_cast<float>(ms) / 1000.0f);
    }
    // Enough frames for any settle to finish.
    static void settle() { kqtest::step(40); }

    // Set anew by SetUp() from the scene that runScene() returns; run() adds layers to it.
    engine::Scene* scene = nullptr;
};

// Reads the coordinate the layer scrolls along, so one check can serve both directions.
float axis(KQScrollLayer* layer) { return layer->isHScrollbox() ? layer->getPositionX() : layer->getPositionY(); }

// ---- set-up from children ----

TEST_F(ScrollTest, SlotsFollowTheGapsBetweenChildrenAndSkipPlainNodes) {
    // Items cover 0-100, 150-250 and 300-400. Each gap of 50 is split in the middle, at 125 and
    // 275, and the outer slots reach to the outer item edges, which gives 125, 150 and 125.
    struct Row {
        bool horizontal;
        float scale;
    };
    for (const Row& row : {Row{true, 1}, Row{true, 2}, Row{false, 1}, Row{false, 2}}) {
        SCOPED_TRACE(std::string(row.horizontal ? "horizontal" : "vertical") + " scale " + std::to_string(row.scale));
        KQScrollLayer* layer = row.horizontal ? static_cast<KQScrollLayer*>(KQHScrollLayer::create())
                                              : static_cast<KQScrollLayer*>(KQVScrollLayer::create());
        layer->setContentSize(Size(400, 400));
        layer->setScale(row.scale);
        std::vector<Item*> items;
        // Added out of order: the layer sorts them along the axis.
        for (float start : {300.0f, 0.0f, 150.0f}) {
            Item* item = row.horizontal ? Item::make(start, 0, 100, 400) : Item::make(0, start, 400, 100);
            items.push_back(item);
            layer->addChild(item);
        }
        // Before the first item: only a framework neighbour starts a slot.
        Node* plain = Node::create();
        // Placed beyond the leading edge: left of x = 0, or above the top item's edge at 400. Were
        // it counted, the first slot would be longer than 125.
        plain->setPosition(row.horizontal ? Vec2(-50, 0) : Vec2(0, 500));
        layer->addChild(plain);
        layer->initWithSubNodes(false);

        ASSERT_EQ(layer->getItemCount(), 3);
        // Items get their slot index as tag, so an untouched tag shows that the plain node was
        // passed over.
        EXPECT_EQ(plain->getTag(), Node::INVALID_TAG);
        // Left to right, or top to bottom: 125, 150 and 125 units.
        const std::vector<float> slots = {125, 150, 125};
        // Creation order was 300, 0, 150. Left to right that is items 1, 2, 0; from the top down,
        // where the highest y comes first, it is items 0, 2, 1.
        const std::vector<Item*> order =
            row.horizontal ? std::vector<Item*>{items[1], items[2], items[0]} : std::vector<Item*>{items[0], items[2], items[1]};
        for (int i = 0; i < 3; ++i) {
            KQScrollItem* item = layer->getItem(i);
            EXPECT_EQ(item->getContentNode(), order[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(order[static_cast<size_t>(i)]->getTag(), i);
            // An item that swallowed its touches would keep them from the layer behind it, and a
            // drag begun on an item could not scroll.
            EXPECT_FALSE(order[static_cast<size_t>(i)]->isTouchSwallowsTouches());
            EXPECT_FLOAT_EQ(row.horizontal ? item->getWidth() : item->getHeight(), slots[static_cast<size_t>(i)]) << i;
            EXPECT_FLOAT_EQ(row.horizontal ? item->getHeight() : item->getWidth(), 400) << i;
        }
        if (row.horizontal) {
            // Slot sizes above stay in the layer's own units while the content length includes the
            // scale: at scale 2 the slots still add up to 400 but the content measures 800.
            EXPECT_FLOAT_EQ(layer->getScrollContentWidth(), 400 * row.scale);
        } else {
            // The lowest item edge is at the layer's origin.
            EXPECT_FLOAT_EQ(layer->getScrollContentHeight(), 400 * row.scale);
        }
    }
}

// A plain node that follows an item does bound its slot, unlike one that comes before it. The item
// ends at 100 and the node stands at 120, so the slot ends midway, at 110.
TEST_F(ScrollTest, PlainNodeAfterAnItemEndsItsSlot) {
    KQHScrollLayer* layer = KQHScrollLayer::create();
    layer->setContentSize(Size(400, 100));
    layer->addChild(Item::make(0, 0, 100, 100));
    Node* plain = Node::create();
    plain->setPosition(120, 0);
    layer->addChild(plain);
    layer->initWithSubNodes(false);
    ASSERT_EQ(layer->getItemCount(), 1);
    EXPECT_FLOAT_EQ(layer->getItem(0)->getWidth(), 110);
}

TEST_F(ScrollTest, PageCountRoundsUpOnlyPastAFractionOfFivePercent) {
    struct Row {
        bool horizontal;
        float length;
        float pages;
    };
    for (const Row& row : {Row{true, 104, 1}, Row{true, 106, 2}, Row{true, 200, 2}, Row{true, 0, 0},
                           Row{false, 104, 1}, Row{false, 106, 2}, Row{false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(row.length) + (row.horizontal ? " horizontal" : " vertical"));
        KQScrollLayer* layer = row.horizontal ? static_cast<KQScrollLayer*>(KQHScrollLayer::create())
                                              : static_cast<KQScrollLayer*>(KQVScrollLayer::create());
        layer->setContentSize(Size(100, 100));
        // Zero length means no child at all. The vertical item starts at 100 - length, which keeps
        // its top edge level with the window's top and lets any excess hang below.
        if (row.length > 0)
            layer->addChild(row.horizontal ? Item::make(0, 0, row.length, 100)
                                           : Item::make(0, 100 - row.length, 100, row.length));
        layer->initWithSubNodes(false);
        EXPECT_FLOAT_EQ(layer->getPageCount(), row.pages);
    }
}

TEST_F(ScrollTest, EmptyLayerEntersAndTakesDragsSafely) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        KQScrollLayer* layer = horizontal ? static_cast<KQScrollLayer*>(this->horizontal(0, true))
                                          : static_cast<KQScrollLayer*>(this->vertical(0, true));
        Reports reports;
        reports.watch(layer);
        run(layer);
        // With no pages to line up with, entering must leave the layer where it was put.
        EXPECT_EQ(layer->getPosition(), Vec2(kWindowX, kWindowY));
        EXPECT_FLOAT_EQ(layer->getCurrentPage(), 0);
        // Entering reports its stop even when there is nothing to show, so a listener that waits
        // for it is not left hanging.
        EXPECT_EQ(reports.stopped, 1);
        EXPECT_TRUE(reports.pages.empty());
        EXPECT_EQ(layer->getItem(-1), nullptr);
        EXPECT_EQ(layer->getItem(0), nullptr);
        EXPECT_EQ(layer->getItem(static_cast<Node*>(layer)), nullptr);
        EXPECT_EQ(layer->getCurrentPageFirstItem(), -1);
        // Leaving page mode switches getCurrentPage() to a value worked out from the position,
        // which must not divide or clamp its way to a bad number when the page count is zero.
        layer->setIsPageScroll(false);
        EXPECT_FLOAT_EQ(layer->getCurrentPage(), 0);  // from the position, with no pages
        layer->setIsPageScroll(true);

        // A drag this long would change the page on a filled layer; here it has to end back at the
        // starting position, as do the page calls that follow.
        kqtest::drag(kInside, kInside - Vec2(150, 150), 3);
        settle();
        layer->showNextPage();
        layer->showPrevPage();
        layer->showLast(true, true);
        settle();
        EXPECT_EQ(layer->getPosition(), Vec2(kWindowX, kWindowY));
        EXPECT_TRUE(reports.pages.empty());
        layer->removeFromParent();
    }
}

// ---- paged settle ----

TEST_F(ScrollTest, PagedDragChangesThePageOnlyBeyondOneHundredUnits) {
    // Each row starts on page 1 of 3, so there is a neighbour to move to on both sides.
    struct Row {
        bool horizontal;
        float drag;  // along the axis
        int page;
    };
    // The limit is strict: 100 units springs back, 101 turns the page. Signs differ by axis,
    // because the next page comes in by dragging left on a horizontal strip and by dragging up on
    // a vertical one.
    const Row rows[] = {{true, -100, 1}, {true, -101, 2}, {true, 100, 1}, {true, 101, 0},
                        {false, 100, 1}, {false, 101, 2}, {false, -100, 1}, {false, -101, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.horizontal ? "horizontal " : "vertical ") + std::to_string(row.drag));
        KQScrollLayer* layer = row.horizontal ? static_cast<KQScrollLayer*>(horizontal(3, true))
                                              : static_cast<KQScrollLayer*>(vertical(3, true));
        run(layer);
        // The jump to page 1 comes before watch(), so the only reports counted below are those of
        // the drag.
        layer->showPage(1, false, false);
        Reports reports;
        reports.watch(layer);

        const Vec2 by = row.horizontal ? Vec2(row.drag, 0) : Vec2(0, row.drag);
        kqtest::drag(kInside, kInside + by, 4);
        settle();

        EXPECT_FLOAT_EQ(layer->getCurrentPage(), static_cast<float>(row.page));
        // Page 2 puts the horizontal layer at 200 - 200 = 0 and the vertical one at 200 + 200 =
        // 400.
        const float expected = row.horizontal ? kWindowX - kWindow * static_cast<float>(row.page)
                                              : kWindowY + kWindow * static_cast<float>(row.page);
        EXPECT_NEAR(axis(layer), expected, 1e-3);
        // Springing back to the same page still counts as a stop, but not as a page change.
        EXPECT_EQ(reports.stopped, 1);
        if (row.page == 1)
            EXPECT_TRUE(reports.pages.empty());
        else
            EXPECT_EQ(reports.pages, (std::vector<std::pair<int, int>>{{row.page, 1}}));
        layer->removeFromParent();
    }
}

// ---- showPage ----

TEST_F(ScrollTest, ShowPageClampsWithTheAnimationFlagAndWrapsWithoutIt) {
    struct Row {
        bool animatedPages;
        float request;
        int shown;
    };
    // With the flag set, a request is held within 0 to 2, so 7 ends on 2. Without it, one step
    // past either end comes out at the other: -1 shows page 2 and 3 shows page 0.
    const Row rows[] = {{true, -1, 0}, {true, 3, 2}, {true, 7, 2}, {true, 2, 2},
                        {false, -1, 2}, {false, 3, 0}, {false, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.animatedPages ? "animated " : "jumping ") + std::to_string(row.request));
        KQHScrollLayer* layer = run(horizontal(3, true));
        layer->setIsPageScrollAni(row.animatedPages);
        layer->showPage(1, false, false);
        Reports reports;
        reports.watch(layer);

        // The third argument asks for an animated move; the rows with the flag cleared jump in
        // spite of it.
        layer->showPage(row.request, false, true);
        // An animated move reports its stop when it arrives, not before.
        if (row.animatedPages && row.shown != 1) {
            EXPECT_EQ(reports.stopped, 0);
        }
        settle();
        EXPECT_FLOAT_EQ(layer->getCurrentPage(), static_cast<float>(row.shown));
        EXPECT_NEAR(layer->getPositionX(), kWindowX - kWindow * static_cast<float>(row.shown), 1e-3);
        EXPECT_EQ(reports.stopped, 1);
        if (row.shown == 1)
            EXPECT_TRUE(reports.pages.empty());
        else
            EXPECT_EQ(reports.pages, (std::vector<std::pair<int, int>>{{row.shown, 1}}));
        layer->removeFromParent();
    }
}

TEST_F(ScrollTest, NextAndPreviousWrapOnlyWithoutTheAnimationFlag) {
    KQHScrollLayer* layer = run(horizontal(3, true));
    // Starts from the last page, where one more step forward has nowhere to go while the flag is
    // set and the layer stays on page 2.
    layer->showLast(false, false);
    layer->showNextPage();
    settle();
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 2);

    // Clearing the flag also turns off dragging, as isMoveAble() shows.
    layer->setIsPageScrollAni(false);
    EXPECT_FALSE(layer->isMoveAble());
    // No settle() is needed from here on: without the animation the page and the position are both
    // in place when the call returns.
    layer->showNextPage();
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 0);
    EXPECT_FLOAT_EQ(layer->getPositionX(), kWindowX);
    layer->showPrevPage();
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 2);
}

TEST_F(ScrollTest, EnteringShowsTheCurrentPageOnceAtOnce) {
    KQHScrollLayer* layer = horizontal(3, true);
    Reports reports;
    reports.watch(layer);
    // Leaves x at 240, which is no page position, so being back at 200 after run() proves that
    // entering placed the strip.
    layer->setPosition(kWindowX + 40, kWindowY);  // knocked off its page before it runs
    run(layer);
    EXPECT_TRUE(layer->isFirstPageLoaded());
    EXPECT_FLOAT_EQ(layer->getPositionX(), kWindowX);
    EXPECT_EQ(reports.stopped, 1);

    // Leaving the scene drops the parent's hold on the layer, so an extra reference keeps it alive
    // until run() has given it a parent again.
    layer->retain();
    layer->removeFromParent();
    layer->setPosition(kWindowX + 40, kWindowY);
    run(layer);
    layer->release();
    // The first-page step happens once in the layer's life. On the second entry x stays at 240 and
    // no further stop is reported.
    EXPECT_FLOAT_EQ(layer->getPositionX(), kWindowX + 40);
    EXPECT_EQ(reports.stopped, 1);
}

TEST_F(ScrollTest, ShowPageAndHideOtherHidesEveryItemOffThePage) {
    KQHScrollLayer* layer = run(horizontal(4, true));
    // Items are as long as the window here, so page 2 holds just item 2, and that is also the
    // first item of the page.
    layer->showPageAndHideOther(2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(layer->getItem(i)->getContentNode()->isVisible(), i == 2) << i;
    EXPECT_EQ(layer->getCurrentPageFirstItem(), 2);
}

// ---- free settle ----

TEST_F(ScrollTest, FlickTravelsOffsetTimesTwoHundredOverItsMilliseconds) {
    struct Row {
        float offset;
        int ms;
        float travel;  // after the finger lifts
        bool moves;    // a move runs (the stop comes later)
    };
    // The travel is the offset times the whole part of 200 / ms: 40 ms gives 5, so -50 becomes
    // -250, and 67 ms gives 2, so -50 becomes -100. From 250 to 299 ms the factor is 0, yet a move
    // of no length still runs and delays the stop. An offset of 30 or less, 300 ms or more, or a
    // duration of 0, which could not be divided by, starts no move.
    const Row rows[] = {
        {-50, 40, -250, true}, {50, 40, 250, true},   {-50, 100, -100, true}, {-50, 67, -100, true},
        {-31, 40, -155, true}, {-50, 250, 0, true},   {-50, 299, 0, true},    {-30, 40, 0, false},
        {-50, 300, 0, false},  {-50, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.offset) + " in " + std::to_string(row.ms) + " ms");
        KQHScrollLayer* layer = run(horizontal(10, false));
        // Page 5 lies at x = -300, with the ends at -700 and 200. The longest rows finish at -600
        // and 0, so neither end interferes with the travel being measured.
        layer->showPage(5, false, false);
        Reports reports;
        reports.watch(layer);
        const float start = layer->getPositionX();

        flick(kInside, kInside + Vec2(row.offset, 0), row.ms);
        // Right after the lift the strip is exactly where the finger left it; the extra travel
        // begins with the following frames.
        EXPECT_FLOAT_EQ(layer->getPositionX(), start + row.offset);
        EXPECT_EQ(reports.stopped, row.moves ? 0 : 1);
        settle();
        EXPECT_NEAR(layer->getPositionX(), start + row.offset + row.travel, 1e-3);
        EXPECT_EQ(reports.stopped, 1);
        EXPECT_TRUE(reports.pages.empty());
        layer->removeFromParent();
    }
}

TEST_F(ScrollTest, FlickPastTheEndOvershootsByFiftyAndComesBack) {
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited" : "free");
        KQHScrollLayer* layer = run(horizontal(10, false));
        // Limits with no spare room on either side, so the strip may reach its end but not pass
        // it.
        if (limited) layer->setLimitScroll(true, 0, 0);
        // Page 8 is x = -600. The flick drags to -650 and would travel 250 further, to -900, well
        // past the end at -700. The free layer turns at -750 and returns; the limited one halts at
        // -700.
        layer->showPage(8, false, false);
        const float lo = layer->getMinPosition();
        ASSERT_FLOAT_EQ(lo, kWindowX - 900);
        Reports reports;
        reports.watch(layer);

        flick(kInside, kInside + Vec2(-50, 0), 40);
        // Tracks the furthest point over all frames, since the final position is the same with and
        // without an overshoot.
        float lowest = layer->getPositionX();
        for (int i = 0; i < 40; ++i) {
            kqtest::step();
            lowest = std::min(lowest, layer->getPositionX());
        }
        // Sampled once a frame: the turn at the overshoot point falls inside a frame.
        if (limited)
            EXPECT_NEAR(lowest, lo, 1e-3);
        else
            EXPECT_NEAR(lowest, lo - 50, 5);
        EXPECT_NEAR(layer->getPositionX(), lo, 1e-3);
        // Going out and coming back are one settle to the listener, with a single stop at the end.
        EXPECT_EQ(reports.stopped, 1);
        layer->removeFromParent();
    }
}

TEST_F(ScrollTest, RubberBandHalvesADragFiftyUnitsPastTheEnd) {
    KQHScrollLayer* layer = run(horizontal(3, false));
    const float hi = layer->getMaxPosition();
    ASSERT_FLOAT_EQ(layer->getPositionX(), hi);
    Reports reports;
    reports.watch(layer);

    // Two moves, because the first 50 units past the end follow the finger in full and the next 20
    // count half: 50 + 10 = 60. Each move gets its own frame so that they are handled apart.
    Input::touchBegan(0, kInside);
    kqtest::step();
    Input::touchMoved(0, kInside + Vec2(50, 0));
    kqtest::step();
    EXPECT_FLOAT_EQ(layer->getPositionX(), hi + 50);
    Input::touchMoved(0, kInside + Vec2(70, 0));
    kqtest::step();
    EXPECT_FLOAT_EQ(layer->getPositionX(), hi + 60);
    kqtest::step(30);  // held still: no flick when it lifts
    Input::touchEnded(0, kInside + Vec2(70, 0));
    kqtest::step();
    // Lifting outside the range starts the spring-back, so the stop is held until the strip is at
    // its end again.
    EXPECT_EQ(reports.stopped, 0);
    settle();
    EXPECT_NEAR(layer->getPositionX(), hi, 1e-3);
    EXPECT_EQ(reports.stopped, 1);
}

TEST_F(ScrollTest, LimitScrollConfinesTheDragWithoutRubberBand) {
    KQVScrollLayer* layer = run(vertical(3, false));
    layer->setLimitScroll(true, 10, 80);
    const float lo = layer->getMinPosition(), hi = layer->getMaxPosition();
    // The strip runs from 200 to 400, so the rectangle covers y from 190 to 480, a height of 200 +
    // 10 + 80. The very wide x range leaves the other axis unconfined.
    EXPECT_EQ(layer->getMoveAbleRect(), Rect(-10000, lo - 10, 20000, hi - lo + 90));

    Input::touchBegan(0, kInside);
    kqtest::step();
    // The first move ends 50 past the end, at 450. The second adds a full 50 and is cut from 500
    // to 480; halved as by the rubber band, it would have stopped at 475 and missed the limit.
    Input::touchMoved(0, kInside + Vec2(0, 250));
    kqtest::step();
    Input::touchMoved(0, kInside + Vec2(0, 300));
    kqtest::step();
    EXPECT_FLOAT_EQ(layer->getPositionY(), hi + 80);
    Input::touchEnded(0, kInside + Vec2(0, 300));
    settle();
    // The extra 80 is room for dragging, not a resting place: after the lift the strip goes back
    // to its real end.
    EXPECT_NEAR(layer->getPositionY(), hi, 1e-3);

    layer->setLimitScroll(false, 0, 0);
    EXPECT_EQ(layer->getMoveAbleRect(), Rect::ZERO);
}

TEST_F(ScrollTest, ExtentsPagesFromPositionsAndItemPositions) {
    KQHScrollLayer* h = horizontal(3, false);
    // The two spaces widen the range at its ends, to 220 and -30, but pages are still counted from
    // 200: a position of 50 is 150 units along, page 1.5.
    h->setScrollFirstLastSpace(20, 30);
    EXPECT_FLOAT_EQ(h->getMaxPosition(), kWindowX + 20);
    EXPECT_FLOAT_EQ(h->getMinPosition(), kWindowX - 200 - 30);
    EXPECT_FLOAT_EQ(h->getPageFromPosition(Vec2(kWindowX - 150, 0)), 1.5f);
    EXPECT_FLOAT_EQ(h->getPageFromPosition(Vec2(kWindowX - 500, 0)), 2);  // clamped to the last page
    // The last page takes in the trailing space: 200 units of strip plus 30.
    EXPECT_EQ(h->getLastPagePosition(), Vec2(kWindowX - 230, kWindowY));

    KQVScrollLayer* v = vertical(3, false);
    EXPECT_FLOAT_EQ(v->getMinPosition(), kWindowY);
    EXPECT_FLOAT_EQ(v->getMaxPosition(), kWindowY + 200);
    EXPECT_FLOAT_EQ(v->getPageFromPosition(Vec2(0, kWindowY + 100)), 1);
    EXPECT_EQ(v->getLastPagePosition(), Vec2(kWindowX, kWindowY + 200));

    // Item positions count from the strip's start; neither direction goes past the end.
    h = horizontal(3, false);
    // The window is read again after the move to the origin, so the expected values are free of
    // the 200 offset.
    h->setPosition(0, 0);
    h->resetScrollRectWithBoundingBox();
    EXPECT_FLOAT_EQ(h->getItemScrollPosition(0), -100);
    EXPECT_FLOAT_EQ(h->getItemScrollPosition(1), -200);
    // A third step would give -300, but a strip of 300 in a window of 100 can scroll no more than
    // 200.
    EXPECT_FLOAT_EQ(h->getItemScrollPosition(2), -200);
    v = vertical(3, false);
    v->setPosition(0, 0);
    v->resetScrollRectWithBoundingBox();
    EXPECT_FLOAT_EQ(v->getItemScrollPosition(0), 100);
    EXPECT_FLOAT_EQ(v->getItemScrollPosition(2), 200);
}

// ---- lazy loading ----

TEST_F(ScrollTest, LazyLoadingShowsOnlyTheCurrentPageAndItsNeighbours) {
    KQHScrollLayer* layer = horizontal(6, true);
    layer->setLazyLoad(true);
    run(layer);
    // Draws visibility as text, one character per item, so a failed comparison shows the whole
    // strip at once.
    auto shown = [&] {
        std::string s;
        for (int i = 0; i < layer->getItemCount(); ++i) s += layer->getItem(i)->getContentNode()->isVisible() ? '+' : '.';
        return s;
    };
    // The cast holds because horizontal() fills the layer with Item objects and nothing else.
    auto item = [&](int i) { return static_cast<Item*>(layer->getItem(i)->getContentNode()); };
    EXPECT_EQ(shown(), "++....");
    // Entering asks for asynchronous loads, whereas the direct jump to page 3 below asks for a
    // synchronous one.
    EXPECT_TRUE(item(0)->lastAsync);

    layer->showPage(3, false, false);
    EXPECT_EQ(shown(), "..+++.");
    EXPECT_FALSE(item(3)->lastAsync);
    layer->showPage(5, true, true);
    // Checked before any frame has run: the new page's items are shown when the move begins, not
    // when it arrives.
    EXPECT_EQ(shown(), "....++");
    // Entering loads 0 and 1, page 3 loads 2, 3 and 4, and page 5 loads 4 and 5. Item 4 is asked
    // twice, since a neighbour still on show is requested again.
    const std::vector<int> loads = {1, 1, 1, 1, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(item(i)->loads, loads[static_cast<size_t>(i)]) << i;
    settle();

    // Free mode loads around the page where the strip comes to rest.
    layer->setIsPageScroll(false);
    // From x = -300 the drag adds 50 and the flick 250, ending at 0, which is page 2. The check
    // that follows runs no further frames, so the items are chosen from where the strip will rest,
    // not from where it is.
    flick(kInside, kInside + Vec2(50, 0), 40);  // 300 units back in all: page 2
    EXPECT_EQ(shown(), ".+++..");
}

// ---- pinned background ----

TEST_F(ScrollTest, PinnedBackgroundStaysCentredInTheWindow) {
    KQHScrollLayer* layer = horizontal(4, true);
    Node* pinned = Node::create();
    // The tag is what marks a child as pinned, and it is in place before lockLayerJsonBackground()
    // is called.
    pinned->setTag(KQScrollLayer::kPinnedBackgroundTag);
    Node* other = Node::create();
    other->setPosition(10, 10);
    layer->getProtectedNode()->addChild(pinned);
    layer->getProtectedNode()->addChild(other);
    layer->lockLayerJsonBackground();
    run(layer);
    engine::Renderer::getInstance()->setRecording(true);  // frames visit the scene

    const Vec2 centre(kWindowX + kWindow / 2, kWindowY + kWindow / 2);
    kqtest::step();
    // The protected node sits at the layer's origin and is drawn with its transform.
    EXPECT_EQ(layer->convertToWorldSpace(pinned->getPosition()), centre);
    // While the strip slides from x = 200 to -100, the node's local x has to grow from 50 to 350
    // to keep it at 250 in the scene. Checking each frame would reveal a correction that lags by
    // one.
    layer->showPage(3, false, true);
    for (int i = 0; i < 30; ++i) {
        kqtest::step();
        // Recording is on, so each frame adds drawing records; emptying them keeps them from
        // piling up over the loop.
        engine::Renderer::getInstance()->clearRecorded();
        Vec2 world = layer->convertToWorldSpace(pinned->getPosition());
        EXPECT_NEAR(world.x, centre.x, 1e-3) << "frame " << i;
        EXPECT_NEAR(world.y, centre.y, 1e-3) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(layer->getPositionX(), kWindowX - 300);
    EXPECT_EQ(other->getPosition(), Vec2(10, 10));  // untagged children scroll with the strip
    // The renderer is one shared instance, so recording is switched off again for the tests that
    // follow.
    engine::Renderer::getInstance()->setRecording(false);
}

TEST_F(ScrollTest, LockWithoutProtectedNodeSchedulesNothing) {
    KQHScrollLayer* layer = run(horizontal(2, true));
    layer->lockLayerJsonBackground();
    // Locking must not create a protected node as a side effect, and with nothing to pin there is
    // no reason for a per-frame update.
    EXPECT_FALSE(layer->hasProtectedNode());
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isUpdateScheduled(layer));
}

// ---- touches ----

TEST_F(ScrollTest, TouchWindowStaysWhileTheStripMoves) {
    KQHScrollLayer* layer = run(horizontal(3, true));
    // The touch area is in scene coordinates and equals the window; it does not travel with the
    // layer's own position.
    EXPECT_EQ(layer->getTouchRect(), Rect(kWindowX, kWindowY, kWindow, kWindow));
    layer->showPage(2, false, false);
    // Item 0 now lies at 0..100 in the scene, outside the window: no drag from there.
    kqtest::drag(Vec2(50, 250), Vec2(-150, 250), 4);
    settle();
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 2);
    // The same strip does respond to a drag begun inside the window: 150 units is past the limit
    // of 100, so it goes back one page.
    kqtest::drag(kInside, kInside + Vec2(150, 0), 4);
    settle();
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 1);
}

TEST_F(ScrollTest, TouchStopsTheRunningMove) {
    KQHScrollLayer* layer = run(horizontal(3, true));
    // Five frames leave the move unfinished, so the touch meets a strip that is still sliding.
    layer->showPage(2, false, true);
    kqtest::step(5);
    Input::touchBegan(0, kInside);
    kqtest::step();
    // The scroll action is gone once the touch has been handled, and the position then holds still
    // for as long as the finger stays down.
    EXPECT_EQ(layer->getActionByTag(KQScrollLayer::kScrollActionTag), nullptr);
    const float held = layer->getPositionX();
    kqtest::step(5);
    EXPECT_FLOAT_EQ(layer->getPositionX(), held);
    Input::touchEnded(0, kInside);
    settle();
    // A lift without a drag changes no page, so the strip completes its way to page 2, where the
    // interrupted move was heading.
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 2);
}

TEST_F(ScrollTest, PauseSwitchesDragsOffAndResumeBackOnAfterATenthOfASecond) {
    KQHScrollLayer* layer = run(horizontal(3, true));
    Reports reports;
    reports.watch(layer);
    layer->pauseScroll();
    EXPECT_TRUE(layer->isScrollPaused());
    kqtest::drag(kInside, kInside - Vec2(150, 0), 4);
    settle();
    EXPECT_FLOAT_EQ(layer->getPositionX(), kWindowX);
    // A paused layer ignores the drag altogether, so there isn't even a settle to report.
    EXPECT_EQ(reports.stopped, 0);

    layer->resumeScroll();
    kqtest::step();  // the timer's first frame only starts its count
    // 0.09 s is still short of the tenth of a second; the next 0.02 s brings the count to 0.11 and
    // the resume takes effect.
    kqtest::step(1, 0.09f);
    EXPECT_TRUE(layer->isScrollPaused());
    kqtest::step(1, 0.02f);
    EXPECT_FALSE(layer->isScrollPaused());
    // Resuming gives back sideways dragging alone, not both axes.
    EXPECT_TRUE(layer->getHorizontalMove());
    EXPECT_FALSE(layer->getVerticalMove());
    kqtest::drag(kInside, kInside - Vec2(150, 0), 4);
    settle();
    EXPECT_FLOAT_EQ(layer->getCurrentPage(), 1);

    // A pause before a pending resume fires keeps the layer paused.
    layer->resumeScroll();
    // Pausing has to cancel the timer started by the call before it, or the layer would come back
    // to life during the frames below.
    layer->pauseScroll();
    kqtest::step(20);
    EXPECT_TRUE(layer->isScrollPaused());
    EXPECT_FALSE(layer->isEnabled());
}

// ---- odds and ends ----

TEST_F(ScrollTest, BackgroundIsReplacedBehindTheItems) {
    KQHScrollLayer* layer = run(horizontal(2, true));
    auto* first = Item::make(0, 0, 10, 10);
    auto* second = Item::make(0, 0, 10, 10);
    // Replacing the background detaches the old node, and passing null just removes it. The
    // detached nodes are still read afterwards, so no frame should be stepped in between: their
    // autorelease reference may be the last one left.
    layer->setBackground(first, 5, 6);
    EXPECT_EQ(first->getParent(), layer);
    EXPECT_EQ(first->getLocalZOrder(), KQScrollLayer::kBackgroundZOrder);
    EXPECT_EQ(first->getPosition(), Vec2(5, 6));
    layer->setBackground(second, 1, 2);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(layer->getBackground(), second);
    layer->setBackground(nullptr, 0, 0);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(layer->getBackground(), nullptr);
}

TEST_F(ScrollTest, SetScrollRectMovesWindowClipAndTouchArea) {
    KQHScrollLayer* layer = run(horizontal(3, true));
    EXPECT_FALSE(layer->isClipAreaEnabled());
    // The clip rectangle is stored along with the window, but clipping stays off because this
    // layer was built with initWithSubNodes(false).
    layer->setScrollRect(Rect(200, 200, 50, 100));
    EXPECT_EQ(layer->getClipArea(), Rect(200, 200, 50, 100));
    EXPECT_FALSE(layer->isClipAreaEnabled());
    EXPECT_EQ(layer->getTouchRect(), Rect(200, 200, 50, 100));
    EXPECT_EQ(layer->getCustomizeTouchRect(), Rect(200, 200, 50, 100));

    KQHScrollLayer* clipped = KQHScrollLayer::create();
    clipped->setContentSize(Size(100, 100));
    clipped->setPosition(30, 40);
    // Passing true turns clipping on, with the area taken from the layer's position and content
    // size.
    clipped->initWithSubNodes(true);
    EXPECT_TRUE(clipped->isClipAreaEnabled());
    EXPECT_EQ(clipped->getClipArea(), Rect(30, 40, 100, 100));
}

TEST_F(ScrollTest, LayoutGlueBuildsBothDirections) {
    // create() returns the base layer type, so the casts below are what prove which direction was
    // built.
    KQLayer* h = KQScrollLayout::create(true);
    KQLayer* v = KQScrollLayout::create(false);
    ASSERT_NE(dynamic_cast<KQHScrollLayer*>(h), nullptr);
    ASSERT_NE(dynamic_cast<KQVScrollLayer*>(v), nullptr);
    EXPECT_TRUE(KQScrollLayout::isHorizontal(h));
    EXPECT_FALSE(KQScrollLayout::isHorizontal(v));
    // A layer that doesn't scroll is answered with false and a node of another kind with null, so
    // callers can ask about any node without knowing its type first.
    EXPECT_FALSE(KQScrollLayout::isHorizontal(KQLayer::create()));
    EXPECT_EQ(KQScrollLayout::asScrollLayer(Node::create()), nullptr);

    KQScrollLayout::setPageMode(h, true);
    EXPECT_TRUE(KQScrollLayout::asScrollLayer(h)->getIsPageScroll());
    h->setContentSize(Size(100, 100));
    h->addChild(Item::make(0, 0, 100, 100));
    // Works through the base pointer and follows the same order as the helpers above: mode, size
    // and children first, then the slots.
    KQScrollLayout::initWithSubNodes(h, false);
    EXPECT_EQ(KQScrollLayout::asScrollLayer(h)->getItemCount(), 1);
    // The horizontal layer drags sideways only, the vertical one up and down only.
    EXPECT_TRUE(h->getHorizontalMove());
    EXPECT_FALSE(h->getVerticalMove());
    EXPECT_FALSE(v->getHorizontalMove());
    EXPECT_TRUE(v->getVerticalMove());
    EXPECT_TRUE(h->isMoveAble());
    EXPECT_FALSE(h->isClickAble());
    EXPECT_FALSE(h->getMoveEffect());
}

}  // namespace
