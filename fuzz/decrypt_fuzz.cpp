// The descrambler on arbitrary bytes: data that does not end with the marker comes back
// unchanged; data that does loses the marker, and scrambling the result again (the same
// exclusive or, then the marker) gives the input back. An odd first byte makes the next
// bytes, up to 16 and the first zero, the pass phrase.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/decrypt/rh_decrypt_file_utils.h"
#include "engine/base/log.h"
#include "engine/io/data.h"

namespace {

bool endsWithMarker(const std::vector<uint8_t>& bytes) {
    const auto& m = RHDecryptFileUtils::kMarker;
    return bytes.size() >= m.size() && std::equal(m.begin(), m.end(), bytes.end() - m.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {}), true);
    (void)quiet;
    RHDecryptFileUtils* rh = RHDecryptFileUtils::getInstance();
    std::string phrase = "fuzz-test-phrase";
    if (size > 0 && (data[0] & 1)) {
        phrase.clear();
        for (size_t i = 1; i < size && i <= 16 && data[i] != 0; ++i) phrase += static_cast<char>(data[i]);
    }
    rh->setDecryptEnabled(false, nullptr);
    rh->setDecryptEnabled(true, phrase.c_str());
    // An empty phrase is refused.
    if (rh->isDecryptEnabled() == phrase.empty()) std::abort();

    const std::vector<uint8_t> input(data, data + size);
    engine::Data out{std::vector<uint8_t>(input)};
    rh->decryptData(out);
    if (!endsWithMarker(input)) {
        if (out.bytes() != input) std::abort();
        return 0;
    }
    const size_t plainSize = input.size() - RHDecryptFileUtils::kMarker.size();
    if (out.getSize() != plainSize) std::abort();
    std::vector<uint8_t> again = out.bytes();
    again.insert(again.end(), RHDecryptFileUtils::kMarker.begin(), RHDecryptFileUtils::kMarker.end());
    engine::Data back{std::move(again)};
    rh->decryptData(back);
    if (!std::equal(back.bytes().begin(), back.bytes().end(), input.begin()) || back.getSize() != plainSize)
        std::abort();
    return 0;
}
