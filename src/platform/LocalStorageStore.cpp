/*
 * Keeps integers in the browser's local storage through two small JavaScript functions, with the
 * refused map as fallback. Write tries the browser first and puts the value in refused only on
 * failure; Read and Contains look in refused before the browser, and Save tries to empty it.
 */
#include "platform/LocalStorageStore.h"

#include <cstdio>
#include <utility>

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
        // parseInt stops at the first character it cannot use, so "12abc" gives 12; comparing the
        // text written back rejects that, as well as "007" and "1.5".
        if (String(number) !== text)
            return 0;
        if (number < -2147483648 || number > 2147483647)
            return 0;
        // HEAP32 is indexed in 4-byte units, so byte address 1024 becomes index 256.
        HEAP32[value >> 2] = number;
        return 1;
    } catch (e) {
        return 0;
    }
});

// 1 when written; 0 when the browser refused.
EM_JS(int, cellkeep_storage_write, (const char* name, int value), {
    try {
        // setItem throws when storage is full or blocked; the catch turns that into 0.
        window.localStorage.setItem(UTF8ToString(name), String(value));
        // clang-format on
        return 1;
    } catch (e) {
        return 0;
    }
});

} // namespace

LocalStorageStore::LocalStorageStore(std::string p) : prefix(std::move(p)) {}

int32_t LocalStorageStore::Read(const std::string& key, int32_t defaultValue) const {
    // A refused value is newer than whatever the browser still holds under this key, so it must
    // win.
    if (auto it = refused.find(key); it != refused.end()) {
        return it->second;
    }
    int value = 0;
    return cellkeep_storage_read((prefix + key).c_str(), &value) ? value : defaultValue;
}

void LocalStorageStore::Write(const std::string& key, int32_t value) {
    if (cellkeep_storage_write((prefix + key).c_str(), value)) {
        // Drops an older refused value, which would otherwise hide the one just stored.
        refused.erase(key);
        return;
    }
    refused[key] = value;
    if (!reportedFailure) {
        reportedFailure = true;
        std::fprintf(stderr, "cellkeep: the browser refuses local storage; progress lives only in this page "
                             "until it accepts writes again\n");
    }
}

void LocalStorageStore::Save() {
    for (auto it = refused.begin(); it != refused.end();) {
        if (cellkeep_storage_write((prefix + it->first).c_str(), it->second)) {
            // erase returns the next entry, so the loop goes on without touching the removed one.
            it = refused.erase(it);
        } else {
            ++it;
        }
    }
}

bool LocalStorageStore::Contains(const std::string& key) const {
    int value = 0;
    return refused.count(key) != 0 || cellkeep_storage_read((prefix + key).c_str(), &value) != 0;
}

} // namespace cellkeep::platform
