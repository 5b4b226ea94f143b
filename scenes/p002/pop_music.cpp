// The song chooser: set-up from its layout, the song items' preview, and the one answer
// of each showing.
#include "scenes/p002/pop_music.h"

#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;

// The handlers capture a bare pointer to the chooser, so each one that init and initLayerJson set
// on a layout node has to be cleared here, including any added later.
PopMusic::~PopMusic() {
    // Someone else may hold the layout: its nodes must not call back into a freed chooser.
    if (!_layout) return;
    for (const char* name : {"sureBtn", "closeBtn"})
        if (KQBase* base = _layout->getSubBase(name)) base->setOnClick(nullptr);
    for (int n = 1; n <= kSongs; ++n)
        if (KQBase* item = _layout->getSubBase(KQHostText::format("singItem%02d", n))) item->setOnClick(nullptr);
}

PopMusic* PopMusic::create(int song) { return engine::createWithInit<PopMusic>(song); }

bool PopMusic::init(int song) {
    // The layout comes first, because the handlers, the selection and the dialog's content all
    // depend on it.
    if (!initLayerJson()) return false;
    if (KQBase* sure = _layout->getSubBase("sureBtn"))
        sure->setOnClick([this](Node* n, KQTouchEvent* e) { onSureBtnClicked(n, e); });
    if (KQBase* closeButton = _layout->getSubBase("closeBtn"))
        closeButton->setOnClick([this](Node* n, KQTouchEvent* e) { onCloseBtnClicked(n, e); });
    updateData(song);
    if (!RHModalDialogEx::init(_layout, false)) {
        _layout = nullptr;
        // This points at a node inside the layout and must not outlive the reference to it.
        _selectedIcon = nullptr;
        return false;
    }
    setClickOutsideClose(true);
    // Starts hidden, since show() returns early for a visible chooser.
    setVisible(false);
    return true;
}

bool PopMusic::initLayerJson() {
    KQLayerJson* layout = KQLayerJson::create(kLayoutFile);
    if (!layout) {
        engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s cannot be loaded", __func__, kLayoutFile);
        return false;
    }
    centreInWindow(layout);
    _layout = layout;
    _selectedIcon = layout->getSubSprite("selectedIcon");
    if (_selectedIcon) _selectedIcon->setVisible(false);
    for (int n = 1; n <= kSongs; ++n) {
        KQBase* item = layout->getSubBase(KQHostText::format("singItem%02d", n));
        if (!item) continue;
        // The tag is the song number, which onSingItemClicked reads back. An item missing from the
        // layout is skipped and its song just cannot be picked.
        item->nodeInstance()->setTag(n);
        item->setOnClick([this](Node* node, KQTouchEvent*) { onSingItemClicked(node); });
    }
    return true;
}

// Song 0 means nothing is selected. The reset before a new showing matters because a click on the
// current song is ignored, so last time's choice could not be picked again.
void PopMusic::updateData(int song) {
    if (_selectedIcon) _selectedIcon->setVisible(false);
    _currentSong = song;
}

void PopMusic::show() {
    if (isVisible() || !_layout) return;
    // Each showing may give one answer; close() uses it up.
    _answered = false;
    _layout->restoreSavedPosition(0);
    RHModalDialog::show(kAnimationKind);
}

// ---- the items ----

void PopMusic::onSingItemClicked(Node* item) {
    const int song = item->getTag();
    // A second click on the chosen item lets its preview play on.
    if (song == _currentSong) return;
    // stopPreview works from _currentSong, so it has to run before the new number is stored.
    stopPreview();
    _currentSong = song;
    Node* at = _layout->getSubNode(KQHostText::format("singItem%02d", song));
    if (auto* chosen = dynamic_cast<KQSkeletonAnimation*>(at)) chosen->playAnimation("aniIdle", true, 0);
    Common::sound.play(KQHostText::format("BGM:%03d", song), 0, 0, true, nullptr, 1.0f);
    if (_selectedIcon) {
        if (at) _selectedIcon->setPosition(at->getPosition());
        _selectedIcon->setVisible(true);
    }
}

void PopMusic::stopPreview() {
    // With nothing selected there is no preview to stop.
    if (_currentSong < 1 || _currentSong > kSongs) return;
    const std::string music = KQHostText::format("BGM:%03d", _currentSong);
    // Previews share their sound key with the music of the finish in P002. One left running would
    // make playingFinish skip both its music and its end timer.
    if (Common::sound.isPlaying(music)) Common::sound.stop(music);
    if (auto* item = dynamic_cast<KQSkeletonAnimation*>(_layout->getSubNode(KQHostText::format("singItem%02d", _currentSong))))
        item->stopAllAnimation();
}

// ---- the answer ----

void PopMusic::onSureBtnClicked(Node*, KQTouchEvent*) { close(kAnswerSure); }

void PopMusic::onCloseBtnClicked(Node*, KQTouchEvent*) { close(kAnswerClose); }

// Both buttons end here. The callback gets a song number only from the sure button with a song
// selected; otherwise it gets kNoSong.
void PopMusic::close(int answer) {
    // The kit ignores a close while the content is disabled: such a close answers nothing.
    KQBase* content = getContent();
    if (_answered || !content || !content->isEnabled()) return;
    // Set before the callback runs, so a close made from inside it returns at once.
    _answered = true;
    // Alive to the end of the frame: the answer may take the chooser away.
    retain();
    autorelease();
    setOnDialogClose([](RHModalDialog*) {});
    // A copy: the callback may set another one.
    const SureCallback callback = _sureCallback;
    if (answer == kAnswerSure) {
        // Confirming without a selection counts as closing, so the callback never receives 0.
        if (_currentSong == 0) _currentSong = kNoSong;
        if (callback) callback(_currentSong);
    } else if (callback) {
        callback(kNoSong);
    }
    // After a plain close _currentSong still names the previewed song, which is how its music is
    // found and stopped.
    stopPreview();
    RHModalDialog::close(kAnimationKind);
}
