// The pop-up menu: where its row and column fly out by the main button's quadrant, the
// closed layout with fixed buttons and z orders, the main button's toggle and image,
// auto-close letting the closing tap through, removing items, and the back key on hidden
// buttons. The main button "menu.png" is 40 x 20 and the space 10, so the row steps by 50
// and the column by 30; the window is 1363 x 768.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_popup_menu.h"
#include "support/gestures.h"
#include "support/kq_hosts.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"

using namespace engine;

namespace {

constexpr int kH1 = 201, kH2 = 202, kH3 = 203;
constexpr int kV1 = 301, kV2 = 302, kV3 = 303;
const char* const kItem = "button/item.png";

struct Click {
    int tag;
    bool hadEvent;
    bool operator==(const Click& o) const { return tag == o.tag && hadEvent == o.hadEvent; }
};
std::ostream& operator<<(std::ostream& os, const Click& c) { return os << "{" << c.tag << ", " << c.hadEvent << "}"; }

// A menu in a running scene with its main button at main (z 5) and the row and column
// given, every button already there when the menu enters.
struct Menu {
    Scene* scene = nullptr;
    RHPopupMenu* menu = nullptr;
    std::vector<Click> clicks;

    explicit Menu(const Vec2& main, const Vec2& menuPosition = Vec2::ZERO) {
        FileUtils::getInstance()->setSearchPaths({kqtest::fixture("play") + "/", std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
        menu = RHPopupMenu::create(
            [this](Node* node, KQTouchEvent* event) { clicks.push_back({node ? node->getTag() : -1, event != nullptr}); });
        menu->setPosition(menuPosition);
        menu->setMainButton("button/menu.png", main.x, main.y, RHToolbar::kTagMenu, 1.0f, "", "", 5, 0);
    }
    // Adds the menu to the scene (its entering step lays it out closed).
    void enter(int z = 10) { scene->addChild(menu, z); }
    KQButton* button(int tag) const { return menu->getButtonByTag(tag); }
    KQButton* main() const { return button(RHToolbar::kTagMenu); }
};

::testing::AssertionResult at(KQButton* b, float x, float y) {
    if (!b) return ::testing::AssertionFailure() << "no button";
    const Vec2 p = b->getPosition();
    if (std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << "), want (" << x << ", " << y << ")";
}

void settle() { kqtest::step(15); }  // a quarter second: every 0.2 s move has ended

}  // namespace

// ---- directions ----

TEST(RHPopupMenuOpen, RowAndColumnFlyTowardsTheWindowCentre) {
    struct Row {
        Vec2 main;
        Vec2 menuPosition;
        float rowStep;
        float columnStep;
    };
    const std::vector<Row> rows = {
        {{100, 700}, {0, 0}, 50, -30},    // upper left: right and down
        {{1263, 700}, {0, 0}, -50, -30},  // upper right: left and down
        {{100, 68}, {0, 0}, 50, 30},      // lower left: right and up
        {{1263, 68}, {0, 0}, -50, 30},    // lower right: left and up
        {{100, 68}, {1000, 0}, -50, 30},  // the quadrant is the world's, not the menu's
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "main at " << row.main.x << ", " << row.main.y);
        Menu m(row.main, row.menuPosition);
        m.menu->addHorizontalButton(kItem, kH1);
        m.menu->addHorizontalButton(kItem, kH2);
        m.menu->addVerticalButton(kItem, kV1);
        m.menu->addVerticalButton(kItem, kV2);
        m.enter();
        m.menu->openMenu(false);
        EXPECT_TRUE(m.menu->isOpened());
        // Shown by the first step of the move, which runs under the menu's tag.
        EXPECT_NE(m.button(kH2)->getActionByTag(RHPopupMenu::kActionTag), nullptr);
        kqtest::step();
        EXPECT_TRUE(m.button(kH2)->isVisible());
        const float x = row.main.x, y = row.main.y;
        // Two thirds into the back-out move the button has gone past its place.
        kqtest::step(8);
        EXPECT_GT((m.button(kH1)->getPositionX() - (x + row.rowStep)) * row.rowStep, 0);
        settle();
        EXPECT_TRUE(at(m.button(kH1), x + row.rowStep, y));
        EXPECT_TRUE(at(m.button(kH2), x + 2 * row.rowStep, y));
        EXPECT_TRUE(at(m.button(kV1), x, y + row.columnStep));
        EXPECT_TRUE(at(m.button(kV2), x, y + 2 * row.columnStep));
        EXPECT_TRUE(m.clicks.empty());
        Director::getInstance()->getRunningScene()->removeAllChildren();
    }
}

TEST(RHPopupMenuOpen, ButtonSpaceAndMissingTagsShapeTheSteps) {
    Menu m(Vec2(100, 68));
    m.menu->setButtonSpace(0);
    m.menu->addVerticalButton(kItem, kV1);
    m.menu->addVerticalButton(kItem, kV2);
    m.enter();
    m.menu->setVerticalButtonTags({kV1, 999, kV2});
    EXPECT_EQ(m.menu->getVerticalButtonCount(), 3);
    EXPECT_EQ(m.menu->getTagIndex({kV1, 999, kV2}, 999), 1);
    EXPECT_EQ(m.menu->getTagIndex({kV1}, 999), -1);
    // i counts every listed tag, the missing one too.
    EXPECT_EQ(m.button(kV1)->getLocalZOrder(), 4);
    EXPECT_EQ(m.button(kV2)->getLocalZOrder(), 2);

    m.menu->openMenu(false);
    settle();
    EXPECT_TRUE(at(m.button(kV1), 100, 88));
    EXPECT_TRUE(at(m.button(kV2), 100, 108));  // the missing tag took no step
}

TEST(RHPopupMenuOpen, WithoutAMainButtonNothingOpensOrCloses) {
    Menu m(Vec2(100, 700));
    m.menu->addHorizontalButton(kItem, kH1);
    m.enter();
    m.menu->setMainButtonTag(4242);
    m.menu->openMenu(true);
    EXPECT_FALSE(m.menu->isOpened());
    m.menu->closeMenu(true, true);
    m.menu->toggleMenu(true);
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_TRUE(m.clicks.empty());
}

// ---- the closed layout ----

TEST(RHPopupMenuClosed, FixedButtonsStayBesideTheMainButtonAndAllLieUnderIt) {
    Menu m(Vec2(100, 700));
    m.menu->addFixedHorizontalButton(kItem, kH1);
    m.menu->addHorizontalButton(kItem, kH2);
    m.menu->addFixedHorizontalButton(kItem, kH3);
    m.menu->addVerticalButton(kItem, kV1);
    m.menu->addVerticalButton(kItem, kV2);
    m.menu->setVerticalMoreGameButton(kItem, kV3, 1.0f, "", "", 123, 0);
    m.enter();
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_EQ(m.menu->getHorizontalButtonCount(), 3);
    EXPECT_EQ(m.menu->getVerticalButtonCount(), 3);

    struct Row {
        int tag;
        bool visible;
        float x, y;
        int z;
    };
    const std::vector<Row> closed = {
        {kH1, true, 150, 700, 4}, {kH2, false, 100, 700, 3}, {kH3, true, 200, 700, 2},
        {kV1, false, 100, 700, 4}, {kV2, false, 100, 700, 3},
        {kV3, true, 100, 670, 2},  // third vertical, first fixed: one step below
    };
    auto check = [&m](const std::vector<Row>& rows, bool checkZ) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "tag " << row.tag);
            EXPECT_EQ(m.button(row.tag)->isVisible(), row.visible);
            EXPECT_TRUE(at(m.button(row.tag), row.x, row.y));
            if (checkZ) {
                EXPECT_EQ(m.button(row.tag)->getLocalZOrder(), row.z);
            }
        }
    };
    check(closed, true);

    m.menu->openMenu(false);
    settle();
    check({{kH1, true, 150, 700, 0}, {kH2, true, 200, 700, 0}, {kH3, true, 250, 700, 0},
           {kV1, true, 100, 670, 0}, {kV2, true, 100, 640, 0}, {kV3, true, 100, 610, 0}},
          false);

    // Closing moves back in 0.2 s and hides the others at the end.
    m.menu->closeMenu(false, false);
    EXPECT_TRUE(m.button(kH2)->isVisible());
    settle();
    check(closed, true);
    EXPECT_TRUE(m.clicks.empty());
}

TEST(RHPopupMenuClosed, ReplacingAListOrTheMainButtonLaysOutClosedAtOnce) {
    Menu m(Vec2(100, 700));
    m.menu->addHorizontalButton(kItem, kH1);
    KQButton* other = m.menu->addButton("button/item.png", 600, 100, 77, 1.0f, "", "", 8, 0);
    m.enter();
    m.menu->openMenu(false);
    settle();
    m.menu->setHorizontalButtonTags({kH1});
    EXPECT_FALSE(m.button(kH1)->isVisible());
    EXPECT_TRUE(at(m.button(kH1), 100, 700));

    // The 20 x 20 button in the lower half is main now: the row steps by 30, to the right.
    m.menu->setMainButtonTag(77);
    EXPECT_EQ(m.menu->getMainButtonTag(), 77);
    EXPECT_TRUE(at(m.button(kH1), 600, 100));
    EXPECT_EQ(m.button(kH1)->getLocalZOrder(), 7);
    m.menu->closeMenu(false, false);
    m.menu->openMenu(false);
    settle();
    EXPECT_TRUE(at(m.button(kH1), 630, 100));
    EXPECT_EQ(other, m.button(77));
}

// ---- the main button ----

TEST(RHPopupMenuToggle, TheMainButtonOpensAndClosesAndSwapsItsImage) {
    Menu m(Vec2(100, 700));
    m.menu->addHorizontalButton(kItem, kH1);
    m.enter();

    kqtest::tap(Vec2(100, 700));
    EXPECT_TRUE(m.menu->isOpened());
    EXPECT_EQ(m.main()->getSpriteFileName(), "button/menu_opened.png");
    EXPECT_EQ(m.clicks, (std::vector<Click>{{RHToolbar::kTagMenu, true}}));

    settle();
    kqtest::tap(Vec2(150, 700));  // a row button: reported, the menu stays open
    EXPECT_TRUE(m.menu->isOpened());
    EXPECT_EQ(m.clicks.back(), (Click{kH1, true}));

    kqtest::tap(Vec2(100, 700));
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_EQ(m.main()->getSpriteFileName(), "button/menu.png");
    EXPECT_EQ(m.clicks.size(), 3u);
}

TEST(RHPopupMenuToggle, ReportingPassesTheMainButtonWithoutTogglingAgain) {
    Menu m(Vec2(100, 700));
    m.menu->addHorizontalButton(kItem, kH1);
    m.enter();

    m.menu->openMenu(true);
    EXPECT_TRUE(m.menu->isOpened());
    m.menu->openMenu(true);  // already open: nothing
    EXPECT_EQ(m.clicks, (std::vector<Click>{{RHToolbar::kTagMenu, false}}));

    m.menu->toggleMenu(true);
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_EQ(m.clicks.size(), 2u);
    m.menu->closeMenu(true, false);  // closed and not forced: nothing
    EXPECT_EQ(m.clicks.size(), 2u);
    m.menu->closeMenu(true, true);
    EXPECT_EQ(m.clicks.size(), 3u);
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_EQ(m.main()->getSpriteFileName(), "button/menu.png");

    m.menu->toggleMenu(false);
    EXPECT_TRUE(m.menu->isOpened());
    EXPECT_EQ(m.clicks.size(), 3u);
}

// ---- auto-close ----

TEST(RHPopupMenuAutoClose, ATapOutsideClosesTheMenuAndStillReachesTheNodeBelow) {
    Menu m(Vec2(100, 700));
    m.menu->addHorizontalButton(kItem, kH1);
    auto* below = kqtest::KQTestNode::create(Size(100, 100));
    below->setPosition(700, 400);
    int belowClicks = 0;
    below->setOnClick([&belowClicks](Node*, KQTouchEvent*) { ++belowClicks; });
    m.scene->addChild(below, 0);
    m.enter(10);

    // Off: the menu stays open.
    m.menu->openMenu(false);
    kqtest::tap(Vec2(720, 420));
    EXPECT_TRUE(m.menu->isOpened());
    EXPECT_EQ(belowClicks, 1);

    m.menu->setAutoCloseMenu(true);
    EXPECT_TRUE(m.menu->isAutoCloseMenu());
    kqtest::tap(Vec2(720, 420));
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_EQ(m.clicks, (std::vector<Click>{{RHToolbar::kTagMenu, false}}));
    EXPECT_EQ(belowClicks, 2);

    // A closed menu reports nothing more.
    kqtest::tap(Vec2(720, 420));
    EXPECT_EQ(m.clicks.size(), 1u);
    EXPECT_EQ(belowClicks, 3);

    // The menu never holds a finger, so a finger resting elsewhere keeps no node waiting.
    Input::touchBegan(0, Vec2(300, 300));
    kqtest::step();
    EXPECT_EQ(KQBase::globalMovingTouchId, -1);
    kqtest::tap(Vec2(720, 420), 1);
    EXPECT_EQ(belowClicks, 4);
    Input::touchEnded(0, Vec2(300, 300));
    kqtest::step();
}

// ---- removing items ----

TEST(RHPopupMenuRemove, AClosedMenuRemovesAtOnceAnOpenOneAfterClosing) {
    Menu m(Vec2(100, 700));
    m.menu->addFixedHorizontalButton(kItem, kH1);
    m.menu->addHorizontalButton(kItem, kH2);
    m.menu->addVerticalButton(kItem, kV1);
    m.enter();

    m.menu->removeItem(kV1);
    EXPECT_EQ(m.button(kV1), nullptr);
    EXPECT_EQ(m.menu->getVerticalButtonCount(), 0);

    m.menu->openMenu(false);
    settle();
    m.menu->removeItem(12345);  // no such button: nothing, the menu stays open
    EXPECT_TRUE(m.menu->isOpened());

    m.menu->removeItem(kH1);
    EXPECT_FALSE(m.menu->isOpened());
    EXPECT_EQ(m.clicks, (std::vector<Click>{{RHToolbar::kTagMenu, false}}));
    EXPECT_EQ(m.menu->getHorizontalButtonCount(), 1);
    ASSERT_NE(m.button(kH1), nullptr);  // still there for the closing move
    kqtest::step(24);                   // 0.4 s
    EXPECT_NE(m.button(kH1), nullptr);
    kqtest::step(12);
    EXPECT_EQ(m.button(kH1), nullptr);

    // The fixed list forgot it too: kH2 is hidden under the main button.
    m.menu->openMenu(false);
    settle();
    EXPECT_TRUE(at(m.button(kH2), 150, 700));
    m.menu->closeMenu(false, false);
    settle();
    EXPECT_FALSE(m.button(kH2)->isVisible());
}

// ---- the back key ----

TEST(RHPopupMenuBackKey, PressesAHiddenHomeButtonOfAClosedMenu) {
    Menu m(Vec2(100, 700));
    m.menu->addVerticalButton(kItem, RHToolbar::kTagHome);
    m.enter();
    ASSERT_FALSE(m.button(RHToolbar::kTagHome)->isVisible());
    EXPECT_TRUE(m.menu->isInvisibleBackKey());

    Director::getInstance()->step(1.0f);
    Input::keyReleased(RHToolbar::kKeyBack);
    Director::getInstance()->step(0);
    EXPECT_EQ(m.clicks, (std::vector<Click>{{RHToolbar::kTagHome, false}}));
    EXPECT_FALSE(m.menu->isOpened());
}
