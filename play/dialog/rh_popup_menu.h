#pragma once
// RHPopupMenu: a tool bar with a main button. Clicking the main button opens the menu: the
// horizontal and vertical buttons fly out from it in a row and a column, towards the
// centre of the window. Fixed buttons stay beside the main button while the menu is
// closed; the others hide under it. The menu always starts closed. Its back key also
// presses hidden buttons. Main thread only.
#include <vector>

#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "play/dialog/rh_toolbar.h"

class RHPopupMenu : public RHToolbar {
public:
    // The tag of the buttons' fly-out and fly-back moves.
    static constexpr int kActionTag = 9681;
    static constexpr float kMoveDuration = 0.2f;
    // How long a button removed from an open menu stays for the closing move.
    static constexpr float kRemoveDelay = 0.5f;

    RHPopupMenu();
    static RHPopupMenu* create(const MenuCallback& callback);

    // Adds the main button and records its tag and scaled size.
    KQButton* setMainButton(const std::string& image, float x, float y, int tag, float scale = 1.0f,
                            const std::string& pressedSuffix = std::string(),
                            const std::string& secondSuffix = std::string(), int z = 0, int touchPriority = 0);
    // A button of the row or the column, added at (0, 0), z 0; the fixed ones also stay
    // beside the main button while the menu is closed.
    KQButton* addHorizontalButton(const std::string& image, int tag, float scale = 1.0f,
                                  const std::string& pressedSuffix = std::string(),
                                  const std::string& secondSuffix = std::string(), int touchPriority = 0);
    KQButton* addVerticalButton(const std::string& image, int tag, float scale = 1.0f,
                                const std::string& pressedSuffix = std::string(),
                                const std::string& secondSuffix = std::string(), int touchPriority = 0);
    KQButton* addFixedHorizontalButton(const std::string& image, int tag, float scale = 1.0f,
                                       const std::string& pressedSuffix = std::string(),
                                       const std::string& secondSuffix = std::string(), int touchPriority = 0);
    KQButton* addFixedVerticalButton(const std::string& image, int tag, float scale = 1.0f,
                                     const std::string& pressedSuffix = std::string(),
                                     const std::string& secondSuffix = std::string(), int touchPriority = 0);
    // addFixedVerticalButton; unused is not read.
    KQButton* setVerticalMoreGameButton(const std::string& image, int tag, float scale,
                                        const std::string& pressedSuffix, const std::string& secondSuffix, int unused,
                                        int touchPriority);

    // With report set, the main button's click also goes to the click callback.
    void openMenu(bool report);
    // Acts when the menu is open or force is set.
    void closeMenu(bool report, bool force);
    void toggleMenu(bool report);

    // Replace a list and lay it out closed at once.
    void setHorizontalButtonTags(const std::vector<int>& tags);
    void setVerticalButtonTags(const std::vector<int>& tags);
    // Makes another button the main one and lays both lists out closed at once.
    void setMainButtonTag(int tag);
    int getMainButtonTag() const { return _mainButtonTag; }
    // Removes a button: at once on a closed menu; on an open one after the menu has closed.
    void removeItem(int tag);
    // The index of tag in list, or -1.
    static int getTagIndex(const std::vector<int>& list, int tag);

    int getHorizontalButtonCount() const { return static_cast<int>(_horizontalTags.size()); }
    int getVerticalButtonCount() const { return static_cast<int>(_verticalTags.size()); }
    bool isOpened() const { return _opened; }
    int getButtonSpace() const { return _buttonSpace; }
    void setButtonSpace(int space) { _buttonSpace = space; }
    bool isAutoCloseMenu() const { return _autoCloseMenu; }
    // A touch anywhere then closes an open menu; the touch still reaches what lies below.
    void setAutoCloseMenu(bool on) { _autoCloseMenu = on; }

    // The main button toggles the menu; every click then goes on as on the tool bar.
    void onMenuButtonClick(engine::Node* node, KQTouchEvent* event) override;
    using RHToolbar::init;
    bool init(const MenuCallback& callback) override;
    void onEnter() override;

private:
    KQButton* addListedButton(std::vector<int>& list, const std::string& image, int tag, float scale,
                              const std::string& pressedSuffix, const std::string& secondSuffix, int touchPriority);
    // The row's and the column's step from one button to the next, towards the window's centre.
    engine::Vec2 rowStep(KQButton* main) const;
    engine::Vec2 columnStep(KQButton* main) const;
    void openList(KQButton* main, const std::vector<int>& tags, const engine::Vec2& step);
    void closeList(KQButton* main, const std::vector<int>& tags, const std::vector<int>& fixedTags,
                   const engine::Vec2& step, bool animated);
    void closeLists(bool animated);
    // The "_opened" image while open, the normal one while closed.
    void refreshMainButton();

    int _mainButtonTag = kTagMenu;
    engine::Size _mainButtonSize;
    std::vector<int> _horizontalTags;
    std::vector<int> _verticalTags;
    std::vector<int> _fixedHorizontalTags;
    std::vector<int> _fixedVerticalTags;
    bool _opened = false;
    int _buttonSpace = 10;
    bool _autoCloseMenu = false;
};
