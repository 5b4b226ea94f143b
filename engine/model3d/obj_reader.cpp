// Reading OBJ through tinyobjloader (Debian's libtinyobjloader-dev). Its implementation is
// compiled in here, so the fuzz target's coverage reaches into it. Polygons are split into
// fans here rather than by the library, and every index is checked before it is used.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/model3d/model_data.h"
#include "engine/model3d/model_loader.h"

namespace engine {

namespace {

// Material libraries are side files: read only from the model's own folder.
class FolderMaterialReader : public tinyobj::MaterialReader {
public:
    explicit FolderMaterialReader(std::string dir) : _dir(std::move(dir)) {}
    // False tells the library that this name gave no materials; the faces still load, only without
    // a texture from it.
    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override {
        const std::string full = modelSideFile(_dir, name.c_str());
        if (full.empty()) return false;
        Data data = FileUtils::getInstance()->getDataFromFile(full);
        if (data.isNull()) return false;
        // Built with an explicit size, as the bytes of a file need not end in a zero.
        std::istringstream text(std::string(reinterpret_cast<const char*>(data.getBytes()), data.getSize()));
        tinyobj::LoadMtl(names, materials, &text, warn, err);
        return true;
    }

private:
    std::string _dir;
};

float finiteOr0(tinyobj::real_t v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

// One mesh in the making: the triangles of one object and material, with each distinct
// (position, texture corner) pair stored once.
struct MeshBuilder {
    MeshData mesh;
    // From the key made in addCorner to the index in mesh. It must be emptied together with the
    // mesh, or it would hand out indices of the previous one.
    std::unordered_map<uint64_t, uint16_t> corners;
};

}  // namespace

// Adds a root node and one child per shape, then sorts each shape's faces by material into
// builders that become meshes. On false the model may be partly filled.
bool ModelLoader::readObj(const uint8_t* data, size_t size, const std::string& baseDir, ModelData* model) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    FolderMaterialReader materialReader(baseDir);
    // The first false keeps polygons whole for the fan below, the second asks for no default
    // vertex colours.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &text, &materialReader, false, false)) {
        logf(LogLevel::Debug, "engine", "ModelData: OBJ: %s", err.c_str());
        return false;
    }
    const size_t positions = attrib.vertices.size() / 3;
    const size_t uvs = attrib.texcoords.size() / 2;
    size_t vertexBudget = kMaxVertices;

    // Index 0 and without a parent; each shape's node names it as parent, so parents precede
    // children here too.
    ModelNodeData root;
    model->_nodes.push_back(root);
    for (const tinyobj::shape_t& shape : shapes) {
        if (model->_nodes.size() >= kMaxNodes) {
            logf(LogLevel::Warn, "engine", "ModelData: more than %zu nodes", kMaxNodes);
            return false;
        }
        ModelNodeData node;
        node.name = shape.name;
        node.parent = 0;
        const int nodeIndex = static_cast<int>(model->_nodes.size());
        model->_nodes.push_back(node);

        std::vector<std::pair<int, MeshBuilder>> builders;  // by material, in the order first used
        // Hands over a finished mesh, if it has triangles, and resets the builder with its corner
        // map, so that indices start at 0 again.
        auto flush = [&](MeshBuilder& b) {
            if (!b.mesh.indices.empty()) {
                b.mesh.aabb.updateMinMax(b.mesh.positions.data(), b.mesh.positions.size());
                model->_meshes.push_back(std::move(b.mesh));
            }
            b = MeshBuilder();
        };
        auto builderFor = [&](int material) -> MeshBuilder& {
            for (auto& [m, b] : builders)
                if (m == material) return b;
            builders.emplace_back(material, MeshBuilder());
            // Valid only until another material makes the vector grow, which is why the face loop
            // asks again for each face.
            return builders.back().second;
        };
        // Adds one corner to the builder's mesh; false when the model's vertex budget ran out.
        auto addCorner = [&](MeshBuilder& b, const tinyobj::index_t& c) {
            const bool hasUV = c.texcoord_index >= 0 && static_cast<size_t>(c.texcoord_index) < uvs;
            // Position in the high half, texture corner plus one in the low half: position 5 with
            // corner 2 gives (5, 3), and without a corner (5, 0). The plus one keeps "none" apart
            // from corner 0.
            const uint64_t key = (static_cast<uint64_t>(c.vertex_index) << 32) |
                                 static_cast<uint32_t>(hasUV ? c.texcoord_index + 1 : 0);
            auto found = b.corners.find(key);
            if (found != b.corners.end()) {
                b.mesh.indices.push_back(found->second);
                return true;
            }
            // Only a corner not yet stored costs budget; shared ones returned above.
            if (vertexBudget == 0) return false;
            --vertexBudget;
            // The face loop has already checked vertex_index against the positions, so it is not
            // tested again here.
            const size_t p = static_cast<size_t>(c.vertex_index) * 3;
            b.mesh.positions.emplace_back(finiteOr0(attrib.vertices[p]), finiteOr0(attrib.vertices[p + 1]),
                                          finiteOr0(attrib.vertices[p + 2]));
            if (hasUV) {
                const size_t t = static_cast<size_t>(c.texcoord_index) * 2;
                // v = 0 is the top of an image here; OBJ counts from the bottom.
                b.mesh.texCoords.emplace_back(finiteOr0(attrib.texcoords[t]), 1.0f - finiteOr0(attrib.texcoords[t + 1]));
            } else {
                b.mesh.texCoords.emplace_back(0.0f, 0.0f);
            }
            const auto index = static_cast<uint16_t>(b.mesh.positions.size() - 1);
            b.corners.emplace(key, index);
            b.mesh.indices.push_back(index);
            return true;
        };

        const tinyobj::mesh_t& faces = shape.mesh;
        size_t offset = 0;
        for (size_t f = 0; f < faces.num_face_vertices.size(); ++f) {
            const size_t n = faces.num_face_vertices[f];
            // The index list ends inside this face. Later faces would start at a wrong offset, so
            // the shape stops here and keeps what it has.
            if (n > faces.indices.size() - offset) break;
            const tinyobj::index_t* corner = faces.indices.data() + offset;
            // Moved on before the checks, so that a skipped face does not shift the ones after it.
            offset += n;
            bool inRange = n >= 3;
            for (size_t k = 0; k < n && inRange; ++k)
                inRange = corner[k].vertex_index >= 0 && static_cast<size_t>(corner[k].vertex_index) < positions;
            if (!inRange) continue;  // a point, a line or a face naming no vertex of the file
            const int material = f < faces.material_ids.size() ? faces.material_ids[f] : -1;
            MeshBuilder& b = builderFor(material);
            if (b.mesh.indices.empty()) {
                b.mesh.name = shape.name;
                b.mesh.node = nodeIndex;
                if (material >= 0 && static_cast<size_t>(material) < materials.size())
                    b.mesh.texturePath = materials[static_cast<size_t>(material)].diffuse_texname;
            }
            // A fan around corner 0: a quad 0 1 2 3 becomes (0, 1, 2) and (0, 2, 3).
            for (size_t k = 1; k + 1 < n; ++k) {
                // A triangle can add three positions, so room for all of them is needed first:
                // 65532 still fits, 65533 starts a new mesh. Name, node and texture are carried
                // over, because flush clears them; corners used again are stored anew.
                if (b.mesh.positions.size() + 3 > kMaxMeshVertices) {
                    MeshData next;
                    next.name = b.mesh.name;
                    next.node = b.mesh.node;
                    next.texturePath = b.mesh.texturePath;
                    flush(b);
                    b.mesh = std::move(next);
                }
                if (!addCorner(b, corner[0]) || !addCorner(b, corner[k]) || !addCorner(b, corner[k + 1])) {
                    logf(LogLevel::Warn, "engine", "ModelData: more than %zu vertices", kMaxVertices);
                    return false;
                }
            }
        }
        // What is left for each material, in the order of first use. Pieces split off earlier are
        // already in the model.
        for (auto& [material, b] : builders) flush(b);
    }
    if (model->_meshes.empty()) {
        logf(LogLevel::Debug, "engine", "ModelData: OBJ without a face");
        return false;
    }
    return true;
}

}  // namespace engine
