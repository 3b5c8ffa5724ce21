#pragma once
#include <cstdint>
#include <string>

namespace cellkeep::platform {

// A persistent store of 32-bit integers by key. Writes are durable when Write returns (backends that
// buffer must flush inside Write or Save); reads of a missing key give the caller's default.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // The stored value of key, or defaultValue when the key has never been written.
    virtual int32_t Read(const std::string& key, int32_t defaultValue) const = 0;
    // Stores value under key.
    virtual void Write(const std::string& key, int32_t value) = 0;
    // Makes every write so far durable; a no-op for backends whose writes already are.
    virtual void Save() = 0;
    // True when key has a stored value.
    virtual bool Contains(const std::string& key) const = 0;

    // The writes between BeginGroup and the matching EndGroup belong together: they commit as one, so a
    // crash leaves all of them stored or none. Groups nest and only the outermost EndGroup commits; reads
    // inside a group see its writes. Backends whose writes cannot be torn (memory) keep the defaults.
    virtual void BeginGroup() {}
    virtual void EndGroup() {}
};

// Holds a write group of a store open for the scope: StoreGroup group(store); ... writes ...
class StoreGroup {
public:
    explicit StoreGroup(KeyValueStore& store) : store(store) { store.BeginGroup(); }
    ~StoreGroup() { store.EndGroup(); }
    StoreGroup(const StoreGroup&) = delete;
    StoreGroup& operator=(const StoreGroup&) = delete;

private:
    KeyValueStore& store;
};

} // namespace cellkeep::platform
