/*
 * Drives an inner interval action while bending the progress value it receives. A wrapper takes
 * its duration from the inner action at init; after that each update(t) passes t through the
 * virtual ease() and hands the result to the inner action. Macros write out the bulk of the
 * concrete classes: create goes through makeEase, while clone and reverse first copy or reverse
 * the inner action and then wrap the result anew. Init must have succeeded before start, stop or
 * update, because those three use the inner action unchecked.
 */
#include "engine/action/action_ease.h"

#include "engine/base/log.h"

namespace engine {

// Fails only on a null action, before the base has changed anything. The duration is read once, so
// a later change to the inner action's duration does not reach the wrapper.
bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        logf(LogLevel::Error, "engine", "ActionEase: null inner action");
        return false;
    }
    ActionInterval::initWithDuration(action->getDuration());
    _inner = action;
    return true;
}

// The base starts first and the inner action second, on the same target; stop goes through them in
// the opposite order.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

// The inner action is driven through update alone, never through its own step, so it has to do its
// work in update. Curves such as back and elastic overshoot, so it can receive values below 0 or
// above 1.
void ActionEase::update(float t) { _inner->update(ease(t)); }

// The rate is stored before the base checks for null, so a failed init still changes it; makeEase
// discards the object in that case.
bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    _rate = rate;
    return ActionEase::initWithAction(action);
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    _period = period;
    return ActionEase::initWithAction(action);
}

namespace {

// Shared body of the create functions; gives null for a null action. The extra arguments must fit
// the initWithAction that T exposes: makeEase<EaseIn>(action, 2.0f) reaches the version of
// EaseRateAction, which stores the rate and then calls the one in ActionEase.
template <class T, class... Args>
T* makeEase(ActionInterval* action, Args... args) {
    auto* e = new T();
    if (!e->initWithAction(action, args...)) {
        // Deleted directly because autorelease has not been called yet and nothing else holds the
        // object.
        delete e;
        return nullptr;
    }
    e->autorelease();
    return e;
}

// The inner action is copied so that a wrapper and its clone do not share one, since both may run
// at once on different targets. Without an inner action the result is null, and callers return
// null themselves instead of reaching the error log in initWithAction.
template <class T>
ActionInterval* innerClone(const T* ease) {
    return ease->getInnerAction() ? ease->getInnerAction()->clone() : nullptr;
}

// Callers test this result, so an inner action whose own reverse gives null is handled like a
// missing one.
template <class T>
ActionInterval* innerReverse(const T* ease) {
    return ease->getInnerAction() ? ease->getInnerAction()->reverse() : nullptr;
}

}  // namespace

// Rate easings: in and out are each other's reverse; in-out reverses to itself.
#define ENGINE_DEFINE_EASE_RATE(Name, Reverse, expr)                                    \
    Name* Name::create(ActionInterval* action, float rate) { return makeEase<Name>(action, rate); } \
    Name* Name::clone() const {                                                         \
        ActionInterval* inner = innerClone(this);                                       \
        return inner ? create(inner, _rate) : nullptr;                                  \
    }                                                                                   \
    EaseRateAction* Name::reverse() const {                                             \
        ActionInterval* inner = innerReverse(this);                                     \
        return inner ? Reverse::create(inner, 1 / _rate) : nullptr;                     \
    }                                                                                   \
    float Name::ease(float t) const { return expr; }

// Each line expands to create, clone, reverse and ease of one class. Reversing swaps the class and
// inverts the rate: an EaseIn with rate 2 becomes an EaseOut with rate 0.5, and reversing that
// gives an EaseIn with rate 2 again. The rate is a divisor there, so it must not be 0 when reverse
// is called.
ENGINE_DEFINE_EASE_RATE(EaseIn, EaseOut, tweenfunc::easeIn(t, _rate))
ENGINE_DEFINE_EASE_RATE(EaseOut, EaseIn, tweenfunc::easeOut(t, _rate))
ENGINE_DEFINE_EASE_RATE(EaseInOut, EaseInOut, tweenfunc::easeInOut(t, _rate))
#undef ENGINE_DEFINE_EASE_RATE

#define ENGINE_DEFINE_EASE(Name, Reverse, func)                                         \
    Name* Name::create(ActionInterval* action) { return makeEase<Name>(action); }       \
    Name* Name::clone() const {                                                         \
        ActionInterval* inner = innerClone(this);                                       \
        return inner ? create(inner) : nullptr;                                         \
    }                                                                                   \
    ActionEase* Name::reverse() const {                                                 \
        ActionInterval* inner = innerReverse(this);                                     \
        return inner ? Reverse::create(inner) : nullptr;                                \
    }                                                                                   \
    float Name::ease(float t) const { return tweenfunc::func(t); }

ENGINE_DEFINE_EASE(EaseSineIn, EaseSineOut, sineEaseIn)
ENGINE_DEFINE_EASE(EaseSineOut, EaseSineIn, sineEaseOut)
ENGINE_DEFINE_EASE(EaseSineInOut, EaseSineInOut, sineEaseInOut)
ENGINE_DEFINE_EASE(EaseQuadraticActionIn, EaseQuadraticActionOut, quadEaseIn)
ENGINE_DEFINE_EASE(EaseQuadraticActionOut, EaseQuadraticActionIn, quadEaseOut)
ENGINE_DEFINE_EASE(EaseQuadraticActionInOut, EaseQuadraticActionInOut, quadEaseInOut)
ENGINE_DEFINE_EASE(EaseCubicActionIn, EaseCubicActionOut, cubicEaseIn)
ENGINE_DEFINE_EASE(EaseCubicActionOut, EaseCubicActionIn, cubicEaseOut)
ENGINE_DEFINE_EASE(EaseCubicActionInOut, EaseCubicActionInOut, cubicEaseInOut)
ENGINE_DEFINE_EASE(EaseCircleActionIn, EaseCircleActionOut, circEaseIn)
ENGINE_DEFINE_EASE(EaseCircleActionOut, EaseCircleActionIn, circEaseOut)
ENGINE_DEFINE_EASE(EaseCircleActionInOut, EaseCircleActionInOut, circEaseInOut)
ENGINE_DEFINE_EASE(EaseExponentialIn, EaseExponentialOut, expoEaseIn)
ENGINE_DEFINE_EASE(EaseExponentialOut, EaseExponentialIn, expoEaseOut)
ENGINE_DEFINE_EASE(EaseExponentialInOut, EaseExponentialInOut, expoEaseInOut)
ENGINE_DEFINE_EASE(EaseBackIn, EaseBackOut, backEaseIn)
ENGINE_DEFINE_EASE(EaseBackOut, EaseBackIn, backEaseOut)
ENGINE_DEFINE_EASE(EaseBackInOut, EaseBackInOut, backEaseInOut)
ENGINE_DEFINE_EASE(EaseBounceIn, EaseBounceOut, bounceEaseIn)
ENGINE_DEFINE_EASE(EaseBounceOut, EaseBounceIn, bounceEaseOut)
ENGINE_DEFINE_EASE(EaseBounceInOut, EaseBounceInOut, bounceEaseInOut)
#undef ENGINE_DEFINE_EASE

#define ENGINE_DEFINE_EASE_ELASTIC(Name, Reverse, func)                                 \
    Name* Name::create(ActionInterval* action, float period) { return makeEase<Name>(action, period); } \
    Name* Name::clone() const {                                                         \
        ActionInterval* inner = innerClone(this);                                       \
        return inner ? create(inner, _period) : nullptr;                                \
    }                                                                                   \
    EaseElastic* Name::reverse() const {                                                \
        ActionInterval* inner = innerReverse(this);                                     \
        return inner ? Reverse::create(inner, _period) : nullptr;                       \
    }                                                                                   \
    float Name::ease(float t) const { return tweenfunc::func(t, _period); }

ENGINE_DEFINE_EASE_ELASTIC(EaseElasticIn, EaseElasticOut, elasticEaseIn)
ENGINE_DEFINE_EASE_ELASTIC(EaseElasticOut, EaseElasticIn, elasticEaseOut)
ENGINE_DEFINE_EASE_ELASTIC(EaseElasticInOut, EaseElasticInOut, elasticEaseInOut)
#undef ENGINE_DEFINE_EASE_ELASTIC

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) { return makeEase<EaseBezierAction>(action); }

// May be called while the action runs: ease reads the four values at each update, so a change
// shows from the next one on.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    ActionInterval* inner = innerClone(this);
    if (!inner) return nullptr;
    // create leaves the default values in place, so the current ones are copied afterwards. Its
    // result needs no check, as it fails only for a null inner action, which is ruled out above.
    EaseBezierAction* e = create(inner);
    e->setBezierParamer(_p0, _p1, _p2, _p3);
    return e;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    ActionInterval* inner = innerReverse(this);
    if (!inner) return nullptr;
    EaseBezierAction* e = create(inner);
    e->setBezierParamer(_p3, _p2, _p1, _p0);
    return e;
}

// With the default values 0, 0, 1, 1 the cubic comes down to 3*t*t - 2*t*t*t: t = 0.25 gives
// 0.1875 - 0.03125 = 0.15625, and t = 0.5 gives 0.5.
float EaseBezierAction::ease(float t) const { return tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, t); }

EaseTweenFunction* EaseTweenFunction::create(ActionInterval* action, tweenfunc::TweenType type,
                                             const std::vector<float>& params) {
    EaseTweenFunction* e = makeEase<EaseTweenFunction>(action);
    // Init knows nothing of the type and the points, so they are filled in here; the test covers
    // the null that makeEase gives for a null action.
    if (e) {
        e->_type = type;
        e->_params = params;
    }
    return e;
}

// The points are copied into the clone's own vector, so the two actions share neither them nor the
// inner action.
EaseTweenFunction* EaseTweenFunction::clone() const {
    ActionInterval* inner = innerClone(this);
    return inner ? create(inner, _type, _params) : nullptr;
}

EaseTweenFunction* EaseTweenFunction::reverse() const {
    ActionInterval* inner = innerReverse(this);
    return inner ? create(inner, _type, _params) : nullptr;
}

float EaseTweenFunction::ease(float t) const { return tweenfunc::tweenTo(t, _type, _params); }

}  // namespace engine
