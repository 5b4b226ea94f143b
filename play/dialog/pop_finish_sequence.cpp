// The finish dialog's show sequence: the head, the bar, the prizes and the close button,
// each step starting the next.
#include <algorithm>
#include <cstdio>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/action_progress.h"
#include "engine/nodes/progress_timer.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/interaction.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::CallFunc;
using engine::Node;
using engine::ProgressTo;
using engine::Sequence;

namespace {

// Plays the finish dialog's sequence from what updateData settled, without touching the store.
// show starts headLayerIn after a delay; the head's entry animation leads to the bar, the bar to
// the prizes after a level-up or straight to the close button otherwise, and a press of that
// button closes with -1. Steps are started by delays, an animation listener or action callbacks
// and may fire after a close has begun, so those from headLayerIn to okButtonIn check _closing
// first.
constexpr int kShowBounce = 3;
constexpr int kHideShrink = 0;
constexpr float kPresetFade = 0.3f;
constexpr int kHeadTrack = 1;

// Skin and voice of the head by the stars won; any other number of stars takes the last row.
struct StarLook {
    int stars;
    const char* skin;
    const char* voice;
};
constexpr StarLook kStarLooks[] = {
    {1, "skin4", "Common:boy_win00"},
    {2, "skin2", "Common:girl_win02"},
    {3, "skin3", "Common:boy_win01"},
    {0, "skin1", "Common:girl_win01"},
};

const StarLook& lookOf(int stars) {
    for (const StarLook& look : kStarLooks)
        if (look.stars == stars) return look;
    return kStarLooks[3];
}

}  // namespace

void PopFinish::show() {
    // _started is never cleared, so the sequence runs once per dialog, even after it has been
    // hidden again.
    if (_started || isVisible()) return;
    _started = true;
    _layout->restoreSavedPosition(0);
    // The base's show: the extended show would restart the mask.
    RHModalDialog::show(kDialogKind);
    Common::sound.play("Common:popup");
    runActionDelay(kHeadDelay, [this] { headLayerIn(); });
}

void PopFinish::headLayerIn() {
    if (_closing) return;
    Common::sound.play("Effect:cheer");
    _headLayer->setVisible(true);
    _headSkeleton->setSkin(lookOf(GameSaveData::getInstance()->getScore()).skin);
    engine::skel::TrackEntry* entry = _headSkeleton->playAnimation("aniIn", false, kHeadTrack);
    _headSkeleton->setCompleteListener([this](int track, int loops) { onHeadInDone(track, loops); });
    if (!entry) {
        // Without its entry animation the head must not hold the sequence up.
        KQUtils::logDebug(__func__, "the head has no aniIn");
        // Called by hand with the entry's track number, so it passes the track check.
        onHeadInDone(kHeadTrack, 1);
    }
}

void PopFinish::onHeadInDone(int trackIndex, int) {
    // The idle animation loops on track 0 and reports to the same listener; without the track
    // check the end of an idle loop would start the bar again.
    if (trackIndex != kHeadTrack || _closing) return;
    Common::sound.play(lookOf(GameSaveData::getInstance()->getScore()).voice);
    _headSkeleton->playAnimation("aniIdle", true, 0);
    progressIn();
}

void PopFinish::progressIn() {
    if (_closing) return;
    _progressLayer->setScale(0.01f);
    _progressLayer->setVisible(true);
    _barFull = false;
    // Only a dialog that began at the top level skips the run. A level-up that reaches 15 still
    // has its old bar to fill.
    if (!_levelUp && _level >= kTopLevel) {
        _barFull = true;
        _bar->setPercentage(kBarFull);
    }
    Interaction::show(_progressLayer, kShowBounce, 0, 1, kPresetFade, nullptr,
                      CallFunc::create([this] { progressRun(); }));
}

void PopFinish::progressRun() {
    if (_closing) return;
    const float a = _bar->getPercentage() - kBarEmpty;
    if (!Common::sound.isPlaying(kStarSound) && !_barFull) Common::sound.play(kStarSound);
    float runSeconds = 0;
    if (_levelUp) {
        // a is the share already filled. Half a bar, 44.586, leaves half of the 3 s run, so 1.5 s.
        const float toFull = std::max(0.0f, (kBarSpan - a) / kBarSpan * kBarRunSeconds);
        if (_level >= kTopLevel) {
            // The label shows the level reached once the bar is full.
            _bar->runAction(Sequence::create(ProgressTo::create(toFull, kBarFull),
                                             CallFunc::create([this] { setLevelText(_level); }), nullptr));
            runSeconds = toFull;
        } else {
            // The second run starts from the empty bar and uses the new level's need: 30 of 120
            // takes 0.75 s and ends at 22.293 + 10.828 = 33.121.
            const float rest = barSeconds(_newExp, _need);
            const float target = barShare(_newExp, _need) + kBarEmpty;
            _bar->runAction(Sequence::create(ProgressTo::create(toFull, kBarFull), engine::DelayTime::create(kBarPause),
                                             CallFunc::create([this] {
                                                 _bar->setPercentage(kBarEmpty);
                                                 setLevelText(_level);
                                             }),
                                             ProgressTo::create(rest, target), nullptr));
            // Must match the length of the actions above, because the next step is timed by it and
            // not by their end: 1.5 + 0.75 + 0.3 = 2.55 s, and the delay below adds another 0.3.
            runSeconds = toFull + rest + kBarPause;
        }
    } else if (_level < kTopLevel) {
        const float g = barShare(_newExp, _need);
        runSeconds = std::max(0.0f, (g - a) * kBarRunSeconds / 100.0f);
        _bar->runAction(ProgressTo::create(runSeconds, g + kBarEmpty));
    }
    runActionDelay(runSeconds + kBarPause, [this] {
        if (Common::sound.isPlaying(kStarSound)) Common::sound.stop(kStarSound);
        if (_levelUp)
            showGetLayer();
        else
            okButtonIn();
    });
}

void PopFinish::showGetLayer() {
    if (_closing) return;
    Interaction::hide(_progressLayer, kHideShrink, 0, 1, engine::Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace),
                      false, nullptr, CallFunc::create([this] { revealPrizes(); }));
}

void PopFinish::revealPrizes() {
    if (_closing) return;
    Common::sound.play("P021:001");
    for (int i = 0; i < 4; ++i) {
        if (!hasPrize(i)) continue;
        char cheer[32];
        std::snprintf(cheer, sizeof cheer, "Effect:cheer%d", i + 1);
        Common::sound.play(cheer);
        KQSkeletonAnimation* item = _items[i];
        item->setVisible(true);
        _icons[i]->setVisible(true);
        // Starts are staggered by holder: 0, 0.125, 0.25 and 0.375 s. With one prize only holders
        // 0 and 2 play, at 0 and 0.25 s.
        runActionDelay(static_cast<float>(i) * kPrizeStep, [item] {
            item->setVisible(true);
            item->playAnimation("aniFinish", false, 0);
        });
    }
    // Counted from the reveal, and reached even when a level-up granted nothing.
    runActionDelay(kCloseButtonDelay, [this] { okButtonIn(); });
}

void PopFinish::okButtonIn() {
    if (_closing) return;
    _closeButton->setScale(0.01f);
    _closeButton->setVisible(true);
    // Disabled until the show action has ended, so a press cannot start the close while the button
    // is still coming in.
    _closeButton->setEnabled(false, true);
    Interaction::show(_closeButton, kShowBounce, 0, 1, kPresetFade, nullptr,
                      CallFunc::create([this] { _closeButton->setEnabled(true, true); }));
}

void PopFinish::onCloseBtnClicked(Node*, KQTouchEvent*) {
    // Comes first: a second press during the 0.2 s delay would queue a second close.
    _closeButton->setEnabled(false, true);
    Common::sound.play("Common:button");
    runActionDelay(kCloseDelay, [this] { close(-1); });
}
