// Checks of the web build's browser backends, run under node with tests/web/browser_shim.js standing
// in for window.localStorage and navigator.vibrate. Prints each failed check and a closing
// "N passed, N failed" line; exit status 1 when a check failed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include "platform/services/LocalStorageAnalytics.h"
#include "platform/services/LocalStorageStore.h"
#include "platform/services/WebHaptics.h"

using namespace cellkeep::platform;

namespace {

// Both counters change only in Check, and main reads them once the groups have run. A failed check
// doesn't stop the run, so the checks after it work on whatever storage state the earlier steps
// left.
int passed = 0;
int failed = 0;

// The message is built before the call, even for a check that passes, so an expression inside it
// must be valid in both cases.
void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// clang-format off
EM_JS(void, shim_set, (const char* key, const char* value), { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); });
// Returns 0 and leaves out untouched when the key is missing, so an absent entry can be told from
// one that holds an empty string. stringToUTF8 cuts the text to fit size, terminator included.
EM_JS(int, shim_get, (const char* key, char* out, int size), {
    var v = window.localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    stringToUTF8(v, out, size);
    return 1;
});
// The flag stays set until the next call, so each shim_refuse(1) needs a matching shim_refuse(0)
// before later steps count on writes going through.
EM_JS(void, shim_refuse, (int refuse), { window.localStorage.cellkeepRefuse = !!refuse; });
// Reading also empties the recorded list, so each call reports only the vibrations since the
// previous one.
EM_JS(void, shim_vibrations, (char* out, int size), { stringToUTF8(JSON.stringify(globalThis.cellkeepVibrations), out, size); globalThis.cellkeepVibrations.length = 0; });
// Nothing puts the function back, so checks that need navigator.vibrate have to run before this.
EM_JS(void, shim_remove_vibrate, (), { delete navigator.vibrate; });
// Reads the count and resets it to zero; a second call straight after returns 0.
EM_JS(int, shim_persist_requests, (), { var n = globalThis.cellkeepPersistRequests; globalThis.cellkeepPersistRequests = 0; return n; });
// Removes only these names under "persist.". A new key written by PersistChecks has to be added
// here, or it leaks into the next block.
EM_JS(void, shim_clear, (), { for (const k of ["level", "money", "sound", "upgrade_luck", "~group"]) window.localStorage.removeItem("persist." + k); });
// clang-format on

std::string Entry(const std::string& key) {
    // One 1 MiB buffer is shared by every call. The result is copied into its own string, so two
    // Entry calls in one expression don't disturb each other.
    static std::vector<char> text(1 << 20);
    return shim_get(key.c_str(), text.data(), int(text.size())) ? std::string(text.data()) : "<absent>";
}

std::string Vibrations() {
    char text[1024];
    shim_vibrations(text, int(sizeof text));
    return text;
}

// Expects no "level" entry under the default prefix at the start, since the first check reads it
// as missing.
void StoreChecks() {
    {
        // The inner scope destroys this store before the next one is built, so the later reads
        // can't be answered from its memory.
        LocalStorageStore store;
        Check(store.Read("level", 7) == 7 && !store.Contains("level"), "a missing key reads as the default");
        store.Write("level", 3);
        store.Write("money", INT32_MIN);
        store.Write("level_loop", INT32_MAX);
        Check(Entry("cellkeep.level") == "3", "a write is one entry under the prefix, as decimal text");
    }
    LocalStorageStore reloaded; // a new page reads what the last one wrote
    Check(reloaded.Read("level", 0) == 3 && reloaded.Contains("level"),
          "values survive a new store (a reload)");
    Check(reloaded.Read("money", 0) == INT32_MIN && reloaded.Read("level_loop", 0) == INT32_MAX,
          "the 32-bit extremes round-trip");

    struct Malformed {
        const char* Text;
    } cases[] = {{"abc"}, {"1.5"}, {"99999999999"}, {""}, {" 4"}, {"07"}};
    // The default of -1 differs from what a lenient parser would return: "07" would give 7 and "
    // 4" would give 4. "99999999999" is beyond the 32-bit maximum of 2147483647.
    for (const Malformed& m : cases) {
        shim_set("cellkeep.sound", m.Text);
        Check(reloaded.Read("sound", -1) == -1 && !reloaded.Contains("sound"),
              std::string("the malformed entry \"") + m.Text + "\" reads as absent");
    }

    LocalStorageStore other("other.");
    Check(other.Read("level", -1) == -1, "another prefix does not see the entries");

    shim_refuse(1);
    reloaded.Write("upgrade_damage", 5);
    Check(reloaded.Read("upgrade_damage", 0) == 5 && reloaded.Contains("upgrade_damage"),
          "a refused write is kept in memory for the page");
    shim_refuse(0);
    Check(Entry("cellkeep.upgrade_damage") == "<absent>", "a refused write is not in local storage");
    reloaded.Save();
    Check(Entry("cellkeep.upgrade_damage") == "5", "Save writes what local storage refused before");
}

// Persistent storage is asked for once, when the player first has progress, and not for a switch.
void PersistChecks() {
    const std::vector<std::string> progress = {"level", "money", "upgrade_luck"};
    shim_clear();
    // Discards requests counted before this point so that the checks below start from zero.
    shim_persist_requests();
    {
        LocalStorageStore store("persist.", progress);
        store.Write("sound", 0);
        Check(shim_persist_requests() == 0 && !store.AskedToPersist(),
              "a switch is not progress: nothing asked");
        store.Write("level", 2);
        store.Write("money", 40);
        // Two progress keys were written, level and money, yet the count must be 1.
        Check(shim_persist_requests() == 1 && store.AskedToPersist(),
              "the first progress written asks for persistent storage once");
    }
    {
        LocalStorageStore reloaded("persist.", progress);
        // Level 2 and money 40 are still stored from the block above, so the constructor itself
        // asks. Reading the count resets it, which lets the next check expect 0.
        Check(shim_persist_requests() == 1, "a page that finds progress stored asks at once");
        reloaded.Write("level", 3);
        Check(shim_persist_requests() == 0, "and not again");
    }
    // Without this the next constructor would find stored progress and ask at once, and the check
    // inside the group would see 1 instead of 0.
    shim_clear();
    {
        LocalStorageStore grouped("persist.", progress);
        grouped.BeginGroup();
        grouped.Write("upgrade_luck", 1);
        Check(shim_persist_requests() == 0, "a group asks only when it is stored");
        grouped.EndGroup();
        Check(shim_persist_requests() == 1, "a stored group with progress asks");
    }
    shim_clear();
    shim_refuse(1);
    {
        LocalStorageStore refused("persist.", progress);
        refused.Write("money", 5);
        Check(shim_persist_requests() == 0, "a refused write is no stored progress yet");
        shim_refuse(0);
        refused.Save();
        Check(shim_persist_requests() == 1, "it asks once Save stores it");
    }
    shim_refuse(0);
    shim_clear();
    LocalStorageStore plain("persist.");
    plain.Write("level", 9);
    Check(shim_persist_requests() == 0, "a store without progress keys never asks");
    shim_clear();
}

void StoreGroupChecks() {
    // Seeds known values directly, replacing the money entry StoreChecks left at INT32_MIN.
    shim_set("cellkeep.money", "300");
    shim_set("cellkeep.upgrade_luck", "1");
    {
        LocalStorageStore store;
        store.BeginGroup();
        store.Write("money", 100);
        store.BeginGroup();
        store.Write("upgrade_luck", 2);
        store.EndGroup();
        // Called with the outer group still open: neither this nor the inner EndGroup may change
        // the stored 300 and 1.
        store.Save();
        Check(store.Read("money", 0) == 100 && store.Read("upgrade_luck", 0) == 2,
              "reads inside a group see its writes");
        Check(Entry("cellkeep.money") == "300" && Entry("cellkeep.upgrade_luck") == "1",
              "nothing of a group reaches local storage before its outermost end");
        store.EndGroup();
        Check(Entry("cellkeep.money") == "100" && Entry("cellkeep.upgrade_luck") == "2" &&
                  Entry(store.JournalName()) == "<absent>",
              "the end of a group stores all its values and removes the journal");
    }

    // A page closed while the values of a group were being written leaves the journal behind.
    shim_set("cellkeep.~group", "money=40\nupgrade_luck=6\n");
    {
        // The constructor does the replay. The journal's 40 and 6 differ from the stored 100 and
        // 2, so the check can't pass on the old entries.
        LocalStorageStore store;
        Check(store.Read("money", 0) == 40 && store.Read("upgrade_luck", 0) == 6 &&
                  Entry("cellkeep.money") == "40" && Entry("cellkeep.~group") == "<absent>",
              "a left journal is replayed by the next store");
    }

    {
        LocalStorageStore store;
        shim_refuse(1);
        store.BeginGroup();
        store.Write("money", 5);
        store.Write("upgrade_luck", 7);
        store.EndGroup();
        // Lifting the refusal doesn't store anything by itself: the entries stay at 40 and 6 while
        // the store reads 5 and 7, until Save.
        shim_refuse(0);
        Check(store.Read("money", 0) == 5 && store.Read("upgrade_luck", 0) == 7,
              "a refused group is kept in memory for the page");
        Check(Entry("cellkeep.money") == "40" && Entry("cellkeep.upgrade_luck") == "6",
              "a refused group leaves local storage as it was");
        store.Save();
        Check(Entry("cellkeep.money") == "5" && Entry("cellkeep.upgrade_luck") == "7" &&
                  Entry("cellkeep.~group") == "<absent>",
              "Save stores the refused group");
    }
}

void AnalyticsChecks() {
    {
        LocalStorageAnalytics analytics("analytics.test");
        analytics.Report("level_finish", {{"level_number", int32_t(3)}, {"result", std::string("win")}});
        analytics.Send();
        // Parsing the whole entry works only while it holds a single line. ordered_json keeps the
        // keys as written; plain json would sort "at" before "event".
        const auto line = nlohmann::ordered_json::parse(Entry("analytics.test"));
        std::vector<std::string> keys;
        for (auto it = line.begin(); it != line.end(); ++it) {
            keys.push_back(it.key());
        }
        // The length of 20 fits YYYY-MM-DDTHH:MM:SSZ: 10 for the date, 1 for T, 8 for the time and
        // 1 for Z.
        Check(keys == std::vector<std::string>{"event", "at", "parameters"} &&
                  line["event"] == "level_finish" &&
                  line["parameters"].dump() == R"({"level_number":3,"result":"win"})" &&
                  line["at"].get<std::string>().size() == 20 && line["at"].get<std::string>().back() == 'Z',
              "an event is one JSON line with its parameters in order and a UTC time: " + line.dump());

        for (int i = 0; i < LocalStorageAnalytics::MaxLines + 20; ++i) {
            analytics.Report("tick", {{"i", int32_t(i)}});
        }
        analytics.Send(); // 1 + MaxLines + 20 lines written: the first event and ticks 0 to 19 go
        const std::string all = Entry("analytics.test");
        // Starts at 1 because newlines separate the lines and none follows the last.
        int lines = 1;
        for (char c : all) {
            lines += c == '\n';
        }
        const auto first = nlohmann::json::parse(all.substr(0, all.find('\n')));
        Check(lines == LocalStorageAnalytics::MaxLines && first["parameters"]["i"] == 20,
              "only the newest lines are kept (" + std::to_string(lines) + " lines, first " + first.dump() +
                  ")");

        shim_refuse(1);
        analytics.Report("refused", {});
        analytics.Send();
        Check(analytics.PendingCount() == 1, "events stay buffered while local storage refuses");
        // Has to come before the scope ends, or the destructor's own send would be refused too.
        shim_refuse(0);
        // The destructor sends the rest.
    }
    const std::string all = Entry("analytics.test");
    // Takes the text after the last newline, which is the newest line. With no newline, npos + 1
    // wraps to 0 and the whole entry is searched.
    Check(all.size() > 20 && all.substr(all.rfind('\n') + 1).find("\"refused\"") != std::string::npos,
          "the destructor sends what was still buffered");
}

void HapticsChecks() {
    WebHaptics haptics;
    haptics.Initialise();
    Check(haptics.HasDevice(), "navigator.vibrate is found");
    haptics.Vibrate(30);
    haptics.Vibrate(0);
    haptics.Vibrate(-4);
    // The outer array holds the calls and each inner one a call's durations, so "[[30]]" is a
    // single call of 30 ms.
    Check(Vibrations() == "[[30]]", "a pulse is one call; zero or less does nothing");
    haptics.VibratePattern({100, 50, -5, 20});
    // The browser reads a pattern as starting with a vibration, while the input starts with a
    // pause. The leading 0 shifts it: 0 on, 100 off, 50 on, 0 off (from -5), 20 on.
    Check(Vibrations() == "[[0,100,50,0,20]]",
          "an off/on pattern starts with a 0 ms vibration, negative durations count as 0");
    haptics.VibratePattern({});
    Check(Vibrations() == "[]", "an empty pattern does nothing");

    shim_remove_vibrate();
    // A fresh object is needed because the first one was initialised while the function still
    // existed.
    WebHaptics without;
    without.Initialise();
    without.Vibrate(30);
    without.VibratePattern({10, 10});
    Check(!without.HasDevice() && Vibrations() == "[]", "without navigator.vibrate nothing is called");
}

} // namespace

int main() {
    StoreChecks();
    StoreGroupChecks();
    PersistChecks();
    AnalyticsChecks();
    HapticsChecks();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
