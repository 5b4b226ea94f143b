/*
 * Turns base64 text into bytes and inflates zlib or gzip streams held in memory. Both decoders
 * clear the caller's vector first and share no state, so they can be used alone or chained: decode
 * the text, test the header, then inflate. A failed inflate leaves the vector empty, while a
 * failed base64 decode may leave the bytes produced before the bad character.
 */
#include "engine/image/zip_utils.h"

#include <zlib.h>

namespace engine {

namespace ZipUtils {

bool base64Decode(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    bool padding = false;
    for (unsigned char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') { padding = true; continue; }
        else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        else return false;
        if (padding) return false;  // data after padding
        // Each character adds six bits and a byte leaves once eight are held. For "TWFu", 19 and
        // 22 give 1238 in twelve bits; shifted right by four that is 77, 'M', and four bits wait
        // for the next character.
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return true;
}

bool isCompressed(const uint8_t* data, size_t len) {
    if (!data || len < 2) return false;
    if (data[0] == 0x1f && data[1] == 0x8b) return true;
    // A zlib header has 8 (deflate) in its low four bits, and its two bytes read as a big-endian
    // number divide by 31: 0x78 0x9c is 30876, or 31 * 996.
    return (data[0] & 0x0f) == 8 && ((data[0] << 8) | data[1]) % 31 == 0;
}

bool inflateMemory(const uint8_t* data, size_t len, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    if (!data || len == 0) return false;
    z_stream stream{};
    // 15 + 32: zlib or gzip header, detected automatically.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(len);
    uint8_t chunk[16384];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        size_t produced = sizeof chunk - stream.avail_out;
        // Tested before the append, so out never grows past maxSize; a result of exactly maxSize
        // bytes is accepted.
        if (out.size() + produced > maxSize) {
            result = Z_BUF_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (result == Z_OK && produced == 0 && stream.avail_in == 0) {
            result = Z_DATA_ERROR;  // truncated stream
            break;
        }
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace ZipUtils

}  // namespace engine
