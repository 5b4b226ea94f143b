#include "app/decrypt/rh_decrypt_file_utils.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/decrypt/rh_decrypt_file_utils_impl.h"
#include "engine/io/file_utils.h"
#include "toolkit/utils/kq_log.h"

namespace {

using Table = std::array<uint8_t, RHDecryptFileUtils::kTableSize>;

// The RC4 key schedule: a permutation of 0..255 stirred by the phrase's bytes.
Table deriveTable(const char* phrase, size_t length) {
    Table table;
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        j = static_cast<uint8_t>(j + table[i] + static_cast<uint8_t>(phrase[i % length]));
        std::swap(table[i], table[j]);
    }
    return table;
}

// The value combined with the byte at position i: a table entry picked by the position
// and shifted per block of 256, so that no position is left as it was by rule.
uint8_t maskAt(const Table& table, size_t i) { return table[(i + table[(i >> 8) & 0xFF]) & 0xFF]; }

}  // namespace

RHDecryptFileUtils* RHDecryptFileUtils::getInstance() {
    // Never freed: once installed, the engine's registry keeps it alive as well.
    static RHDecryptFileUtilsImpl* instance = [] {
        auto* impl = new RHDecryptFileUtilsImpl();
        if (!impl->init())
            KQUtils::logDebug(__func__, "file utilities set-up failed");
        return impl;
    }();
    return instance;
}

void RHDecryptFileUtils::setDecryptEnabled(bool enabled, const char* phrase) {
    engine::FileUtils* self = getFileUtilsInstance();
    if (enabled) {
        size_t length = phrase ? std::strlen(phrase) : 0;
        if (length == 0) {
            KQUtils::logDebug(__func__, "no pass phrase; the descrambler stays as it was");
            return;
        }
        Table table = deriveTable(phrase, length);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _table = table;
            _enabled = true;
        }
        engine::FileUtils::setDelegate(self);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _table.fill(0);
        _enabled = false;
    }
    // Another delegate installed meanwhile stays in place.
    if (engine::FileUtils::getInstance() == self) engine::FileUtils::setDelegate(nullptr);
}

bool RHDecryptFileUtils::isDecryptEnabled() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _enabled;
}

void RHDecryptFileUtils::decryptData(engine::Data& data) const {
    std::vector<uint8_t>& bytes = data.bytes();
    // Two bytes or fewer cannot end with the marker.
    if (bytes.size() < kMarkerSize) return;
    if (!std::equal(kMarker.begin(), kMarker.end(), bytes.end() - kMarkerSize)) return;
    Table table;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        table = _table;
    }
    size_t size = bytes.size() - kMarkerSize;
    bytes.resize(size);
    for (size_t i = 0; i < size; ++i) bytes[i] ^= maskAt(table, i);
}
