#pragma once
// GameActionBgMusicVolumeTo: an interval action that moves the background music's volume
// from wherever it stands when the action starts to a target over its duration. The node
// it runs on is only its clock. Main thread only.
#include "engine/action/action.h"

class GameActionBgMusicVolumeTo : public engine::ActionInterval {
public:
    // Auto-released.
    static GameActionBgMusicVolumeTo* create(float duration, float volume);
    bool initWithDuration(float duration, float volume);

    GameActionBgMusicVolumeTo* clone() const override;
    // Reads the music's volume as the start.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

    float getTargetVolume() const { return _targetVolume; }
    float getStartVolume() const { return _startVolume; }

private:
    float _targetVolume = 0;
    float _startVolume = 0;
};
