#pragma once
// Reference counting, the auto-release pool and the retaining containers.
#include <atomic>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Deletes the object when the count reaches zero.
    void release();
    // Hands one reference to the current auto-release pool (drained at the end of a frame).
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount.load(std::memory_order_acquire); }

protected:
    Ref() = default;

private:
    std::atomic<unsigned int> _referenceCount{1};
};

// The pool is process-wide and main-thread only; Director::step drains it once per frame.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* object);
    // Releases every object added so far (objects added while clearing wait for the next clear).
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
};

// Hands object to the current pool and returns it (null stays null).
template <class T>
T* autoreleased(T* object) {
    if (object) object->autorelease();
    return object;
}

// Runs init on a freshly built object: auto-released on success, deleted (null) on failure.
template <class T, class Init>
T* autoreleasedIfInit(T* object, Init init) {
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Builds T with new, runs init(args...) and returns it auto-released, or null when init fails.
template <class T, class... Args>
T* createWithInit(Args&&... args) {
    T* object = new (std::nothrow) T();
    if (object && object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Owning pointer that retains what it holds.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : _p(p) { if (_p) _p->retain(); }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o._p) {}
    RefPtr(RefPtr&& o) noexcept : _p(o._p) { o._p = nullptr; }
    ~RefPtr() { if (_p) _p->release(); }
    RefPtr& operator=(const RefPtr& o) { reset(o._p); return *this; }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) { T* old = _p; _p = o._p; o._p = nullptr; if (old) old->release(); }
        return *this;
    }
    RefPtr& operator=(T* p) { reset(p); return *this; }
    void reset(T* p = nullptr) {
        if (p) p->retain();
        T* old = _p;
        _p = p;
        if (old) old->release();
    }
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    operator T*() const { return _p; }  // NOLINT

private:
    T* _p = nullptr;
};

// A vector that retains its elements.
template <class T>
class Vector {
public:
    Vector() = default;
    Vector(const Vector& o) : _data(o._data) { retainEach(_data); }
    Vector(Vector&& o) noexcept : _data(std::move(o._data)) { o._data.clear(); }
    ~Vector() { clear(); }
    Vector& operator=(const Vector& o) {
        if (this != &o) {
            std::vector<T*> copy = o._data;
            retainEach(copy);
            clear();
            _data.swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& o) noexcept {
        if (this != &o) { clear(); _data = std::move(o._data); o._data.clear(); }
        return *this;
    }

    void pushBack(T* p) { if (p) { p->retain(); _data.push_back(p); } }
    void insert(std::size_t index, T* p) {
        if (!p) return;
        p->retain();
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(index < _data.size() ? index : _data.size()), p);
    }
    void eraseObject(T* p) {
        for (auto it = _data.begin(); it != _data.end(); ++it)
            if (*it == p) { _data.erase(it); p->release(); return; }
    }
    void erase(std::size_t index) {
        if (index >= _data.size()) return;
        T* p = _data[index];
        _data.erase(_data.begin() + static_cast<std::ptrdiff_t>(index));
        p->release();
    }
    void clear() {
        std::vector<T*> old;
        old.swap(_data);
        eachAhead(old, [](T* p) { p->release(); });
    }
    bool contains(const T* p) const {
        for (T* q : _data) if (q == p) return true;
        return false;
    }
    long getIndex(const T* p) const {
        for (std::size_t i = 0; i < _data.size(); ++i) if (_data[i] == p) return static_cast<long>(i);
        return -1;
    }
    T* at(std::size_t i) const { return i < _data.size() ? _data[i] : nullptr; }
    T* front() const { return _data.empty() ? nullptr : _data.front(); }
    T* back() const { return _data.empty() ? nullptr : _data.back(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    // Raw access for stable sorting; the elements stay retained.
    std::vector<T*>& raw() { return _data; }
    const std::vector<T*>& raw() const { return _data; }

    typename std::vector<T*>::const_iterator begin() const { return _data.begin(); }
    typename std::vector<T*>::const_iterator end() const { return _data.end(); }

private:
    // Counting is an atomic operation on each element, which waits for its cache line: the
    // lines of the elements a few places ahead are asked for meanwhile.
    static constexpr size_t kPrefetchAhead = 4;
    template <class Fn>
    static void eachAhead(const std::vector<T*>& list, Fn fn) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (i + kPrefetchAhead < list.size()) __builtin_prefetch(list[i + kPrefetchAhead]);
            fn(list[i]);
        }
    }
    static void retainEach(const std::vector<T*>& list) { eachAhead(list, [](T* p) { p->retain(); }); }

    std::vector<T*> _data;
};

}  // namespace engine
