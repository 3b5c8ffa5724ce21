#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/services/KeyValueStore.h"

namespace cellkeep::platform {

// The progress store of the web build: each key is one entry of the page's window.localStorage, named
// prefix + key, holding the value as decimal text, written before Write returns (so it survives a
// reload). Values are also kept in memory: when the browser refuses local storage (private mode, full,
// blocked) the game goes on with this run's values, and one message goes to stderr. An entry that is
// not a 32-bit integer reads as absent.
//
// Local storage has no transactions, so a group of writes is committed through a journal: the whole
// group is first written as one entry (prefix + "~group", lines "key=value"), then each value, then the
// journal is removed. A page closed part way leaves the journal, and the next store replays it.
//
// A browser may clear local storage under storage pressure unless the page asked to keep it. Once the
// player has progress (one of progressKeys is stored, or was stored by an earlier visit) the store asks,
// once, with navigator.storage.persist(), and says on the console whether the browser granted it.
class LocalStorageStore : public KeyValueStore {
public:
    static constexpr const char* DEFAULT_PREFIX = "cellkeep.";

    explicit LocalStorageStore(std::string prefix = DEFAULT_PREFIX,
                               std::vector<std::string> progressKeys = {});

    int32_t Read(const std::string& key, int32_t defaultValue) const override;
    void Write(const std::string& key, int32_t value) override;
    // Retries the writes local storage refused.
    void Save() override;
    bool Contains(const std::string& key) const override;
    void BeginGroup() override;
    void EndGroup() override;

    const std::string& Prefix() const { return prefix; }
    // True once the store asked the browser to keep its storage.
    bool AskedToPersist() const { return askedToPersist; }
    // The entry that holds a group while it is being committed.
    std::string JournalName() const { return prefix + "~group"; }

private:
    bool Lookup(const std::string& key, int32_t& value) const;
    // Writes the values (all of them, even after a refusal); false when any was refused.
    bool StoreValues(const std::map<std::string, int32_t>& values);
    void ReportFailure();
    // Replays a journal a closed page left behind.
    void Recover();
    // Asks for persistent storage the first time the player has progress.
    void PersistIfProgress(const std::string& key);

    std::string prefix;
    std::vector<std::string> progressKeys;
    bool askedToPersist = false;
    std::map<std::string, int32_t> refused; // written, not yet in local storage
    bool reportedFailure = false;
    int groupDepth = 0;
    std::map<std::string, int32_t> group; // the open group's writes, newest per key
    bool journalLeft = false;             // the journal stays until every value it holds is stored
};

} // namespace cellkeep::platform
