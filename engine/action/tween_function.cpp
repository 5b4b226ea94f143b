/*
 * Computes the easing curves as plain functions without state, and tweenTo picks one by number.
 * Most families come as an ease-in, an ease-out and an in-out form; the in-out forms double t and
 * join two half-height curves at 0.5. Elastic and back curves leave the range 0 to 1 on the way,
 * so code using the result has to accept values outside it.
 */
#include "engine/action/tween_function.h"

#include <cmath>

#include "engine/math/vec.h"

namespace engine {
namespace tweenfunc {

float linear(float t) { return t; }

float sineEaseIn(float t) { return -1 * std::cos(t * kPi / 2) + 1; }
float sineEaseOut(float t) { return std::sin(t * kPi / 2); }
float sineEaseInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1); }

float quadEaseIn(float t) { return t * t; }
float quadEaseOut(float t) { return -1 * t * (t - 2); }
// The second half is an upside-down parabola. For t = 0.75, doubling gives 1.5, the decrement 0.5,
// and the result is -0.5 * (0.5 * -1.5 - 1) = 0.875.
float quadEaseInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t;
    --t;
    return -0.5f * (t * (t - 2) - 1);
}

float cubicEaseIn(float t) { return t * t * t; }
float cubicEaseOut(float t) {
    t -= 1;
    return t * t * t + 1;
}
// Subtracting 2 makes t run from -1 to 0 in the second half, so the cube rises to 0 and the curve
// ends at 1. For t = 0.75 it is 0.5 * (-0.125 + 2) = 0.9375.
float cubicEaseInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t;
    t -= 2;
    return 0.5f * (t * t * t + 2);
}

float quartEaseIn(float t) { return t * t * t * t; }
// An even power loses the sign of t - 1, so the result is negated here, unlike in the cubic and
// quintic forms. For t = 0.5 it is -(0.0625 - 1) = 0.9375.
float quartEaseOut(float t) {
    t -= 1;
    return -(t * t * t * t - 1);
}
float quartEaseInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t * t;
    t -= 2;
    return -0.5f * (t * t * t * t - 2);
}

float quintEaseIn(float t) { return t * t * t * t * t; }
float quintEaseOut(float t) {
    t -= 1;
    return t * t * t * t * t + 1;
}
float quintEaseInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t * t * t;
    t -= 2;
    return 0.5f * (t * t * t * t * t + 2);
}

// The exponential curves meet their end points exactly (no offset at 1).
float expoEaseIn(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }
float expoEaseOut(float t) { return t >= 1 ? 1 : -std::pow(2.0f, -10 * t) + 1; }
// Both ends are returned directly because the powers only come close to them: near 0 the formula
// still gives about 0.0005.
float expoEaseInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    t *= 2;
    if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
    return 0.5f * (-std::pow(2.0f, -10 * (t - 1)) + 2);
}

// fmax keeps the root's argument from going negative when t lands slightly above 1, which would
// otherwise give NaN.
float circEaseIn(float t) { return -1 * (std::sqrt(std::fmax(0.0f, 1 - t * t)) - 1); }
float circEaseOut(float t) {
    t -= 1;
    return std::sqrt(std::fmax(0.0f, 1 - t * t));
}
float circEaseInOut(float t) {
    t *= 2;
    if (t < 1) return -0.5f * (std::sqrt(std::fmax(0.0f, 1 - t * t)) - 1);
    t -= 2;
    return 0.5f * (std::sqrt(std::fmax(0.0f, 1 - t * t)) + 1);
}

// The quarter-period shift s puts the sine at -1 where the shifted t is 0, so the curve arrives at
// 1. The end points are returned early, since the decaying power never quite reaches 0.
float elasticEaseIn(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    float s = period / 4;
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - s) * kPi * 2 / period);
}

float elasticEaseOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kPi * 2 / period) + 1;
}

float elasticEaseInOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    t *= 2;
    if (period <= 0) period = 0.3f * 1.5f;
    float s = period / 4;
    t -= 1;
    if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * std::sin((t - s) * kPi * 2 / period);
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kPi * 2 / period) * 0.5f + 1;
}

// Dips below 0 before rising: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088. At t = 1 the
// overshoot cancels and leaves 1.
float backEaseIn(float t) {
    const float s = kBackOvershoot;
    return t * t * ((s + 1) * t - s);
}
float backEaseOut(float t) {
    const float s = kBackOvershoot;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}
float backEaseInOut(float t) {
    const float s = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s)) / 2 + 1;
}

namespace {
// Four parabolas of equal steepness that meet at height 1, with low points at 0, 0.75, 0.9375 and
// 0.984375. For t = 0.5 the second applies: 0.015625 + 0.75 = 0.765625. Borders, shifts and
// offsets belong together; changing one alone makes the curve jump.
float bounceTime(float t) {
    if (t >= 1) return 1;
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
}  // namespace

float bounceEaseIn(float t) { return t <= 0 ? 0 : 1 - bounceTime(1 - t); }
float bounceEaseOut(float t) { return t <= 0 ? 0 : bounceTime(t); }
float bounceEaseInOut(float t) {
    if (t < 0.5f) return t <= 0 ? 0 : (1 - bounceTime(1 - t * 2)) * 0.5f;
    return bounceTime(t * 2 - 1) * 0.5f + 0.5f;
}

float easeIn(float t, float rate) { return std::pow(t, rate); }
// The inverse function of easeIn: with rate 2, 0.25 gives 0.0625 there and 0.5 here. A rate of 0
// has no usable inverse.
float easeOut(float t, float rate) { return std::pow(t, 1 / rate); }
float easeInOut(float t, float rate) {
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1.0f - 0.5f * std::pow(2 - t, rate);
}

float bezieratFunction(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

// Only the odd indexes are read, so the x values don't affect the result and t is used directly as
// the curve parameter. With y values 0, 0, 1, 1, t = 0.25 gives 0.140625 + 0.015625 = 0.15625.
float customEase(float t, const float* p) {
    if (!p) return t;
    // Points (x0, y0) ... (x3, y3): the curve of the y values.
    return bezieratFunction(p[1], p[3], p[5], p[7], t);
}

float tweenTo(float t, TweenType type, float* easingParam) {
    switch (type) {
        case CUSTOM_EASING: return customEase(t, easingParam);
        case Linear: return linear(t);
        case Sine_EaseIn: return sineEaseIn(t);
        case Sine_EaseOut: return sineEaseOut(t);
        case Sine_EaseInOut: return sineEaseInOut(t);
        case Quad_EaseIn: return quadEaseIn(t);
        case Quad_EaseOut: return quadEaseOut(t);
        case Quad_EaseInOut: return quadEaseInOut(t);
        case Cubic_EaseIn: return cubicEaseIn(t);
        case Cubic_EaseOut: return cubicEaseOut(t);
        case Cubic_EaseInOut: return cubicEaseInOut(t);
        case Quart_EaseIn: return quartEaseIn(t);
        case Quart_EaseOut: return quartEaseOut(t);
        case Quart_EaseInOut: return quartEaseInOut(t);
        case Quint_EaseIn: return quintEaseIn(t);
        case Quint_EaseOut: return quintEaseOut(t);
        case Quint_EaseInOut: return quintEaseInOut(t);
        case Expo_EaseIn: return expoEaseIn(t);
        case Expo_EaseOut: return expoEaseOut(t);
        case Expo_EaseInOut: return expoEaseInOut(t);
        case Circ_EaseIn: return circEaseIn(t);
        case Circ_EaseOut: return circEaseOut(t);
        case Circ_EaseInOut: return circEaseInOut(t);
        case Elastic_EaseIn: return elasticEaseIn(t);
        case Elastic_EaseOut: return elasticEaseOut(t);
        case Elastic_EaseInOut: return elasticEaseInOut(t);
        case Back_EaseIn: return backEaseIn(t);
        case Back_EaseOut: return backEaseOut(t);
        case Back_EaseInOut: return backEaseInOut(t);
        case Bounce_EaseIn: return bounceEaseIn(t);
        case Bounce_EaseOut: return bounceEaseOut(t);
        case Bounce_EaseInOut: return bounceEaseInOut(t);
        default: return t;  // unknown numbers interpolate linearly
    }
}

float tweenTo(float t, TweenType type, const std::vector<float>& easingParam) {
    // The size check comes first because customEase reads up to index 7. The other types ignore
    // the parameter, so passing null below loses nothing.
    if (type == CUSTOM_EASING) return easingParam.size() >= 8 ? customEase(t, easingParam.data()) : t;
    return tweenTo(t, type, nullptr);
}

}  // namespace tweenfunc
}  // namespace engine
