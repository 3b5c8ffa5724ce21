/*
 * Gives typed access to the saved progress through the current engine's store. Number getters
 * bring what Read returns into its valid range, while setters pass values to Write unchanged, so a
 * value out of range is corrected only when it is read back.
 */
#include "data/SaveDataManager.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace cellkeep::data {

using platform::Engine;

int32_t SaveDataManager::Read(const char* key, int32_t defaultValue) {
    Engine* engine = Engine::Current();
    // Without a current engine, reads give the default and writes are dropped.
    return engine ? engine->Store().Read(key, defaultValue) : defaultValue;
}

void SaveDataManager::Write(const char* key, int32_t value) {
    if (Engine* engine = Engine::Current()) {
        engine->Store().Write(key, value);
        engine->Store().Save();
    }
}

// The store is looked up once and kept, so EndGroup reaches the same store as BeginGroup even if
// the current engine changes in between.
SaveDataManager::WriteGroup::WriteGroup() : store(Engine::Current() ? &Engine::Current()->Store() : nullptr) {
    if (store) {
        store->BeginGroup();
    }
}

SaveDataManager::WriteGroup::~WriteGroup() {
    if (store) {
        store->EndGroup();
    }
}

int32_t SaveDataManager::Level() {
    // A new player has no entry and starts at 1; a stored 0 or -5 also reads as 1.
    return std::max(Read(LEVEL, 1), 1);
}
int32_t SaveDataManager::LevelLoop() {
    return std::max(Read(LEVEL_LOOP, 1), 1);
}
int32_t SaveDataManager::Money() {
    return std::max(Read(MONEY, 0), 0);
}
int32_t SaveDataManager::UpgradeDamage() {
    // A stored -3 reads as 0, and 2000000 reads as 1000000.
    return std::clamp(Read(UPGRADE_DAMAGE, 0), 0, MAX_UPGRADE_LEVEL);
}
int32_t SaveDataManager::UpgradeLuck() {
    return std::clamp(Read(UPGRADE_LUCK, 0), 0, MAX_UPGRADE_LEVEL);
}
int32_t SaveDataManager::UpgradeIncome() {
    return std::clamp(Read(UPGRADE_INCOME, 0), 0, MAX_UPGRADE_LEVEL);
}
bool SaveDataManager::Sound() {
    // The default of 1 means that a switch never stored reads as on; the same holds for music and
    // vibration.
    return Read(SOUND, 1) == 1;
}
bool SaveDataManager::Music() {
    return Read(MUSIC, 1) == 1;
}
bool SaveDataManager::Vibration() {
    return Read(VIBRATION, 1) == 1;
}

void SaveDataManager::SetLevel(int32_t value) {
    Write(LEVEL, value);
}
void SaveDataManager::SetLevelLoop(int32_t value) {
    Write(LEVEL_LOOP, value);
}
void SaveDataManager::SetMoney(int32_t value) {
    Write(MONEY, value);
}
void SaveDataManager::SetUpgradeDamage(int32_t value) {
    Write(UPGRADE_DAMAGE, value);
}
void SaveDataManager::SetUpgradeLuck(int32_t value) {
    Write(UPGRADE_LUCK, value);
}
void SaveDataManager::SetUpgradeIncome(int32_t value) {
    Write(UPGRADE_INCOME, value);
}
void SaveDataManager::SetSound(bool on) {
    Write(SOUND, on ? 1 : 0);
}
void SaveDataManager::SetMusic(bool on) {
    Write(MUSIC, on ? 1 : 0);
}
void SaveDataManager::SetVibration(bool on) {
    Write(VIBRATION, on ? 1 : 0);
}

} // namespace cellkeep::data
