#pragma once
// How model files become ModelData: OBJ through tinyobjloader (obj_reader.cpp), glTF 2.0
// through assimp (model_loader.cpp). Files a model names are read only from its own folder.
#include <cstddef>
#include <cstdint>
#include <string>

struct aiScene;
struct aiMesh;
struct aiAnimation;

namespace engine {

class ModelData;

// Files a model refers to are read only from its own folder, and only when they are plain
// files of a sane size: a name in a model file is outside data.
constexpr size_t kMaxSideFileBytes = 64u << 20;
// Guards against absurd scenes (a model this big is no asset of ours).
constexpr size_t kMaxNodes = 1u << 16;
constexpr size_t kMaxVertices = 1u << 22;
// GL ES 2 draws 16-bit indices: larger meshes are split.
constexpr size_t kMaxMeshVertices = 65535;

// The plain file that name (as a model file gives it) stands for in the folder dir ("" reads
// none), or "": no absolute names, no "..", no folders, nothing above kMaxSideFileBytes.
std::string modelSideFile(const std::string& dir, const char* name);

class ModelLoader {
public:
    // An OBJ file's triangles, one mesh per object and material; false when it has none.
    static bool readObj(const uint8_t* data, size_t size, const std::string& baseDir, ModelData* model);
    // A glTF 2.0 file (text or binary); false when it is none.
    static bool readGltf(const uint8_t* data, size_t size, const std::string& hint, const std::string& baseDir,
                         ModelData* model);

private:
    static bool convert(const aiScene* scene, ModelData* model);
    static bool convertMesh(const aiScene* scene, const aiMesh* mesh, int node, const std::string& nodeName,
                            ModelData* model, size_t* vertexBudget);
    static void convertAnimation(const aiAnimation* animation, ModelData* model);
};

}  // namespace engine
