// Scroll layers built from item lists in code: the layout of initWithItems, item clicks
// and selection, animated insertion and removal with their keyed timers, and the page
// dots that follow the pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/kq_hosts.h"
#include "support/toolkit_support.h"
#include "toolkit/scroll/kq_scroll_directions.h"
#include "toolkit/scroll/kq_track_bar.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Input;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using kqtest::KQTestLayer;
using kqtest::KQTestNode;

namespace {

const engine::Color3B kWhite = engine::Color3B::WHITE;
const engine::Color3B kGrey(166, 166, 166);

// The node comes back without a parent. Tests that place a layer's contents rely on the layer
// being the one to attach it.
KQTestNode* content(float w, float h, const Vec2& anchor, const Vec2& at) {
    KQTestNode* node = KQTestNode::create(Size(w, h));
    node->setAnchorPoint(anchor);
    node->setPosition(at);
    return node;
}

// n items of 100 x 100 with their anchors at anchor, standing at cross on the other axis.
engine::Vector<KQScrollItem> items(int n, const Vec2& anchor = Vec2(0.5f, 0.5f), float cross = 40) {
    engine::Vector<KQScrollItem> list;
    // Both coordinates start at cross. The layout overwrites the one along the scroll axis and
    // leaves the other, so a node still at cross on the far axis shows that it was not touched.
    for (int i = 0; i < n; ++i) list.pushBack(KQScrollItem::create(content(100, 100, anchor, Vec2(cross, cross)), 100, 100));
    return list;
}

// Plain set-up: no lazy loading, no press effect, click-able, no clip.
bool plain(KQScrollLayer* layer, const engine::Vector<KQScrollItem>& list, const Rect& scroll, float spacing = 0,
           float startOffset = 0, const Rect* touch = nullptr) {
    // A null touch makes the layer use the scroll window as its touch rectangle. The layout test
    // checks this by comparing getTouchRect with the window.
    return layer->initWithItems(list, scroll, touch, false, 255, kWhite, true, false, false, spacing, startOffset);
}

// Lookup by node goes through the tag, so tags must equal list positions after each insertion or
// removal. A result of 0, 1, 2... proves that the renumbering has happened.
std::vector<int> tagsInOrder(KQScrollLayer* layer) {
    std::vector<int> tags;
    for (KQScrollItem* item : layer->getItems()) tags.push_back(item->getContentNode()->getTag());
    return tags;
}

class ScrollItemsTest : public ::testing::Test {
protected:
    // The clock goes back to zero before the scene starts, so that timers and step counts begin
    // from the same moment in each test.
    void SetUp() override {
        engine::Clock::reset(0);
        kqtest::useToolkitFixtures();
        scene = kqtest::runScene();
    }
    void TearDown() override { Input::reset(); }

    // A running horizontal list of three centred items in the window (0, 0, 300, 100).
    KQHScrollLayer* runningRow(float spacing = 0) {
        KQHScrollLayer* layer = KQHScrollLayer::create();
        scene->addChild(layer);
        // With spacing, the layout puts anchors on the leading edge, and items stand at 0, 110,
        // 220 for a spacing of 10. Without it they are centred at 50, 150, 250. The anchors handed
        // in match the mode, so each layout starts from the form it will end in.
        plain(layer, items(3, spacing > 0 ? Vec2::ZERO : Vec2(0.5f, 0.5f)), Rect(0, 0, 300, 100), spacing);
        return layer;
    }

    engine::Scene* scene = nullptr;
};

// ---- items ----

TEST_F(ScrollItemsTest, ItemsFromFilesAreScaledSpritesAndSkipMissingFiles) {
    engine::Vector<KQScrollItem> list = KQScrollItem::create({"a.png", "missing.png", "b.png"}, 10, 20, 2);
    ASSERT_EQ(list.size(), 2u);
    // a.png is 4 x 4 and b.png is 6 x 2. At scale 2 the items measure 8 x 8 and 12 x 4, so an
    // item's size includes the sprite's scale.
    const float widths[] = {8, 12}, heights[] = {8, 4};
    for (size_t i = 0; i < 2; ++i) {
        KQScrollItem* item = list.at(i);
        auto* sprite = dynamic_cast<KQSprite*>(item->getContentNode());
        ASSERT_NE(sprite, nullptr);
        // Both pointers must lead to the same object: the item hands out its content once as a
        // node and once as a KQBase.
        EXPECT_EQ(item->getContentBase(), static_cast<KQBase*>(sprite));
        // Tags count the items made, not the names given: b.png is third in the list but gets tag
        // 1, because the missing file leaves no hole.
        EXPECT_EQ(sprite->getTag(), static_cast<int>(i));
        EXPECT_EQ(sprite->getPosition(), Vec2(10, 20));
        EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
        EXPECT_FLOAT_EQ(item->getWidth(), widths[i]);
        EXPECT_FLOAT_EQ(item->getHeight(), heights[i]);
    }
    EXPECT_EQ(KQScrollItem::create(nullptr, 1, 1), nullptr);
}

// ---- initWithItems ----

TEST_F(ScrollItemsTest, ItemsAreLaidOutFromTheWindowWithSpacingAndStartOffset) {
    // One layout case. The same loop serves both axes, so along, length and pages are read on
    // whichever axis the row scrolls.
    struct Row {
        const char* name;
        bool horizontal;
        float spacing;
        float scale;
        std::vector<float> along;  // positions on the axis
        Vec2 anchor;               // after the layout
        float length;              // content length on the axis
        float pages;
    };
    // Horizontal rows start at the window's left edge plus the offset: 50 + 5 = 55, then steps of
    // 110 with spacing 10. Centred items add half a width, giving 105. Vertical rows run down from
    // the window's top: 350 - 5 = 345, or 295 when centred. The length counts a gap after the last
    // item too, 3 x 110 = 330. Pages round up: 330 / 200 gives 2, and 660 / 200 gives 4. Scale
    // doubles the length but not the positions.
    const Row rows[] = {
        {"h spaced", true, 10, 1, {55, 165, 275}, Vec2(0, 0.5f), 330, 2},
        {"h spaced scaled", true, 10, 2, {55, 165, 275}, Vec2(0, 0.5f), 660, 4},
        {"h centred", true, 0, 1, {105, 205, 305}, Vec2(0.5f, 0.5f), 300, 2},
        {"h negative spacing", true, -4, 1, {105, 205, 305}, Vec2(0.5f, 0.5f), 300, 2},
        {"v spaced", false, 10, 1, {345, 235, 125}, Vec2(0.5f, 1), 330, 2},
        {"v centred", false, 0, 1, {295, 195, 95}, Vec2(0.5f, 0.5f), 300, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KQScrollLayer* layer = row.horizontal ? static_cast<KQScrollLayer*>(KQHScrollLayer::create())
                                              : static_cast<KQScrollLayer*>(KQVScrollLayer::create());
        // The scale has to be set before the layout, because the content length and page count are
        // worked out there with the scale included.
        layer->setScale(row.scale);
        const Rect window = row.horizontal ? Rect(50, 0, 200, 100) : Rect(0, 50, 100, 300);
        ASSERT_TRUE(plain(layer, items(3), window, row.spacing, 5));

        // A negative spacing is stored as 0, so it gives the same centred layout as no spacing.
        EXPECT_FLOAT_EQ(layer->getSpacing(), row.spacing > 0 ? row.spacing : 0);
        for (int i = 0; i < 3; ++i) {
            Node* node = layer->getItem(i)->getContentNode();
            // This cast is unchecked and holds only because items() fills the list with KQTestNode
            // contents.
            auto* base = static_cast<KQTestNode*>(node);
            EXPECT_EQ(node->getParent(), layer);
            EXPECT_EQ(node->getTag(), i);
            EXPECT_FLOAT_EQ(row.horizontal ? node->getPositionX() : node->getPositionY(), row.along[static_cast<size_t>(i)]);
            EXPECT_FLOAT_EQ(row.horizontal ? node->getPositionY() : node->getPositionX(), 40);  // across: untouched
            EXPECT_EQ(node->getAnchorPoint(), row.anchor);
            EXPECT_FALSE(base->isTouchSwallowsTouches());
            EXPECT_TRUE(base->isClickAble());
            // The saved position must be the laid-out one, not the (40, 40) the node was created
            // with.
            EXPECT_EQ(base->getSavedPosition(), node->getPosition());
        }
        EXPECT_FLOAT_EQ(row.horizontal ? layer->getScrollContentWidth() : layer->getScrollContentHeight(), row.length);
        // Across the axis: the window, scaled like the length.
        EXPECT_FLOAT_EQ(row.horizontal ? layer->getScrollContentHeight() : layer->getScrollContentWidth(),
                        100 * row.scale);
        EXPECT_FLOAT_EQ(layer->getPageCount(), row.pages);
        EXPECT_FALSE(layer->isBuiltFromSubNodes());
        EXPECT_EQ(layer->getScrollRect(), window);
        EXPECT_EQ(layer->getTouchRect(), window);
    }
}

TEST_F(ScrollItemsTest, ItemSettingsFollowTheArguments) {
    KQHScrollLayer* layer = KQHScrollLayer::create();
    // The suffix and file name belong to the layer and are handed to the items by initWithItems,
    // so they must be set before that call.
    layer->setSpriteItemSelectedSuffix("_", "sel");
    engine::Vector<KQScrollItem> list;
    KQTestLayer* panel = KQTestLayer::create(Size(100, 60));
    panel->setAnchorPoint(Vec2::ZERO);
    panel->setPosition(0, 30);
    list.pushBack(KQScrollItem::create(panel, 100, 60));
    list.pushBack(KQScrollItem::create(content(100, 60, Vec2::ZERO, Vec2(0, 30)), 100, 60));
    // The touch band covers y from 10 to 100, while the scroll window covers 0 to 100. The
    // difference lets the checks below tell which of the two rectangles was used.
    const Rect touch(0, 10, 200, 90);
    ASSERT_TRUE(layer->initWithItems(list, Rect(0, 0, 200, 100), &touch, true, 180, kGrey, false, true, true, 0, 0));

    EXPECT_TRUE(layer->isLazyLoad());
    EXPECT_TRUE(layer->isClipAreaEnabled());
    EXPECT_EQ(layer->getClipArea(), Rect(0, 0, 200, 100));
    EXPECT_EQ(layer->getTouchRect(), touch);
    for (KQScrollItem* item : layer->getItems()) {
        KQBase* base = item->getContentBase();
        EXPECT_FALSE(base->isClickAble());
        EXPECT_EQ(base->getEffectOpacity(), 180);
        EXPECT_EQ(base->getEffectColor(), kGrey);
        EXPECT_EQ(base->getSelectedSpriteSuffix(), "_");
        EXPECT_EQ(base->getSelectedFileName(), "sel");
        EXPECT_FALSE(base->isSelectedSuffixAsync());
    }
    // Only a framework layer gets a touch rectangle over its slot and the touch band.
    ASSERT_TRUE(panel->isCustomizeTouchRectSet());
    // The rectangle is in the panel's own coordinates. The panel stands at y = 30, so the band's
    // lower edge at 10 becomes 10 - 30 = -20 and its height stays 90. Along the axis it spans the
    // item's 100-wide slot.
    EXPECT_EQ(panel->getCustomizeTouchRect(), Rect(0, -20, 100, 90));
    EXPECT_FALSE(layer->getItem(1)->getContentBase()->isCustomizeTouchRectSet());

    // White at full opacity means no press effect; select-on-click makes items click-able.
    KQHScrollLayer* second = KQHScrollLayer::create();
    // The click-able argument passed below is false, so the items can become click-able only
    // through this setting.
    second->setSelectOnClick(true);
    second->initWithItems(items(1), Rect(0, 0, 100, 100), nullptr, false, 255, kWhite, false, false, false, 0, 0);
    KQBase* base = second->getItem(0)->getContentBase();
    EXPECT_TRUE(base->isClickAble());
    EXPECT_FALSE(base->getClickEffect());
    EXPECT_FALSE(base->getEffectOpacityEnabled());
    EXPECT_FALSE(base->getEffectColorEnabled());
    EXPECT_EQ(base->getSelectedSpriteSuffix(), "");
}

TEST_F(ScrollItemsTest, EmptyListClearsChildrenAndKeepsLengthAndPages) {
    KQHScrollLayer* layer = KQHScrollLayer::create();
    plain(layer, items(3), Rect(0, 0, 100, 100));
    // Three items of 100 in a window of 100 make three pages. This is the value that must survive
    // the second call.
    ASSERT_FLOAT_EQ(layer->getPageCount(), 3);
    // This child belongs to no item. It shows that an empty list removes everything under the
    // layer, not just the former contents.
    layer->addChild(Node::create());
    ASSERT_TRUE(plain(layer, engine::Vector<KQScrollItem>(), Rect(0, 0, 50, 100)));
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(layer->getItemCount(), 0);
    // With nothing to measure, the length of 300 and the three pages stay from the earlier layout,
    // even though the new window is 50 wide. Callers that empty a layer cannot read its size from
    // these values.
    EXPECT_FLOAT_EQ(layer->getScrollContentWidth(), 300);
    EXPECT_FLOAT_EQ(layer->getPageCount(), 3);
}

TEST_F(ScrollItemsTest, OwnListCanBeLaidOutAgain) {
    KQHScrollLayer* layer = runningRow();
    kqtest::step();  // the pool lets go of the contents: only the items and the layer hold them
    // The layer is given its own list. The contents are already its children and have no other
    // owner, so clearing the layer before taking hold of the new list would destroy what is about
    // to be laid out.
    plain(layer, layer->getItems(), Rect(0, 0, 300, 100), 10);
    kqtest::step();
    ASSERT_EQ(layer->getChildrenCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layer->getItem(i)->getContentNode()->getParent(), layer);
        // The second layout uses spacing 10, so items move from the centred 50, 150, 250 to 0,
        // 110, 220.
        EXPECT_FLOAT_EQ(layer->getItem(i)->getContentNode()->getPositionX(), 110.0f * static_cast<float>(i));
    }
}

// ---- clicks and selection ----

TEST_F(ScrollItemsTest, ClickOnAnItemInsideTheTouchWindowSelectsAndReports) {
    KQHScrollLayer* layer = KQHScrollLayer::create();
    layer->setSelectOnClick(true);
    scene->addChild(layer);
    // The touch window ends at 250 while the last item spans 200 to 300, which leaves a strip of
    // that item outside the window for the last tap.
    const Rect touch(0, 0, 250, 100);
    plain(layer, items(3, Vec2::ZERO, 0), Rect(0, 0, 300, 100), 0, 0, &touch);
    std::vector<int> clicks;
    layer->setOnItemClick([&](Node* node, KQTouchEvent*) { clicks.push_back(node->getTag()); });
    auto selected = [&](int i) { return layer->getItem(i)->getContentBase()->isSelected(); };

    kqtest::tap(Vec2(150, 50));
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(layer->getSelectedItem(), 1);
    // Nothing was selected before the first click, so the previous index is -1.
    EXPECT_EQ(layer->getPreSelectedItem(), -1);
    EXPECT_TRUE(selected(1));

    kqtest::tap(Vec2(50, 50));
    EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
    EXPECT_EQ(layer->getSelectedItem(), 0);
    // Each click moves the old index into the previous slot and clears the old item's mark, so one
    // item at most is marked here.
    EXPECT_EQ(layer->getPreSelectedItem(), 1);
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));

    // Item 2 takes the tap itself, but the touch lies outside the layer's window.
    kqtest::tap(Vec2(275, 50));
    EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
    EXPECT_EQ(layer->getSelectedItem(), 0);
}

TEST_F(ScrollItemsTest, ItemsOutsideTheWindowTakeNoTouch) {
    // The window is the first 200 units: item 2 (200..300) lies outside it until scrolled in.
    KQHScrollLayer* layer = KQHScrollLayer::create();
    scene->addChild(layer);
    plain(layer, items(3, Vec2::ZERO, 0), Rect(0, 0, 200, 100));
    std::vector<int> touched;
    for (KQScrollItem* item : layer->getItems()) {
        Node* node = item->getContentNode();
        // The node is captured by value because the loop variable changes with each item, while
        // touched is shared by reference. Returning true accepts the touch, so the list records
        // which items were offered one.
        item->getContentBase()->setOnTouchAble([&touched, node](Node*, KQTouchEvent*) {
            touched.push_back(node->getTag());
            return true;
        });
    }
    kqtest::tap(Vec2(150, 50));
    kqtest::tap(Vec2(250, 50));
    // The tap at 250 falls on item 2 but beyond the window's edge at 200, so that item's callback
    // is not even asked.
    EXPECT_EQ(touched, std::vector<int>{1});
    // Moving the layer scrolls the items under a window that stays in place at 0 to 200. That
    // brings item 2 in and takes item 0 out, so the tap at -50 reaches nothing.
    layer->setPositionX(-100);  // item 2 now at 100..200, item 0 at -100..0
    touched.clear();
    kqtest::tap(Vec2(150, 50));
    kqtest::tap(Vec2(-50, 50));
    EXPECT_EQ(touched, std::vector<int>{2});
}

TEST_F(ScrollItemsTest, SelectionOutsideTheListOnlyClearsTheOldOne) {
    KQHScrollLayer* layer = runningRow();
    layer->setSelectedItem(1);
    // The index is stored as given even though no item 7 exists. Item 1 loses its mark and no
    // other item gains one.
    layer->setSelectedItem(7);
    EXPECT_EQ(layer->getSelectedItem(), 7);
    EXPECT_EQ(layer->getPreSelectedItem(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(layer->getItem(i)->getContentBase()->isSelected()) << i;
    layer->setSelectedItem(-1);  // the old index lies outside the list: nothing is read
    EXPECT_EQ(layer->getPreSelectedItem(), 7);

    // The node never joins the layer. Lookup by node uses nothing but the tag, so any node tagged
    // 2 finds item 2, and a tag past the end finds no item.
    Node* stranger = Node::create();
    stranger->setTag(2);
    EXPECT_EQ(layer->getItem(stranger), layer->getItem(2));
    EXPECT_EQ(layer->getItemIndex(stranger), 2);
    stranger->setTag(3);
    EXPECT_EQ(layer->getItem(stranger), nullptr);
    EXPECT_EQ(layer->getItem(nullptr), nullptr);
    EXPECT_EQ(layer->getItemIndex(nullptr), -1);
}

// ---- insertion ----

TEST_F(ScrollItemsTest, InsertionSlidesLaterItemsAndPlacesTheNewOneWhenItsTimerFires) {
    struct Row {
        bool horizontal;
        int index;
        int at;        // where the item lands
        float target;  // on the axis
    };
    // Horizontal centres start at 50, 150, 250 and vertical ones at 250, 150, 50. The new item
    // takes the place of the one at its index, or the next free slot at the end: 350 across, -50
    // down. An index below 0 becomes 0 and one above the count becomes the count, so -3 lands at 0
    // and 99 at 3.
    const Row rows[] = {{true, 1, 1, 150}, {true, 0, 0, 50}, {true, -3, 0, 50}, {true, 3, 3, 350},
                        {true, 99, 3, 350}, {false, 1, 1, 150}, {false, 3, 3, -50}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.horizontal ? "horizontal " : "vertical ") + std::to_string(row.index));
        KQScrollLayer* layer = row.horizontal ? static_cast<KQScrollLayer*>(KQHScrollLayer::create())
                                              : static_cast<KQScrollLayer*>(KQVScrollLayer::create());
        scene->addChild(layer);
        plain(layer, items(3), row.horizontal ? Rect(0, 0, 300, 100) : Rect(0, 0, 100, 300));
        std::vector<float> before;
        for (KQScrollItem* item : layer->getItems())
            before.push_back(row.horizontal ? item->getContentNode()->getPositionX() : item->getContentNode()->getPositionY());

        KQTestNode* added = content(100, 100, Vec2(0.5f, 0.5f), Vec2(7, 7));
        int done = 0;
        // The counter is static and shared by all layers, so its value depends on what ran before.
        // Reading it first lets the test predict the key of the next timer.
        const int keyBefore = KQScrollLayer::s_scheduleNo;
        const Vec2 target = layer->insertItem(row.index, KQScrollItem::create(added, 100, 100), 0.2f,
                                              [&](KQScrollLayer*) { ++done; }, 0.1f);
        EXPECT_EQ(KQScrollLayer::s_scheduleNo, keyBefore + 1);
        EXPECT_TRUE(layer->isScheduled("scrollInsertItemKey" + std::to_string(keyBefore + 1)));
        EXPECT_FLOAT_EQ(row.horizontal ? target.x : target.y, row.target);
        EXPECT_FLOAT_EQ(row.horizontal ? target.y : target.x, 7);  // across: the content's own
        // The list and the tags change at once, before anything has moved. Indices used during the
        // slide already refer to the new order.
        EXPECT_EQ(tagsInOrder(layer), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(layer->getItem(row.at)->getContentNode(), added);
        // The content stays out of the layer until the timer fires, although the list already
        // holds its item.
        EXPECT_EQ(added->getParent(), nullptr);

        kqtest::step(12);  // 0.2 s: sliding, not yet done
        EXPECT_EQ(done, 0);
        // The durations 0.2 and 0.1 add up to 0.3 s, which is 18 steps of 1/60 s. The 22 steps
        // taken by now are past that.
        kqtest::step(10);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(added->getParent(), layer);
        EXPECT_FLOAT_EQ(row.horizontal ? added->getPositionX() : added->getPositionY(), row.target);
        EXPECT_EQ(added->getSavedPosition(), added->getPosition());
        // Items make room to the right in a row but downwards in a column, hence the negative
        // sign.
        const float shift = row.horizontal ? 100 : -100;
        for (int i = 0; i < 3; ++i) {
            // Original items at or after the landing index now sit one place further on. With the
            // new item at 1, old item 1 is read from index 2.
            Node* node = layer->getItem(i < row.at ? i : i + 1)->getContentNode();
            const float expected = before[static_cast<size_t>(i)] + (i < row.at ? 0 : shift);
            EXPECT_NEAR(row.horizontal ? node->getPositionX() : node->getPositionY(), expected, 1e-3) << i;
        }
        EXPECT_FLOAT_EQ(row.horizontal ? layer->getScrollContentWidth() : layer->getScrollContentHeight(), 400);
        // The layer leaves the scene so that the next row runs without it.
        layer->removeFromParent();
    }
}

TEST_F(ScrollItemsTest, OverlappingInsertionsEachFinishUnderTheirOwnKey) {
    KQHScrollLayer* layer = runningRow();
    std::vector<std::string> finished;
    // All three operations start before any timer has fired, so each needs a key of its own. With
    // a shared key, a later timer could displace an earlier one and its callback would be lost.
    layer->addItem(KQScrollItem::create(content(100, 100, Vec2::ZERO, Vec2::ZERO), 100, 100), 0.1f,
                   [&](KQScrollLayer*) { finished.push_back("first"); }, 0);
    layer->insertItem(0, KQScrollItem::create(content(100, 100, Vec2::ZERO, Vec2::ZERO), 100, 100), 0.1f,
                      [&](KQScrollLayer*) { finished.push_back("second"); }, 0);
    // Index 2 refers to the list after both insertions, so it names the original item 1 and not
    // one of the new items.
    layer->removeItem(2, 0.1f, true, [&](KQScrollLayer*) { finished.push_back("removed"); });
    kqtest::step(10);
    EXPECT_EQ(finished, (std::vector<std::string>{"first", "second", "removed"}));
    // Three items plus two insertions minus one removal leave four.
    EXPECT_EQ(layer->getItemCount(), 4);
    EXPECT_EQ(tagsInOrder(layer), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ScrollItemsTest, InsertionCutShortByLeavingTheSceneLetsGoOfItsContent) {
    KQTestNode* added = content(100, 100, Vec2::ZERO, Vec2::ZERO);
    // The test holds a reference of its own so that the node can still be inspected after the
    // layer has gone.
    added->retain();
    {
        KQHScrollLayer* layer = runningRow();
        layer->insertItem(1, KQScrollItem::create(added, 100, 100), 0.5f, nullptr, 0);
        // Three steps are about 0.05 s of the 0.5 s slide, so the timer is still pending and the
        // content has no parent yet.
        kqtest::step(3);
        layer->removeFromParent();  // its timer goes with it
    }
    kqtest::step(2);
    // The one remaining reference is the test's own. A higher count would mean that the cancelled
    // timer or its item still holds the content.
    EXPECT_EQ(added->getReferenceCount(), 1u);
    added->release();
}

// ---- removal ----

TEST_F(ScrollItemsTest, RemovalClosesTheGapAndReportsAfterItsDuration) {
    KQHScrollLayer* layer = runningRow();
    Node* removed = layer->getItem(0)->getContentNode();
    Node* last = layer->getItem(2)->getContentNode();
    int done = 0;
    layer->removeItem(0, 0.2f, true, [&](KQScrollLayer*) { ++done; });
    // The content leaves the layer and the tags are renumbered at once. Only the slide and the
    // callback wait for the duration.
    EXPECT_EQ(removed->getParent(), nullptr);
    EXPECT_EQ(layer->getItemCount(), 2);
    EXPECT_EQ(tagsInOrder(layer), (std::vector<int>{0, 1}));
    kqtest::step(6);
    EXPECT_EQ(done, 0);
    kqtest::step(10);
    EXPECT_EQ(done, 1);
    // The last item moves one slot to the left, from 250 to 150.
    EXPECT_NEAR(last->getPositionX(), 150, 1e-3);
    EXPECT_FLOAT_EQ(layer->getScrollContentWidth(), 200);

    // The last item: nothing slides, the content stays when asked to, done still comes.
    Node* kept = layer->getItem(1)->getContentNode();
    layer->removeItem(kept, 0.1f, false, [&](KQScrollLayer*) { ++done; });
    // Passing false takes the item out of the list but leaves its content as a child, while the
    // length still drops to 100.
    EXPECT_EQ(kept->getParent(), layer);
    EXPECT_EQ(layer->getItem(0)->getContentNode()->getNumberOfRunningActions(), 0u);
    kqtest::step(10);
    EXPECT_EQ(done, 2);
    EXPECT_FLOAT_EQ(layer->getScrollContentWidth(), 100);

    // Out of range, or not in the list: nothing at all.
    const int keys = KQScrollLayer::s_scheduleNo;
    layer->removeItem(5, 0.1f, true, [&](KQScrollLayer*) { ++done; });
    layer->removeItem(-1, 0.1f, true, [&](KQScrollLayer*) { ++done; });
    layer->removeItem(KQScrollItem::create(KQTestNode::create(), 1, 1), 0.1f, true, [&](KQScrollLayer*) { ++done; });
    kqtest::step(10);
    EXPECT_EQ(done, 2);
    // An unchanged counter shows that the refused calls scheduled no timer, not merely that their
    // callbacks failed to run.
    EXPECT_EQ(KQScrollLayer::s_scheduleNo, keys);
    EXPECT_EQ(layer->getItemCount(), 1);
}

TEST_F(ScrollItemsTest, RemovalByNodeTakesTheNodesTag) {
    KQHScrollLayer* layer = KQHScrollLayer::create();
    plain(layer, items(7), Rect(0, 0, 100, 100));
    KQScrollItem* fifth = layer->getItem(5);
    Node* stranger = Node::create();
    // The stranger is not a child of the layer. Its tag alone picks the item at index 5 for
    // removal.
    stranger->setTag(5);
    layer->removeItem(stranger, 0, true, nullptr);
    EXPECT_EQ(layer->getItemCount(), 6);
    EXPECT_EQ(layer->getItems().getIndex(fifth), -1);
}

TEST_F(ScrollItemsTest, InsertThenRemoveWithSpacingPutsItemsBack) {
    KQHScrollLayer* layer = runningRow(10);
    std::vector<float> before;
    for (KQScrollItem* item : layer->getItems()) before.push_back(item->getContentNode()->getPositionX());
    ASSERT_EQ(before, (std::vector<float>{0, 110, 220}));
    // With spacing, one slot is 110 wide. The old item 1 goes from 110 to 220, and the length
    // becomes 4 x 110 = 440.
    layer->insertItem(1, KQScrollItem::create(content(100, 100, Vec2::ZERO, Vec2::ZERO), 100, 100), 0.1f, nullptr, 0);
    kqtest::step(10);
    EXPECT_NEAR(layer->getItem(2)->getContentNode()->getPositionX(), 220, 1e-3);
    EXPECT_FLOAT_EQ(layer->getScrollContentWidth(), 440);
    layer->removeItem(1, 0.1f, true, nullptr);
    kqtest::step(10);
    // Removal must undo the same 110 per slot. If it left the spacing out, later items would end
    // up 10 too far along.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(layer->getItem(i)->getContentNode()->getPositionX(), before[static_cast<size_t>(i)], 1e-3) << i;
}

// ---- page dots ----

TEST_F(ScrollItemsTest, DotsAreLaidOutInARowWithTheSecondMarked) {
    KQTrackBar* bar = KQTrackBar::create();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(bar->getAnchorPoint(), Vec2(0.5f, 0.5f));
    std::string normal = "a.png";  // 4 x 4
    bar->setSpriteFile(normal, "b.png", 2, 3);  // the marked dot: 6 x 2
    normal = "missing.png";                    // the bar keeps its own copy
    EXPECT_EQ(bar->getChildrenCount(), 0u);     // no count yet

    bar->setCount(3);
    // Sizes come from the marked image: b.png at scale 2 is 12 x 4. The pitch is 12 + 3 = 15, and
    // the width is two pitches plus one dot, 2 x 15 + 12 = 42.
    EXPECT_EQ(bar->getContentSize(), Size(42, 4));
    // The children are three plain dots and the one marked dot, which has a tag of its own outside
    // the index range.
    ASSERT_EQ(bar->getChildrenCount(), 4u);
    for (int i = 0; i < 3; ++i) {
        Node* dot = bar->getChildByTag(i);
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->getPosition(), Vec2(15.0f * static_cast<float>(i), 0));
        EXPECT_EQ(dot->getLocalZOrder(), 0);
        EXPECT_FLOAT_EQ(dot->getScaleX(), 2);
        // The plain dot at the selected index is hidden, and the marked dot stands in its place
        // with a higher z-order.
        EXPECT_EQ(dot->isVisible(), i != 1);
    }
    Node* marked = bar->getChildByTag(KQTrackBar::kSelectedDotTag);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->getLocalZOrder(), 1);
    EXPECT_TRUE(marked->isVisible());
    EXPECT_EQ(marked->getPosition(), Vec2(15, 0));
    EXPECT_EQ(bar->getSelectedIndex(), 1);

    bar->setSelectIndex(2);
    EXPECT_TRUE(bar->getChildByTag(1)->isVisible());
    EXPECT_FALSE(bar->getChildByTag(2)->isVisible());
    // The same marked node is moved by two pitches of 15; it is not replaced when the selection
    // changes.
    EXPECT_EQ(marked->getPosition(), Vec2(30, 0));
    // Indices outside 0 to count - 1 are ignored, so the earlier selection stays.
    for (int bad : {-1, 3}) {
        bar->setSelectIndex(bad);
        EXPECT_EQ(bar->getSelectedIndex(), 2);
    }
    // Counts below one are ignored too, and the three dots remain.
    bar->setCount(0);
    bar->setCount(-2);
    EXPECT_EQ(bar->getCount(), 3);

    // A rebuild keeps the marked dot where the index says.
    bar->setSpriteFile("b.png", "a.png", 1, 0);
    EXPECT_EQ(bar->getSelectedIndex(), 2);
    EXPECT_FALSE(bar->getChildByTag(2)->isVisible());
    // The marked image is now a.png, 4 x 4 at scale 1 with no gap, so three dots measure 12 x 4.
    EXPECT_EQ(bar->getContentSize(), Size(12, 4));

    bar->setCount(1);
    // A single dot has nothing to mark: the index becomes -1, the plain dot shows and the marked
    // one is hidden.
    EXPECT_EQ(bar->getSelectedIndex(), -1);
    EXPECT_TRUE(bar->getChildByTag(0)->isVisible());
    EXPECT_FALSE(bar->getChildByTag(KQTrackBar::kSelectedDotTag)->isVisible());
}

TEST_F(ScrollItemsTest, CloneCopiesFilesCountAndSelection) {
    KQTrackBar* bar = KQTrackBar::create();
    bar->setSpriteFile("a.png", "b.png", 2, 3);
    bar->setCount(4);
    // Index 3 differs from the second dot that a new bar marks by itself, so the copy can match
    // only if the selection is carried over.
    bar->setSelectIndex(3);
    bar->setPosition(5, 6);
    bar->setName("dots");
    auto* copy = dynamic_cast<KQTrackBar*>(bar->clone(true, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNormalFile(), "a.png");
    EXPECT_EQ(copy->getSelectedFile(), "b.png");
    EXPECT_FLOAT_EQ(copy->getDotScale(), 2);
    EXPECT_FLOAT_EQ(copy->getDotSpacing(), 3);
    EXPECT_EQ(copy->getCount(), 4);
    EXPECT_EQ(copy->getSelectedIndex(), 3);
    // Four plain dots and the marked one: the copy has built its own children.
    EXPECT_EQ(copy->getChildrenCount(), 5u);
    EXPECT_FALSE(copy->getChildByTag(3)->isVisible());
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_EQ(copy->getName(), "dots");
}

TEST_F(ScrollItemsTest, DotsFollowThePagesAndHideForASinglePage) {
    KQHScrollLayer* layer = KQHScrollLayer::create();
    layer->setIsPageScroll(true);
    scene->addChild(layer);
    plain(layer, items(3), Rect(0, 0, 100, 100));
    KQTrackBar* bar = KQTrackBar::create();
    bar->setSpriteFile("a.png", "b.png", 1, 2);
    layer->setPageChangedTrackbar(bar);
    EXPECT_EQ(layer->getPageChangedTrackbar(), bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->getCount(), 3);
    // The bar takes the layer's current page, 0, and not the second dot it would mark when left
    // alone.
    EXPECT_EQ(bar->getSelectedIndex(), 0);

    layer->showPage(2, false, true);
    EXPECT_EQ(bar->getSelectedIndex(), 2);
    // The drag goes 110 to the right, more than the 100-wide page, and the result is one page
    // back, from 2 to 1. The 30 steps after it, half a second, give the page time to settle before
    // the dot is read.
    kqtest::drag(Vec2(50, 50), Vec2(160, 50), 4);  // back one page
    kqtest::step(30);
    EXPECT_EQ(bar->getSelectedIndex(), 1);

    KQHScrollLayer* single = KQHScrollLayer::create();
    plain(single, items(1), Rect(0, 0, 100, 100));
    KQTrackBar* lone = KQTrackBar::create();
    lone->setSpriteFile("a.png", "b.png", 1, 2);
    single->setPageChangedTrackbar(lone);
    // One item filling the window makes one page, so the layer hides the bar.
    EXPECT_FALSE(lone->isVisible());
    // Passing null detaches the bar from the layer.
    single->setPageChangedTrackbar(nullptr);
    EXPECT_EQ(single->getPageChangedTrackbar(), nullptr);
}

}  // namespace
