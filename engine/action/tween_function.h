#pragma once
// Easing curves over t in [0, 1]: one implementation shared by the easing actions and
// the layout timeline (numbered as the layout editor numbers them).
#include <vector>

namespace engine {
namespace tweenfunc {

enum TweenType {
    CUSTOM_EASING = -1,
    Linear = 0,
    Sine_EaseIn = 1,
    Sine_EaseOut,
    Sine_EaseInOut,
    Quad_EaseIn,  // 4
    Quad_EaseOut,
    Quad_EaseInOut,
    Cubic_EaseIn,  // 7
    Cubic_EaseOut,
    Cubic_EaseInOut,
    Quart_EaseIn,  // 10
    Quart_EaseOut,
    Quart_EaseInOut,
    Quint_EaseIn,  // 13
    Quint_EaseOut,
    Quint_EaseInOut,
    Expo_EaseIn,  // 16
    Expo_EaseOut,
    Expo_EaseInOut,
    Circ_EaseIn,  // 19
    Circ_EaseOut,
    Circ_EaseInOut,
    Elastic_EaseIn,  // 22
    Elastic_EaseOut,
    Elastic_EaseInOut,
    Back_EaseIn,  // 25
    Back_EaseOut,
    Back_EaseInOut,
    Bounce_EaseIn,  // 28
    Bounce_EaseOut,
    Bounce_EaseInOut,  // 30
    TWEEN_EASING_MAX = 10000
};

constexpr float kDefaultElasticPeriod = 0.3f;
constexpr float kBackOvershoot = 1.70158f;

// The eased value of time for a tween number. CUSTOM_EASING reads four (x, y) points from
// easingParam (8 floats) and follows the cubic Bezier of their y values; a null
// easingParam, and any unknown number, interpolate linearly.
float tweenTo(float time, TweenType type, float* easingParam);
// As above; a custom easing with fewer than 8 values interpolates linearly.
float tweenTo(float time, TweenType type, const std::vector<float>& easingParam);

float linear(float time);
float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);
float quadEaseIn(float time);
float quadEaseOut(float time);
float quadEaseInOut(float time);
float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);
float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);
float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);
float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);
float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);
float elasticEaseIn(float time, float period = kDefaultElasticPeriod);
float elasticEaseOut(float time, float period = kDefaultElasticPeriod);
// A period of 0 uses 0.45 (the default period stretched over both halves).
float elasticEaseInOut(float time, float period = 0);
float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

// Rate easing: time^rate, its mirror, and both halves.
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);
// The cubic Bezier of four values at time.
float bezieratFunction(float a, float b, float c, float d, float time);
// Custom easing over 8 values (four points); null gives time.
float customEase(float time, const float* easingParam);

}  // namespace tweenfunc
}  // namespace engine
