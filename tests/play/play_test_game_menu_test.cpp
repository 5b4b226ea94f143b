// The debug menu: the grid of scene numbers 1 to 23 named by the registry, the back item,
// and the clicks: a registered number goes through the loading screen, an unregistered one
// does nothing, "Back" closes the dialog.
#include <gtest/gtest.h>

#include <string>

#include "app/common/common.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/test_game_menu.h"
#include "support/gestures.h"
#include "support/toolkit_support.h"
#include "toolkit/layers/kq_layer.h"

using engine::Node;
using engine::Vec2;

namespace {

// Both numbers lie beyond the grid's 1 to 23, so no menu item carries them and the tests hand them
// to onMenuItemClick directly. 97 gets a loader below, 96 gets none here.
constexpr int kMenuScene = 97;
constexpr int kNoScene = 96;

Node* createMenuTarget(void*) {
    KQLayer* root = KQLayer::create();
    root->setName("menuTarget");
    return root;
}
// Being at namespace scope, it is constructed before the tests run, so 97 already leads to
// createMenuTarget when the click test asks for it.
PLoader s_menuTarget(kMenuScene, createMenuTarget, nullptr);

class TestGameMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        // The window is set before the scene runs because the expected positions come from 1363 x
        // 768; its middle, for example, is x = 681.5.
        engine::GLView* view = engine::GLView::create("menu-test");
        view->setFrameSize(1363, 768);
        view->setDesignResolutionSize(1363, 768, engine::ResolutionPolicy::NO_BORDER);
        engine::Director::getInstance()->setOpenGLView(view);
        scene = kqtest::runScene();
    }
    engine::Scene* scene = nullptr;
};

TEST_F(TestGameMenuTest, ListsTheScenesInFourColumnsUnderItsTitleWithBackBelow) {
    TestGameMenu* menu = TestGameMenu::show();
    ASSERT_NE(menu, nullptr);
    auto* dialog = dynamic_cast<RHModalDialog*>(menu->getParent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_EQ(dialog->getShowKind(), 2);

    // 23 items in four columns need six rows of 60 units, hence 360. Centred in 768 that puts the
    // first row at 768 - 204 = 564.
    const float firstRow = 768 - (768 - 360) / 2.0f;
    struct Row {
        int n;
        float x, y;
    };
    // Columns are 250 apart from 306.5. Item 23 has index 22: column 22 % 4 = 2 gives x = 806.5,
    // row 22 / 4 = 5 gives y = 564 - 300 = 264.
    for (const Row& row : {Row{1, 306.5f, firstRow}, Row{4, 1056.5f, firstRow}, Row{6, 556.5f, firstRow - 60},
                           Row{23, 806.5f, firstRow - 300}}) {
        SCOPED_TRACE(row.n);
        Node* item = menu->getChildByTag(row.n);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getName(), Common::getGameName(row.n));
        EXPECT_EQ(item->getPosition(), Vec2(row.x, row.y));
    }
    EXPECT_EQ(menu->getChildByTag(24), nullptr);
    Node* back = menu->getChildByTag(TestGameMenu::kTagBack);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getName(), "Back");
    EXPECT_EQ(back->getPosition(), Vec2(681.5f, firstRow - 400));
}

TEST_F(TestGameMenuTest, OnlyARegisteredNumberGoesThereAndBackCloses) {
    TestGameMenu* menu = TestGameMenu::show();
    ASSERT_NE(menu, nullptr);
    // The dialog removes itself on closing, so this reference keeps it alive for the getParent()
    // check afterwards.
    engine::RefPtr<RHModalDialog> dialog(dynamic_cast<RHModalDialog*>(menu->getParent()));
    kqtest::step(60);

    menu->onMenuItemClick(nullptr, kNoScene);
    kqtest::step();
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());

    // Back closes the dialog, which removes itself.
    Node* back = menu->getChildByTag(TestGameMenu::kTagBack);
    kqtest::tap(back->getParent()->convertToWorldSpace(back->getPosition()));
    kqtest::step(60);
    EXPECT_EQ(dialog->getParent(), nullptr);

    menu = TestGameMenu::show();
    ASSERT_NE(menu, nullptr);
    kqtest::step(60);
    menu->onMenuItemClick(nullptr, kMenuScene);
    EXPECT_TRUE(Loading::isSceneChangeUnderWay());
    // The 600 frames are a bound: a change that never ends fails the checks below instead of
    // hanging the test. The scene is then read from the Director, because the fixture's field
    // still points to the one before the change.
    for (int i = 0; i < 600 && Loading::isSceneChangeUnderWay(); ++i) kqtest::step();
    kqtest::step(120);
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running->getChildByName("menuTarget"), nullptr);
}

}  // namespace
