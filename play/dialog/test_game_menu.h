#pragma once
// TestGameMenu: a debug menu listing the scene numbers 1 to 23 by their registry names in
// four columns, with "Back". A number with a registered scene goes there through the
// loading screen; one without does nothing. It is shown in a modal dialog (kind 2) in the
// running scene; builds that do not open it never reach it. Main thread only.
#include "app/loading/p_loader.h"
#include "toolkit/layers/kq_layer.h"

class TestGameMenu : public KQLayer {
public:
    static constexpr int kFirstGame = 1;
    static constexpr int kLastGame = 23;
    static constexpr int kColumns = 4;
    static constexpr float kTitleFontSize = 28;
    static constexpr float kItemFontSize = 24;
    static constexpr int kTagBack = 1000;
    static constexpr float kItemWidth = 240;
    static constexpr float kItemHeight = 50;

    static TestGameMenu* create();
    // Builds the menu and shows it in a modal dialog in the running scene; nothing (a log
    // line) without one. The menu, or null.
    static TestGameMenu* show();

    // The scene of the number through the loading screen, when one is registered.
    void onMenuItemClick(engine::Node* item, GameNumber number);
    // Closes the dialog around the menu.
    void onMenuItemBackClick(engine::Node* item);

    bool init() override;

protected:
    TestGameMenu() = default;

private:
    // A click-able text of the system font, centred at (x, y); tag is the game number.
    KQLayer* addItem(const std::string& text, float x, float y, int tag);
};
