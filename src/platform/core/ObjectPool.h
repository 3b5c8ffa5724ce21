#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define CELLKEEP_OBJECT_POOL_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CELLKEEP_OBJECT_POOL_BYPASSED 1
#endif
#endif

namespace cellkeep::platform {

// Memory for scene objects and components (their class operator new and delete). Blocks come from
// 2 MiB chunks, handed out in order, so the parts of one template copy (an enemy's objects and
// components) lie next to each other; a freed block is reused by the next one of its size. On Linux
// the chunks ask for huge pages: the frame's passes over thousands of enemies then touch a few pages
// instead of thousands (measured in bench/Level.cpp). Chunks are kept for reuse until the process
// ends. Thread-safe. Sanitizer builds use the global allocator instead, so that its checks see every
// block.
class ObjectPool {
public:
    static void* Allocate(std::size_t size);
    // size is the size given to Allocate.
    static void Release(void* block, std::size_t size) noexcept;

    // Blocks up to this size come from the chunks; larger ones from the global allocator.
    static constexpr std::size_t MAX_POOLED = 2048;
    static constexpr std::size_t GRAIN = 16; // block sizes are multiples of it, and so are addresses
    static constexpr std::size_t CHUNK = std::size_t(2) << 20;
#if defined(CELLKEEP_OBJECT_POOL_BYPASSED)
    static constexpr bool POOLED = false;
#else
    static constexpr bool POOLED = true;
#endif
};

} // namespace cellkeep::platform
