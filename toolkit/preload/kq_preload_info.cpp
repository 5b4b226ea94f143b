/*
 * Collects what a request needs into sets and a map, so a file that a layout names many times is
 * listed once.
 */
#include "toolkit/preload/kq_preload_info.h"

#include "engine/io/file_utils.h"

// Each struct owns the other through a unique_ptr, so these are defined where both types are
// complete.
PreloadInfo::PreloadInfo() = default;
PreloadInfo::~PreloadInfo() = default;

PreloadJsonResourceInfo::PreloadJsonResourceInfo() = default;
PreloadJsonResourceInfo::~PreloadJsonResourceInfo() = default;

void PreloadJsonResourceInfo::addImage(const char* path) {
    if (path) addImage(std::string(path));
}

void PreloadJsonResourceInfo::addImage(const std::string& path) {
    if (path.empty() || !engine::FileUtils::getInstance()->isFileExist(path)) return;
    images.insert(path);
}

void PreloadJsonResourceInfo::addSkeleton(const std::string& skeletonFile, const std::string& atlasFile) {
    if (skeletonFile.empty()) return;
    skeletons.emplace(skeletonFile, atlasFile);
}

void PreloadJsonResourceInfo::addNestedLayout(const std::string& layoutFile) {
    if (!layoutFile.empty()) nestedLayouts.insert(layoutFile);
}
