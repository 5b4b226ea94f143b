#pragma once
// PopMusic: the music house's song chooser, built from "game/json/p002_musichouse01.json".
// Six song items preview their music and get the selection mark when tapped; the sure
// button answers the chosen song (1 to 6, or -1 when none was tapped), the close button,
// the back key and a tap outside answer -1. It drops in from above the window and leaves
// through its top, staying in its parent to be shown again.
//
// Life: create (hidden) -> show() -> items tapped -> sure or close: the answer, the preview
// stopped, hidden 0.6 s later -> updateData(0) -> show() again. Each showing answers once:
// a close that the dialog kit would ignore (already closing, or never shown) answers
// nothing. Main thread only.
#include <functional>

#include "play/dialog/rh_modal_dialog_ex.h"

namespace engine {
class Node;
}

class KQLayerJson;
class KQSprite;

class PopMusic : public RHModalDialogEx {
public:
    using SureCallback = std::function<void(int)>;

    static constexpr const char* kLayoutFile = "game/json/p002_musichouse01.json";
    static constexpr int kSongs = 6;
    static constexpr int kAnimationKind = 6;
    // The answers close takes.
    static constexpr int kAnswerSure = 1;
    static constexpr int kAnswerClose = 0;
    // The current song after a sure without a song.
    static constexpr int kNoSong = -1;

    ~PopMusic() override;

    // The chooser, hidden, auto-released; null with a log line when its layout cannot be read.
    static PopMusic* create(int song);

    // Answers the sure callback once per showing, stops the preview, then closes (kind 6).
    void close(int answer) override;
    using RHModalDialogEx::show;
    // Nothing while visible; otherwise the layout back at its place and the kind-6 show.
    virtual void show();

    using RHModalDialogEx::init;
    bool init(int song);
    bool initLayerJson();
    // Hides the selection mark and sets the current song.
    void updateData(int song);
    void setSureBtnCallback(const SureCallback& callback) { _sureCallback = callback; }

    void onSingItemClicked(engine::Node* item);
    void onSureBtnClicked(engine::Node* node, KQTouchEvent* event);
    void onCloseBtnClicked(engine::Node* node, KQTouchEvent* event);

    int getCurrentSong() const { return _currentSong; }
    KQLayerJson* getLayout() const { return _layout; }

private:
    // Stops the current song's preview music and its item's animation.
    void stopPreview();

    KQLayerJson* _layout = nullptr;  // the content, held by the dialog
    KQSprite* _selectedIcon = nullptr;
    int _currentSong = 0;
    bool _answered = false;
    SureCallback _sureCallback;
};
