#pragma once
// ToolBarAndDialog: the home start page's three edge buttons (parents, information, music)
// on a container node of the home layout, their slides in and out with the host's
// more-games button, and the information dialog with its contact, like and rate entries.
// The home scene owns it through shared ownership; the buttons' and the dialog's callbacks
// hold it weakly, so a click that comes after the scene let go does nothing. Main thread only.
#include <memory>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

class KQTouchEvent;
class RHToolbar;

class ToolBarAndDialog : public std::enable_shared_from_this<ToolBarAndDialog> {
public:
    static constexpr int kTagInfo = 126;
    static constexpr int kTagParents = 131;
    static constexpr int kTagMusic = 3102;
    static constexpr int kToolbarZOrder = 99999;
    // How far the buttons stand off screen, below (information, music) or above (parents).
    static constexpr float kOffScreen = 100;
    // The store whose build has no information button.
    static constexpr const char* kStoreWithoutInfo = "Huawei_InTouch";

    // The deployment's links: rows of the common table, as the scene base's are.
    static constexpr const char* kParentsPageKey = "Google:PARENTS_PAGE_URL";
    static constexpr const char* kSocialPageChineseKey = "Google:SOCIAL_PAGE_URL_CN";
    static constexpr const char* kSocialPageKey = "Google:SOCIAL_PAGE_URL";
    static constexpr const char* kStoreSearchKey = "Google:MORE_GAME_SEARCH_URL";

    static std::shared_ptr<ToolBarAndDialog> create(engine::Node* container);
    virtual ~ToolBarAndDialog();

    virtual engine::Node* getContainer() const { return _container.get(); }
    virtual void setContainer(engine::Node* node) { _container = node; }

    // Builds the bar: parents (131), information (126, unless the store has none) and music (3102).
    void initToolbar();
    // Saves every button where it was added and moves it off screen.
    void restoreToolBarPosition();
    // Slides the buttons out (hide) or back to their saved places over duration seconds.
    void playBottomAni(bool hide, float duration);
    void onToolbarClick(engine::Node* node, KQTouchEvent* event);
    // Builds "game/json/infoDialog.json" in a modal dialog on the running scene.
    void showInfoDialog();
    // By the name the clicked node has in the dialog's layout.
    void onInfoDialogClick(engine::Node* node, KQTouchEvent* event);
    // Shrinks the label, keeping its proportions, until it fits box; never enlarges it. An
    // empty box leaves it alone.
    static void fitLabelToBox(engine::Label* label, const engine::Size& box);

    RHToolbar* getToolbar() const { return _toolbar.get(); }

protected:
    ToolBarAndDialog() = default;

private:
    engine::RefPtr<RHToolbar> _toolbar;
    engine::RefPtr<engine::Node> _container;
};
