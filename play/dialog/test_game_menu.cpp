/*
 * Lays out numbered entries as a grid of cells, each a layer with a centred label, and sends a
 * click on one to the loading screen. show() needs a running scene: it builds the menu, wraps it
 * in a modal dialog and adds that dialog to the scene. The Back click goes the other way, from the
 * menu to its parent, which it closes when that is the dialog.
 */
#include "play/dialog/test_game_menu.h"

#include "app/common/common.h"
#include "app/loading/loading.h"
#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_modal_dialog.h"

using engine::Node;

TestGameMenu* TestGameMenu::create() {
    return engine::autoreleasedIfInit(new TestGameMenu(), [](TestGameMenu* m) { return m->init(); });
}

TestGameMenu* TestGameMenu::show() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: no running scene", __func__);
        return nullptr;
    }
    TestGameMenu* menu = create();
    if (!menu) return nullptr;
    RHModalDialog* dialog = RHModalDialog::create(menu, true);
    if (!dialog) return nullptr;
    scene->addChild(dialog);
    dialog->show(RHModalDialogAnimationType::Scale);
    return menu;
}

bool TestGameMenu::init() {
    if (!KQLayer::init()) return false;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // Centres a band 360 high in the window: a height of 640 puts the first row at 640 - 140 =
    // 500.
    const float firstRow = window.height - (window.height - 360) / 2;

    engine::Label* title = engine::Label::createWithSystemFont("Test Menu", "", kTitleFontSize);
    if (title) {
        title->setPosition(window.width / 2, firstRow + 100);
        addChild(title);
    }
    float lastY = firstRow;
    for (int n = kFirstGame; n <= kLastGame; ++n) {
        // Four cells of 250 make a block 1000 wide, centred, and 125 is half a cell. In a window
        // 1200 wide, n = 6 gives column 1 and row 1: x = 100 + 125 + 250 = 475, 60 below the first
        // row.
        const float x = (window.width - 1000) / 2 + 125 + 250.0f * static_cast<float>((n - 1) % kColumns);
        lastY = firstRow - 60.0f * static_cast<float>((n - 1) / kColumns);
        if (KQLayer* item = addItem(Common::getGameName(n), x, lastY, n))
            item->setOnClick([this, n](Node* node, KQTouchEvent*) { onMenuItemClick(node, n); });
    }
    if (KQLayer* back = addItem("Back", window.width / 2, lastY - 100, kTagBack))
        back->setOnClick([this](Node* node, KQTouchEvent*) { onMenuItemBackClick(node); });
    return true;
}

KQLayer* TestGameMenu::addItem(const std::string& text, float x, float y, int tag) {
    KQLayer* item = KQLayer::create();
    engine::Label* label = engine::Label::createWithSystemFont(text, "", kItemFontSize);
    if (!item || !label) return nullptr;
    // Every item is as large as its cell, whatever the font measures.
    const engine::Size size(kItemWidth, kItemHeight);
    item->setContentSize(size);
    item->setIgnoreAnchorPointForPosition(false);
    item->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    item->setPosition(x, y);
    item->setTag(tag);
    item->setName(text);
    label->setPosition(size.width / 2, size.height / 2);
    item->addChild(label);
    addChild(item);
    return item;
}

void TestGameMenu::onMenuItemClick(Node*, GameNumber number) {
    if (!PLoader::getLoader(number)) return;
    Loading::gotoScene(number, nullptr);
}

void TestGameMenu::onMenuItemBackClick(Node*) {
    // The cast gives null when the parent is not the dialog, or there is none, and the click then
    // does nothing.
    if (auto* dialog = dynamic_cast<RHModalDialog*>(getParent())) dialog->close(-1);
}
