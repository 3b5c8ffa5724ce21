#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {

enum class CanvasMode {
    ScreenSpace, // covers the screen; drawn over the world; receives the pointer
    WorldSpace,  // a rectangle of WorldSize canvas units in the world, following the object's transform
};

// How a screen-space canvas turns the screen into canvas units (ScaleFactor = screen pixels per unit).
// With w × h the screen and W × H the reference resolution:
enum class CanvasScaleMode {
    Expand,             // min(w / W, h / H): the whole reference area fits on screen (the default)
    Shrink,             // max(w / W, h / H): the reference area covers the screen
    MatchWidthOrHeight, // 2^lerp(log2(w / W), log2(h / H), Match): Match 0 keeps the width, 1 the height
    ConstantPixelSize,  // ConstantScale pixels per unit whatever the screen
};

// The root of an interface tree. A screen-space canvas (a root object) places its own transform at the
// screen centre with a uniform scale of ScaleFactor, so its world units are screen pixels (origin at the
// lower left, y up) and its children's local units are canvas units. Expand is the default because it
// keeps every control laid out inside the 1080 × 1920 reference area on screen at any aspect: on a
// wider or taller screen the canvas grows in canvas units instead, and edge-anchored controls follow
// the screen edges. A world-space canvas leaves its transform to the game (a health bar turned toward
// the camera) and is WorldSize canvas units large, scaled by the transform.
//
// Draw order: canvases by SortOrder (higher on top), equal orders by creation (later on top); inside a
// canvas, the hierarchy in depth-first order, children after their parent and later siblings on top. A
// canvas nested in another's tree is drawn as a canvas of its own, not as part of its parent's tree.
class Canvas : public Component {
    CELLKEEP_REFLECTED(Canvas);

public:
    CanvasMode Mode = CanvasMode::ScreenSpace;
    glm::vec2 ReferenceResolution{1080.0f, 1920.0f};
    CanvasScaleMode ScaleMode = CanvasScaleMode::Expand;
    float Match = 0.0f;                  // MatchWidthOrHeight factor in [0, 1]
    float ConstantScale = 1.0f;          // ConstantPixelSize pixels per canvas unit
    glm::vec2 WorldSize{100.0f, 100.0f}; // world-space canvas size in canvas units
    int SortOrder = 0;
    // World space only: the canvas is not drawn where it would cover, on the screen, another KeepClear
    // canvas nearer the camera (health bars in a crowd show one at a time, never stacked).
    bool KeepClear = false;
    // Screen space only: from this width over height on (0: never) the canvas is wide, and the objects
    // of its tree that carry a WidePlacement take that placement (the interface beside the board).
    float WideFromAspect = 0.0f;

    // Refreshes the canvas, and makes the engine's event system, which routes the pointer to canvases.
    void OnCreate() override;

    // Screen pixels per canvas unit for a screen-space canvas; 1 for a world-space one.
    float ScaleFactor() const;
    // The canvas size in canvas units.
    glm::vec2 Size() const;
    // The canvas rectangle around its centre, in canvas units.
    UiRect LocalRect() const;
    bool IsScreenSpace() const { return Mode == CanvasMode::ScreenSpace; }
    // A screen-space canvas on a screen at least WideFromAspect wide for its height.
    bool IsWide() const;

    // Places a screen-space canvas's transform for the current screen size, puts each WidePlacement of
    // the tree in or out of force, rebuilds the row layouts and brings every rectangle of the tree into step.
    // The event system calls it at the input step; a front end calls RefreshAll before drawing.
    void Refresh();
    static void RefreshAll(Scene& scene);
    // Refreshes only the canvases of one mode (the pointer needs the screen-space ones alone).
    static void RefreshAll(Scene& scene, CanvasMode mode);
    // What a frame without pointer events needs of the canvases of one mode: a canvas whose placement
    // on the screen changed (another screen size or scale) is refreshed whole; in the others only the
    // shown row layouts are rebuilt. Everything else is brought into step where it is read: queries
    // sync their own rectangle, and the pointer and the renderer refresh whole canvases first.
    static void RefreshChanged(Scene& scene, CanvasMode mode);
    // Only the second half of RefreshChanged, for a frame whose screen is the size of the last one (a
    // canvas refreshes itself when it is created).
    static void RebuildLayouts(Scene& scene, CanvasMode mode);
    // Shown objects of this canvas's tree in draw order (nested canvases' trees left out).
    void CollectDrawOrder(std::vector<SceneObject*>& out) const;
    // Shown screen-space (or world-space) canvases of the scene, bottom first.
    static std::vector<Canvas*> InDrawOrder(Scene& scene, CanvasMode mode = CanvasMode::ScreenSpace);
    // Screen pixels (origin top left, y down) to the canvas's world units, and back.
    glm::vec2 ScreenToWorld(glm::vec2 screen) const;
    glm::vec2 WorldToScreen(glm::vec2 world) const;

private:
    // The screen size and scale factor of the last refresh; a change calls for a whole one.
    glm::ivec2 refreshedScreen{-1, -1};
    float refreshedScale = 0.0f;
};

} // namespace cellkeep::platform

CELLKEEP_ENUM_NAMES(cellkeep::platform::CanvasMode,
                    {cellkeep::platform::CanvasMode::ScreenSpace, "ScreenSpace"},
                    {cellkeep::platform::CanvasMode::WorldSpace, "WorldSpace"});
CELLKEEP_ENUM_NAMES(cellkeep::platform::CanvasScaleMode,
                    {cellkeep::platform::CanvasScaleMode::Expand, "Expand"},
                    {cellkeep::platform::CanvasScaleMode::Shrink, "Shrink"},
                    {cellkeep::platform::CanvasScaleMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
                    {cellkeep::platform::CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"});
