#pragma once
// BasePopup: a modal message box with yes and no (type 0) or a single OK (any other type),
// built on the layout "game/json/p106_popup.json" (the sprites "yes", "no", "back" and "ok",
// the label "text" and the animations "popIn" and "popOut"). It lives in an extended modal
// dialog added to the parent it was made for and leaves it when the dialog closes.
//
// Life: create (buttons disabled) -> show: the dialog appears, "popIn" plays and, at its
// last frame, the buttons take touches -> a button or the back key: its callback, the
// button sound, hide: every button disabled, "popOut" plays and, at its last frame, the
// dialog closes (kind 1) and removes itself. A second press during "popOut" does nothing.
// Main thread only.
#include <string>

#include "toolkit/layers/kq_layer.h"

namespace engine {
class Event;
}

class KQLayerJson;
class KQSprite;
class RHModalDialogEx;

class BasePopup : public KQLayer {
public:
    // 0 yes and no; any other value OK (the fixed underlying type makes every int valid).
    enum kPopupType : int {
        kPopupTypeYesNo = 0,
        kPopupTypeOK = 1,
    };

    static constexpr const char* kLayoutFile = "game/json/p106_popup.json";
    static constexpr const char* kSoundButton = "Common:button";
    static constexpr int kDialogZOrder = 99999;
    static constexpr int kShowKind = 10;
    static constexpr int kCloseKind = 1;

    ~BasePopup() override;

    // Auto-released, its dialog already in parent; null (with a log line) without a parent
    // or when the layout cannot be read.
    static BasePopup* create(engine::Node* parent, int type);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    using KQLayer::init;
    // The set-up behind create.
    virtual bool init(engine::Node* parent, int type);

    void show();
    void hide();
    // The label "text", centred within 0.75 of its parent's width; colour mark-up allowed.
    void setText(const std::string& text);
    // Sets the text "not found message": no text table is asked.
    void setTextByKey(const std::string& key, const std::string& defaultText);
    // Shows the layout node of that name; nothing for a name the layout lacks.
    void setSpriteShow(const std::string& name);

    void setOnYesClick(const KQBase::TouchCallback& callback) { _onYes = callback; }
    void setOnOKClick(const KQBase::TouchCallback& callback) { _onOK = callback; }
    void setOnNoClick(const KQBase::TouchCallback& callback) { _onNo = callback; }
    // The callback (when set) with the node and event, the button sound, then hide().
    void onYesButtonClick(engine::Node* node, KQTouchEvent* event);
    void onOkButtonClick(engine::Node* node, KQTouchEvent* event);
    void onNoButtonClick(engine::Node* node, KQTouchEvent* event);

    int getPopupType() const { return _type; }
    engine::Node* getParentNode() const { return _parentNode; }
    RHModalDialogEx* getDialog() const { return _dialog; }
    KQLayerJson* getLayout() const { return _layout; }
    KQSprite* getYesButton() const { return _yes; }
    KQSprite* getNoButton() const { return _no; }
    KQSprite* getBackButton() const { return _back; }
    KQSprite* getOkButton() const { return _ok; }

protected:
    BasePopup() = default;

private:
    void onButton(const KQBase::TouchCallback& callback, engine::Node* node, KQTouchEvent* event);
    void setButtonsEnabled(bool enabled);
    void onBackKey();
    void closeDialog();

    engine::Node* _parentNode = nullptr;  // not held: the dialog is its child
    RHModalDialogEx* _dialog = nullptr;   // holds this pop-up
    KQLayerJson* _layout = nullptr;       // a child
    int _type = kPopupTypeYesNo;
    KQSprite* _yes = nullptr;
    KQSprite* _no = nullptr;
    KQSprite* _back = nullptr;
    KQSprite* _ok = nullptr;
    KQBase::TouchCallback _onOK;
    KQBase::TouchCallback _onYes;
    KQBase::TouchCallback _onNo;
};
