#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/EventSystem.h"
#include "platform/world/PhysicsSystem.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

std::vector<std::string> steps;

// Writes every hook the engine calls on it, and its own end, to steps.
class StepProbe : public EngineSystem {
public:
    explicit StepProbe(Engine& engine) : engine(engine) { steps.push_back("made"); }
    ~StepProbe() override { steps.push_back("system gone"); }
    void OnInputStep() override { steps.push_back("input"); }
    void OnAfterFixedStep() override { steps.push_back("after fixed step"); }
    void OnAgentsStep(float) override { steps.push_back("agents"); }
    void OnTweensStep(float) override { steps.push_back("tweens"); }
    void OnObjectRemoved(ObjectId) override { steps.push_back("object removed"); }

    Engine& engine;
};

// On removal, notes whether the probe system is still there.
class SystemUser : public Component {
    CELLKEEP_REFLECTED(SystemUser);

public:
    void OnDestroyed() override {
        steps.push_back(GetEngine().FindSystem<StepProbe>() ? "destroyed, system there"
                                                            : "destroyed, no system");
    }
};

CELLKEEP_DEFINE_COMPONENT(SystemUser, Component) {}

std::vector<std::string> clicked;

class ClickTarget : public Component {
    CELLKEEP_REFLECTED(ClickTarget);

public:
    void Clicked() { clicked.push_back(Object().Name()); }
};

CELLKEEP_DEFINE_COMPONENT(ClickTarget, Component) {
    type.Operation("Clicked", &ClickTarget::Clicked);
}

} // namespace

TEST(EngineSystemTest, ASystemIsMadeOnceOnFirstUseAndRunsAtItsFrameSteps) {
    TestAssets assets;
    auto engine = assets.MakeEngine();
    steps.clear();
    EXPECT_EQ(engine->FindSystem<StepProbe>(), nullptr);
    StepProbe& probe = engine->System<StepProbe>();
    EXPECT_EQ(&engine->System<StepProbe>(), &probe);
    EXPECT_EQ(engine->FindSystem<StepProbe>(), &probe);
    EXPECT_EQ(&probe.engine, engine.get());

    steps.clear();
    engine->Frame(0.02); // one fixed step (1/50 s)
    EXPECT_EQ(steps, (std::vector<std::string>{"input", "after fixed step", "agents", "tweens"}));
    steps.clear();
    engine->Frame(0.01); // no fixed step due yet
    EXPECT_EQ(steps, (std::vector<std::string>{"input", "agents", "tweens"}));

    // Removal reaches the systems before the engine's own event.
    SceneObject& o = engine->GetScene().CreateObject("O");
    engine->OnObjectRemoved.Subscribe([](ObjectId) { steps.push_back("event"); });
    steps.clear();
    engine->GetScene().Remove(o);
    engine->Frame(0.0);
    EXPECT_EQ(steps, (std::vector<std::string>{"input", "agents", "tweens", "object removed", "event"}));
}

TEST(EngineSystemTest, SystemsOutliveTheSceneAndTheAssets) {
    TestAssets assets;
    assets.Write("scenes/user.json",
                 R"({"objects": [{"name": "U", "components": [{"type": "SystemUser"}]}]})");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("user").has_value());
    engine->System<StepProbe>();
    steps.clear();
    engine.reset();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "destroyed, system there");
    EXPECT_EQ(steps.back(), "system gone");
}

TEST(EngineSystemTest, EachPartsSystemIsMadeOnlyWhenSomethingUsesIt) {
    TestAssets assets;
    assets.Write("scenes/plain.json", R"({"objects": [{"name": "Plain"}]})");
    auto engine = assets.MakeEngine(7);
    ASSERT_FALSE(engine->LoadScene("plain").has_value());
    engine->Frame(0.1);
    EXPECT_EQ(engine->FindSystem<EventSystem>(), nullptr);
    EXPECT_EQ(engine->FindSystem<PhysicsSystem>(), nullptr);
    EXPECT_EQ(engine->FindSystem<TweenSystem>(), nullptr);
    // The accessors make them; the tweens' shakes start from the engine's seed, as a tween engine of
    // that seed made at the start would.
    EventSystem& events = Events(*engine);
    EXPECT_EQ(&events, engine->FindSystem<EventSystem>());
    EXPECT_EQ(Physics(*engine).ColliderCount(), 0);
    EXPECT_NE(engine->FindSystem<PhysicsSystem>(), nullptr);
    TweenEngine& tweens = Tweens(*engine);
    ASSERT_NE(engine->FindSystem<TweenSystem>(), nullptr);
    EXPECT_EQ(&tweens, &engine->FindSystem<TweenSystem>()->Tweens());
}

// The event system comes with the first canvas, here one loaded after frames have run with none: a
// press and release over a button in the next frame click it, exactly as they would have had the
// event system been there from the start.
TEST(EngineSystemTest, TheFirstCanvasMakesTheEventSystemAndItsFirstFrameClicks) {
    TestAssets assets;
    assets.Write("scenes/plain.json", R"({"objects": [{"name": "Plain"}]})");
    assets.Write("scenes/button.json", R"({"objects": [
      {"name": "Target", "components": [{"type": "ClickTarget"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Button", "components": [{"type": "RectTransform", "SizeDelta": [200, 200]}, {"type": "Image"},
            {"type": "Button", "onClick": [{"object": "Target", "call": "Clicked"}]}]}]}]})");
    auto engine = assets.MakeEngine();
    ASSERT_FALSE(engine->LoadScene("plain").has_value());
    engine->Pointer().Press({540, 960}); // over where the button will be: nothing there yet
    engine->Frame(0.02);
    engine->Pointer().Release({540, 960});
    engine->Frame(0.02);
    EXPECT_EQ(engine->FindSystem<EventSystem>(), nullptr);

    clicked.clear();
    ASSERT_FALSE(engine->LoadScene("button").has_value());
    EXPECT_NE(engine->FindSystem<EventSystem>(), nullptr);
    engine->Pointer().Press({540, 960});
    engine->Pointer().Release({540, 960});
    engine->Frame(0.02);
    EXPECT_EQ(clicked, std::vector<std::string>{"Target"});
}
