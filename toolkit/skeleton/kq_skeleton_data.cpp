/*
 * Binds skeleton data, attachment loader and atlas into one reference-counted object, which takes
 * ownership in create and tears them down in order of dependence.
 */
#include "toolkit/skeleton/kq_skeleton_data.h"

#include <new>

KQSkeletonData* KQSkeletonData::create(std::unique_ptr<engine::skel::SkeletonData> data,
                                       std::unique_ptr<engine::skel::Atlas> atlas,
                                       std::unique_ptr<engine::skel::AttachmentLoader> loader) {
    // The parameters own what was passed, so this return frees the atlas and loader too.
    if (!data) return nullptr;
    auto* result = new (std::nothrow) KQSkeletonData();
    if (!result) return nullptr;
    result->_atlas = std::move(atlas);
    result->_loader = std::move(loader);
    result->_data = std::move(data);
    return result;
}

KQSkeletonData::~KQSkeletonData() {
    // Data first, then the loader, then the atlas the attachments point into.
    _data.reset();
    _loader.reset();
    _atlas.reset();
}
