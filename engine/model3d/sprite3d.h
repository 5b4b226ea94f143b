#pragma once
// A 3D model node: the meshes of a model file, placed by the file's node tree (which
// Animate3D moves), drawn with the node's colour and opacity over their textures, with
// the depth test on. Beside the node's 2D transform it can turn about its x and y axes.
// Main thread only.
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/mesh.h"
#include "engine/model3d/model_data.h"
#include "engine/model3d/quaternion.h"
#include "engine/render/render_command.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"

namespace engine {

class Sprite3D : public Node {
public:
    // An empty model node.
    static Sprite3D* create();
    // Null (with a log line) when the file is not a model.
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    bool init() override;
    // Loads the model (cached by path); false when it is missing or not a model. Meshes
    // whose material names an image next to the model file show it.
    virtual bool initWithFile(const std::string& modelPath);

    // Every mesh shows this image (nothing when it does not load).
    virtual void setTexture(const std::string& texturePath);
    virtual void setTexture(Texture2D* texture);

    ModelData* getModelData() const { return _model.get(); }
    const Vector<Mesh>& getMeshes() const { return _meshes; }
    size_t getMeshCount() const { return _meshes.size(); }
    Mesh* getMeshByIndex(size_t index) const { return _meshes.at(index); }
    Mesh* getMeshByName(const std::string& name) const;

    // The union of the boxes of the visible meshes, each recalculated first, in the
    // model's own space (empty when none is visible).
    AABB getAABB();
    // The model's box carried into the parent's space, flattened to x and y.
    Rect getBoundingBox() const override;

    // Degrees: x and y turn the node about its own x and y axes (right-handed); z is the
    // node's 2D rotation (clockwise).
    void setRotation3D(const Vec3& degrees);
    Vec3 getRotation3D() const;
    void setPosition3D(const Vec3& position);
    Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }

    // The model node's local transform from parts (animation), or as a whole.
    void setModelNodeTransform(int nodeIndex, const Vec3& translation, const Quaternion& rotation, const Vec3& scale);
    void setModelNodeTransform(int nodeIndex, const Mat4& local);
    // The node's index in the model, or -1.
    int getModelNodeIndex(const std::string& name) const;

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }

    const Mat4& getNodeToParentTransform() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Sprite3D() = default;

protected:
    // Places every mesh from the model's node tree (after its transforms changed).
    void updateModelTransforms();
    void onDraw(const Mat4& transform);

    RefPtr<ModelData> _model;
    Vector<Mesh> _meshes;
    std::vector<Mat4> _nodeLocal;
    bool _modelTransformsDirty = true;
    float _rotation3DX = 0;
    float _rotation3DY = 0;
    mutable Mat4 _transform3D;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _command;
};

}  // namespace engine
