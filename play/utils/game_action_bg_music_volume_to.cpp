/*
 * Fades the background music linearly: starting the action samples the current volume, and each
 * update sets a mix of that and the target.
 */
#include "play/utils/game_action_bg_music_volume_to.h"

#include "app/sound/kq_audio.h"

GameActionBgMusicVolumeTo* GameActionBgMusicVolumeTo::create(float duration, float volume) {
    auto* action = new GameActionBgMusicVolumeTo();
    action->initWithDuration(duration, volume);
    return engine::autoreleased(action);
}

bool GameActionBgMusicVolumeTo::initWithDuration(float duration, float volume) {
    ActionInterval::initWithDuration(duration);
    _targetVolume = volume;
    return true;
}

// The start volume is not copied; the clone samples its own when it starts.
GameActionBgMusicVolumeTo* GameActionBgMusicVolumeTo::clone() const { return create(_duration, _targetVolume); }

void GameActionBgMusicVolumeTo::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    _startVolume = KQUtils::getBackgroundMusicVolume();
}

void GameActionBgMusicVolumeTo::update(float t) {
    // From 0.8 to 0.2, t = 0.5 sets 0.5.
    KQUtils::setBackgroundMusicVolume(_startVolume + (_targetVolume - _startVolume) * t);
}
