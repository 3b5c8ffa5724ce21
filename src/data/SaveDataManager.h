#pragma once
#include <cstdint>
#include <string>

namespace cellkeep::platform {
class KeyValueStore;
}

namespace cellkeep::data {

// The player's progress, kept in the engine's persistent store: static accessors, no state of its own.
// Every read goes to the store; every write stores the value and saves at once. A switch is stored as
// 1 or 0 and reads as on only when the stored value is exactly 1.
class SaveDataManager {
public:
    static constexpr const char* LEVEL = "level";
    static constexpr const char* LEVEL_LOOP = "level_loop";
    static constexpr const char* MONEY = "money";
    static constexpr const char* UPGRADE_DAMAGE = "upgrade_damage";
    static constexpr const char* UPGRADE_LUCK = "upgrade_luck";
    static constexpr const char* UPGRADE_INCOME = "upgrade_income";
    static constexpr const char* SOUND = "sound";
    static constexpr const char* VIBRATION = "vibration";
    static constexpr const char* MUSIC = "music";

    // Reads clamp to the valid ranges, so a damaged or edited store cannot make a purchase pay money or
    // a price overflow: level and pass at least 1, money at least 0, upgrade levels in
    // [0, MAX_UPGRADE_LEVEL].
    static constexpr int32_t MAX_UPGRADE_LEVEL = 1000000;

    static int32_t Level();
    static int32_t LevelLoop();
    static int32_t Money();
    static int32_t UpgradeDamage();
    static int32_t UpgradeLuck();
    static int32_t UpgradeIncome();
    static bool Sound();
    static bool Music();
    static bool Vibration();

    static void SetLevel(int32_t value);
    static void SetLevelLoop(int32_t value);
    static void SetMoney(int32_t value);
    static void SetUpgradeDamage(int32_t value);
    static void SetUpgradeLuck(int32_t value);
    static void SetUpgradeIncome(int32_t value);
    static void SetSound(bool on);
    static void SetMusic(bool on);
    static void SetVibration(bool on);

    // Keeps the writes made while it lives together: they reach the store as one commit, so a crash
    // never leaves half of them (money taken, upgrade not given). Nests.
    class WriteGroup {
    public:
        WriteGroup();
        ~WriteGroup();
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;

    private:
        platform::KeyValueStore* store;
    };

private:
    static int32_t Read(const char* key, int32_t defaultValue);
    static void Write(const char* key, int32_t value);
};

} // namespace cellkeep::data
