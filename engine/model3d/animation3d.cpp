/*
 * Finds a clip in a loaded model and evaluates its curves at a given time. create gets the model
 * through ModelData's cache, so clips of one file can share its data. The three samplers take the
 * same path: the default when there are no keys, otherwise bracket picks two neighbouring keys and
 * a fraction, and the values are blended.
 */
#include "engine/model3d/animation3d.h"

#include <algorithm>

#include "engine/base/log.h"

namespace engine {

Animation3D* Animation3D::create(const std::string& file, const std::string& animationName) {
    ModelData* model = ModelData::getOrLoad(file);
    if (!model) return nullptr;
    const AnimationData* clip = model->getAnimation(animationName);
    if (!clip) {
        logf(LogLevel::Warn, "engine", "Animation3D: no animation \"%s\" in \"%s\"", animationName.c_str(),
             file.c_str());
        return nullptr;
    }
    return createWithInit<Animation3D>(model, clip);
}

bool Animation3D::init(ModelData* model, const AnimationData* clip) {
    if (!model || !clip) return false;
    // The clip pointer refers into the model's data, so the model is held for as long as this
    // object uses it.
    _model = model;
    _clip = clip;
    return true;
}

namespace {

// The keys around time and how far time lies between them; keys is not empty.
template <class Key>
void bracket(const std::vector<Key>& keys, float time, size_t* a, size_t* b, float* f) {
    // This test and the next leave only times strictly between the first and last key, so the
    // search below finds a key on both sides. Keys must be sorted by ascending time.
    if (time <= keys.front().first) {
        *a = *b = 0;
        *f = 0;
        return;
    }
    if (time >= keys.back().first) {
        *a = *b = keys.size() - 1;
        *f = 0;
        return;
    }
    // Finds the first key later than time; a time exactly on a key therefore takes that key as a
    // with f = 0. Keys at 0, 1 and 3 with time 2 give a = 1, b = 2 and f = 0.5.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Key& k) { return t < k.first; });
    *b = static_cast<size_t>(it - keys.begin());
    *a = *b - 1;
    const float span = keys[*b].first - keys[*a].first;
    *f = span > 0 ? (time - keys[*a].first) / span : 0;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }

}  // namespace

Vec3 Animation3D::sampleTranslation(const AnimationCurveData& curve, float time, const Vec3& def) {
    if (curve.translations.empty()) return def;
    size_t a = 0, b = 0;
    float f = 0;
    bracket(curve.translations, time, &a, &b, &f);
    // At or beyond the ends a equals b, so the blend returns that key's value.
    return lerp(curve.translations[a].second, curve.translations[b].second, f);
}

Quaternion Animation3D::sampleRotation(const AnimationCurveData& curve, float time, const Quaternion& def) {
    if (curve.rotations.empty()) return def;
    size_t a = 0, b = 0;
    float f = 0;
    bracket(curve.rotations, time, &a, &b, &f);
    // Rotations are blended along the sphere; a componentwise blend would not keep unit length.
    return Quaternion::slerp(curve.rotations[a].second, curve.rotations[b].second, f);
}

Vec3 Animation3D::sampleScale(const AnimationCurveData& curve, float time, const Vec3& def) {
    if (curve.scales.empty()) return def;
    size_t a = 0, b = 0;
    float f = 0;
    bracket(curve.scales, time, &a, &b, &f);
    return lerp(curve.scales[a].second, curve.scales[b].second, f);
}

}  // namespace engine
