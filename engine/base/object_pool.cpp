#include "engine/base/object_pool.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KQ_PLAIN_HEAP)
#define KQ_OBJECT_POOL 0  // the sanitizers must see every object's own heap block
#else
#define KQ_OBJECT_POOL 1
#endif

namespace engine {
namespace objectpool {

#if KQ_OBJECT_POOL

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kMaxObjectSize / kGranule;  // class c holds (c + 1) * 16 bytes
constexpr std::size_t kHeader = 64;                          // slots start here, 16-byte aligned
constexpr std::size_t kRangeBytes = std::size_t(1) << 30;    // address space only; pages come when used

struct Slot {
    Slot* next;
};

struct Block {
    Block* prev;  // in its class's list of blocks with room
    Block* next;  // there, or in the list of empty blocks
    Slot* free;   // freed slots
    char* bump;   // slots from here on were never handed out since the block was last empty
    std::uint32_t live;
    std::uint32_t slotSize;
    std::uint16_t sizeClass;
    bool listed;  // in its class's list
};
static_assert(sizeof(Block) <= kHeader, "block header overlaps the first slot");

struct Pool {
    pthread_t owner{};
    char* next = nullptr;  // the first block never used
    char* end = nullptr;
    Block* available[kClasses] = {};
    Block* empty = nullptr;
    std::size_t blocks = 0;
    std::size_t emptyBlocks = 0;
    std::size_t live = 0;
    std::atomic<Slot*> handedBack{nullptr};  // frees made on other threads
};

// Zero until the range is reserved: deallocate tells pool pointers by it.
std::atomic<std::uintptr_t> g_base{0};
Pool* g_pool = nullptr;

Pool* makePool() {
    Pool* pool = new Pool();
    pool->owner = pthread_self();
    void* range = mmap(nullptr, kRangeBytes + kBlockSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return pool;  // disabled: everything comes from the C++ heap
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(range) + kBlockSize - 1) & ~(kBlockSize - 1);
    pool->next = reinterpret_cast<char*>(start);
    pool->end = pool->next + kRangeBytes;
    g_pool = pool;
    g_base.store(start, std::memory_order_release);
    return pool;
}

// Never destroyed: objects may be freed during static destruction.
Pool* pool() {
    static Pool* const instance = makePool();
    return instance;
}

// The thread that loads the engine (the process's main thread) owns the pool, even when
// another thread makes the first object.
[[maybe_unused]] Pool* const g_claimed = pool();

Block* blockOf(void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlockSize - 1));
}

void link(Pool* pool, Block* b) {
    Block*& head = pool->available[b->sizeClass];
    b->prev = nullptr;
    b->next = head;
    if (head) head->prev = b;
    head = b;
    b->listed = true;
}

void unlink(Pool* pool, Block* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        pool->available[b->sizeClass] = b->next;
    if (b->next) b->next->prev = b->prev;
    b->prev = b->next = nullptr;
    b->listed = false;
}

void freeHere(Pool* pool, void* p) {
    Block* b = blockOf(p);
    Slot* s = static_cast<Slot*>(p);
    s->next = b->free;
    b->free = s;
    --pool->live;
    if (--b->live == 0) {
        // Empty blocks serve any class next, from their start again.
        if (b->listed) unlink(pool, b);
        b->next = pool->empty;
        pool->empty = b;
        ++pool->emptyBlocks;
    } else if (!b->listed) {
        link(pool, b);
    }
}

char* blockEnd(Block* b) { return reinterpret_cast<char*>(b) + kBlockSize; }

Block* newBlock(Pool* pool, std::size_t sizeClass) {
    Block* b = pool->empty;
    if (b) {
        pool->empty = b->next;
        --pool->emptyBlocks;
    } else {
        if (pool->end - pool->next < static_cast<std::ptrdiff_t>(kBlockSize)) return nullptr;
        b = reinterpret_cast<Block*>(pool->next);
        pool->next += kBlockSize;
        ++pool->blocks;
    }
    b->free = nullptr;
    b->bump = reinterpret_cast<char*>(b) + kHeader;
    b->live = 0;
    b->slotSize = static_cast<std::uint32_t>((sizeClass + 1) * kGranule);
    b->sizeClass = static_cast<std::uint16_t>(sizeClass);
    link(pool, b);
    return b;
}

void takeBack(Pool* pool) {
    Slot* s = pool->handedBack.exchange(nullptr, std::memory_order_acquire);
    while (s) {
        Slot* next = s->next;
        freeHere(pool, s);
        s = next;
    }
}

}  // namespace

void* allocate(std::size_t size) noexcept {
    if (size == 0 || size > kMaxObjectSize) return nullptr;
    Pool* p = pool();
    if (!g_pool || !pthread_equal(p->owner, pthread_self())) return nullptr;
    if (p->handedBack.load(std::memory_order_relaxed)) takeBack(p);
    const std::size_t sizeClass = (size - 1) / kGranule;
    Block* b = p->available[sizeClass];
    if (!b && !(b = newBlock(p, sizeClass))) return nullptr;
    void* out;
    if (b->free) {
        out = b->free;
        b->free = b->free->next;
    } else {
        out = b->bump;
        b->bump += b->slotSize;
    }
    ++b->live;
    ++p->live;
    if (!b->free && b->bump + b->slotSize > blockEnd(b)) unlink(p, b);  // full
    return out;
}

void deallocate(void* p) noexcept {
    if (!p) return;
    const std::uintptr_t base = g_base.load(std::memory_order_acquire);
    if (base == 0 || reinterpret_cast<std::uintptr_t>(p) - base >= kRangeBytes) {
        ::operator delete(p);
        return;
    }
    Pool* pool = g_pool;
    if (pthread_equal(pool->owner, pthread_self())) {
        freeHere(pool, p);
        return;
    }
    Slot* s = static_cast<Slot*>(p);
    Slot* head = pool->handedBack.load(std::memory_order_relaxed);
    do {
        s->next = head;
    } while (!pool->handedBack.compare_exchange_weak(head, s, std::memory_order_release, std::memory_order_relaxed));
}

Stats stats() {
    Stats out;
    Pool* p = g_pool;
    if (!p) return out;
    if (pthread_equal(p->owner, pthread_self())) takeBack(p);
    out.enabled = true;
    out.blocks = p->blocks;
    out.emptyBlocks = p->emptyBlocks;
    out.liveObjects = p->live;
    return out;
}

#else

void* allocate(std::size_t) noexcept { return nullptr; }

void deallocate(void* p) noexcept { ::operator delete(p); }

Stats stats() { return Stats(); }

#endif

}  // namespace objectpool
}  // namespace engine
