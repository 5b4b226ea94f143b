#pragma once
// One mesh of a 3D model node: the triangles it shares with every node of the same model
// file, whether it is shown, its texture, and where the model's node tree places it now.
#include <string>

#include "engine/base/ref.h"
#include "engine/image/texture2d.h"
#include "engine/math/transform.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/model_data.h"

namespace engine {

class Mesh : public Ref {
public:
    // Auto-released; the model keeps the data alive. Null for a bad index.
    static Mesh* create(ModelData* model, size_t meshIndex);

    const std::string& getName() const { return data().name; }
    const MeshData& data() const { return _model->getMeshes()[_index]; }
    int getModelNodeIndex() const { return data().node; }

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    // Null draws the node's colour alone.
    void setTexture(Texture2D* texture) { _texture = texture; }
    Texture2D* getTexture() const { return _texture.get(); }

    // Where the model's node tree puts the mesh, in the model's own space.
    void setModelTransform(const Mat4& m) { _modelTransform = m; }
    const Mat4& getModelTransform() const { return _modelTransform; }

    // The box of the mesh as it is placed now, in the model's own space. The box is
    // computed again by calculateAABB.
    void calculateAABB();
    const AABB& getAABB() const { return _aabb; }

    bool init(ModelData* model, size_t meshIndex);

private:
    RefPtr<ModelData> _model;
    size_t _index = 0;
    bool _visible = true;
    RefPtr<Texture2D> _texture;
    Mat4 _modelTransform;
    AABB _aabb;
};

}  // namespace engine
