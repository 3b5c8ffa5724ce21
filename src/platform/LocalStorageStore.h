#pragma once
#include <map>
#include <string>

#include "platform/KeyValueStore.h"

namespace cellkeep::platform {

// The progress store of the web build: each key is one entry of the page's window.localStorage, named
// prefix + key, holding the value as decimal text, written before Write returns (so it survives a
// reload). Values are also kept in memory: when the browser refuses local storage (private mode, full,
// blocked) the game goes on with this run's values, and one message goes to stderr. An entry that is
// not a 32-bit integer reads as absent.
class LocalStorageStore : public KeyValueStore {
public:
    static constexpr const char* DEFAULT_PREFIX = "cellkeep.";

    explicit LocalStorageStore(std::string prefix = DEFAULT_PREFIX);

    int32_t Read(const std::string& key, int32_t defaultValue) const override;
    void Write(const std::string& key, int32_t value) override;
    // Retries the writes local storage refused.
    void Save() override;
    bool Contains(const std::string& key) const override;

    const std::string& Prefix() const { return prefix; }

private:
    std::string prefix;
    std::map<std::string, int32_t> refused; // written, not yet in local storage
    bool reportedFailure = false;
};

} // namespace cellkeep::platform
