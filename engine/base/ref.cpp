#include "engine/base/ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

Ref::~Ref() = default;

void Ref::retain() { _referenceCount.fetch_add(1, std::memory_order_relaxed); }

void Ref::release() {
    unsigned int before = _referenceCount.fetch_sub(1, std::memory_order_acq_rel);
    assert(before > 0 && "release of a dead object");
    if (before == 1) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

AutoreleasePool* AutoreleasePool::getInstance() {
    // Never destroyed: objects still waiting at exit stay reachable (and no release runs
    // during static destruction, when the singletons they reach may be gone).
    static AutoreleasePool* pool = new AutoreleasePool();
    return pool;
}

void AutoreleasePool::addObject(Ref* object) { _objects.push_back(object); }

void AutoreleasePool::clear() {
    std::vector<Ref*> drained;
    drained.swap(_objects);
    for (Ref* object : drained) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace engine
