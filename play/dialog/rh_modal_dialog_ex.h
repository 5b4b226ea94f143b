#pragma once
// RHModalDialogEx: the extended modal dialog, base of the game's pop-ups. Beside the base's
// kinds 1 and 2 it shows and closes with the kinds 3 to 10 (plain integers), plays
// "Common:popup" at every show and "Common:close" at every close (switchable), reports the
// end of every close animation of kinds 1 to 10 (close-done callback), and pops in the
// content's registered sprites one after another once a show has begun.
//
// Show kinds (s: the content's saved scale): 3 grow past and settle, 4 grow from nothing,
// 5 shrink from 1.5 s, 6 drop in from above the window, 7 rise from below it, 8 unfold from
// a flat strip, 9 fade in, 10 appear at once without a sound. Close kinds mirror them: 6
// leaves through the top of the window and 7 through the bottom; 10 hides at once without
// a sound; an unknown close kind has no animation and no close-done step.
//
// Its own show restarts the mask: the mask waits the mask duration (as the kind may have
// changed it), then fades to the mask opacity over 1 s. Pop-ups that call the base's
// show(kind) skip that restart. Main thread only.
#include <string>
#include <vector>

#include "play/dialog/rh_modal_dialog.h"

class KQLayerJson;

class RHModalDialogEx : public RHModalDialog {
public:
    static constexpr float kDefaultButtonInterval = 0.2f;
    // The first registered sprite starts popping this long after the show began.
    static constexpr float kButtonFirstDelay = 0.2f;
    // The mask's fade after the restart delay.
    static constexpr float kMaskRestartFade = 1.0f;
    // The tag of the pop-in action on each registered sprite.
    static constexpr int kPopInActionTag = 3102102;
    static constexpr const char* kSoundPopup = "Common:popup";
    static constexpr const char* kSoundClose = "Common:close";

    RHModalDialogEx();
    ~RHModalDialogEx() override;

    // As RHModalDialog::create, with the button interval at 0.2 s.
    static RHModalDialogEx* create(engine::Node* content, bool autoRemove);

    // ---- virtual operations: the base's overrides, then its own ----
    // Plays "Common:popup" (sounds on), stops the content's actions, runs the kind (1 and 2:
    // the base's), then the pop-in of the registered sprites.
    void doShowAnimation(int kind) override;
    // Plays "Common:close" (sounds on), stops the content's actions and runs the kind; every
    // kind from 1 to 10 ends with onDialogClosedDone().
    void doCloseAnimation(int kind) override;
    // The base's.
    void onDialogShown() override;
    using RHModalDialog::init;
    // The base's set-up, no close-done callback, sounds on.
    bool init(engine::Node* content, bool autoRemove) override;
    using RHModalDialog::show;
    // Nothing while the dialog is visible; otherwise the base's show, then the mask restart.
    void show(int kind) override;
    // The base's.
    void close(int kind) override;
    // Runs the close-done callback.
    virtual void onDialogClosedDone();

    // ---- settings ----
    // Registers a sprite of the content (a layout layer) by its layout name for the pop-in.
    // The i-th name (from 0, in order of registration) starts at i x interval + 0.2 s after
    // each show; a name the layout lacks keeps its place in the count and is skipped with a
    // log line, as are all names when the content is no layout layer.
    void addAniButton(const std::string& name) { _aniButtons.push_back(name); }
    const std::vector<std::string>& getAniButtons() const { return _aniButtons; }
    // Seconds between two registered sprites.
    void setAddButtonInterval(float seconds) { _buttonInterval = seconds; }
    float getAddButtonInterval() const { return _buttonInterval; }
    // Whether the show and close play their sounds.
    void setSoundEnabled(bool on) { _soundOn = on; }
    bool isSoundEnabled() const { return _soundOn; }
    void setOnDialogCloseDone(const DialogCallback& callback) { _onCloseDone = callback; }

protected:
    // Anchors the layout at its middle, places it at the window's centre and saves that
    // position (the one the show and close kinds return to).
    static void centreInWindow(KQLayerJson* layout);

private:
    // Kinds 3 to 10; false for kinds they do not know. done ends every close kind.
    bool runShowKind(int kind);
    bool runCloseKind(int kind, engine::FiniteTimeAction* done);
    void popInButtons();
    // Where the content, at its current scale, lies wholly above or below the window.
    float aboveWindowY() const;
    float belowWindowY() const;

    std::vector<std::string> _aniButtons;
    float _buttonInterval = kDefaultButtonInterval;
    bool _soundOn = true;
    DialogCallback _onCloseDone;
};
