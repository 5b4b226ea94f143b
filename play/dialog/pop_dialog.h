#pragma once
// PopDialog: the game's message pop-up, built from "game/json/popup.json". It shows a text
// with colour mark-up (SimpleHtmlParse), an optional icon, and either yes and no or a
// single close button. It drops in from above the window and leaves through the top
// whatever close kind is asked; it stays in its parent when it closes, so it can be
// updated and shown again.
//
// The layout must hold the buttons "yes", "no", "ok" and "close" (any touch node), the
// label "text" and the sprite "icon"; "ok" is always hidden. The back key presses the
// button tagged 3103 in the layout ("close" in the sample pack), so while yes and no show
// it does nothing and the question waits for an answer.
//
// Life: create (hidden; buttons and text not applied) -> updateData -> show() -> a button
// or the back key -> close: hidden 0.6 s later -> updateData / show() again. Main thread only.
#include <functional>
#include <string>

#include "engine/math/vec.h"
#include "play/dialog/rh_modal_dialog_ex.h"

namespace engine {
class Label;
}

class KQLayerJson;

class PopDialog : public RHModalDialogEx {
public:
    // Which buttons show: 0 the close button only, any other value yes and no (the fixed
    // underlying type makes every int a valid value).
    enum eButtonNum : int {
        BUTTON_CLOSE = 0,
        BUTTON_YES_NO = 1,
    };
    using SureCallback = std::function<void()>;

    static constexpr const char* kLayoutFile = "game/json/popup.json";
    // The label moves this far down when an icon shows.
    static constexpr float kIconTextDrop = 50.0f;
    // The one show and close kind: in from above the window, out through its top.
    static constexpr int kAnimationKind = 6;

    PopDialog();
    ~PopDialog() override;

    // The pop-up, hidden, auto-released; null with a log line when the layout cannot be
    // read or lacks one of its six nodes. buttons and text are not applied: the caller
    // sets them with updateData.
    static PopDialog* create(eButtonNum buttons, const std::string& text);

    // Sets the buttons, the text (mark-up allowed, centred horizontally) and the icon: an
    // empty image hides it and keeps the text at its layout position; an image shows it and
    // puts the text kIconTextDrop lower.
    void updateData(eButtonNum buttons, const std::string& text, const std::string& icon);
    // Run by the yes button before the pop-up closes; the pop-up stays alive while it runs,
    // and when the callback takes it out of the running scene it is not closed.
    void setSureBtnCallback(const SureCallback& callback) { _sureCallback = callback; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    // Always kind 6.
    void close(int kind) override;
    using RHModalDialogEx::show;
    // Nothing while visible. Otherwise puts the layout back at its place at once and shows
    // with kind 6 through the modal dialog's show: the mask fades in over the mask duration,
    // without the extended dialog's restart.
    virtual void show();

    KQLayerJson* getLayout() const { return _layout; }
    // Where the label "text" sits without an icon.
    const engine::Vec2& getTextPosition() const { return _textPosition; }

    using RHModalDialogEx::init;
    // The set-up behind create.
    bool init() override;

private:
    void onSureClick();

    KQLayerJson* _layout = nullptr;  // the content, held by the dialog
    SureCallback _sureCallback;
    engine::Vec2 _textPosition;
};
