#pragma once
// A skin: attachments keyed by (slot index, attachment name). The default skin holds what
// every skin shares; named skins hold the rest.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/skeleton/attachment.h"

namespace engine {
namespace skel {

class Skin {
public:
    explicit Skin(const std::string& name) : _name(name) {}
    const std::string& getName() const { return _name; }

    // Takes the attachment; an earlier one under the same key is replaced.
    void addAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment);
    Attachment* getAttachment(int slotIndex, const std::string& name) const;

    using Key = std::pair<int, std::string>;
    // Lets lookups compare against a string_view without building a key string.
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.first != b.first ? a.first < b.first : std::string_view(a.second) < std::string_view(b.second);
        }
    };
    using Map = std::map<Key, std::unique_ptr<Attachment>, KeyLess>;
    const Map& getAttachments() const { return _attachments; }

private:
    std::string _name;
    Map _attachments;
};

}  // namespace skel
}  // namespace engine
