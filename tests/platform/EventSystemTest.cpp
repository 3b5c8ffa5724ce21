#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Toggle.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

std::vector<std::string> clicks;

// The operations the scene's controls are bound to.
class ClickProbe : public Component {
    CELLKEEP_REFLECTED(ClickProbe);

public:
    void Front() { clicks.push_back("front"); }
    void Back() { clicks.push_back("back"); }
    void Hidden() { clicks.push_back("hidden"); }
    void Overlay() { clicks.push_back("overlay"); }
    void Switched(bool on) { clicks.push_back(on ? "switch on" : "switch off"); }
};

CELLKEEP_DEFINE_COMPONENT(ClickProbe, Component) {
    type.Operation("Front", &ClickProbe::Front);
    type.Operation("Back", &ClickProbe::Back);
    type.Operation("Hidden", &ClickProbe::Hidden);
    type.Operation("Overlay", &ClickProbe::Overlay);
    type.Operation("Switched", &ClickProbe::Switched);
}

// 1080 × 1920 screen, canvas scale 1: screen (540, 960) is the canvas centre.
// Back: 400 × 400 at the centre; Front: 200 × 200 at the centre, later, so on top, with a label;
// Cover: a plain picture at (0, 400); Panel (hidden) holds a button at (0, -400); Switch at (0, -700).
constexpr const char* SCENE = R"({"objects": [
  {"name": "Probe", "components": [{"type": "ClickProbe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [{"type": "RectTransform", "SizeDelta": [400, 400]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"object": "Probe", "call": "Back"}]}]},
    {"name": "Front", "components": [{"type": "RectTransform", "SizeDelta": [200, 200]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"object": "Probe", "call": "Front"}]}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "SizeDelta": [180, 60]},
        {"type": "Text", "Text": "Buy"}]}]},
    {"name": "Target", "components": [{"type": "RectTransform", "AnchoredPosition": [0, 400]},
        {"type": "Button", "onClick": [{"object": "Probe", "call": "Front"}]}]},
    {"name": "Cover", "components": [{"type": "RectTransform", "AnchoredPosition": [0, 400]}, {"type": "Image"}]},
    {"name": "Panel", "shown": false, "components": [{"type": "RectTransform", "SizeDelta": [1080, 1920]}],
     "children": [{"name": "Inner", "components": [{"type": "RectTransform", "AnchoredPosition": [0, -400]},
        {"type": "Button", "onClick": [{"object": "Probe", "call": "Hidden"}]}]}]},
    {"name": "Switch", "components": [{"type": "RectTransform", "AnchoredPosition": [0, -700]}, {"type": "Image"},
        {"type": "Toggle", "onValueChanged": [{"object": "Probe", "call": "Switched"}]}]}
  ]}]})";

const glm::vec2 CENTRE{540, 960};
const glm::vec2 BACK_ONLY{720, 960};    // inside Back, outside Front
const glm::vec2 HIDDEN_SPOT{540, 1360}; // where the hidden panel's button is
const glm::vec2 SWITCH_SPOT{540, 1660};

class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        clicks.clear();
        assets.Write("scenes/ui.json", SCENE);
        engine = assets.MakeEngine();
        auto error = engine->LoadScene("ui");
        ASSERT_FALSE(error.has_value()) << *error;
        engine->Frame(1.0 / 60);
    }
    // A press and a release at the same point, each in a frame of its own.
    void Tap(glm::vec2 p) {
        engine->Pointer().Press(p);
        engine->Frame(1.0 / 60);
        engine->Pointer().Release(p);
        engine->Frame(1.0 / 60);
    }
    SceneObject& Get(const std::string& path) { return *engine->GetScene().Find(path); }
    Button& ButtonAt(const std::string& path) { return *Get(path).GetComponent<Button>(); }
    TestAssets assets;
    std::unique_ptr<Engine> engine;
};

TEST_F(EventSystemTest, TheTopMostControlUnderThePointerIsClicked) {
    Tap(CENTRE); // Front lies over Back; its label bubbles up to it
    Tap(BACK_ONLY);
    EXPECT_EQ(clicks, (std::vector<std::string>{"front", "back"}));
    // Press and release before one frame count as a click in that frame.
    engine->Pointer().Press(CENTRE);
    engine->Pointer().Release(CENTRE);
    engine->Frame(1.0 / 60);
    EXPECT_EQ(clicks.size(), 3u);
    // Outside every widget nothing happens.
    Tap({50, 50});
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(EventSystemTest, AnUnusableButtonSwallowsTheClick) {
    ButtonAt("Canvas/Front").SetInteractable(false);
    Tap(CENTRE);
    EXPECT_TRUE(clicks.empty()); // neither Front nor Back below it
    Tap(BACK_ONLY);
    EXPECT_EQ(clicks, (std::vector<std::string>{"back"}));
    ButtonAt("Canvas/Front").SetInteractable(true);
    Tap(CENTRE);
    EXPECT_EQ(clicks.back(), "front");
}

TEST_F(EventSystemTest, HiddenWidgetsAndWidgetsInHiddenPanelsReceiveNothing) {
    Get("Canvas/Front").SetShown(false);
    Tap(CENTRE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"back"}));
    Tap(HIDDEN_SPOT);
    EXPECT_EQ(clicks.size(), 1u);
    Get("Canvas/Panel").SetShown(true);
    Tap(HIDDEN_SPOT);
    EXPECT_EQ(clicks.back(), "hidden");
}

TEST_F(EventSystemTest, PressOnOneButtonAndReleaseOnAnotherClicksNeither) {
    engine->Pointer().Press(CENTRE);
    engine->Frame(1.0 / 60);
    engine->Pointer().Move(BACK_ONLY);
    engine->Frame(1.0 / 60);
    engine->Pointer().Release(BACK_ONLY);
    engine->Frame(1.0 / 60);
    EXPECT_TRUE(clicks.empty());
    // Sliding off and back onto the same button still clicks it.
    engine->Pointer().Press(CENTRE);
    engine->Frame(1.0 / 60);
    engine->Pointer().Move({50, 50});
    engine->Frame(1.0 / 60);
    engine->Pointer().Release(CENTRE);
    engine->Frame(1.0 / 60);
    EXPECT_EQ(clicks, (std::vector<std::string>{"front"}));
}

TEST_F(EventSystemTest, PointerEdgesLastOneFrame) {
    PointerInput& pointer = engine->Pointer();
    pointer.Press({10, 20});
    EXPECT_TRUE(pointer.PressedThisFrame());
    EXPECT_TRUE(pointer.Held());
    engine->Frame(1.0 / 60);
    EXPECT_FALSE(pointer.PressedThisFrame());
    EXPECT_TRUE(pointer.Held());
    pointer.Press({30, 40}); // already held: only a move
    EXPECT_FALSE(pointer.PressedThisFrame());
    EXPECT_EQ(pointer.Position(), glm::vec2(30, 40));
    pointer.Release();
    EXPECT_TRUE(pointer.ReleasedThisFrame());
    EXPECT_FALSE(pointer.Held());
    engine->Frame(1.0 / 60);
    EXPECT_FALSE(pointer.ReleasedThisFrame());
    pointer.Release({0, 0}); // not held: nothing
    EXPECT_FALSE(pointer.ReleasedThisFrame());
}

TEST_F(EventSystemTest, ProgrammaticClickRoutesThroughTheCentreOfTheWidget) {
    EventSystem& events = Events(*engine);
    Selectable* received = nullptr;
    EXPECT_EQ(events.Click(Get("Canvas/Front"), &received), EventSystem::ClickResult::Clicked);
    EXPECT_EQ(received, Get("Canvas/Front").GetComponent<Selectable>());
    // Back's centre is under Front: the click goes to Front.
    EXPECT_EQ(events.Click(Get("Canvas/Back"), &received), EventSystem::ClickResult::Clicked);
    EXPECT_EQ(clicks, (std::vector<std::string>{"front", "front"}));
    ButtonAt("Canvas/Front").SetInteractable(false);
    EXPECT_EQ(events.Click(Get("Canvas/Front")), EventSystem::ClickResult::NotUsable);
    // A picture on top of a button blocks it.
    EXPECT_EQ(events.Click(Get("Canvas/Target")), EventSystem::ClickResult::Blocked);
    EXPECT_EQ(events.Click(Get("Canvas/Panel/Inner")), EventSystem::ClickResult::NotShown);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(EventSystemTest, CanvasGroupsLockOrLetThePointerThrough) {
    CanvasGroup& group = Get("Canvas/Front").AddComponent<CanvasGroup>();
    group.Interactable = false;
    Tap(CENTRE);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(ButtonAt("Canvas/Front").IsUsable());
    group.Interactable = true;
    group.BlocksRaycasts = false;
    Tap(CENTRE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"back"}));
    Get("Canvas/Cover").AddComponent<CanvasGroup>().BlocksRaycasts = false;
    EXPECT_EQ(Events(*engine).Click(Get("Canvas/Target")), EventSystem::ClickResult::Clicked);
}

TEST_F(EventSystemTest, CanvasWithAHigherSortOrderLiesOnTop) {
    // A second canvas, added as a further root of the same scene, with the same centre.
    std::string two = SCENE;
    two.replace(two.rfind("]}"), 2,
                R"(, {"name": "Overlay", "components": [{"type": "Canvas", "SortOrder": 1}],
      "children": [{"name": "Button", "components": [{"type": "RectTransform", "SizeDelta": [100, 100]},
        {"type": "Button", "onClick": [{"object": "Probe", "call": "Overlay"}]}]}]}]})");
    assets.Write("scenes/two.json", two);
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    Tap(CENTRE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"overlay"}));
    engine->GetScene().Find("Overlay")->GetComponent<Canvas>()->SortOrder = -1;
    Tap(CENTRE);
    EXPECT_EQ(clicks.back(), "front");
}

TEST_F(EventSystemTest, ClickingAToggleFlipsItAndPassesTheState) {
    Tap(SWITCH_SPOT);
    Tap(SWITCH_SPOT);
    EXPECT_EQ(clicks, (std::vector<std::string>{"switch on", "switch off"}));
    EXPECT_FALSE(Get("Canvas/Switch").GetComponent<Toggle>()->IsOn());
}

TEST_F(EventSystemTest, ClickRemovingItsOwnSceneIsSafe) {
    // A button whose handler loads another scene: the load happens after the frame.
    assets.Write("scenes/empty.json", R"({"objects": []})");
    ButtonAt("Canvas/Front").OnClick.Subscribe([&] { engine->RequestScene("empty"); });
    Tap(CENTRE);
    EXPECT_EQ(engine->SceneName(), "empty");
    Tap(CENTRE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"front"}));
}

} // namespace
