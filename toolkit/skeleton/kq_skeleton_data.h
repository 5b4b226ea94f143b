#pragma once
// KQSkeletonData: one skeleton's shared data with the atlas it was built from and the
// attachment loader made for that atlas. Reference-counted; the three go together when the
// last reference goes. Nodes hold one reference each, the data cache one more.
#include <memory>

#include "engine/base/ref.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/attachment_loader.h"
#include "engine/skeleton/skeleton_data.h"

class KQSkeletonData : public engine::Ref {
public:
    // Takes all three; the reference count starts at 1 (the caller's, not auto-released, so
    // worker threads may make one). Null data gives null.
    static KQSkeletonData* create(std::unique_ptr<engine::skel::SkeletonData> data,
                                  std::unique_ptr<engine::skel::Atlas> atlas,
                                  std::unique_ptr<engine::skel::AttachmentLoader> loader);
    ~KQSkeletonData() override;

    engine::skel::SkeletonData* getSkeletonData() const { return _data.get(); }
    engine::skel::Atlas* getAtlas() const { return _atlas.get(); }
    engine::skel::AttachmentLoader* getAttachmentLoader() const { return _loader.get(); }

private:
    KQSkeletonData() = default;

    // Destroyed in reverse: the data's attachments point into the atlas.
    std::unique_ptr<engine::skel::Atlas> _atlas;
    std::unique_ptr<engine::skel::AttachmentLoader> _loader;
    std::unique_ptr<engine::skel::SkeletonData> _data;
};
