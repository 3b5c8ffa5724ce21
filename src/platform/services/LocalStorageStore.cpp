/*
 * Stores integers in browser local storage through small JavaScript bridges whose read, write and
 * remove calls turn exceptions into return codes. Writes outside a group go straight to
 * StoreValues, while writes inside one collect in memory until the outermost EndGroup, which
 * journals them first when there are at least two. Whatever the browser refuses waits in the
 * refused map, where Lookup finds it and Save retries it. The constructor replays a leftover
 * journal before anything else reads the store.
 */
#include "platform/services/LocalStorageStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <emscripten.h>

namespace cellkeep::platform {

namespace {

// 1 and *value set when the entry holds a 32-bit integer; 0 when absent, malformed or unreadable.
// The bodies of EM_JS are JavaScript.
// clang-format off
EM_JS(int, cellkeep_storage_read, (const char* name, int* value), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        if (text === null)
            return 0;
        var number = parseInt(text, 10);
        // Converting back and comparing accepts only the canonical decimal form: "12px" parses to
        // 12 and "007" to 7, but neither matches its text, so both read as absent.
        if (String(number) !== text)
            return 0;
        if (number < -2147483648 || number > 2147483647)
            return 0;
        // HEAP32 is indexed in 4-byte elements, so the byte address is divided by four: address
        // 1024 is element 256.
        HEAP32[value >> 2] = number;
        return 1;
    } catch (e) {
        return 0;
    }
});

// 1 when written; 0 when the browser refused.
EM_JS(int, cellkeep_storage_write, (const char* name, int value), {
    try {
        window.localStorage.setItem(UTF8ToString(name), String(value));
        // clang-format on
        return 1;
    } catch (e) {
        return 0;
    }
});

// clang-format off
// The entry as UTF-8 into out (at most size bytes with the terminator); the bytes it needs with the
// terminator, or -1 when absent or unreadable.
EM_JS(int, cellkeep_storage_read_text, (const char* name, char* out, int size), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        if (text === null)
            return -1;
        var needed = lengthBytesUTF8(text) + 1;
        // When the text does not fit, out stays untouched and only the needed size is returned, so
        // the caller can retry with a larger buffer.
        if (needed <= size)
            stringToUTF8(text, out, size);
        return needed;
    } catch (e) {
        return -1;
    }
});

EM_JS(int, cellkeep_storage_write_text, (const char* name, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Removing an entry that does not exist also returns 1; 0 means that the browser threw.
EM_JS(int, cellkeep_storage_remove, (const char* name), {
    try {
        window.localStorage.removeItem(UTF8ToString(name));
        // clang-format on
        return 1;
    } catch (e) {
        return 0;
    }
});

// clang-format off
// Asks the browser to keep the page's storage; the answer arrives later and goes to the console.
EM_JS(void, cellkeep_storage_persist, (), {
    var say = function(text) { console.log("cellkeep: " + text); };
    if (typeof navigator === "undefined" || !navigator.storage || !navigator.storage.persist) {
        say("this browser cannot be asked to keep the progress (no navigator.storage.persist)");
        return;
    }
    navigator.storage.persist().then(
        function(granted) {
            say(granted ? "persistent storage granted: the browser keeps the progress"
                        : "persistent storage not granted: the browser may clear the progress when short of space");
        },
        function(e) { say("persistent storage: the request failed: " + e); });
});
// clang-format on

bool ReadText(const std::string& name, std::string& text) {
    // The first try uses 256 bytes. An entry of 299 UTF-8 bytes reports 300 with its terminator,
    // so the buffer grows to 300 and the entry is read again.
    std::vector<char> buffer(256);
    int needed = cellkeep_storage_read_text(name.c_str(), buffer.data(), int(buffer.size()));
    if (needed > int(buffer.size())) {
        buffer.resize(std::size_t(needed));
        needed = cellkeep_storage_read_text(name.c_str(), buffer.data(), int(buffer.size()));
    }
    // The entry can vanish or grow between the two calls, for example through another tab; the
    // buffer then holds no complete text and must not be used.
    if (needed < 0 || needed > int(buffer.size())) {
        return false;
    }
    text.assign(buffer.data());
    return true;
}

// "key=value" lines; a line that does not parse is skipped (the journal is ours, but the page's storage
// is open to anyone).
std::map<std::string, int32_t> ParseJournal(const std::string& text) {
    std::map<std::string, int32_t> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Splitting at the last '=' lets a key contain one: "a=b=5" gives key "a=b" and value 5. A
        // line with an empty key is skipped.
        const std::size_t equals = line.rfind('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        const std::string number = line.substr(equals + 1);
        char* rest = nullptr;
        const long long value = std::strtoll(number.c_str(), &rest, 10);
        // The empty check is needed because strtoll leaves rest at the terminator for an empty
        // string, which would otherwise pass as 0.
        if (number.empty() || *rest != '\0' || value < INT32_MIN || value > INT32_MAX) {
            continue;
        }
        values[line.substr(0, equals)] = int32_t(value);
    }
    return values;
}

} // namespace

LocalStorageStore::LocalStorageStore(std::string p, std::vector<std::string> keys)
    : prefix(std::move(p)), progressKeys(std::move(keys)) {
    // Recovery comes first so that the progress check below sees the replayed values.
    Recover();
    for (const std::string& key : progressKeys) {
        if (Contains(key)) {
            PersistIfProgress(key);
            break;
        }
    }
}

void LocalStorageStore::PersistIfProgress(const std::string& key) {
    if (askedToPersist || std::find(progressKeys.begin(), progressKeys.end(), key) == progressKeys.end()) {
        return;
    }
    // Set before the request is made, so a declined or failed request is not repeated by this
    // store.
    askedToPersist = true;
    cellkeep_storage_persist();
}

void LocalStorageStore::Recover() {
    std::string text;
    if (!ReadText(JournalName(), text)) {
        return;
    }
    journalLeft = true;
    // Replaying is harmless for values that had already arrived, since it writes the same ones
    // again. The journal is removed only once every parsed value is stored; otherwise it stays and
    // the refused values wait for Save.
    if (StoreValues(ParseJournal(text))) {
        journalLeft = !cellkeep_storage_remove(JournalName().c_str());
    }
}

bool LocalStorageStore::StoreValues(const std::map<std::string, int32_t>& values) {
    bool all = true;
    for (const auto& [key, value] : values) {
        if (cellkeep_storage_write((prefix + key).c_str(), value)) {
            // A successful write supersedes an older refused value, which would otherwise keep
            // hiding the stored one in Lookup.
            refused.erase(key);
            PersistIfProgress(key);
        } else {
            refused[key] = value;
            all = false;
        }
    }
    if (!all) {
        ReportFailure();
    }
    return all;
}

void LocalStorageStore::ReportFailure() {
    if (!reportedFailure) {
        reportedFailure = true;
        std::fprintf(stderr, "cellkeep: the browser refuses local storage; progress lives only in this page "
                             "until it accepts writes again\n");
    }
}

void LocalStorageStore::BeginGroup() {
    ++groupDepth;
}

void LocalStorageStore::EndGroup() {
    // An EndGroup without a matching BeginGroup is ignored, and an inner one only lowers the
    // depth: from 2 to 1 nothing is committed.
    if (groupDepth == 0 || --groupDepth > 0) {
        return;
    }
    std::map<std::string, int32_t> values;
    // The swap leaves the group empty, so from here on Lookup finds these values in refused or in
    // local storage.
    values.swap(group);
    if (values.size() < 2) {
        StoreValues(values); // one entry is written whole or not at all
        return;
    }
    std::string journal;
    for (const auto& [key, value] : values) {
        journal += key + "=" + std::to_string(value) + "\n";
    }
    if (!cellkeep_storage_write_text(JournalName().c_str(), journal.c_str())) {
        // Nothing of the group reached local storage: all of it waits in memory for Save.
        for (const auto& [key, value] : values) {
            refused[key] = value;
        }
        ReportFailure();
        return;
    }
    // From here a page closed between two value writes leaves a complete journal to replay.
    // Removing it before all the values are stored would lose that protection, so after a refusal
    // it stays until Save succeeds.
    journalLeft = true;
    if (StoreValues(values)) {
        journalLeft = !cellkeep_storage_remove(JournalName().c_str());
    }
}

// Searches from newest to oldest: the open group, then refused writes, then local storage. The
// order matters because local storage may still hold an earlier value of a key whose latest write
// was refused or is not yet committed.
bool LocalStorageStore::Lookup(const std::string& key, int32_t& value) const {
    if (auto it = group.find(key); it != group.end()) {
        value = it->second;
        return true;
    }
    if (auto it = refused.find(key); it != refused.end()) {
        value = it->second;
        return true;
    }
    int stored = 0;
    if (cellkeep_storage_read((prefix + key).c_str(), &stored)) {
        value = stored;
        return true;
    }
    return false;
}

int32_t LocalStorageStore::Read(const std::string& key, int32_t defaultValue) const {
    int32_t value = defaultValue;
    return Lookup(key, value) ? value : defaultValue;
}

void LocalStorageStore::Write(const std::string& key, int32_t value) {
    if (groupDepth > 0) {
        // A repeated key keeps only its last value, so writing 1 and then 2 to one key commits a
        // single entry holding 2.
        group[key] = value;
        return;
    }
    StoreValues({{key, value}});
}

void LocalStorageStore::Save() {
    if (groupDepth > 0) {
        return; // the group's end writes it
    }
    // A copy is needed because StoreValues erases from refused as it iterates over the map it was
    // given.
    const std::map<std::string, int32_t> retry = refused;
    // With nothing refused, StoreValues succeeds on the empty map, so Save also retries a journal
    // removal that failed earlier.
    if (StoreValues(retry) && journalLeft) {
        journalLeft = !cellkeep_storage_remove(JournalName().c_str());
    }
}

// Counts values that are still only in memory, in an open group or refused, as present.
bool LocalStorageStore::Contains(const std::string& key) const {
    int32_t value = 0;
    return Lookup(key, value);
}

} // namespace cellkeep::platform
