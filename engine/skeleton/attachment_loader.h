#pragma once
// Makes the attachments the skeleton reader asks for. The atlas loader finds each
// attachment's region in an atlas; other loaders can make attachments any way they like.
#include <memory>
#include <string>

#include "engine/skeleton/attachment.h"

namespace engine {
namespace skel {

class Atlas;
class Skin;

class AttachmentLoader {
public:
    virtual ~AttachmentLoader() = default;
    // A new attachment of the kind (LinkedMesh for both linked forms) for the skin (null
    // when it is made outside a skin file, as for a generated one-region atlas). Null with an error
    // text in *error fails the read; null without one skips the attachment.
    virtual std::unique_ptr<Attachment> newAttachment(const Skin* skin, AttachmentType type, const std::string& name,
                                                      const std::string& path, std::string* error) = 0;
    // Called after the reader has set every field of the attachment.
    virtual void configureAttachment(Attachment& attachment);
};

class AtlasAttachmentLoader : public AttachmentLoader {
public:
    // The atlas must outlive the loader and every attachment it makes.
    explicit AtlasAttachmentLoader(const Atlas& atlas) : _atlas(&atlas) {}
    std::unique_ptr<Attachment> newAttachment(const Skin* skin, AttachmentType type, const std::string& name,
                                              const std::string& path, std::string* error) override;
    const Atlas& getAtlas() const { return *_atlas; }

private:
    const Atlas* _atlas;
};

}  // namespace skel
}  // namespace engine
