/*
 * Binds one mesh of a shared model to a placement of its own and keeps the bounding box for it.
 */
#include "engine/model3d/mesh.h"

namespace engine {

Mesh* Mesh::create(ModelData* model, size_t meshIndex) { return createWithInit<Mesh>(model, meshIndex); }

bool Mesh::init(ModelData* model, size_t meshIndex) {
    if (!model || meshIndex >= model->getMeshes().size()) return false;
    _model = model;
    _index = meshIndex;
    calculateAABB();
    return true;
}

void Mesh::calculateAABB() {
    // Restarts from the unplaced box; transforming the previous result would pile up placements.
    _aabb = data().aabb;
    _aabb.transform(_modelTransform);
}

}  // namespace engine
