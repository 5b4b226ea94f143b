#pragma once
// A vector of trivially copyable values that keeps its first N inside itself and moves to
// the heap only beyond them: the engine's short per-object lists (a node's actions, the parts
// of a sequence) then cost no allocation of their own and sit in the cache line of their owner.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace engine {

template <class T, size_t N>
class SmallVector {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "SmallVector holds plain values only");
    static_assert(N > 0, "SmallVector needs inline room");

public:
    SmallVector() = default;
    SmallVector(const SmallVector& other) { append(other.begin(), other.end()); }
    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    ~SmallVector() { freeHeap(); }

    void push_back(const T& value) {
        if (_size == _capacity) grow();
        data()[_size++] = value;
    }
    void clear() { _size = 0; }
    // Drops the values from first to the end (the tail of a remove-erase).
    void truncate(T* first) { _size = static_cast<uint32_t>(first - data()); }

    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    T* data() { return _heap ? _heap : _inline; }
    const T* data() const { return _heap ? _heap : _inline; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T* begin() { return data(); }
    T* end() { return data() + _size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + _size; }

private:
    void append(const T* first, const T* last) {
        for (; first != last; ++first) push_back(*first);
    }
    void grow() {
        const uint32_t capacity = _capacity * 2;
        T* heap = static_cast<T*>(::operator new(sizeof(T) * capacity));
        std::memcpy(static_cast<void*>(heap), static_cast<const void*>(data()), sizeof(T) * _size);
        freeHeap();
        _heap = heap;
        _capacity = capacity;
    }
    void freeHeap() {
        if (_heap) ::operator delete(_heap);
        _heap = nullptr;
    }

    T* _heap = nullptr;
    uint32_t _size = 0;
    uint32_t _capacity = N;
    T _inline[N];
};

}  // namespace engine
