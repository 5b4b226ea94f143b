// The message pop-up: set-up from its layout, the button wiring, the data update, and the
// show and close of kind 6.
#include "play/dialog/pop_dialog.h"

#include "engine/base/log.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "play/dialog/simple_html_parse.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;

namespace {

const char* const kButtonNames[] = {"yes", "no", "ok", "close"};

KQBase* button(KQLayerJson* layout, const char* name) { return layout->getSubBase(name); }

void setShown(KQLayerJson* layout, const char* name, bool shown) {
    if (KQBase* base = button(layout, name)) base->nodeInstance()->setVisible(shown);
}

}  // namespace

PopDialog::PopDialog() = default;

PopDialog::~PopDialog() {
    // Someone else may hold the layout: its buttons must not call back into a freed pop-up.
    if (!_layout) return;
    for (const char* name : kButtonNames)
        if (KQBase* base = button(_layout, name)) base->setOnClick(nullptr);
}

PopDialog* PopDialog::create(eButtonNum, const std::string&) { return engine::createWithInit<PopDialog>(); }

bool PopDialog::init() {
    KQLayerJson* layout = KQLayerJson::create(kLayoutFile);
    if (!layout) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s cannot be loaded", __func__, kLayoutFile);
        return false;
    }
    for (const char* name : kButtonNames) {
        if (!button(layout, name)) {
            engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s has no button \"%s\"", __func__, kLayoutFile, name);
            return false;
        }
    }
    engine::Label* label = layout->getSubLabel("text");
    if (!label || !layout->getSubSprite("icon")) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s has no %s", __func__, kLayoutFile,
                     label ? "sprite \"icon\"" : "label \"text\"");
        return false;
    }

    centreInWindow(layout);
    _textPosition = label->getPosition();

    // Without the dialog the layout is only auto-released, so it goes with the pool.
    if (!RHModalDialogEx::init(layout, false)) return false;
    _layout = layout;

    // The pop-up takes every touch of the window, without a pressed look.
    setTouchSwallowsTouches(true);
    setOnTouchAble([](Node*, KQTouchEvent*) { return true; });
    setOnWillMoveTo([](Node*, KQTouchEvent*) { return false; });
    setOnTouchEnded([](Node*, KQTouchEvent*) {});
    noClickMoveEffect();
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setCustomizeTouchRect(engine::Rect(0, 0, window.width, window.height), true);

    button(layout, "yes")->setOnClick([this](Node*, KQTouchEvent*) { onSureClick(); });
    for (const char* name : {"no", "ok", "close"})
        button(layout, name)->setOnClick([this](Node*, KQTouchEvent*) { close(0); });

    setVisible(false);
    return true;
}

void PopDialog::onSureClick() {
    // Alive to the end of the frame: the click that runs this is still on the stack in
    // the pop-up's own button when the callback drops the last reference.
    retain();
    autorelease();
    const bool wasRunning = isRunning();
    // A copy: the callback may set another one.
    if (SureCallback callback = _sureCallback) callback();
    // Taken away by its own callback: closing would only pin it in the action manager.
    if (wasRunning && !isRunning()) return;
    close(0);
}

void PopDialog::updateData(eButtonNum buttons, const std::string& text, const std::string& icon) {
    engine::Label* label = _layout->getSubLabel("text");
    KQSprite* iconSprite = _layout->getSubSprite("icon");
    if (icon.empty()) {
        iconSprite->setVisible(false);
        label->setPosition(_textPosition);
    } else {
        iconSprite->setVisible(true);
        iconSprite->loadSpriteTexture(icon, false, true);
        label->setPosition(_textPosition.x, _textPosition.y - kIconTextDrop);
    }
    label->setAlignment(engine::TextHAlignment::CENTER, label->getVerticalAlignment());

    const bool yesNo = buttons != BUTTON_CLOSE;
    setShown(_layout, "ok", false);
    setShown(_layout, "yes", yesNo);
    setShown(_layout, "no", yesNo);
    setShown(_layout, "close", !yesNo);

    SimpleHtmlParse::formatLabelWithColor(label, text);
}

void PopDialog::onEnter() { RHModalDialogEx::onEnter(); }

void PopDialog::onEnterTransitionDidFinish() { RHModalDialogEx::onEnterTransitionDidFinish(); }

void PopDialog::show() {
    if (isVisible()) return;
    _layout->setPosition(_layout->getSavedPosition());
    RHModalDialog::show(kAnimationKind);
}

void PopDialog::close(int) { RHModalDialogEx::close(kAnimationKind); }
