// The widgets. Sections: the fixture, canvas and anchors, row layout, groups and controls (alpha,
// toggles, buttons, sliders), images, bad data and snapshots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/ObjectSwitch.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/FrameRateCounter.h"
#include "platform/widgets/HorizontalLayout.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/WidePlacement.h"
#include "platform/widgets/WidgetSnapshot.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// Shared by the tests in this file, because the probe is created from scene data and has no link
// back to the test. A test that reads it clears it first.
std::vector<std::string> toggleLog;

// --- The fixture ---

// Records the states a toggle binding passes.
class ToggleProbe : public Component {
    CELLKEEP_REFLECTED(ToggleProbe);

public:
    void Changed(bool state) { toggleLog.push_back(state ? "on" : "off"); }
};

// Registers the method under the name that bindings in scene data use in their "call" entry.
CELLKEEP_DEFINE_COMPONENT(ToggleProbe, Component) {
    type.Operation("Changed", &ToggleProbe::Changed);
}

// Four rectangles for a 1080 × 1920 reference: one pinned to the top right corner, one measured
// from the middle by default anchors, one stretched along the bottom edge and an empty row for
// layout tests. The canvas entry's exact spelling matters, since a test below finds that text and
// replaces it.
constexpr const char* LAYOUT_SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Corner", "components": [{"type": "RectTransform", "AnchorMin": [1, 1], "AnchorMax": [1, 1],
        "Pivot": [1, 1], "AnchoredPosition": [-20, -30], "SizeDelta": [200, 100]}, {"type": "Image"}]},
    {"name": "Centre", "components": [{"type": "RectTransform", "AnchoredPosition": [100, -50],
        "SizeDelta": [80, 40]}]},
    {"name": "Bottom", "components": [{"type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 0],
        "Pivot": [0.5, 0], "AnchoredPosition": [0, 10], "SizeDelta": [-40, 120]}]},
    {"name": "Row", "components": [{"type": "RectTransform", "SizeDelta": [500, 100]},
        {"type": "HorizontalLayout", "Spacing": 10, "ChildAlignment": "MiddleCenter"}]}
  ]}]})";

class WidgetsTest : public ::testing::Test {
protected:
    // Replaces the engine, so references and pointers taken from an earlier Load are dead
    // afterwards. The screen size is set before the scene loads, so the canvas is first laid out
    // for the right screen.
    Engine& Load(const std::string& sceneJson, glm::ivec2 screen = {1080, 1920}) {
        assets.Write("scenes/ui.json", sceneJson);
        engine = assets.MakeEngine();
        engine->SetScreenSize(screen);
        auto error = engine->LoadScene("ui");
        // The streamed text is evaluated only if the check fails, and then the error is present,
        // so reading it here is sound.
        EXPECT_FALSE(error.has_value()) << *error;
        return *engine;
    }
    SceneObject& Get(const std::string& path) {
        // Paths run from a root object down, with the names joined by slashes.
        SceneObject* o = engine->GetScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Gives a corner of a widget in screen pixels, with y growing downward. Corner 0 is the lower
    // left and 2 the upper right. The scene's canvas has to be a root object named "Canvas".
    glm::vec2 ScreenOf(const std::string& path, int corner) {
        glm::vec3 corners[4];
        Get(path).GetComponent<RectTransform>()->WorldCorners(corners);
        return Get("Canvas").GetComponent<Canvas>()->WorldToScreen(glm::vec2(corners[corner]));
    }
    // Adds a 80 × 80 child to the row.
    SceneObject& AddRowChild(const std::string& name) {
        SceneObject& child = engine->GetScene().CreateObject(name, &Get("Canvas/Row"));
        // Anchors and pivot stay at their defaults, so the anchored position is the distance of
        // the child's centre from the row's centre. Callers follow with a Rebuild or a frame to
        // have the child placed.
        child.AddComponent<RectTransform>().SizeDelta = {80, 80};
        return child;
    }
    TestAssets assets;
    // Declared after the assets so that it is destroyed before them.
    std::unique_ptr<Engine> engine;
};

// The tolerance of 0.01 covers expected values written to three decimals.
void ExpectNear(glm::vec2 actual, glm::vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

// --- Canvas and anchors ---

TEST_F(WidgetsTest, CanvasScalesFromTheReferenceResolutionAndAnchorsFollowTheEdges) {
    struct Case {
        glm::ivec2 Screen;
        const char* Mode;
        float Match;
        // Screen pixels per canvas unit; the size below is the screen divided by it.
        float Scale;
        glm::vec2 Size;
        glm::vec2 CornerTopRight; // screen pixels, origin top left
        glm::vec2 CentreOfCentre; // screen pixels
        glm::vec2 BottomLeft;     // screen pixels of the stretched bar's lower-left corner
    };
    // The second case traced: 1440 / 1080 and 2560 / 1920 are both 4/3. The corner sits 20 and 30
    // units in, so at 1440 - 26.667 and 40. The centre is at 720 + 133.333 and, as y flips on
    // screen, 1280 + 66.667. The bar is 40 units narrower than the canvas, so it starts 20 units,
    // or 26.667 pixels, from the left, and 10 units above the bottom edge.
    const Case cases[] = {
        {{1080, 1920}, "Expand", 0, 1.0f, {1080, 1920}, {1060, 30}, {640, 1010}, {20, 1910}},
        {{1440, 2560},
         "Expand",
         0,
         4.0f / 3,
         {1080, 1920},
         {1413.333f, 40},
         {853.333f, 1346.667f},
         {26.667f, 2546.667f}},
        // Wide: the whole reference height fits, the canvas grows wider, the corner stays on screen.
        {{1920, 1080},
         "Expand",
         0,
         0.5625f,
         {3413.333f, 1920},
         {1908.75f, 16.875f},
         {1016.25f, 568.125f},
         {11.25f, 1074.375f}},
        // Matching the width on a wide screen pushes the reference height off screen.
        {{1920, 1080},
         "MatchWidthOrHeight",
         0,
         1.777778f,
         {1080, 607.5f},
         {1884.444f, 53.333f},
         {1137.778f, 628.889f},
         {35.556f, 1062.222f}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, since the replacement below changes the text.
        std::string scene = LAYOUT_SCENE;
        // The text replaced is 18 characters long and is the first match. "Expand" then takes the
        // smaller of the width and height ratios: for 1920 × 1080 these are 1.778 and 0.5625, so
        // the canvas is 1920 / 0.5625 = 3413.333 units wide. A match of 0 takes the width ratio
        // alone, which leaves only 1080 / 1.778 = 607.5 units of height.
        scene.replace(scene.find(R"({"type": "Canvas"})"), 18,
                      std::string(R"({"type": "Canvas", "ScaleMode": ")") + c.Mode + R"(", "Match": )" +
                          std::to_string(c.Match) + "}");
        Load(scene, c.Screen);
        const std::string what = std::to_string(c.Screen.x) + "x" + std::to_string(c.Screen.y) + " " + c.Mode;
        Canvas& canvas = *Get("Canvas").GetComponent<Canvas>();
        EXPECT_NEAR(canvas.ScaleFactor(), c.Scale, 1e-4f) << what;
        ExpectNear(canvas.Size(), c.Size, what + " size");
        ExpectNear(ScreenOf("Canvas/Corner", 2), c.CornerTopRight, what + " corner");
        ExpectNear(Get("Canvas").GetComponent<Canvas>()->WorldToScreen(
                       glm::vec2(Get("Canvas/Centre").GetComponent<RectTransform>()->WorldCenter())),
                   c.CentreOfCentre, what + " centre");
        ExpectNear(ScreenOf("Canvas/Bottom", 0), c.BottomLeft, what + " bottom bar");
        // Anchored positions are what the data says, whatever the screen.
        ExpectNear(Get("Canvas/Corner").GetComponent<RectTransform>()->GetAnchoredPosition(), {-20, -30},
                   what);
    }
}

// An anchored position is an offset from the anchor, while the local position is measured from the
// canvas pivot in the middle. When the canvas widens, the second has to change for the first to
// stay.
TEST_F(WidgetsTest, ResizingTheScreenKeepsAnchoredPositionsAndMovesTransforms) {
    Load(LAYOUT_SCENE);
    RectTransform& corner = *Get("Canvas/Corner").GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(corner.GetTransform().GetLocalPosition().x, 520.0f); // 540 - 20, from the canvas pivot
    engine->SetScreenSize({1920, 1080});
    engine->Frame(1.0 / 60);
    // The canvas is now 1920 / 0.5625 = 3413.333 units wide, and half of that is the distance from
    // its middle to the right edge.
    EXPECT_NEAR(corner.GetTransform().GetLocalPosition().x, 1706.667f - 20.0f, 0.01f);
    ExpectNear(corner.GetAnchoredPosition(), {-20, -30}, "after resize");
}

TEST_F(WidgetsTest, FromTheCanvasWideAspectAWidePlacementHoldsAndNarrowerTheOwnOneComesBack) {
    // A corner control that stands beside the middle of a wide screen instead, and is hit there.
    Engine& e =
        Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "WideFromAspect": 1.3}],
      "children": [{"name": "Corner", "components": [
        {"type": "RectTransform", "AnchorMin": [1, 1], "AnchorMax": [1, 1], "Pivot": [1, 1],
         "AnchoredPosition": [-20, -30], "SizeDelta": [200, 100]},
        {"type": "WidePlacement", "AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "Pivot": [0, 0.5],
         "AnchoredPosition": [700, -400], "SizeDelta": [300, 120]},
        {"type": "Image"}, {"type": "Button"}]}]}]})",
             {1080, 1920});
    RectTransform& corner = *Get("Canvas/Corner").GetComponent<RectTransform>();
    // The component sits beside the control's own RectTransform and carries a second set of
    // anchors, pivot, position and size for it.
    const WidePlacement& wide = *Get("Canvas/Corner").GetComponent<WidePlacement>();
    // The cases alternate between wide and narrow, starting from the narrow screen of the load, so
    // each one makes the placement switch. 1300 × 1000 has an aspect of exactly 1.3, which shows
    // that the limit itself counts as wide.
    struct Case {
        glm::ivec2 Screen;
        bool Wide;
        // For the wide placement the right edge is 700 + 300 = 1000 units from the centre, as its
        // pivot is at the left. The top edge is -400 + 60 = -340, which is 340 units below the
        // centre and therefore added to y on screen.
        glm::vec2 TopRight; // screen pixels, origin top left
    };
    // 1920 × 1080: 0.5625 pixels a unit; the rectangle from 700 right of the centre, 60 units above
    // and below -400. 1280 × 1000 is just under 1.3 (its corner 20 × 0.52 and 30 × 0.52 in).
    for (const Case& c : {Case{{1920, 1080}, true, {960 + 1000 * 0.5625f, 540 + 340 * 0.5625f}},
                          Case{{1280, 1000}, false, {1280 - 20 * 0.520833f, 30 * 0.520833f}},
                          Case{{1300, 1000}, true, {650 + 1000 * 0.520833f, 500 + 340 * 0.520833f}},
                          Case{{1080, 1920}, false, {1060, 30}}}) {
        const std::string what = std::to_string(c.Screen.x) + "x" + std::to_string(c.Screen.y);
        e.SetScreenSize(c.Screen);
        e.Frame(1.0 / 60);
        EXPECT_EQ(wide.Applied(), c.Wide) << what;
        ExpectNear(ScreenOf("Canvas/Corner", 2), c.TopRight, what + " top right");
        ExpectNear(corner.GetAnchoredPosition(), c.Wide ? glm::vec2(700, -400) : glm::vec2(-20, -30), what);
        // The control's own position stays readable while the wide one is in force; it is what
        // comes back on a narrow screen.
        ExpectNear(wide.OwnAnchoredPosition(), {-20, -30}, what + " own");
        // The pointer finds the control where it is drawn.
        const glm::vec2 inside = ScreenOf("Canvas/Corner", 2) + glm::vec2(-5, 5);
        // The point tested is 5 pixels left of and 5 below the top right corner, so it lies just
        // inside the rectangle. A control drawn in one place and hit in another would fail here.
        EXPECT_NE(Events(e).Raycast(inside).Control, nullptr) << what;
    }
}

TEST_F(WidgetsTest, AnchoredPositionFollowsDirectTransformMovesAndReparenting) {
    Load(LAYOUT_SCENE);
    RectTransform& centre = *Get("Canvas/Centre").GetComponent<RectTransform>();
    // A tween of the local position moves the transform; the anchored position reads it back.
    centre.GetTransform().SetLocalPosition({100, -100, 0});
    // The anchors and the canvas pivot are both in the middle, so for this widget the local and
    // the anchored position are the same numbers.
    ExpectNear(centre.GetAnchoredPosition(), {100, -100}, "moved locally");
    centre.SetAnchoredPosition({0, 0});
    ExpectNear(glm::vec2(centre.GetTransform().GetLocalPosition()), {0, 0}, "set anchored");
    // Leaving a parent with the world position kept: the anchored position is measured in the new parent.
    SceneObject& row = Get("Canvas/Row");
    // Moves the row 300 units above the canvas centre, so that the two parents measure from
    // different points.
    row.GetComponent<RectTransform>()->SetAnchoredPosition({0, 300});
    ASSERT_TRUE(centre.GetTransform().SetParent(&row, true));
    // The widget stays at the canvas centre, which is 300 units below the row's.
    ExpectNear(centre.GetAnchoredPosition(), {0, -300}, "under the row");
    // World positions start at the canvas's lower left corner here, so the middle of 1080 × 1920
    // is (540, 960).
    ExpectNear(glm::vec2(centre.WorldCenter()), {540, 960}, "world kept");
}

// --- Row layout ---

TEST_F(WidgetsTest, RowLayoutPlacesChildrenAndClosesUpWhenOneLeaves) {
    Load(LAYOUT_SCENE);
    HorizontalLayout& layout = *Get("Canvas/Row").GetComponent<HorizontalLayout>();
    std::vector<SceneObject*> children;
    for (const char* name : {"A", "B", "C"}) {
        children.push_back(&AddRowChild(name));
    }
    // Places the children at once, without waiting for a frame.
    layout.Rebuild();
    // Reads the positions in child order, whether shown or not. It looks the children up on each
    // call, so it follows additions and departures.
    auto xs = [&] {
        std::vector<float> out;
        for (SceneObject* c : Get("Canvas/Row").GetTransform().Children()) {
            out.push_back(c->GetComponent<RectTransform>()->GetAnchoredPosition().x);
        }
        return out;
    };
    // 3 × 80 + 2 × 10 = 260 wide, centred in 500: centres at -90, 0, 90.
    EXPECT_EQ(xs(), (std::vector<float>{-90, 0, 90}));
    AddRowChild("D");
    layout.Rebuild();
    // 4 × 80 + 3 × 10 = 350 wide, so the row starts at -175 and the first centre is 40 further, at
    // -135; the next ones follow at steps of 90.
    EXPECT_EQ(xs(), (std::vector<float>{-135, -45, 45, 135}));
    // The first leaves, keeping its world position; the rest close up around the middle.
    const glm::vec3 before = children[0]->GetComponent<RectTransform>()->WorldCenter();
    children[0]->GetTransform().SetParent(&Get("Canvas"), true);
    layout.Rebuild();
    // B, C and D are left, again 260 wide in all.
    EXPECT_EQ(xs(), (std::vector<float>{-90, 0, 90}));
    ExpectNear(glm::vec2(children[0]->GetComponent<RectTransform>()->WorldCenter()), glm::vec2(before),
               "left");
    // A hidden child takes no place; the frame's refresh runs the layout too.
    children[1]->SetShown(false);
    // No Rebuild this time: the frame has to notice the hidden child by itself. C and D take 170
    // units, from -85, so their centres are at -45 and 45.
    engine->Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(Get("Canvas/Row/C").GetComponent<RectTransform>()->GetAnchoredPosition().x, -45);
    EXPECT_FLOAT_EQ(Get("Canvas/Row/D").GetComponent<RectTransform>()->GetAnchoredPosition().x, 45);
}

// A frame's layout run places nothing when nothing changed since the last; each change here must
// still reach the row at the next frame.
TEST_F(WidgetsTest, RowLayoutFollowsWhatChangedSinceItsLastRun) {
    struct Case {
        const char* What;
        // Runs after the scene has been loaded anew, so it looks its objects up when called; a
        // reference captured earlier would belong to a previous engine.
        std::function<void()> Change;
        // The expected positions of the children that are shown and have a rectangle, in child
        // order.
        std::vector<float> Xs;
    };
    // Most cases start from three children of 80 at -90, 0 and 90. With the spacing at 30 the row
    // is 240 + 60 = 300 wide and starts at -150, so the first centre is -110. With B hidden, A and
    // C close up to -45 and 45.
    const std::vector<Case> cases = {
        {"nothing", [] {}, {-90, 0, 90}},
        {"a child moved through its transform",
         [this] {
             // Nothing the layout itself reads as a setting has changed here, yet the child must
             // be put back in its place.
             Get("Canvas/Row/A").GetTransform().SetLocalPosition({300, 7, 0});
         },
         {-90, 0, 90}},
        {"a child moved by its anchored position",
         [this] {
             Get("Canvas/Row/C").GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
         },
         {-90, 0, 90}},
        {"a child resized",
         [this] {
             // Now 80 + 180 + 80 + 20 = 360 wide, from -180: A's centre is at -140, B covers -90
             // to 90 and C's centre is at 140.
             Get("Canvas/Row/B").GetComponent<RectTransform>()->SizeDelta = {180, 80};
         },
         {-140, 0, 140}},
        {"the spacing",
         [this] { Get("Canvas/Row").GetComponent<HorizontalLayout>()->Spacing = 30; },
         {-110, 0, 110}},
        {"a child hidden", [this] { Get("Canvas/Row/B").SetShown(false); }, {-45, 45}},
        {"a child given a rectangle",
         [this] {
             // D was in the row's hierarchy all along without counting; with a rectangle it
             // becomes the fourth in line.
             Get("Canvas/Row/D").AddComponent<RectTransform>().SizeDelta = {80, 80};
         },
         {-135, -45, 45, 135}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Load(LAYOUT_SCENE);
        for (const char* name : {"A", "B", "C"}) {
            AddRowChild(name);
        }
        engine->GetScene().CreateObject("D", &Get("Canvas/Row")); // no rectangle: not in the row
        // Two frames before the change: the first places the new children, and the second runs
        // with nothing altered, so the layout is at rest when the change comes.
        engine->Frame(1.0 / 60);
        engine->Frame(1.0 / 60);
        c.Change();
        // One frame only, so a change picked up a frame late fails.
        engine->Frame(1.0 / 60);
        std::vector<float> xs;
        for (SceneObject* child : Get("Canvas/Row").GetTransform().Children()) {
            // Applies the layout's own conditions for taking part: D without a rectangle and the
            // hidden B have no place to compare.
            if (child->IsShown() && child->GetComponent<RectTransform>()) {
                xs.push_back(child->GetComponent<RectTransform>()->GetAnchoredPosition().x);
            }
        }
        EXPECT_EQ(xs, c.Xs);
    }
}

TEST_F(WidgetsTest, RowLayoutFitsLabelsAndExpands) {
    Load(LAYOUT_SCENE);
    HorizontalLayout& layout = *Get("Canvas/Row").GetComponent<HorizontalLayout>();
    // Aligned left, positions count from the row's left edge at -250 and do not shift with the
    // total width, which keeps the sums below simple.
    layout.ChildAlignment = Alignment::MiddleLeft;
    layout.PaddingLeft = 20;
    layout.FitTextWidth = true;
    SceneObject& label = AddRowChild("Money");
    label.AddComponent<Text>().SetText("1234");
    SceneObject& icon = AddRowChild("Coin");
    layout.Rebuild();
    // Estimated text width: 4 characters × 0.55 em × 40 = 88.
    RectTransform& labelRect = *label.GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(labelRect.GetSize().x, 88);
    // The rectangle's left edge relative to the row: -250 plus the padding of 20.
    EXPECT_FLOAT_EQ(labelRect.LocalRect().Min.x + labelRect.GetTransform().GetLocalPosition().x, -230);
    // Left edge, padding, the label's 88, the spacing, then half the icon's own 80: -92.
    EXPECT_FLOAT_EQ(icon.GetComponent<RectTransform>()->GetAnchoredPosition().x, -250 + 20 + 88 + 10 + 40);
    label.GetComponent<Text>()->SetText("12345678");
    layout.Rebuild();
    // Eight characters are estimated at 176, so the icon moves right by the 88 added.
    EXPECT_FLOAT_EQ(icon.GetComponent<RectTransform>()->GetAnchoredPosition().x, -250 + 20 + 176 + 10 + 40);
    layout.ExpandChildWidth = true;
    layout.ControlChildHeight = true;
    layout.Rebuild();
    // Of the row's 500 units the padding takes 20 and the gap 10; the remaining 470 are split
    // evenly, which gives the icon 235 in place of its 80.
    EXPECT_FLOAT_EQ(icon.GetComponent<RectTransform>()->GetSize().x, (480 - 10) / 2.0f);
    // With the height controlled, the child takes the row's full 100.
    EXPECT_FLOAT_EQ(icon.GetComponent<RectTransform>()->GetSize().y, 100);
}

// --- Groups and controls ---

TEST_F(WidgetsTest, CanvasGroupAlphaMultipliesDownTheTree) {
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup", "Alpha": 0.5}],
       "children": [{"name": "Inner", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup", "Alpha": 0.5}],
         "children": [{"name": "Picture", "components": [{"type": "RectTransform"},
                          {"type": "Image", "Color": [1, 0, 0, 0.8]}]},
                      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "Text": "x"}]}]}]}]}]})");
    Image& image = *Get("Canvas/Panel/Inner/Picture").GetComponent<Image>();
    Text& text = *Get("Canvas/Panel/Inner/Label").GetComponent<Text>();
    // The image's own 0.8 times the two groups' 0.5 × 0.5; the colour channels are left alone. The
    // label's own alpha is 1, so it ends at 0.25.
    EXPECT_FLOAT_EQ(image.DrawColor().A, 0.2f);
    EXPECT_FLOAT_EQ(image.DrawColor().R, 1.0f);
    EXPECT_FLOAT_EQ(text.DrawColor().A, 0.25f);
    CanvasGroup& outer = *Get("Canvas/Panel").GetComponent<CanvasGroup>();
    // Driven through the interface, to show that a caller needs to know nothing of groups.
    AlphaTarget& fade = outer; // what a fade tween drives
    fade.SetAlpha(0);
    EXPECT_FLOAT_EQ(image.DrawColor().A, 0.0f);
    fade.SetAlpha(7);
    // Values above 1 are clamped when set, so 7 becomes 1 and the inner group's 0.5 is all that
    // remains in the product.
    EXPECT_FLOAT_EQ(outer.Alpha, 1.0f);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(Get("Canvas/Panel/Inner/Picture")), 0.5f);
    // Setting an image's alpha keeps its colour.
    image.SetAlpha(0.4f);
    // The stored colour takes the alpha as given; the groups' factors enter only into DrawColor.
    EXPECT_EQ(image.Tint, (Color{1, 0, 0, 0.4f}));
}

TEST_F(WidgetsTest, ToggleNotifiesOnlyOnChangeAndNotWhenAskedNotTo) {
    // The log outlives a test, so entries of an earlier one would spoil the comparisons.
    toggleLog.clear();
    Load(R"({"objects": [{"name": "Settings", "components": [{"type": "ToggleProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Sound", "components": [{"type": "RectTransform"}, {"type": "Toggle",
            "Graphic": {"object": "Canvas/Sound/Check"},
            "onValueChanged": [{"object": "Settings", "call": "Changed"}]}],
         "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})");
    Toggle& toggle = *Get("Canvas/Sound").GetComponent<Toggle>();
    SceneObject& check = Get("Canvas/Sound/Check");
    int events = 0;
    // A second listener beside the binding in the data, so both ways of listening are checked
    // together.
    toggle.OnValueChanged.Subscribe([&](bool) { ++events; });
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(check.IsShown()); // the graphic follows the state from the start
    toggle.SetIsOn(true);
    toggle.SetIsOn(true); // no change: no notification
    EXPECT_EQ(toggleLog, (std::vector<std::string>{"on"}));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(check.IsShown());
    // The state and the graphic follow, but neither the binding nor the subscriber hears of it.
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(check.IsShown());
    EXPECT_EQ(toggleLog.size(), 1u);
    toggle.SetIsOn(true);
    EXPECT_EQ(toggleLog, (std::vector<std::string>{"on", "on"}));
    toggle.SetIsOn(false);
    EXPECT_EQ(toggleLog.back(), "off");
    // On, on again after the silent change, then off; the repeated set and the silent one add
    // nothing.
    EXPECT_EQ(events, 3);
}

TEST_F(WidgetsTest, AButtonBoundToItsSwitchHidesItselfAfterItsOtherBindings) {
    // The bindings run in the order listed, so the probe must be reached before the button hides
    // itself. The probe stands after the canvas in the data, so a binding may name an object
    // created later.
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Once", "components": [{"type": "RectTransform", "SizeDelta": [200, 100]},
            {"type": "Button", "onClick": [{"object": "Probe", "call": "Changed", "args": [true]},
                                           {"object": "Canvas/Once", "call": "Hide"}]},
            {"type": "ObjectSwitch"}]}]},
        {"name": "Probe", "components": [{"type": "ToggleProbe"}]}]})");
    // Cleared after the load, so only what the clicks cause is counted.
    toggleLog.clear();
    SceneObject& once = Get("Canvas/Once");
    Events(*engine).Click(once);
    EXPECT_EQ(toggleLog, std::vector<std::string>{"on"});
    EXPECT_FALSE(once.IsShown());
    // Hidden, it takes no second press.
    Events(*engine).Click(once);
    EXPECT_EQ(toggleLog.size(), 1u);
    // The switch still works while its own object is hidden; otherwise nothing on the object could
    // bring it back.
    once.GetComponent<ObjectSwitch>()->Show();
    // Asks for the parents as well: the button counts as shown only if the canvas above it is too.
    EXPECT_TRUE(once.IsShownInHierarchy());
}

TEST_F(WidgetsTest, SliderKeepsItsValueInRange) {
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Slider", "Value": 5,
          "FillRect": {"object": "Canvas/Bar/Fill"}}],
       "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})");
    Slider& slider = *Get("Canvas/Bar").GetComponent<Slider>();
    EXPECT_FLOAT_EQ(slider.GetValue(), 1.0f); // data value clamped at creation
    struct Case {
        float Min, Max;
        bool Whole;
        // The normalized value is the share of the way from Min to Max.
        float Set, Expected, Normalized;
    };
    // Whole numbers round to the nearest, so 3.6 becomes 4, or 0.4 of 10. With Min 10 and Max 0
    // the range runs backwards: 12 is held at 10, which is its start, so 0. With Min equal to Max
    // there is no length to divide by, and the share is 0.
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f, 0.25f}, {0, 1, false, 1.5f, 1, 1}, {0, 1, false, -0.2f, 0, 0},
        {0, 10, true, 3.6f, 4, 0.4f},       {10, 0, false, 12, 10, 0}, {2, 2, false, 5, 2, 0},
    };
    for (const Case& c : cases) {
        // Writing the limits directly is enough here, because the SetValue that follows reads them
        // afresh.
        slider.Min = c.Min;
        slider.Max = c.Max;
        slider.WholeNumbers = c.Whole;
        slider.SetValue(c.Set);
        EXPECT_FLOAT_EQ(slider.GetValue(), c.Expected) << c.Set;
        EXPECT_FLOAT_EQ(slider.NormalizedValue(), c.Normalized) << c.Set;
        // The fill is drawn by moving its right anchor, so its width is a share of its parent's
        // and needs no update when the parent is resized.
        EXPECT_FLOAT_EQ(Get("Canvas/Bar/Fill").GetComponent<RectTransform>()->AnchorMax.x, c.Normalized);
    }
    slider.Min = 0;
    slider.Max = 1;
    slider.WholeNumbers = false;
    slider.SetValue(0.5f);
    int changes = 0;
    // Subscribed after the value was set to 0.5, so that change is not counted.
    slider.OnValueChanged.Subscribe([&](float) { ++changes; });
    // NaN compares unequal to everything, itself included, so a plain test for a changed value
    // would let it through. It has to be dropped, with the old value kept and nobody notified.
    slider.SetValue(std::numeric_limits<float>::quiet_NaN());
    slider.SetValue(0.5f);
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.5f);
}

// --- Images ---

TEST_F(WidgetsTest, ImageKeepsTheSpriteAspectAndFills) {
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Heart", "components": [{"type": "RectTransform", "SizeDelta": [300, 100]},
          {"type": "Image", "Sprite": "circle", "PreserveAspect": true}]}]}]})");
    Image& image = *Get("Canvas/Heart").GetComponent<Image>();
    UiRect r = image.DrawRect();
    // The circle is as wide as it is high, so the largest fit in 300 × 100 is 100 × 100, centred
    // on the rectangle.
    ExpectNear(r.Min, {-50, -50}, "fitted");
    ExpectNear(r.Max, {50, 50}, "fitted");
    image.PreserveAspect = false;
    image.FillAmount = 0.25f;
    r = image.DrawRect();
    ExpectNear(r.Min, {-150, -50}, "filled");
    // Without the aspect kept the image covers all 300 units from -150; a quarter is 75, so it
    // ends at -75. The height is not affected.
    ExpectNear(r.Max, {-75, 50}, "filled");
}

// --- Bad data and snapshots ---

TEST_F(WidgetsTest, BadWidgetDataIsReportedWithItsPlace) {
    // A component's data and a part of the message it should give; matching only a part leaves the
    // rest of the wording free.
    struct Case {
        const char* Component;
        const char* Expected;
    };
    const Case cases[] = {
        {R"({"type": "Image", "Sprite": "hart"})", "unknown sprite 'hart'"},
        {R"({"type": "Canvas", "ScaleMode": "Stretch"})", "one of Expand, Shrink"},
        {R"({"type": "Text", "Alignment": "Middle"})", "one of UpperLeft"},
        {R"({"type": "Button", "onClick": [{"object": "Nowhere", "call": "X"}]})", "no object at 'Nowhere'"},
    };
    for (const Case& c : cases) {
        assets.Write("scenes/bad.json",
                     std::string(R"({"objects": [{"name": "W", "components": [)") + c.Component + "]}]}");
        // An engine of its own for each case, so one failed load cannot affect the next.
        auto e = assets.MakeEngine();
        auto error = e->LoadScene("bad");
        // ASSERT, since the lines below read the error's text.
        ASSERT_TRUE(error.has_value()) << c.Component;
        // The message has to name the scene file as well as the trouble, so that a writer of scene
        // data can find the place.
        EXPECT_NE(error->find("bad.json"), std::string::npos) << *error;
        EXPECT_NE(error->find(c.Expected), std::string::npos) << *error;
    }
}

TEST_F(WidgetsTest, SnapshotListsShownWidgetsAndLeavesOutTheFrameRateCounter) {
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Game", "components": [{"type": "RectTransform"}], "children": [
        {"name": "Money", "components": [{"type": "RectTransform"}, {"type": "Text", "Text": "120"}]},
        {"name": "Buy", "components": [{"type": "RectTransform"}, {"type": "Button", "Interactable": false}]},
        {"name": "Sound", "components": [{"type": "RectTransform"}, {"type": "Toggle", "IsOn": true}]}]},
      {"name": "Win", "shown": false, "components": [{"type": "RectTransform"}], "children": [
        {"name": "Reward", "components": [{"type": "RectTransform"}, {"type": "Text", "Text": "+30"}]}]},
      {"name": "Fps", "components": [{"type": "RectTransform"}, {"type": "Text", "Text": "0 FPS"},
          {"type": "FrameRateCounter"}]}]}]})");
    engine->Frame(1.0 / 60);
    // Win is hidden, so its shown child Reward is left out with it. The counter is missing from
    // both the shown list and the texts, as its text changes with the machine's speed and would
    // make snapshots differ.
    const Json snapshot = WidgetSnapshot::Capture(engine->GetScene());
    // Parents come before their children and siblings in scene order; the comparison depends on
    // that order.
    EXPECT_EQ(snapshot["shown"],
              Json::parse(R"(["Canvas", "Canvas/Game", "Canvas/Game/Money", "Canvas/Game/Buy",
                                                 "Canvas/Game/Sound"])"));
    EXPECT_EQ(snapshot["texts"], Json::parse(R"([["Canvas/Game/Money", "120"]])"));
    // The flag beside a button tells whether it can be pressed; beside a toggle, below, whether it
    // is on.
    EXPECT_EQ(snapshot["buttons"], Json::parse(R"([["Canvas/Game/Buy", false]])"));
    EXPECT_EQ(snapshot["toggles"], Json::parse(R"([["Canvas/Game/Sound", true]])"));
    Get("Canvas/Win").SetShown(true);
    Get("Canvas/Game").SetShown(false);
    // No frame runs after the two panels are swapped: the capture reads the objects' current
    // state.
    const Json after = WidgetSnapshot::Capture(engine->GetScene());
    EXPECT_EQ(after["texts"], Json::parse(R"([["Canvas/Win/Reward", "+30"]])"));
    // Buy went with its parent, and the list stays present as an empty array instead of being
    // dropped.
    EXPECT_EQ(after["buttons"], Json::array());
}

} // namespace
