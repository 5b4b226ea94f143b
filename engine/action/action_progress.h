/*
 * Declares two timed changes of a percentage that differ in where they begin: one at the value its
 * target has when started, the other at a value fixed on creation, which is why only the second
 * can be reversed.
 */
#pragma once
// Actions on a percentage (progress bars). The target must implement ProgressTarget.
#include "engine/action/action.h"
#include "engine/scene/progress_target.h"

namespace engine {

class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);
    ProgressTo* clone() const override;
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _to = 0;
    // Overwritten by each startWithTarget, so clone() passes on _to alone.
    float _from = 0;
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    bool initWithDuration(float duration, float fromPercent, float toPercent);
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _to = 0;
    float _from = 0;
};

}  // namespace engine
