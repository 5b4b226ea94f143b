// The yes/no and OK pop-up: set-up from its layout, the show with "popIn", the buttons and
// the back key, and the hide with "popOut".
#include "play/dialog/base_popup.h"

#include "app/common/common.h"
#include "app/launch/screen_scale.h"
#include "engine/nodes/label.h"
#include "play/dialog/rh_modal_dialog_ex.h"
#include "play/dialog/rh_toolbar.h"
#include "play/dialog/simple_html_parse.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;

namespace {

// Plays the layout animation once and runs done at its last frame; a layout without the
// animation runs done at once, so the pop-up never waits for a frame that cannot come.
void playThen(KQLayerJson* layout, const char* name, Node* holder, const std::function<void()>& done) {
    // Hangs done on the last frame of the timeline that playAnimation passes in.
    auto atLastFrame = [holder, done](KQActionTimeline* clone) {
        clone->setLastFrameCallFunc([holder, done] {
            // The reference is taken when the frame fires, not when the animation starts. It keeps
            // the pop-up alive while done runs, since closing the dialog can drop the last other
            // reference to it.
            engine::RefPtr<Node> alive(holder);
            done();
        });
    };
    KQActionTimeline* timeline = layout->playAnimation(name, true, false, nullptr, atLastFrame);
    if (timeline) return;
    KQUtils::logWarning("BasePopup", std::string("no animation ") + name + " in " + BasePopup::kLayoutFile);
    // Here done runs inside the call itself, so callers must be ready for it before playThen
    // returns.
    done();
}

}  // namespace

BasePopup::~BasePopup() {
    // Someone else may hold the layout: its buttons must not call back into a freed pop-up.
    for (KQSprite* button : {_yes, _no, _back, _ok})
        if (button) button->setOnClick(nullptr);
}

BasePopup* BasePopup::create(Node* parent, int type) {
    return engine::autoreleasedIfInit(new BasePopup(), [&](BasePopup* p) { return p->init(parent, type); });
}

bool BasePopup::init(Node* parent, int type) {
    if (!parent) {
        KQUtils::logWarning(__func__, "no parent node");
        return false;
    }
    if (!KQLayer::init()) return false;
    _parentNode = parent;
    _type = type;
    for (const char* key : {kSoundButton, RHModalDialogEx::kSoundClose, RHModalDialogEx::kSoundPopup})
        Common::sound.preloadOne(key);

    KQLayerJson* layout = KQLayerJson::create(kLayoutFile);
    if (!layout) {
        KQUtils::logWarning(__func__, std::string(kLayoutFile) + " cannot be loaded");
        return false;
    }
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setScale(TO_SCALE_HEIGHT);
    addChild(layout, 0);
    _layout = layout;
    KQSprite** slots[] = {&_yes, &_no, &_back, &_ok};
    const char* names[] = {"yes", "no", "back", "ok"};
    // All four sprites start hidden and only those the type needs are shown again below. A missing
    // sprite is logged and stays null, which is why later uses of these pointers check for null.
    for (int i = 0; i < 4; ++i) {
        *slots[i] = layout->getSubSprite(names[i]);
        if (*slots[i])
            (*slots[i])->setVisible(false);
        else
            KQUtils::logWarning(__func__, std::string(kLayoutFile) + " has no sprite " + names[i]);
    }

    // The button becomes visible but disabled, so it can be seen during "popIn" without taking
    // touches before the last frame.
    auto wire = [](KQSprite* button, const KQBase::TouchCallback& click) {
        if (!button) return;
        button->setOnClick(click);
        button->setEnabled(false, true);
        button->setVisible(true);
    };
    if (type != kPopupTypeYesNo) {
        wire(_ok, [this](Node* n, KQTouchEvent* e) { onOkButtonClick(n, e); });
    } else {
        wire(_yes, [this](Node* n, KQTouchEvent* e) { onYesButtonClick(n, e); });
        wire(_no, [this](Node* n, KQTouchEvent* e) { onNoButtonClick(n, e); });
        // The back sprite shares the handler of no, so both run the same callback.
        wire(_back, [this](Node* n, KQTouchEvent* e) { onNoButtonClick(n, e); });
    }

    _dialog = RHModalDialogEx::create(this, true);
    if (!_dialog) return false;
    // From here the parent holds the dialog and the dialog holds this pop-up, so its life follows
    // the parent's.
    parent->addChild(_dialog, kDialogZOrder);
    // The dialog must not close itself on the key: the key goes through onBackKey, so that the
    // callback, the sound and "popOut" still run.
    _dialog->setKeyEscapeClose(false);

    // A back key that cannot be created does not fail the set-up; the pop-up then works by its
    // buttons alone.
    if (RHToolbar* backKey = RHToolbar::createBackKey([this] { onBackKey(); })) addChild(backKey);
    return true;
}

void BasePopup::onEnter() { KQLayer::onEnter(); }

void BasePopup::onEnterTransitionDidFinish() { KQLayer::onEnterTransitionDidFinish(); }

void BasePopup::onBackKey() {
    KQSprite* button = _type != kPopupTypeYesNo ? _ok : _no;
    // The button's enabled state also gates the key, so it is ignored during "popIn" and "popOut"
    // just as a touch is. Without the sprite the key does nothing.
    if (!button || !button->isEnabled()) return;
    if (_type != kPopupTypeYesNo)
        onOkButtonClick(button, nullptr);
    else
        onNoButtonClick(button, nullptr);
}

void BasePopup::show() {
    // The callback is set before show, so it is in place however soon the dialog reports that it
    // has appeared.
    _dialog->setOnDialogShown([this](RHModalDialog*) {
        playThen(_layout, "popIn", this, [this] { setButtonsEnabled(true); });
    });
    _dialog->show(kShowKind);
}

void BasePopup::hide() {
    // OK too, so a second press during "popOut" cannot call back again.
    setButtonsEnabled(false);
    // The dialog is closed only at the last frame, because closing earlier would take the layout
    // away in the middle of its animation.
    playThen(_layout, "popOut", this, [this] { closeDialog(); });
}

void BasePopup::closeDialog() { _dialog->close(kCloseKind); }

void BasePopup::setButtonsEnabled(bool enabled) {
    // Buttons of the other type are switched too, but they are hidden and have no click handler.
    for (KQSprite* button : {_yes, _no, _back, _ok})
        if (button) button->setEnabled(enabled, true);
}

void BasePopup::onButton(const KQBase::TouchCallback& callback, Node* node, KQTouchEvent* event) {
    // The callback may drop the parent, and the dialog with it: alive to the end of the frame.
    retain();
    autorelease();
    // The callback runs from a copy because it may set a new click callback on this pop-up, which
    // would destroy the function object while it is still running. It also runs before hide, so
    // the pop-up is still open at that point.
    if (KQBase::TouchCallback run = callback) run(node, event);
    Common::sound.play(kSoundButton);
    hide();
}

void BasePopup::onYesButtonClick(Node* node, KQTouchEvent* event) { onButton(_onYes, node, event); }

void BasePopup::onOkButtonClick(Node* node, KQTouchEvent* event) { onButton(_onOK, node, event); }

void BasePopup::onNoButtonClick(Node* node, KQTouchEvent* event) { onButton(_onNo, node, event); }

void BasePopup::setText(const std::string& text) {
    engine::Label* label = _layout->getSubLabel("text");
    if (!label) {
        KQUtils::logWarning(__func__, std::string(kLayoutFile) + " has no label text");
        return;
    }
    label->setAlignment(engine::TextHAlignment::CENTER, label->getVerticalAlignment());
    // In a parent 400 wide the text wraps at 300.
    if (Node* parent = label->getParent()) label->setMaxLineWidth(parent->getContentSize().width * 0.75f);
    label->setLineBreakWithoutSpace(false);
    // The text goes in last, once alignment and wrapping are set.
    SimpleHtmlParse::formatLabelWithColor(label, text);
}

void BasePopup::setTextByKey(const std::string&, const std::string&) { setText("not found message"); }

void BasePopup::setSpriteShow(const std::string& name) {
    // This only shows, never hides. A button that the type does not use would appear this way
    // without a click handler.
    if (Node* node = _layout->getSubNode(name)) node->setVisible(true);
}
