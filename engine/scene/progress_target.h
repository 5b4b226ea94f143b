#pragma once
// Implemented by nodes that show a percentage (progress timers); ProgressTo drives it.

namespace engine {

class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    virtual void setPercentage(float percent) = 0;
    virtual float getPercentage() const = 0;
};

}  // namespace engine
