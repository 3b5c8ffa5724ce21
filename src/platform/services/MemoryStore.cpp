/*
 * Keeps values in a map; Read gives the caller's default for an absent key without adding it.
 */
#include "platform/services/MemoryStore.h"

namespace cellkeep::platform {

int32_t MemoryStore::Read(const std::string& key, int32_t defaultValue) const {
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

void MemoryStore::Write(const std::string& key, int32_t value) {
    values[key] = value;
}

} // namespace cellkeep::platform
