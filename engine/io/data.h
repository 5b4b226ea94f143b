#pragma once
// A byte buffer returned by file reads. An empty buffer is the null Data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Data {
public:
    Data() = default;
    explicit Data(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}
    Data(const uint8_t* bytes, size_t size);

    bool isNull() const { return _bytes.empty(); }
    // Null when the buffer is empty.
    const uint8_t* getBytes() const { return _bytes.empty() ? nullptr : _bytes.data(); }
    uint8_t* getBytes() { return _bytes.empty() ? nullptr : _bytes.data(); }
    size_t getSize() const { return _bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return _bytes; }
    // Mutable access for readers that transform the buffer in place.
    std::vector<uint8_t>& bytes() { return _bytes; }
    void copy(const uint8_t* bytes, size_t size);
    void clear() { _bytes.clear(); }
    // The bytes as text (embedded zero bytes are kept).
    std::string toString() const;

    bool operator==(const Data& other) const { return _bytes == other._bytes; }
    bool operator!=(const Data& other) const { return _bytes != other._bytes; }

private:
    std::vector<uint8_t> _bytes;
};

}  // namespace engine
