#pragma once
// What a model file holds once read: triangle meshes, the tree of nodes that places them
// and the node animations. OBJ files are read through tinyobjloader, glTF 2.0 through
// assimp (no other format), and cached by full path, so any number of nodes and animations of one file
// share one copy. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/quaternion.h"
#include "engine/render/types.h"

namespace engine {

struct MeshData {
    std::string name;
    std::vector<Vec3> positions;
    // One per position; (0, 0) where the file has none. v = 0 is the top of the image.
    std::vector<Tex2F> texCoords;
    // Triangles; 16-bit, as GL ES 2 draws them (larger meshes are split).
    std::vector<uint16_t> indices;
    // The node that places the mesh (index into ModelData::getNodes()).
    int node = 0;
    // The diffuse image its material names, relative to the model file; "" when none.
    std::string texturePath;
    // Of the positions, in the mesh's own space.
    AABB aabb;
};

struct ModelNodeData {
    std::string name;
    int parent = -1;  // parents come before their children
    Mat4 local;       // as the file gives it
    // The same split into parts, for animation curves that drive only some of them.
    Vec3 translation;
    Quaternion rotation;
    Vec3 scale{1, 1, 1};
};

struct AnimationCurveData {
    std::string nodeName;
    // Key times in seconds, increasing.
    std::vector<std::pair<float, Vec3>> translations;
    std::vector<std::pair<float, Quaternion>> rotations;
    std::vector<std::pair<float, Vec3>> scales;
};

struct AnimationData {
    std::string name;
    float duration = 0;  // seconds
    std::vector<AnimationCurveData> curves;
};

class ModelData : public Ref {
public:
    // The cached model of file (searched in the search paths), read on first use; null
    // with a log line when it is missing or not a model.
    static ModelData* getOrLoad(const std::string& file);
    // A model from bytes; hint names the format ("obj"; anything else is read as glTF 2.0,
    // text or binary). Files the model refers
    // to (material libraries, buffers) are read from baseDir ("" reads none). Auto-released;
    // null with a log line when the bytes are not a model.
    static ModelData* createFromMemory(const uint8_t* data, size_t size, const std::string& hint,
                                       const std::string& baseDir);
    // Drops every cached model (nodes keep theirs alive); also run by purgeCachedData.
    static void purgeCache();

    const std::vector<MeshData>& getMeshes() const { return _meshes; }
    const std::vector<ModelNodeData>& getNodes() const { return _nodes; }
    const std::vector<AnimationData>& getAnimations() const { return _animations; }
    // The animation of that name; "" gives the first one. Null when there is none.
    const AnimationData* getAnimation(const std::string& name) const;
    int getNodeIndex(const std::string& name) const;
    // The full path read, or "" for a model from memory.
    const std::string& getFilePath() const { return _filePath; }

    ModelData() = default;

private:
    friend class ModelLoader;
    std::string _filePath;
    std::vector<MeshData> _meshes;
    std::vector<ModelNodeData> _nodes;
    std::vector<AnimationData> _animations;
};

}  // namespace engine
