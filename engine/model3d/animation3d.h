#pragma once
// One animation clip of a model file: curves of translation, rotation and scale per
// model node, sampled at any time (linear between keys, spherical for rotations; the
// first and last keys hold before and after).
#include <string>

#include "engine/base/ref.h"
#include "engine/model3d/model_data.h"

namespace engine {

class Animation3D : public Ref {
public:
    // The clip of that name in the file ("" for the file's first clip); null with a log
    // line when the file or the clip is missing.
    static Animation3D* create(const std::string& file, const std::string& animationName = "");

    float getDuration() const { return _clip->duration; }
    const std::string& getName() const { return _clip->name; }
    const AnimationData& getData() const { return *_clip; }
    ModelData* getModelData() const { return _model.get(); }

    // The curve's value at time (seconds); def where the curve has no keys of that kind.
    static Vec3 sampleTranslation(const AnimationCurveData& curve, float time, const Vec3& def);
    static Quaternion sampleRotation(const AnimationCurveData& curve, float time, const Quaternion& def);
    static Vec3 sampleScale(const AnimationCurveData& curve, float time, const Vec3& def);

    bool init(ModelData* model, const AnimationData* clip);

private:
    RefPtr<ModelData> _model;
    const AnimationData* _clip = nullptr;
};

}  // namespace engine
