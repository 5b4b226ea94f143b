/*
 * Copies raw bytes into an owned buffer and out to a string; null or zero-sized input empties the
 * buffer.
 */
#include "engine/io/data.h"

namespace engine {

Data::Data(const uint8_t* bytes, size_t size) { copy(bytes, size); }

void Data::copy(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) {
        _bytes.clear();
        return;
    }
    _bytes.assign(bytes, bytes + size);
}

std::string Data::toString() const { return std::string(_bytes.begin(), _bytes.end()); }

}  // namespace engine
