#include "platform/core/ObjectPool.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cellkeep::platform {

namespace {

#if !defined(CELLKEEP_OBJECT_POOL_BYPASSED)
struct FreeBlock {
    FreeBlock* Next;
};

struct Pool {
    std::mutex Lock;
    std::array<FreeBlock*, ObjectPool::MAX_POOLED / ObjectPool::GRAIN + 1> Free{}; // by size / GRAIN
    char* Cursor = nullptr; // the unused rest of the newest chunk
    char* End = nullptr;
};

Pool& ThePool() {
    // Never destroyed: blocks may be released by static destructors that run after this function's
    // statics would have gone.
    static Pool* pool = new Pool();
    return *pool;
}

void NewChunk(Pool& pool) {
    void* chunk = std::aligned_alloc(ObjectPool::CHUNK, ObjectPool::CHUNK);
    if (!chunk) {
        throw std::bad_alloc();
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(chunk, ObjectPool::CHUNK, MADV_HUGEPAGE); // a hint: without huge pages it works the same
#endif
    pool.Cursor = static_cast<char*>(chunk);
    pool.End = pool.Cursor + ObjectPool::CHUNK;
}
#endif

} // namespace

void* ObjectPool::Allocate(std::size_t size) {
#if defined(CELLKEEP_OBJECT_POOL_BYPASSED)
    return ::operator new(size);
#else
    if (size > MAX_POOLED) {
        return ::operator new(size);
    }
    const std::size_t grains = (size + GRAIN - 1) / GRAIN;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.Lock);
    if (FreeBlock* block = pool.Free[grains]) {
        pool.Free[grains] = block->Next;
        return block;
    }
    const std::size_t bytes = grains * GRAIN;
    if (pool.Cursor == nullptr || std::size_t(pool.End - pool.Cursor) < bytes) {
        NewChunk(pool); // the old chunk's rest (less than one block) stays unused
    }
    void* block = pool.Cursor;
    pool.Cursor += bytes;
    return block;
#endif
}

void ObjectPool::Release(void* block, std::size_t size) noexcept {
    if (!block) {
        return;
    }
#if defined(CELLKEEP_OBJECT_POOL_BYPASSED)
    (void)size;
    ::operator delete(block);
#else
    if (size > MAX_POOLED) {
        ::operator delete(block);
        return;
    }
    const std::size_t grains = (size + GRAIN - 1) / GRAIN;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.Lock);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->Next = pool.Free[grains];
    pool.Free[grains] = freed;
#endif
}

} // namespace cellkeep::platform
