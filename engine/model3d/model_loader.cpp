// Reading glTF 2.0 through assimp: the bytes of the main file come from memory, the files
// it refers to from one folder, and the scene assimp gives is copied into ModelData.
#include <assimp/BaseImporter.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/bytes.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/model3d/model_data.h"
#include "engine/model3d/model_loader.h"

namespace engine {

namespace {

// Serves a file already held in memory through assimp's stream interface. The stream owns its
// Data, and _pos stays between 0 and the size, which keeps the subtractions in Read and Seek from
// wrapping round.
class BytesStream : public Assimp::IOStream {
public:
    explicit BytesStream(Data data) : _data(std::move(data)) {}
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const size_t left = _data.getSize() - _pos;
        // Counts whole items only, as fread does: with 10 bytes left, a request for 3 items of 4
        // bytes copies 8, moves on by 8 and gives 2. The odd 2 bytes stay unread.
        const size_t whole = std::min(count, left / size);
        std::memcpy(buffer, _data.getBytes() + _pos, whole * size);
        _pos += whole * size;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? _pos : _data.getSize();
        // Compared with the room behind base rather than by adding first, so a huge offset cannot
        // overflow. A refused seek leaves the position where it was; from the end, only offset 0
        // passes.
        if (offset > _data.getSize() - base) return aiReturn_FAILURE;
        _pos = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return _pos; }
    size_t FileSize() const override { return _data.getSize(); }
    void Flush() override {}

private:
    Data _data;
    size_t _pos = 0;
};

// Gives assimp its view of the disk. Exists and Open both go through modelSideFile, so a name that
// it turns down looks to assimp like a file that is not there.
class FolderIOSystem : public Assimp::IOSystem {
public:
    explicit FolderIOSystem(std::string dir) : _dir(std::move(dir)) {}

    bool Exists(const char* file) const override { return !modelSideFile(_dir, file).empty(); }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        // Reading only: "r" and "rb" pass, while "w", "a" and "r+" are refused before the disk is
        // touched.
        if (!mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return nullptr;
        const std::string full = modelSideFile(_dir, file);
        if (full.empty()) return nullptr;
        Data data = FileUtils::getInstance()->getDataFromFile(full);
        // The whole file is read at once. The stream is the caller's until it comes back through
        // Close, which deletes it.
        return new BytesStream(std::move(data));
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    std::string _dir;
};

Mat4 toMat4(const aiMatrix4x4& a) {
    Mat4 m;
    // assimp names its elements by row (a1 to a4 is the first row), while Mat4 stores column after
    // column. The x translation a4, at row 0 and column 3, therefore lands in m[12].
    const float rows[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4}, {a.c1, a.c2, a.c3, a.c4},
                              {a.d1, a.d2, a.d3, a.d4}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) m.m[col * 4 + row] = rows[row][col];
    return m;
}

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One bad component drops the whole vector, so no half-valid position gets through. A scale needs
// another fallback, which convert supplies itself.
Vec3 toVec3(const aiVector3D& v) { return finite(v) ? Vec3(v.x, v.y, v.z) : Vec3(); }

// assimp 5.2 takes an animation channel without a target node (one an extension aims) as
// aimed at the first node it loaded, and reads through a null pointer when it loaded none.
// Such channels animate nothing here, so they go, and so does a clip they leave empty
// (assimp refuses a clip of no channels). Gives how many channels went.
int dropUntargetedChannels(cJSON* root) {
    cJSON* animations = cJSON_GetObjectItemCaseSensitive(root, "animations");
    if (!cJSON_IsArray(animations)) return 0;
    int droppedAll = 0;
    for (cJSON* animation = animations->child; animation;) {
        // Taken before the body runs, because the clip may be deleted at the end of it; the
        // channel loop does the same with its own next.
        cJSON* nextAnimation = animation->next;
        cJSON* channels = cJSON_GetObjectItemCaseSensitive(animation, "channels");
        int dropped = 0;
        for (cJSON* channel = cJSON_IsArray(channels) ? channels->child : nullptr; channel;) {
            cJSON* next = channel->next;
            const cJSON* target = cJSON_GetObjectItemCaseSensitive(channel, "target");
            // Only a well-formed channel without a node is taken out. A channel that is no object,
            // or whose target is no object, stays in the tree for assimp to judge.
            if (cJSON_IsObject(channel) &&
                (!target || (cJSON_IsObject(target) && !cJSON_GetObjectItemCaseSensitive(target, "node")))) {
                cJSON_Delete(cJSON_DetachItemViaPointer(channels, channel));
                ++dropped;
            }
            channel = next;
        }
        // A clip goes only when this pass emptied it; one that had no channels from the start is
        // left alone. A count above 0 also proves that channels is an array, so its child can be
        // read.
        if (dropped > 0 && !channels->child) cJSON_Delete(cJSON_DetachItemViaPointer(animations, animation));
        droppedAll += dropped;
        animation = nextAnimation;
    }
    return droppedAll;
}

void appendLE32(std::vector<uint8_t>* out, uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// The file as assimp should read it: copied into *out without the channels above when it
// has any (out stays empty when the file can go as it is). False when it cannot be read.
bool prepareForAssimp(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    // A binary file: a 12-byte header ("glTF", version, length), the JSON chunk (length,
    // "JSON", the text padded to 4 bytes), then the body chunk when the header's length
    // reaches it.
    constexpr size_t kGlbJson = 20;
    const bool binary = size >= kGlbJson && std::memcmp(data, "glTF", 4) == 0;
    size_t jsonSize = size;
    size_t rest = size;  // where the chunks after the JSON start
    bool body = false;
    if (binary) {
        jsonSize = readLE32(data + 12);
        // The next chunk starts at a multiple of 4: a JSON text of 45 bytes gets 3 bytes of
        // padding, so rest is 20 + 45 + 3 = 68.
        rest = kGlbJson + jsonSize + (4 - jsonSize % 4) % 4;
        // Both the length the header claims and the bytes really present must cover the 8-byte
        // head of the next chunk. Only then may its length be read at rest.
        body = readLE32(data + 8) >= rest + 8 && size >= rest + 8;
        // assimp allocates what a chunk's length claims before it reads the chunk.
        if (jsonSize > size - kGlbJson || (body && readLE32(data + rest) > size - rest - 8)) {
            logf(LogLevel::Warn, "engine", "ModelData: a binary glTF chunk runs past the end of the file");
            return false;
        }
        if (std::memcmp(data + 16, "JSON", 4) != 0) return true;  // assimp refuses it
        // The last chunk may lack its padding, which would put rest up to 3 bytes past the end.
        // The copy at the bottom needs it inside the buffer.
        rest = std::min(rest, size);
    }
    const char* json = reinterpret_cast<const char*>(binary ? data + kGlbJson : data);
    JsonDocument doc(jsonParseRaw(json, jsonSize, nullptr));
    if (doc.isNull()) {
        logf(LogLevel::Debug, "engine", "ModelData: the glTF text is not JSON");
        return false;
    }
    const int dropped = dropUntargetedChannels(doc.root());
    // With nothing dropped, out stays empty and the caller passes the original bytes on, so an
    // ordinary file is neither printed again nor copied.
    if (dropped == 0) return true;
    logf(LogLevel::Warn, "engine", "ModelData: %d animation channels aimed at no node; dropped", dropped);
    char* printed = cJSON_PrintUnformatted(doc.root());
    if (!printed) return false;
    std::string text(printed);
    cJSON_free(printed);
    if (!binary) {
        out->assign(text.begin(), text.end());
        return true;
    }
    // The new text is seldom as long as the old one, so it is padded afresh, with spaces because
    // JSON ignores them: 98 bytes become 100. The padded size is the one written as the chunk
    // length.
    text.append((4 - text.size() % 4) % 4, ' ');
    // Everything from rest to the end of the file is carried over unchanged, including chunks
    // behind the body. The total length has to count it: 100 bytes of text and 208 after it give
    // 20 + 100 + 208 = 328.
    const size_t after = body ? size - rest : 0;
    out->assign(data, data + 8);
    appendLE32(out, static_cast<uint32_t>(kGlbJson + text.size() + after));
    appendLE32(out, static_cast<uint32_t>(text.size()));
    out->insert(out->end(), data + 16, data + kGlbJson);
    out->insert(out->end(), text.begin(), text.end());
    out->insert(out->end(), data + rest, data + rest + after);
    return true;
}

}  // namespace

// Walks the node tree once, adding each node and then the meshes it places, and converts the clips
// last. On false the model may already hold part of the scene, so the caller must not use it.
bool ModelLoader::convert(const aiScene* scene, ModelData* model) {
    if (!scene || !scene->mRootNode) return false;
    size_t vertexBudget = kMaxVertices;
    // Depth first with an explicit stack, so parents precede children and a deep tree
    // cannot exhaust the call stack.
    std::vector<std::pair<const aiNode*, int>> stack{{scene->mRootNode, -1}};
    while (!stack.empty()) {
        // Copied out, not bound by reference, since pop_back destroys the entry and the pushes
        // below may move the stack's storage.
        auto [node, parent] = stack.back();
        stack.pop_back();
        if (model->_nodes.size() >= kMaxNodes) {
            logf(LogLevel::Warn, "engine", "ModelData: more than %zu nodes", kMaxNodes);
            return false;
        }
        ModelNodeData data;
        data.name = node->mName.C_Str();
        data.parent = parent;
        data.local = toMat4(node->mTransformation);
        aiVector3D scaling(1, 1, 1), position;
        aiQuaternion rotation;
        node->mTransformation.Decompose(scaling, rotation, position);
        data.translation = toVec3(position);
        // Falls back to 1 rather than the zero of toVec3, which would shrink everything under the
        // node to a point.
        data.scale = finite(scaling) ? Vec3(scaling.x, scaling.y, scaling.z) : Vec3(1, 1, 1);
        data.rotation = Quaternion(rotation.x, rotation.y, rotation.z, rotation.w).getNormalized();
        const int index = static_cast<int>(model->_nodes.size());
        model->_nodes.push_back(data);
        // A mesh that two nodes share is converted twice, once per node, because MeshData names a
        // single node. Each copy draws on the vertex budget, so a small file cannot grow without
        // bound by repeating a mesh.
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const unsigned meshIndex = node->mMeshes[i];
            if (meshIndex >= scene->mNumMeshes || !scene->mMeshes[meshIndex]) continue;
            if (!convertMesh(scene, scene->mMeshes[meshIndex], index, data.name, model, &vertexBudget)) return false;
        }
        // Pushed last to first so that they come off in file order. A root with children A and B,
        // where A has a child C, gives the indices root 0, A 1, C 2, B 3.
        for (unsigned i = node->mNumChildren; i > 0; --i)
            if (node->mChildren[i - 1]) stack.emplace_back(node->mChildren[i - 1], index);
    }
    for (unsigned i = 0; i < scene->mNumAnimations; ++i)
        if (scene->mAnimations[i]) convertAnimation(scene->mAnimations[i], model);
    // Clips alone are enough: a file may hold only animations meant for the nodes of another
    // model.
    if (model->_meshes.empty() && model->_animations.empty()) {
        logf(LogLevel::Debug, "engine", "ModelData: no mesh and no clip");
        return false;
    }
    return true;
}

bool ModelLoader::convertMesh(const aiScene* scene, const aiMesh* mesh, int node, const std::string& nodeName,
                              ModelData* model, size_t* vertexBudget) {
    // Here true means "carry on", not "a mesh was added": points and lines are passed over without
    // giving up the model. Only the vertex budget makes this function return false.
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh->mVertices) return true;
    // The highest index is then 65534, which the cast to uint16_t below keeps intact. readGltf
    // already asks assimp to split at this size, so this catches only what remains too large.
    if (mesh->mNumVertices > 65535) {
        logf(LogLevel::Warn, "engine", "ModelData: mesh \"%s\" has %u vertices; skipped", mesh->mName.C_Str(),
             mesh->mNumVertices);
        return true;
    }
    if (mesh->mNumVertices > *vertexBudget) {
        logf(LogLevel::Warn, "engine", "ModelData: more than %zu vertices", kMaxVertices);
        return false;
    }
    *vertexBudget -= mesh->mNumVertices;
    MeshData data;
    data.name = mesh->mName.length ? mesh->mName.C_Str() : nodeName;
    data.node = node;
    data.positions.reserve(mesh->mNumVertices);
    data.texCoords.reserve(mesh->mNumVertices);
    // Only the first set of texture coordinates is used. They are copied unchanged, as
    // aiProcess_FlipUVs in readGltf has already dealt with the direction of v.
    const aiVector3D* uv = mesh->mTextureCoords[0];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        data.positions.push_back(toVec3(mesh->mVertices[v]));
        data.texCoords.emplace_back(uv && finite(uv[v]) ? uv[v].x : 0.0f, uv && finite(uv[v]) ? uv[v].y : 0.0f);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        // A face that is no triangle, or that points past the vertices, is left out on its own;
        // the rest of the mesh is kept.
        if (face.mNumIndices != 3 || !face.mIndices) continue;
        if (face.mIndices[0] >= mesh->mNumVertices || face.mIndices[1] >= mesh->mNumVertices ||
            face.mIndices[2] >= mesh->mNumVertices)
            continue;
        for (int k = 0; k < 3; ++k) data.indices.push_back(static_cast<uint16_t>(face.mIndices[k]));
    }
    // Vertices without a usable triangle draw nothing, so no mesh is added, though they have been
    // taken from the budget.
    if (data.indices.empty()) return true;
    data.aabb.updateMinMax(data.positions.data(), data.positions.size());
    if (mesh->mMaterialIndex < scene->mNumMaterials && scene->mMaterials[mesh->mMaterialIndex]) {
        const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
        aiString path;
        // The diffuse slot comes first and the base colour is asked for only when that is empty.
        // With neither, texturePath stays "".
        if (material->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS ||
            material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS) {
            // "*n" names an image embedded in the file; those are not read.
            if (path.length && path.data[0] != '*') data.texturePath = path.C_Str();
        }
    }
    model->_meshes.push_back(std::move(data));
    return true;
}

void ModelLoader::convertAnimation(const aiAnimation* animation, ModelData* model) {
    // Files that do not say how long a tick is count in seconds.
    const double ticksPerSecond = animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 1.0;
    AnimationData data;
    data.name = animation->mName.C_Str();
    const double duration = animation->mDuration / ticksPerSecond;
    data.duration = std::isfinite(duration) && duration > 0 ? static_cast<float>(duration) : 0.0f;
    auto seconds = [&](double ticks, float* out) {
        // With 1000 ticks per second, a key at 2500 ticks lies at 2.5 seconds. A time that is not
        // finite is refused, and the callers then drop the key; a NaN would also break the
        // ordering that the sorts below rely on.
        const double s = ticks / ticksPerSecond;
        if (!std::isfinite(s)) return false;
        *out = static_cast<float>(s);
        return true;
    };
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
        const aiNodeAnim* channel = animation->mChannels[c];
        if (!channel) continue;
        AnimationCurveData curve;
        curve.nodeName = channel->mNodeName.C_Str();
        float t = 0;
        for (unsigned k = 0; channel->mPositionKeys && k < channel->mNumPositionKeys; ++k)
            if (seconds(channel->mPositionKeys[k].mTime, &t) && finite(channel->mPositionKeys[k].mValue))
                curve.translations.emplace_back(t, toVec3(channel->mPositionKeys[k].mValue));
        for (unsigned k = 0; channel->mRotationKeys && k < channel->mNumRotationKeys; ++k) {
            const aiQuaternion& q = channel->mRotationKeys[k].mValue;
            if (seconds(channel->mRotationKeys[k].mTime, &t) && std::isfinite(q.x) && std::isfinite(q.y) &&
                std::isfinite(q.z) && std::isfinite(q.w))
                curve.rotations.emplace_back(t, Quaternion(q.x, q.y, q.z, q.w).getNormalized());
        }
        for (unsigned k = 0; channel->mScalingKeys && k < channel->mNumScalingKeys; ++k)
            if (seconds(channel->mScalingKeys[k].mTime, &t) && finite(channel->mScalingKeys[k].mValue))
                curve.scales.emplace_back(t, toVec3(channel->mScalingKeys[k].mValue));
        // Curves promise increasing times, which the file may not keep. The sort is stable, so
        // keys with the same time stay in file order.
        auto byTime = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(curve.translations.begin(), curve.translations.end(), byTime);
        std::stable_sort(curve.rotations.begin(), curve.rotations.end(), byTime);
        std::stable_sort(curve.scales.begin(), curve.scales.end(), byTime);
        // A channel that lost all its keys leaves no curve, but the clip itself is still added
        // below and can be found by name.
        if (!curve.translations.empty() || !curve.rotations.empty() || !curve.scales.empty())
            data.curves.push_back(std::move(curve));
    }
    model->_animations.push_back(std::move(data));
}

bool ModelLoader::readGltf(const uint8_t* data, size_t size, const std::string& hint, const std::string& baseDir,
                           ModelData* model) {
    Assimp::Importer importer;
    // Only the glTF 2.0 reader stays: it is the one fuzzed, and assimp's OBJ reader crashes
    // on a few bytes ("map_Ke", then "mtllib x") whatever the hint says.
    for (size_t i = importer.GetImporterCount(); i > 0; --i) {
        // Goes from the last index down because unregistering takes the reader out of the list;
        // the indices still to visit are not shifted.
        Assimp::BaseImporter* reader = importer.GetImporter(i - 1);
        const aiImporterDesc* info = reader ? reader->GetInfo() : nullptr;
        if (info && info->mName && std::strstr(info->mName, "glTF2")) continue;
        importer.UnregisterLoader(reader);
        delete reader;  // unregistering hands it back
    }
    // Taken over by the importer. With no folder it reads no file at all.
    importer.SetIOHandler(new FolderIOSystem(baseDir));
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, static_cast<int>(kMaxMeshVertices));
    // convertMesh counts on these steps: faces cut into triangles, points and lines moved to
    // meshes of their own, and large meshes split at the limit set above.
    const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                           aiProcess_SplitLargeMeshes | aiProcess_FlipUVs | aiProcess_ValidateDataStructure;
    // A hint is a short extension; anything else lets assimp tell by the bytes.
    const std::string shortHint = hint.size() <= 8 ? hint : std::string();
    // Declared at this level because data may point into it until assimp has finished reading.
    std::vector<uint8_t> mended;
    if (!prepareForAssimp(data, size, &mended)) return false;
    if (!mended.empty()) {
        data = mended.data();
        size = mended.size();
    }
    // The scene belongs to importer and goes with it when this function returns, so convert copies
    // whatever the model keeps.
    const aiScene* scene = importer.ReadFileFromMemory(data, size, flags, shortHint.c_str());
    if (!scene) {
        logf(LogLevel::Debug, "engine", "ModelData: %s", importer.GetErrorString());
        return false;
    }
    return convert(scene, model);
}

// dir must end in "/", since the name is simply appended to it. Backslashes are turned first so
// that "..\x" meets the same tests as "../x".
std::string modelSideFile(const std::string& dir, const char* name) {
    if (dir.empty() || !name || !*name) return "";
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    while (n.compare(0, 2, "./") == 0) n.erase(0, 2);
    // The name may come with the folder already in front, which would otherwise be added twice.
    if (n.compare(0, dir.size(), dir) == 0) n.erase(0, dir.size());
    // Any ".." step is refused, even one that stays inside: "a/../b.bin" gives "". Names such as
    // "a..b" pass, as only whole path steps are matched.
    if (n.empty() || n[0] == '/' || n == ".." || n.compare(0, 3, "../") == 0 || n.find("/../") != std::string::npos ||
        (n.size() >= 3 && n.compare(n.size() - 3, 3, "/..") == 0))
        return "";
    const std::string full = dir + n;
    // stat tells folders and devices from plain files, and gives the size before a byte is read.
    struct stat st {};
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    if (static_cast<unsigned long long>(st.st_size) > kMaxSideFileBytes) return "";
    return full;
}

}  // namespace engine
