#pragma once
// Decoders for data embedded in text files (tile layers, particle textures): base64 and
// zlib/gzip streams.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

namespace ZipUtils {

// Base64 with white space ignored; false on any other character outside the alphabet.
bool base64Decode(const std::string& text, std::vector<uint8_t>& out);
// Inflates a zlib or gzip stream (detected by its header). False on a broken stream or when
// the result would pass maxSize bytes.
bool inflateMemory(const uint8_t* data, size_t len, std::vector<uint8_t>& out, size_t maxSize);
// True when the bytes start like a gzip or zlib stream.
bool isCompressed(const uint8_t* data, size_t len);

}  // namespace ZipUtils

}  // namespace engine
