#pragma once
#include <map>

#include "platform/services/KeyValueStore.h"

namespace cellkeep::platform {

// Store kept in memory only: headless runs, bots and tests never touch a player's progress.
class MemoryStore : public KeyValueStore {
public:
    int32_t Read(const std::string& key, int32_t defaultValue) const override;
    void Write(const std::string& key, int32_t value) override;
    void Save() override {}
    bool Contains(const std::string& key) const override { return values.count(key) != 0; }

private:
    std::map<std::string, int32_t> values;
};

} // namespace cellkeep::platform
