/*
 * Stores attachments by slot index and name; lookups search with a string_view key and return null
 * or a pointer the skin still owns.
 */
#include "engine/skeleton/skin.h"

namespace engine {
namespace skel {

void Skin::addAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment) {
    _attachments[Key(slotIndex, name)] = std::move(attachment);
}

Attachment* Skin::getAttachment(int slotIndex, const std::string& name) const {
    auto it = _attachments.find(std::pair<int, std::string_view>(slotIndex, name));
    return it == _attachments.end() ? nullptr : it->second.get();
}

}  // namespace skel
}  // namespace engine
