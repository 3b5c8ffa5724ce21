#pragma once
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace cellkeep::platform {

// Pointers in registration order, for services that visit every registered item each frame (colliders,
// navigation agents). Adding and removing cost O(1) on average whatever the count: a removed item
// leaves a hole, and holes are compacted away once they are the majority, outside any visit.
template <class T> class RegistrationList {
public:
    void Add(T* item) {
        positions[item] = items.size();
        items.push_back(item);
    }
    // Removes item; an item that is not registered is ignored.
    void Remove(T* item) {
        auto found = positions.find(item);
        if (found == positions.end()) {
            return;
        }
        items[found->second] = nullptr;
        positions.erase(found);
        ++holes;
    }
    // Drops the holes when they outnumber the items; call it only between visits.
    void CompactIfSparse() {
        if (holes <= 16 || holes * 2 <= items.size()) {
            return;
        }
        size_t kept = 0;
        for (T* item : items) {
            if (item) {
                positions[item] = kept;
                items[kept++] = item;
            }
        }
        items.resize(kept);
        holes = 0;
    }
    // Registration order, with null where an item left; valid until the next Add or compaction.
    const std::vector<T*>& Items() const { return items; }

private:
    std::vector<T*> items;
    std::unordered_map<T*, size_t> positions;
    size_t holes = 0;
};

} // namespace cellkeep::platform
