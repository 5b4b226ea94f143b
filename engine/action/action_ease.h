/*
 * Declares interval actions that decorate another one. ActionEase holds the inner action, forwards
 * start, stop and update to it, and leaves the curve to the pure virtual ease. Two intermediate
 * classes add a parameter, a rate or a period, which their curves read at each update. Macros
 * declare the leaf classes that differ only in name and curve. Objects are meant to come from the
 * static create functions, which join construction and init in one call.
 */
#pragma once
// Easing wrappers: each runs an inner interval action over the same duration with its
// time bent by a curve of tweenfunc.
#include "engine/action/action.h"
#include "engine/action/tween_function.h"

namespace engine {

// Abstract base: a subclass supplies ease and inherits the rest. The curves depend only on t and
// the subclass's parameters, not on earlier updates, so the same t gives the same result while the
// parameters stay put.
class ActionEase : public ActionInterval {
public:
    // Returns false for null, and the wrapper must then not be started, stopped or updated.
    bool initWithAction(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // Null until initWithAction has succeeded. The wrapper keeps its own reference; the caller
    // gets a plain pointer.
    ActionInterval* getInnerAction() const { return _inner; }

protected:
    // The eased time.
    virtual float ease(float t) const = 0;
    // Counted reference that keeps the inner action alive as long as the wrapper. Give an inner
    // action to one wrapper only, since starting a second one would start the same object again,
    // perhaps on another target.
    RefPtr<ActionInterval> _inner;
};

// Easing with a rate (the exponent).
class EaseRateAction : public ActionEase {
public:
    // Hides the one-argument version of ActionEase, so an init through these classes has to name a
    // rate.
    bool initWithAction(ActionInterval* action, float rate);
    float getRate() const { return _rate; }
    // Takes effect at the next update. Changed in the middle of a run, it can make the inner
    // action jump, because the new curve may give another value for nearly the same t.
    void setRate(float rate) { _rate = rate; }

protected:
    // Replaced by initWithAction, and create demands a rate, so this default matters only before
    // init.
    float _rate = 2;
};

// reverse returns EaseRateAction and not Name because the reverse of an EaseIn is an EaseOut, a
// sibling class. clone can narrow its return type to Name itself.
#define ENGINE_DECLARE_EASE_RATE(Name)                             \
    class Name : public EaseRateAction {                           \
    public:                                                        \
        static Name* create(ActionInterval* action, float rate);   \
        Name* clone() const override;                              \
        EaseRateAction* reverse() const override;                  \
                                                                   \
    protected:                                                     \
        float ease(float t) const override;                        \
    };

ENGINE_DECLARE_EASE_RATE(EaseIn)
ENGINE_DECLARE_EASE_RATE(EaseOut)
ENGINE_DECLARE_EASE_RATE(EaseInOut)
#undef ENGINE_DECLARE_EASE_RATE

#define ENGINE_DECLARE_EASE(Name)                                  \
    class Name : public ActionEase {                               \
    public:                                                        \
        static Name* create(ActionInterval* action);               \
        Name* clone() const override;                              \
        ActionEase* reverse() const override;                      \
                                                                   \
    protected:                                                     \
        float ease(float t) const override;                        \
    };

ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)
ENGINE_DECLARE_EASE(EaseQuadraticActionIn)
ENGINE_DECLARE_EASE(EaseQuadraticActionOut)
ENGINE_DECLARE_EASE(EaseQuadraticActionInOut)
ENGINE_DECLARE_EASE(EaseCubicActionIn)
ENGINE_DECLARE_EASE(EaseCubicActionOut)
ENGINE_DECLARE_EASE(EaseCubicActionInOut)
ENGINE_DECLARE_EASE(EaseCircleActionIn)
ENGINE_DECLARE_EASE(EaseCircleActionOut)
ENGINE_DECLARE_EASE(EaseCircleActionInOut)
ENGINE_DECLARE_EASE(EaseExponentialIn)
ENGINE_DECLARE_EASE(EaseExponentialOut)
ENGINE_DECLARE_EASE(EaseExponentialInOut)
ENGINE_DECLARE_EASE(EaseBackIn)
ENGINE_DECLARE_EASE(EaseBackOut)
ENGINE_DECLARE_EASE(EaseBackInOut)
ENGINE_DECLARE_EASE(EaseBounceIn)
ENGINE_DECLARE_EASE(EaseBounceOut)
ENGINE_DECLARE_EASE(EaseBounceInOut)
#undef ENGINE_DECLARE_EASE

// Elastic easing with a period (default 0.3).
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period);
    float getPeriod() const { return _period; }
    // Read at each update, as the rate is; clones and reverses made later carry the new value.
    void setPeriod(float period) { _period = period; }

protected:
    float _period = tweenfunc::kDefaultElasticPeriod;
};

// Unlike the rate classes, these let create leave out the parameter and fall back on the default
// period.
#define ENGINE_DECLARE_EASE_ELASTIC(Name)                                                                \
    class Name : public EaseElastic {                                                                    \
    public:                                                                                              \
        static Name* create(ActionInterval* action, float period = tweenfunc::kDefaultElasticPeriod);   \
        Name* clone() const override;                                                                    \
        EaseElastic* reverse() const override;                                                           \
                                                                                                         \
    protected:                                                                                           \
        float ease(float t) const override;                                                              \
    };

ENGINE_DECLARE_EASE_ELASTIC(EaseElasticIn)
ENGINE_DECLARE_EASE_ELASTIC(EaseElasticOut)
ENGINE_DECLARE_EASE_ELASTIC(EaseElasticInOut)
#undef ENGINE_DECLARE_EASE_ELASTIC

// Easing by the cubic Bezier of four values (0 and 1 at the ends for a plain curve).
class EaseBezierAction : public ActionEase {
public:
    // Gives null for a null action. The curve starts with the default values, so call
    // setBezierParamer afterwards for another one.
    static EaseBezierAction* create(ActionInterval* action);
    void setBezierParamer(float p0, float p1, float p2, float p3);
    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;

protected:
    float ease(float t) const override;

private:
    // The first value is the result at t = 0 and the last one the result at t = 1; the two between
    // shape the way from one to the other.
    float _p0 = 0, _p1 = 0, _p2 = 1, _p3 = 1;
};

// Easing by a tween number of the layout editor (with custom points for CUSTOM_EASING).
class EaseTweenFunction : public ActionEase {
public:
    // The points are copied, so the caller's vector need not outlive the call.
    static EaseTweenFunction* create(ActionInterval* action, tweenfunc::TweenType type,
                                     const std::vector<float>& params = {});
    EaseTweenFunction* clone() const override;
    EaseTweenFunction* reverse() const override;

protected:
    float ease(float t) const override;

private:
    // Holds only until create sets the requested type, right after init.
    tweenfunc::TweenType _type = tweenfunc::Linear;
    std::vector<float> _params;
};

}  // namespace engine
