/*
 * Loads models and keeps those read from files in one cache keyed by full path. getOrLoad resolves
 * the name, answers from the cache or reads the bytes, and hands them to createFromMemory, which
 * picks a reader by extension. The cache holds a reference to its models until purgeCache drops
 * them. Failures are not remembered, so a later call tries again.
 */
#include "engine/model3d/model_data.h"

#include <unordered_map>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/model3d/model_loader.h"
#include "engine/scene/director.h"

namespace engine {

namespace {

std::unordered_map<std::string, RefPtr<ModelData>>& cache() {
    // Never deleted, so cached models are not released during static destruction at exit.
    static auto* models = new std::unordered_map<std::string, RefPtr<ModelData>>();
    return *models;
}

std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/model" has no extension, while
    // "a/Robot.OBJ" gives "obj".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace

ModelData* ModelData::getOrLoad(const std::string& file) {
    if (file.empty()) return nullptr;
    const std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty()) {
        logf(LogLevel::Warn, "engine", "ModelData: no model file \"%s\"", file.c_str());
        return nullptr;
    }
    auto& models = cache();
    // Looking up the resolved path lets different names for the same file share one model.
    auto it = models.find(full);
    if (it != models.end()) return it->second.get();

    Data bytes = FileUtils::getInstance()->getDataFromFile(full);
    if (bytes.isNull()) {
        logf(LogLevel::Warn, "engine", "ModelData: cannot read \"%s\"", full.c_str());
        return nullptr;
    }
    const size_t slash = full.find_last_of('/');
    // The folder keeps its trailing slash: "models/a.obj" gives "models/".
    const std::string dir = slash == std::string::npos ? std::string("./") : full.substr(0, slash + 1);
    ModelData* model = createFromMemory(bytes.getBytes(), bytes.getSize(), extensionOf(full), dir);
    if (!model) {
        logf(LogLevel::Warn, "engine", "ModelData: \"%s\" is not a model", full.c_str());
        return nullptr;
    }
    model->_filePath = full;
    // The cache is empty again after a purge; the static inside makes the handler register just
    // once.
    if (models.empty()) {
        static const bool registered = [] {
            Director::getInstance()->addPurgeHandler([] { purgeCache(); });
            return true;
        }();
        (void)registered;
    }
    // The cache's reference keeps the model alive after its autorelease, so the returned pointer
    // stays good while the entry exists.
    models.emplace(full, RefPtr<ModelData>(model));
    return model;
}

ModelData* ModelData::createFromMemory(const uint8_t* data, size_t size, const std::string& hint,
                                       const std::string& baseDir) {
    if (!data || size == 0) return nullptr;
    auto* model = new ModelData();
    // Any hint other than "obj", an empty one included, goes to the glTF reader.
    const bool read = hint == "obj" ? ModelLoader::readObj(data, size, baseDir, model)
                                    : ModelLoader::readGltf(data, size, hint, baseDir, model);
    if (!read) {
        delete model;
        return nullptr;
    }
    model->autorelease();
    return model;
}

void ModelData::purgeCache() {
    // Swapping first means the models are released from a local map, so code running during their
    // release finds an empty cache and not one being cleared.
    std::unordered_map<std::string, RefPtr<ModelData>> old;
    old.swap(cache());
}

const AnimationData* ModelData::getAnimation(const std::string& name) const {
    if (_animations.empty()) return nullptr;
    // Must follow the empty check, as front() needs an element. The pointer returned refers into
    // this model and must not outlive it.
    if (name.empty()) return &_animations.front();
    for (const AnimationData& a : _animations)
        if (a.name == name) return &a;
    return nullptr;
}

// A linear search where the first of several equal names wins; callers must test for -1 before
// indexing.
int ModelData::getNodeIndex(const std::string& name) const {
    for (size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
