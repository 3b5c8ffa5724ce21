#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// Records the time scale its scene's creation hooks saw, and may set its own.
class TimeScaleProbe : public Component {
    CELLKEEP_REFLECTED(TimeScaleProbe);

public:
    float SetScale = -1.0f; // < 0: leave the scale alone
    static inline double SeenAtCreate = -1.0;
    void OnCreate() override {
        SeenAtCreate = GetEngine().GetClock().TimeScale();
        if (SetScale >= 0.0f) {
            GetEngine().GetClock().SetTimeScale(SetScale);
        }
    }
};

CELLKEEP_DEFINE_COMPONENT(TimeScaleProbe, Component) {
    type.Field("SetScale", &TimeScaleProbe::SetScale);
}

} // namespace

TEST(EngineServicesTest, SceneLoadingIsRaisedBeforeTheNewSceneIsCreated) {
    TestAssets assets;
    assets.Write("scenes/a.json", R"({"objects": [{"name": "P", "components": [{"type": "TimeScaleProbe",
        "SetScale": 0.5}]}]})");
    assets.Write("scenes/broken.json", R"({"objects": [{"name": "P", "components": [{"type": "Nope"}]}]})");
    auto engine = assets.MakeEngine();
    std::vector<std::string> loading;
    engine->OnSceneLoading.Subscribe([&](const std::string& name) {
        loading.push_back(name);
        engine->GetClock().SetTimeScale(1.0); // what the windowed front end does
    });
    engine->GetClock().SetTimeScale(0.0);
    ASSERT_FALSE(engine->LoadScene("a").has_value());
    EXPECT_EQ(TimeScaleProbe::SeenAtCreate, 1.0);
    EXPECT_EQ(engine->GetClock().TimeScale(), 0.5); // the scene's own choice stands
    // A scene that fails to build never reaches the point of replacing the running one.
    EXPECT_TRUE(engine->LoadScene("broken").has_value());
    EXPECT_EQ(loading, std::vector<std::string>{"a"});
    EXPECT_EQ(engine->SceneName(), "a");
}

TEST(EngineServicesTest, ANewEngineIsSilentAndKeepsAudioSwitchesAndDisplaySettings) {
    TestAssets assets;
    auto engine = assets.MakeEngine();
    AudioService& audio = engine->Audio();
    EXPECT_TRUE(audio.SoundOn());
    EXPECT_TRUE(audio.MusicOn());
    audio.Play("shot"); // silent, and harmless
    audio.Play("no such sound");
    audio.SetMusicOn(false);
    EXPECT_FALSE(engine->Audio().MusicOn());
    EXPECT_TRUE(engine->Audio().SoundOn());
    engine->Display().SetTargetFrameRate(60);
    engine->Display().SetVSyncCount(0);
    EXPECT_NEAR(engine->Display().FrameLimitSeconds(), 1.0 / 60.0, 1e-9);
}
