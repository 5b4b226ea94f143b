#pragma once
// The heap of reference-counted engine objects: blocks of one size class each, carved from
// one reserved address range, so that objects built together lie together and a free is a
// push on its block's list. Only the pool's own thread (the one that loads the engine)
// takes from it; other threads get the C++ heap, and their frees of pool objects are handed
// back to the pool's thread. Sanitizer builds use the C++ heap throughout.
#include <cstddef>

namespace engine {
namespace objectpool {

// Objects larger than this come from the C++ heap.
constexpr std::size_t kMaxObjectSize = 1024;
constexpr std::size_t kBlockSize = 64 * 1024;

// Null when the pool cannot take the request (too large, another thread, out of room).
void* allocate(std::size_t size) noexcept;
// Takes any pointer allocate or the C++ heap's plain operator new gave.
void deallocate(void* p) noexcept;

struct Stats {
    bool enabled = false;       // false in sanitizer builds and where the range could not be reserved
    std::size_t blocks = 0;     // blocks ever taken from the range (the pool's footprint)
    std::size_t emptyBlocks = 0;  // of those, blocks with no live object, kept for reuse
    std::size_t liveObjects = 0;  // objects allocated here and not freed (frees handed over count once taken back)
};
// Takes back the frees other threads handed over first; call on the pool's thread.
Stats stats();

}  // namespace objectpool
}  // namespace engine
