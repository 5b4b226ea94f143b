#pragma once
// Reads skeleton data from the skeleton JSON format (skins as an object keyed by skin
// name). One reader per thread; readers share nothing, so several may run at once.
#include <memory>
#include <string>

#include "engine/skeleton/attachment_loader.h"
#include "engine/skeleton/skeleton_data.h"

namespace engine {
namespace skel {

class Atlas;

class SkeletonJson {
public:
    // The loader must outlive the reader.
    explicit SkeletonJson(AttachmentLoader& loader) : _loader(&loader) {}
    // Makes and owns an atlas loader for the atlas.
    explicit SkeletonJson(const Atlas& atlas);
    ~SkeletonJson();
    SkeletonJson(const SkeletonJson&) = delete;
    SkeletonJson& operator=(const SkeletonJson&) = delete;

    // Positions, lengths and sizes are multiplied by the scale (default 1).
    void setScale(float scale) { _scale = scale; }
    float getScale() const { return _scale; }

    // Null on failure, with getError() saying what and where.
    std::unique_ptr<SkeletonData> readSkeletonData(const char* json, size_t length);
    std::unique_ptr<SkeletonData> readSkeletonData(const std::string& json) { return readSkeletonData(json.data(), json.size()); }
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);
    const std::string& getError() const { return _error; }

private:
    AttachmentLoader* _loader;
    std::unique_ptr<AttachmentLoader> _ownedLoader;
    float _scale = 1;
    std::string _error;
};

}  // namespace skel
}  // namespace engine
