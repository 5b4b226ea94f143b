#pragma once
// A flat hash map keyed by object address (open addressing, linear probing, deletion by
// backward shift). The scheduler and the action manager look a node up several times in
// its life; with every key in one array, a lookup costs one cache line, not a chain of
// heap nodes. Null is not a valid key.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

template <class V>
class PointerMap {
public:
    V* find(const void* key) {
        if (_size == 0) return nullptr;
        for (size_t i = slot(key);; i = (i + 1) & _mask) {
            Slot& s = _slots[i];
            if (s.key == key) return &s.value;
            if (!s.key) return nullptr;
        }
    }
    const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }

    // The value of key, default-built when it was absent.
    V& operator[](const void* key) {
        if ((_size + 1) * 2 > _slots.size()) grow();
        size_t i = slot(key);
        for (; _slots[i].key; i = (i + 1) & _mask)
            if (_slots[i].key == key) return _slots[i].value;
        ++_size;
        _slots[i].key = key;
        _slots[i].value = V();
        return _slots[i].value;
    }

    bool erase(const void* key) {
        if (_size == 0) return false;
        size_t i = slot(key);
        for (; _slots[i].key != key; i = (i + 1) & _mask)
            if (!_slots[i].key) return false;
        // Backward shift: pull up every later entry of the run that may move into the hole.
        for (size_t j = (i + 1) & _mask; _slots[j].key; j = (j + 1) & _mask) {
            const size_t home = slot(_slots[j].key);
            if (((j - home) & _mask) >= ((j - i) & _mask)) {
                _slots[i] = std::move(_slots[j]);
                i = j;
            }
        }
        _slots[i].key = nullptr;
        _slots[i].value = V();
        --_size;
        return true;
    }

    void clear() {
        _slots.clear();
        _mask = 0;
        _size = 0;
    }
    size_t size() const { return _size; }

private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };

    size_t slot(const void* key) const {
        // Fibonacci hashing of the address; its low bits are alignment.
        const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) >> 3) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & _mask;
    }

    void grow() {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.empty() ? 16 : old.size() * 2, Slot());
        _mask = _slots.size() - 1;
        _size = 0;
        for (Slot& s : old)
            if (s.key) (*this)[s.key] = std::move(s.value);
    }

    std::vector<Slot> _slots;
    size_t _mask = 0;
    size_t _size = 0;
};

}  // namespace engine
