/*
 * Builds the toolbar's three buttons, slides them on and off screen, and answers clicks on them
 * and in a modal dialog loaded from a JSON layout. initToolbar places the buttons,
 * restoreToolBarPosition records those places and shifts the buttons away, and playBottomAni moves
 * them relative to the recorded places, so the slides rely on that order. The click callbacks lock
 * a weak pointer before calling back in, so the object must be owned by a shared_ptr. Links and
 * ids come from the common table; a missing row is logged and the host call that needs it is
 * skipped.
 */
#include "scenes/p051/tool_bar_and_dialog.h"

#include <algorithm>
#include <string>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_language_setting.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_utils_host.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/base/p_base.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/rh_toolbar.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"

using engine::Vec2;

namespace {

const char* const kInfoDialogFile = "game/json/infoDialog.json";
const char* const kInfoEntries[] = {"contact_us", "like_us", "rate_us"};

// A common-table setting, or null with a log line naming the action that needed it.
const char* commonSetting(const char* key, const char* action) {
    CommonTemplate* row = ConfigDataTemplate<CommonTemplate>::Tem(key);
    if (!row) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: no setting %s, %s not sent", __func__, key, action);
        return nullptr;
    }
    // Points into the row's own string, so the result is good only while that row stays loaded and
    // unchanged; callers use it at once.
    return row->value.c_str();
}

// The dialog layout a clicked node belongs to.
KQLayerJson* layoutOf(engine::Node* node) {
    // The walk starts at the parent, so the clicked node itself is not considered and the nearest
    // enclosing layout wins. A null node skips the loop and gives null.
    for (engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (auto* layout = dynamic_cast<KQLayerJson*>(n)) return layout;
    return nullptr;
}

}  // namespace

std::shared_ptr<ToolBarAndDialog> ToolBarAndDialog::create(engine::Node* container) {
    // The constructor is protected, which rules out make_shared. Handing the object to a
    // shared_ptr at birth is also what makes weak_from_this work later.
    std::shared_ptr<ToolBarAndDialog> object(new ToolBarAndDialog());
    object->setContainer(container);
    return object;
}

ToolBarAndDialog::~ToolBarAndDialog() = default;

void ToolBarAndDialog::initToolbar() {
    // This object holds the toolbar and the toolbar's callback refers back to it, so a shared
    // pointer captured here could keep both alive for good.
    std::weak_ptr<ToolBarAndDialog> weak = weak_from_this();
    _toolbar = RHToolbar::create([weak](engine::Node* node, KQTouchEvent* event) {
        if (auto self = weak.lock()) self->onToolbarClick(node, event);
    });
    if (!_toolbar) return;
    engine::Director* director = engine::Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = director->getVisibleSize();
    const float maxX = origin.x + size.width, maxY = origin.y + size.height;

    // With the anchor at (0, 1) the button's top left corner lies 20 right of the visible left
    // edge, flush with the top.
    if (KQButton* parents = _toolbar->addButton("button/forParents.png", origin.x + 20, maxY, kTagParents))
        parents->setAnchorPoint(Vec2(0, 1));
    if (KQUtils::getPlatformStoreName() != kStoreWithoutInfo) {
        if (KQButton* info = _toolbar->addButton("button/uiButton014.png", origin.x + 20, origin.y + 20, kTagInfo))
            info->setAnchorPoint(Vec2(0, 0));
    }
    const bool small = KQUtils::isSmallScreen();
    // This is the button's bottom right corner, as its anchor is (1, 0). With a visible area 1024
    // wide starting at 0, it lies at x 864 on a small screen and 909 otherwise.
    const Vec2 music = small ? Vec2(maxX - 160, origin.y + 20) : Vec2(maxX - 115, origin.y + 25);
    if (KQButton* button = _toolbar->addButton("base/none.png", music.x, music.y, kTagMusic)) {
        button->setAnchorPoint(Vec2(1, 0));
        // Sized by the music pictures that replace the empty one, not by the empty one.
        button->keepContentSize(false);
    }
    _toolbar->setMusicButtonFile("button/uiButton015.png", "button/uiButton016.png");
    // Without a container the bar is still built and kept, but nothing shows it.
    if (getContainer()) getContainer()->addChild(_toolbar.get(), kToolbarZOrder);
}

// Must run while the buttons stand at their places, since the position found on entry is the one
// saved. With the visible area starting at 0, the information button is saved at y 20 and moved to
// y -80.
void ToolBarAndDialog::restoreToolBarPosition() {
    if (!_toolbar) return;
    for (int tag : {kTagParents, kTagInfo, kTagMusic}) {
        KQButton* button = _toolbar->getButtonByTag(tag);
        if (!button) continue;
        button->saveCurrentProperties();
        const float dy = tag == kTagParents ? kOffScreen : -kOffScreen;
        button->setPosition(button->getSavedPosition() + Vec2(0, dy));
    }
}

// Targets are worked out from the saved place and not from the current one, so repeating a
// direction does not add up: a button saved at y 20 goes to -80 on hide and to 20 on return,
// however often it is asked.
void ToolBarAndDialog::playBottomAni(bool hide, float duration) {
    if (!_toolbar) return;
    if (!hide) Common::sound.play("Homepage:005");
    for (int tag : {kTagInfo, kTagMusic}) {
        KQButton* button = _toolbar->getButtonByTag(tag);
        if (!button) continue;
        const Vec2 target = button->getSavedPosition() + (hide ? Vec2(0, -kOffScreen) : Vec2::ZERO);
        button->runAction(engine::MoveTo::create(duration, target));
    }
    if (hide) {
        KQUtils::hideMoreGameButton();
    } else {
        // Both rows are read before the test, so each missing one gets its own log line. The edge
        // buttons slide in even when the host's button cannot be shown.
        const char* appId = commonSetting("Google:THIS_APP_ID", "more games button");
        const char* search = commonSetting(kStoreSearchKey, "more games button");
        if (appId && search) KQUtils::showMoreGameButton(-1, -1, 74, 74, appId, search, 0, '1');
    }
    if (KQButton* parents = _toolbar->getButtonByTag(kTagParents)) {
        // Set in both directions, because hiding here means moving off screen, not clearing the
        // visible flag.
        parents->setVisible(true);
        const Vec2 target = parents->getSavedPosition() + (hide ? Vec2(0, kOffScreen) : Vec2::ZERO);
        parents->runAction(engine::MoveTo::create(duration, target));
    }
}

// Dispatch is by tag, so the cases must match the tags given to addButton.
void ToolBarAndDialog::onToolbarClick(engine::Node* node, KQTouchEvent*) {
    if (!node) return;
    switch (node->getTag()) {
    case kTagInfo: showInfoDialog(); break;
    case kTagParents: {
        Common::sound.play("Common:button");
        const char* appId = commonSetting("Google:THIS_APP_ID", "parents dialog");
        const char* page = commonSetting(kParentsPageKey, "parents dialog");
        if (appId && page) KQUtils::showForParentDialog(appId, page);
        break;
    }
    default: break;  // 3102 toggles the music inside the bar
    }
}

// The sound comes before the checks, so it is heard even when no layout or scene is found and
// nothing opens.
void ToolBarAndDialog::showInfoDialog() {
    Common::sound.play("Common:popup");
    KQLayerJson* layout = KQLayerJson::create(kInfoDialogFile);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!layout || !scene) return;
    // Centred in the window by its middle.
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setPosition(Vec2(win.width / 2, win.height / 2));
    engine::Node* limit = layout->getSubLayer("text_limited");
    const engine::Size box = limit ? dynamic_cast<KQLayer*>(limit)->getContentScaleSize() : engine::Size();
    // Paired by index with kInfoEntries; the two arrays and the loop's count of 3 change together.
    static const char* const keys[] = {"info:contact_us", "info:like_us", "info:rate_us"};
    for (int i = 0; i < 3; ++i) {
        engine::Node* entry = layout->getSubNode(kInfoEntries[i]);
        auto* label = entry ? dynamic_cast<engine::Label*>(entry->getChildByName("text")) : nullptr;
        if (!label) continue;
        label->setString(MessageTemplate::getText(keys[i]));
        // Fitted after the text is set, since the shrinking depends on how long the chosen text
        // is.
        if (limit) fitLabelToBox(label, box);
    }
    std::weak_ptr<ToolBarAndDialog> weak = weak_from_this();
    auto click = [weak](engine::Node* node, KQTouchEvent* event) {
        if (auto self = weak.lock()) self->onInfoDialogClick(node, event);
    };
    // onInfoDialogClick compares against these same names, so a name added here needs a branch
    // there.
    for (const char* name : {"close", "like_us", "contact_us", "rate_us"})
        layout->setSubNodeOnClick(name, click, -1, 0, true);
    if (engine::Node* close = layout->getSubNode("close")) close->setTag(RHModalDialog::kTagClose);
    RHModalDialog* dialog = RHModalDialog::create(layout, true);
    if (!dialog) return;
    scene->addChild(dialog);
    dialog->show(1);
}

void ToolBarAndDialog::onInfoDialogClick(engine::Node* node, KQTouchEvent*) {
    KQLayerJson* layout = layoutOf(node);
    const char* name = layout ? layout->getSubKeyByNode(node) : nullptr;
    if (!name) return;
    // Held as a std::string so that == compares characters, not pointers.
    const std::string key = name;
    if (key == "close") {
        Common::sound.play("Common:close");
        // Relies on the layout being a direct child of the dialog; with another node between them
        // the cast gives null and nothing closes.
        if (auto* dialog = dynamic_cast<RHModalDialog*>(layout->getParent())) dialog->close(-1);
    } else if (key == "like_us") {
        Common::sound.play("Common:button");
        const bool chinese = ConfigLanguageSetting::instance()->getCurLanguage() == 1;
        if (const char* url = commonSetting(chinese ? kSocialPageChineseKey : kSocialPageKey, "social page"))
            KQUtils::openURL(url);
    } else if (key == "contact_us") {
        Common::sound.play("Common:button");
        const char* mail = commonSetting("Google:EMAIL_FEEDBACK", "feedback mail");
        if (!mail) return;
        // The host's text is joined straight onto the address, so any separator has to come from
        // that text.
        const std::string text = mail + KQUtils::callaction_retstr(KQHostActionFeedbackText, "");
        KQUtils::callaction_void(KQHostActionSendEMail, text.c_str());
    } else if (key == "rate_us") {
        Common::sound.play("Common:button");
        if (const char* url = commonSetting("Google:THIS_APP_STORE_URL", "rating prompt"))
            KQUtils::promptForRating(nullptr, "", url, false);
    }
}

void ToolBarAndDialog::fitLabelToBox(engine::Label* label, const engine::Size& box) {
    PBase::fitTextToSize(label, box);
}
