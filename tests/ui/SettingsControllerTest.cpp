/*
 * Checks the settings panel against the stored sound, music and vibration switches. The toggles
 * are inverted: a toggle that is on means its feature is off. Opening the panel copies the
 * switches to the toggles and must not write to the store, while a click on a toggle writes its
 * switch straight away. The tests therefore compare toggle state, row look and raw stored values
 * separately.
 */
#include <gtest/gtest.h>

#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "ui/MenuSceneFixture.h"
#include "ui/SettingsController.h"

using namespace cellkeep;
using data::SaveDataManager;
using platform::EventSystem;

namespace {

class SettingsControllerTest : public test::MenuSceneFixture {
protected:
    // Takes the row's object name under the panel window. The result belongs to the current scene
    // and is invalid after engine.reset().
    platform::Toggle& Toggle(const char* name) const {
        return *Find(std::string("Canvas/SettingsPanel/Window/") + name).GetComponent<platform::Toggle>();
    }
};

TEST_F(SettingsControllerTest, OpeningShowsTheOppositeOfTheSwitchesAndStoresNothing) {
    struct Case {
        int Sound, Music, Vibration; // -1: never stored (a fresh install reads on)
        // Expected toggle states, not feature states: true means the feature is off.
        bool SoundOn, MusicOn, VibrationOn;
    };
    // In the second row sound 0 and vibration 2 both give a toggle that is on, so a stored 2
    // counts as off; music 1 gives one that is off.
    const Case cases[] = {{-1, -1, -1, false, false, false}, {0, 1, 2, true, false, true}};
    for (const Case& c : cases) {
        std::map<std::string, int> store;
        for (auto [key, value] :
             {std::pair{"sound", c.Sound}, {"music", c.Music}, {"vibration", c.Vibration}}) {
            // Leaving the key out, instead of storing -1, is what reproduces a fresh install.
            if (value >= 0) {
                store[key] = value;
            }
        }
        Load(store);
        EXPECT_FALSE(Find("Canvas/SettingsPanel").IsShown());
        ASSERT_EQ(Click("Canvas/SettingsButton"), EventSystem::ClickResult::Clicked);
        EXPECT_TRUE(Find("Canvas/SettingsPanel").IsShown());
        EXPECT_EQ(Toggle("Sound").IsOn(), c.SoundOn);
        EXPECT_EQ(Toggle("Music").IsOn(), c.MusicOn);
        EXPECT_EQ(Toggle("Vibration").IsOn(), c.VibrationOn);
        // Each row says plainly what is on: the switch's own "ON" look while the feature is on, the
        // "OFF" look with the icon struck through (the toggle's graphic) while it is off.
        for (auto [row, on] :
             {std::pair{"Sound", c.SoundOn}, {"Music", c.MusicOn}, {"Vibration", c.VibrationOn}}) {
            const std::string base = std::string("Canvas/SettingsPanel/Window/") + row;
            // Here "on" is the toggle's state, so the "OFF" look is visible exactly when the
            // toggle is on.
            EXPECT_EQ(Find(base + "/Off").IsShown(), on) << row;
            EXPECT_EQ(Find(base + "/Off/State").GetComponent<platform::Text>()->GetText(), "OFF");
            EXPECT_EQ(Find(base + "/Switch/State").GetComponent<platform::Text>()->GetText(), "ON");
        }
        // Nothing written: absent keys stay absent, stored ones keep their exact values.
        for (auto [key, value] :
             {std::pair{"sound", c.Sound}, {"music", c.Music}, {"vibration", c.Vibration}}) {
            EXPECT_EQ(engine->Store().Contains(key), value >= 0) << key;
            // The fallback -1 matches the marker for an absent key. Vibration must still read 2:
            // setting the toggles while opening must not write back a tidied 0 or 1.
            EXPECT_EQ(engine->Store().Read(key, -1), value) << key;
        }
        engine.reset();
    }
}

TEST_F(SettingsControllerTest, EachToggleChangeIsStoredAtOnce) {
    Load();
    ASSERT_EQ(Click("Canvas/SettingsButton"), EventSystem::ClickResult::Clicked);
    ASSERT_EQ(Click("Canvas/SettingsPanel/Window/Vibration"), EventSystem::ClickResult::Clicked);
    EXPECT_TRUE(Toggle("Vibration").IsOn());
    // The fallback -1 tells a stored 0 from a key that was never written. Nothing was stored
    // before, so the feature was on and the first click turns it off.
    EXPECT_EQ(engine->Store().Read("vibration", -1), 0);
    // Changing one toggle must leave the other two switches alone.
    EXPECT_TRUE(SaveDataManager::Sound());
    EXPECT_TRUE(SaveDataManager::Music());
    ASSERT_EQ(Click("Canvas/SettingsPanel/Window/Sound"), EventSystem::ClickResult::Clicked);
    ASSERT_EQ(Click("Canvas/SettingsPanel/Window/Music"), EventSystem::ClickResult::Clicked);
    EXPECT_FALSE(SaveDataManager::Sound());
    EXPECT_FALSE(SaveDataManager::Music());
    // A second click returns the toggle to off and stores 1, so the reopened panel below shows
    // vibration differently from sound.
    ASSERT_EQ(Click("Canvas/SettingsPanel/Window/Vibration"), EventSystem::ClickResult::Clicked);
    EXPECT_EQ(engine->Store().Read("vibration", -1), 1);
    ASSERT_EQ(Click("Canvas/SettingsPanel/Window/CloseButton"), EventSystem::ClickResult::Clicked);
    EXPECT_FALSE(Find("Canvas/SettingsPanel").IsShown());
    // Reopening reads the stored switches again.
    engine->GetScene().FindFirst<ui::SettingsController>()->OpenSettings();
    EXPECT_TRUE(Toggle("Sound").IsOn());
    EXPECT_FALSE(Toggle("Vibration").IsOn());
}

} // namespace
