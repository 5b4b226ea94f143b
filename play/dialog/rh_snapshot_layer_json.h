#pragma once
// RHSnapshotLayerJson: the photo dialog. A modal dialog around a layout that shows a
// screenshot in the layout's "pic" layer, inside the frame "mainLayer" (background sprite
// "bg", optional close sprite "close", buttons whose registered names begin with "button"),
// and plays the layout's animations "aniFlash" (the camera flash), "aniShow" and "aniClose".
//
// The picture fills "pic" exactly and "mainLayer" is stretched on one axis so the picture
// keeps its proportions; the close sprite and the buttons get the inverse stretch so they
// keep their shapes, and the whole frame shrinks to fit the visible area.
//
// Life: snapShow -> flash (the mask stays clear) -> "aniShow" with the mask fading in over
// its length -> shown -> a button, the close sprite or the back key -> close: the owner's
// button callback hears "close" (also from the back key), the mask fades out over the length
// of "aniClose", and 0.1 s after "aniClose" ends the dialog removes itself. An animation the
// layout lacks is skipped, so the dialog never hangs. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "play/dialog/rh_modal_dialog.h"

namespace engine {
class Node;
class Texture2D;
}  // namespace engine

class KQLayerJson;
class KQSprite;

class RHSnapshotLayerJson : public RHModalDialog {
public:
    // Receives the clicks of the layout's buttons, and of "close" (null event) at every close.
    using ButtonCallback = KQBase::TouchCallback;

    static constexpr const char* kPictureLayer = "pic";
    static constexpr const char* kFrameLayer = "mainLayer";
    static constexpr const char* kFrameBackground = "bg";
    static constexpr const char* kCloseSprite = "close";
    static constexpr const char* kButtonPrefix = "button";
    static constexpr const char* kAniFlash = "aniFlash";
    static constexpr const char* kAniShow = "aniShow";
    static constexpr const char* kAniClose = "aniClose";
    // The kind snapShow shows with.
    static constexpr int kShowKind = 2;
    // The close sprite's tag, which the back key presses.
    static constexpr int kTagCloseSprite = kTagSecondClose;
    static constexpr uint8_t kPressedOpacity = 128;
    // Seconds between the end of "aniClose" and the dialog leaving its parent.
    static constexpr float kRemoveAfterClose = 0.1f;

    RHSnapshotLayerJson();
    ~RHSnapshotLayerJson() override;

    // The dialog around texture, hidden, auto-released; null (with a log line) when the
    // layout cannot be read, lacks "pic", "mainLayer" or "bg", or when the texture or "pic"
    // has no area or "mainLayer" is scaled to nothing.
    static RHSnapshotLayerJson* create(const std::string& layoutFile, engine::Texture2D* texture);
    // Builds the dialog, adds it to parent (the running scene when null) at z and shows it
    // with kind 2. Null, and nothing added, when the set-up fails or there is no parent.
    static RHSnapshotLayerJson* snapShow(const std::string& layoutFile, engine::Texture2D* texture,
                                         engine::Node* parent, int z);
    // Makes imageFile the last screenshot and shows it in the running scene at z 0; null
    // when the file does not load.
    static RHSnapshotLayerJson* snapShow(const std::string& layoutFile, const std::string& imageFile);

    // Stores callback and wires every touch-aware "button..." node: its touch area grows to
    // cover its first child (the label beside the icon), its pressed opacity becomes 128 and
    // its click calls the callback.
    void setOnButtonClick(const ButtonCallback& callback);
    // The text of the layout's label of that name; nothing when the layout has none.
    void setButtonLabelString(const std::string& labelName, const std::string& text);
    KQLayerJson* getLayerJson() const { return _layout; }
    KQSprite* getPictureSprite() const { return _picture; }

    // ---- the modal dialog's steps ----
    // The close callback, then the button callback with the close sprite and no event.
    void doEventClosed() override;
    // Nothing: the end of "aniClose" removes the dialog.
    void doCloseHide() override;
    // Shows the layout and plays "aniFlash", then "aniShow" with the mask fading in over its
    // length, then onDialogShown().
    void doShowAnimation(int kind) override;
    // Plays "aniClose"; at its end the dialog removes itself 0.1 s later (or, without
    // auto-remove, hides the layout).
    void doCloseAnimation(int kind) override;
    // Nothing: the mask waits for the flash.
    void doShowMaskLayer() override;
    // The mask fades out over the length of "aniClose".
    void doHideMaskLayer() override;
    using RHModalDialog::init;
    // The set-up behind create.
    virtual bool init(const std::string& layoutFile, engine::Texture2D* texture);

private:
    // Plays the layout's animation without looping and runs then at its last frame; at once
    // when the layout has no such animation (or one without length).
    void playThen(const char* name, const std::function<void()>& then);
    void onFlashEnded();
    void onCloseEnded();
    // Every registered node whose name begins with "button".
    template <class Fn>
    void forEachButton(Fn fn) const;

    KQLayerJson* _layout = nullptr;  // the content, held by the dialog
    KQSprite* _picture = nullptr;    // a child of "pic"
    ButtonCallback _buttonCallback;
};
