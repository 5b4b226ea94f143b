#pragma once
// Flat hash tables keyed by object address (open addressing, linear probing, deletion by
// backward shift): PointerMap (a value per key) and PointerSet (keys only). The scheduler
// and the action manager look a node up several times in its life; with every key in one
// array, a lookup costs one cache line, not a chain of heap nodes. Null is not a valid key.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

// The table both share; Slot has a `key` member and default-constructs empty.
template <class Slot>
class AddressTable {
public:
    Slot* find(const void* key) {
        if (_size == 0) return nullptr;
        for (size_t i = slot(key);; i = (i + 1) & _mask) {
            Slot& s = _slots[i];
            if (s.key == key) return &s;
            if (!s.key) return nullptr;
        }
    }

    // The slot of key, default-filled when it was absent.
    Slot& insert(const void* key) {
        if ((_size + 1) * 2 > _slots.size()) grow();
        size_t i = slot(key);
        for (; _slots[i].key; i = (i + 1) & _mask)
            if (_slots[i].key == key) return _slots[i];
        ++_size;
        _slots[i] = Slot();
        _slots[i].key = key;
        return _slots[i];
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
        _slots[i] = Slot();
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
            if (s.key) insert(s.key) = std::move(s);
    }

    std::vector<Slot> _slots;
    size_t _mask = 0;
    size_t _size = 0;
};

}  // namespace detail

template <class V>
class PointerMap {
public:
    V* find(const void* key) {
        Slot* s = _table.find(key);
        return s ? &s->value : nullptr;
    }
    const V* find(const void* key) const { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }
    // The value of key, default-built when it was absent.
    V& operator[](const void* key) { return _table.insert(key).value; }
    bool erase(const void* key) { return _table.erase(key); }
    void clear() { _table.clear(); }
    size_t size() const { return _table.size(); }

private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };
    detail::AddressTable<Slot> _table;
};

// Keys only: half the size of a map's slot, so a set of every node stays in the cache.
class PointerSet {
public:
    bool contains(const void* key) const { return const_cast<PointerSet*>(this)->_table.find(key) != nullptr; }
    void insert(const void* key) { _table.insert(key); }
    bool erase(const void* key) { return _table.erase(key); }
    void clear() { _table.clear(); }
    size_t size() const { return _table.size(); }

private:
    struct Slot {
        const void* key = nullptr;
    };
    detail::AddressTable<Slot> _table;
};

}  // namespace engine
