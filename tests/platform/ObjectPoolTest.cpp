#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/ObjectPool.h"

using cellkeep::platform::ObjectPool;

namespace {

struct Held {
    unsigned char* Block;
    size_t Size;
};

// Blocks of every size, pooled and not, are aligned, never overlap while held (each keeps the bytes
// written into it), and a released block serves the next request of its size.
TEST(ObjectPool, BlocksAreAlignedApartAndReused) {
    std::vector<Held> held;
    const size_t sizes[] = {
        1, 8, 16, 17, 100, 264, 1000, ObjectPool::MAX_POOLED, ObjectPool::MAX_POOLED + 1, 5000};
    for (int round = 0; round < 50; ++round) {
        for (size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(ObjectPool::Allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % ObjectPool::GRAIN, 0u) << size;
            std::memset(block, int(held.size() % 251), size);
            held.push_back({block, size});
        }
    }
    for (size_t i = 0; i < held.size(); ++i) {
        const Held& h = held[i];
        for (size_t b = 0; b < h.Size; ++b) {
            ASSERT_EQ(h.Block[b], i % 251) << "block " << i << " of " << h.Size << " bytes was overwritten";
        }
    }
    void* freed = held[3].Block; // 17 bytes: its size class is 32
    ObjectPool::Release(freed, held[3].Size);
    void* again = ObjectPool::Allocate(32);
    if (ObjectPool::POOLED) { // a sanitizer build hands blocks to the global allocator
        EXPECT_EQ(again, freed);
    }
    held[3].Block = static_cast<unsigned char*>(again);
    held[3].Size = 32;
    for (const Held& h : held) {
        ObjectPool::Release(h.Block, h.Size);
    }
    ObjectPool::Release(nullptr, 8); // harmless
}

} // namespace
