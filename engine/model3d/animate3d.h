#pragma once
// The action that plays an Animation3D on a Sprite3D: over its duration it poses the
// model's nodes from fromTime to fromTime + duration of the clip. The range is kept inside
// the clip. Other targets are left alone (with a log line).
#include <utility>
#include <vector>

#include "engine/action/action.h"
#include "engine/model3d/animation3d.h"

namespace engine {

class Sprite3D;

class Animate3D : public ActionInterval {
public:
    // The whole clip.
    static Animate3D* create(Animation3D* animation);
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);

    bool init(Animation3D* animation, float fromTime, float duration);
    Animate3D* clone() const override;
    // The same range played backwards.
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    Animation3D* getAnimation() const { return _animation.get(); }
    float getFromTime() const { return _fromTime; }

private:
    RefPtr<Animation3D> _animation;
    float _fromTime = 0;
    bool _backwards = false;
    Sprite3D* _sprite = nullptr;
    // Each curve with the model node it drives.
    std::vector<std::pair<const AnimationCurveData*, int>> _bindings;
};

}  // namespace engine
