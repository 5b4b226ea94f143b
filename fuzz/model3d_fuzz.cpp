// Feeds arbitrary bytes to the model readers (OBJ through tinyobjloader, glTF through
// assimp, from memory; no side files are read). What loads is placed by its node tree, boxed and animated, so
// every path from the file to a posed box runs on fuzzed data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/animation3d.h"
#include "engine/model3d/mesh.h"
#include "engine/model3d/model_data.h"

namespace {

// Big inputs only slow the run down: the parsers' interesting paths fit in far less.
constexpr size_t kMaxInput = 32 * 1024;

// The hint follows the bytes: a binary glTF header and JSON are offered to the glTF reader,
// the rest to OBJ.
const char* hintFor(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "glTF", 4) == 0) return "glb";
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        return c == '{' ? "gltf" : "obj";
    }
    return "obj";
}

void exercise(engine::ModelData* model) {
    const auto& nodes = model->getNodes();
    std::vector<engine::Mat4> world(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int parent = nodes[i].parent;
        world[i] = parent >= 0 && static_cast<size_t>(parent) < i ? world[static_cast<size_t>(parent)] * nodes[i].local
                                                                  : nodes[i].local;
    }
    engine::AABB all;
    for (size_t m = 0; m < model->getMeshes().size(); ++m) {
        engine::RefPtr<engine::Mesh> mesh = engine::Mesh::create(model, m);
        if (!mesh) continue;
        const size_t node = static_cast<size_t>(mesh->getModelNodeIndex());
        if (node < world.size()) mesh->setModelTransform(world[node]);
        mesh->calculateAABB();
        all.merge(mesh->getAABB());
        const engine::MeshData& data = mesh->data();
        volatile uint32_t sum = 0;
        for (uint16_t index : data.indices) sum = sum + static_cast<uint32_t>(data.positions.at(index).x != 0);
    }
    for (const engine::AnimationData& clip : model->getAnimations()) {
        for (const engine::AnimationCurveData& curve : clip.curves) {
            for (float t : {0.0f, clip.duration * 0.5f, clip.duration, clip.duration * 2 + 1}) {
                engine::Vec3 p = engine::Animation3D::sampleTranslation(curve, t, engine::Vec3());
                engine::Quaternion q = engine::Animation3D::sampleRotation(curve, t, engine::Quaternion());
                engine::Vec3 s = engine::Animation3D::sampleScale(curve, t, engine::Vec3(1, 1, 1));
                engine::AABB posed = all;
                posed.transform(engine::composeTransform(p, q, s));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size > kMaxInput) return 0;
    engine::ModelData* model = engine::ModelData::createFromMemory(data, size, hintFor(data, size), "");
    if (model) exercise(model);
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
