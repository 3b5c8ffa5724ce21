/*
 * Fits canvases to the screen, brings the rectangles of their trees into step, and lists what to
 * draw in order. ScaleFactor is the base: Size divides the screen by it, LocalRect centres that
 * size on the origin, and Refresh carries the result down the tree from parent to child. Refresh
 * also records the screen size and scale it used, which RefreshChanged compares to choose between
 * a full walk and a layout pass. The draw-order methods only read the scene and refresh nothing,
 * so canvases must be brought into step first.
 */
#include "platform/widgets/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/HorizontalLayout.h"
#include "platform/widgets/WidePlacement.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Canvas, Component) {
    type.Field("Mode", &Canvas::Mode);
    type.Field("ReferenceResolution", &Canvas::ReferenceResolution);
    type.Field("ScaleMode", &Canvas::ScaleMode);
    type.Field("Match", &Canvas::Match);
    type.Field("ConstantScale", &Canvas::ConstantScale);
    type.Field("WorldSize", &Canvas::WorldSize);
    type.Field("SortOrder", &Canvas::SortOrder);
    type.Field("KeepClear", &Canvas::KeepClear);
    type.Field("WideFromAspect", &Canvas::WideFromAspect);
}

void Canvas::OnCreate() {
    Events(GetEngine());
    Refresh();
}

float Canvas::ScaleFactor() const {
    if (Mode == CanvasMode::WorldSpace) {
        return 1.0f;
    }
    const glm::vec2 screen(GetEngine().ScreenSize());
    // Both sides are raised to at least 1, so a zero screen or reference side can't cause a
    // division by zero or log2(0). A 1920 × 1080 screen against 1080 × 1920 gives the ratios 1.778
    // and 0.5625: Expand takes 0.5625, Shrink 1.778.
    const glm::vec2 reference = glm::max(ReferenceResolution, glm::vec2(1.0f));
    const glm::vec2 ratio = glm::max(screen, glm::vec2(1.0f)) / reference;
    float scale = 1.0f;
    switch (ScaleMode) {
    case CanvasScaleMode::Expand:
        scale = std::min(ratio.x, ratio.y);
        break;
    case CanvasScaleMode::Shrink:
        scale = std::max(ratio.x, ratio.y);
        break;
    case CanvasScaleMode::MatchWidthOrHeight: {
        const float m = std::clamp(Match, 0.0f, 1.0f);
        // Blending logarithms makes opposite ratios cancel: 1.778 and 0.5625 at Match 0.5 give
        // 2^(0.415 - 0.415) = 1, where a plain average would give 1.17.
        scale = std::exp2((1.0f - m) * std::log2(ratio.x) + m * std::log2(ratio.y));
        break;
    }
    case CanvasScaleMode::ConstantPixelSize:
        scale = ConstantScale;
        break;
    }
    // Size divides by this value, so a zero, negative or non-finite ConstantScale falls back to 1.
    return std::isfinite(scale) && scale > 1e-6f ? scale : 1.0f;
}

glm::vec2 Canvas::Size() const {
    if (Mode == CanvasMode::WorldSpace) {
        return WorldSize;
    }
    return glm::vec2(GetEngine().ScreenSize()) / ScaleFactor();
}

bool Canvas::IsWide() const {
    const glm::ivec2 screen = GetEngine().ScreenSize();
    // With WideFromAspect 1.5, a screen 1080 high turns wide at 1620 pixels, that width included.
    return Mode == CanvasMode::ScreenSpace && WideFromAspect > 0.0f && screen.y > 0 &&
           float(screen.x) >= WideFromAspect * float(screen.y);
}

UiRect Canvas::LocalRect() const {
    const glm::vec2 half = 0.5f * Size();
    return {-half, half};
}

void Canvas::Refresh() {
    refreshedScreen = GetEngine().ScreenSize();
    refreshedScale = ScaleFactor();
    if (Mode == CanvasMode::ScreenSpace) {
        Transform& t = GetTransform();
        const glm::vec2 screen(GetEngine().ScreenSize());
        // Half the screen puts the lower left corner at (0, 0): at 1920 × 1080 and scale 0.5625,
        // LocalRect reaches 1706.7 × 960 units from the centre, which scales to 960 × 540 pixels.
        t.SetLocalPosition({0.5f * screen, 0.0f});
        t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        t.SetLocalScale(glm::vec3(ScaleFactor()));
    }
    // Parents first, each rectangle worked out once from its parent's: a layout reads its own
    // rectangle, which its parent's sync may have just changed, and places its children before they
    // are visited.
    struct Visit {
        SceneObject* Object;
        UiRect ParentRect;
    };
    // The root's empty ParentRect is never used, because the root holds a canvas and takes its
    // LocalRect instead.
    std::vector<Visit> stack{{&Object(), UiRect{}}};
    const TypeInfo& rectType = RectTransform::StaticType();
    const TypeInfo& layoutType = HorizontalLayout::StaticType();
    const TypeInfo& canvasType = Canvas::StaticType();
    const TypeInfo& wideType = WidePlacement::StaticType();
    const bool wide = IsWide();
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        SceneObject* o = visit.Object;
        RectTransform* rect = nullptr;
        HorizontalLayout* layout = nullptr;
        Canvas* canvas = nullptr;
        WidePlacement* widePlacement = nullptr;
        // One pass finds all four components; the first of each type counts.
        for (const auto& c : o->Components()) {
            const TypeInfo& type = c->GetType();
            if (!widePlacement && type.IsA(wideType)) {
                widePlacement = static_cast<WidePlacement*>(c.get());
            } else if (!rect && type.IsA(rectType)) {
                rect = static_cast<RectTransform*>(c.get());
            } else if (!layout && type.IsA(layoutType)) {
                layout = static_cast<HorizontalLayout*>(c.get());
            } else if (!canvas && type.IsA(canvasType)) {
                canvas = static_cast<Canvas*>(c.get());
            }
        }
        UiRect own{};
        if (canvas) {
            own = canvas->LocalRect(); // a canvas places its own object
        } else if (rect) {
            if (widePlacement) {
                // Must precede the sync, so that the rectangle read below comes from the placement
                // now in force.
                widePlacement->Follow(wide, visit.ParentRect);
            }
            rect->SyncIn(visit.ParentRect);
            own = rect->LocalRectIn(visit.ParentRect);
        }
        // A hidden layout is skipped, but its children are still visited and synced.
        if (layout && rect && o->IsShownInHierarchy()) {
            layout->RebuildIn(own);
        }
        const auto& children = o->GetTransform().Children();
        // Pushed last to first, so the stack yields the first child first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back({*it, own});
        }
    }
}

void Canvas::RefreshAll(Scene& scene) {
    for (Canvas* c : scene.FindAll<Canvas>()) {
        c->Refresh();
    }
}

void Canvas::RefreshAll(Scene& scene, CanvasMode mode) {
    for (Canvas* c : scene.FindAll<Canvas>()) {
        if (c->Mode == mode) {
            c->Refresh();
        }
    }
}

void Canvas::RefreshChanged(Scene& scene, CanvasMode mode) {
    const glm::ivec2 screen = scene.GetEngine().ScreenSize();
    for (Canvas* c : scene.FindAll<Canvas>()) {
        // The scale test catches a changed Match or ScaleMode on an unchanged screen. World-space
        // canvases always have scale 1, so only a new screen size refreshes them here.
        if (c->Mode == mode && (c->refreshedScreen != screen || c->refreshedScale != c->ScaleFactor())) {
            c->Refresh();
        }
    }
    RebuildLayouts(scene, mode);
}

void Canvas::RebuildLayouts(Scene& scene, CanvasMode mode) {
    for (HorizontalLayout* layout : scene.FindAll<HorizontalLayout>()) {
        const SceneObject& o = layout->Object();
        if (!o.IsShownInHierarchy()) {
            continue;
        }
        // Without a RectTransform a layout places nothing (Rebuild).
        const RectTransform* rect = o.GetComponent<RectTransform>();
        const Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (canvas && canvas->Mode == mode) {
            layout->RebuildIn(rect->LocalRect());
        }
    }
}

// Appends to out without clearing it. A hidden or removed object drops its whole subtree, as its
// children are never pushed.
void Canvas::CollectDrawOrder(std::vector<SceneObject*>& out) const {
    if (!Object().IsShownInHierarchy()) {
        return;
    }
    std::vector<SceneObject*> stack{&Object()};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->IsShownInHierarchy() || o->IsRemoved()) {
            continue;
        }
        // The root is exempt, since it carries this very canvas.
        if (o != &Object() && o->GetComponent<Canvas>()) {
            continue; // drawn as a canvas of its own
        }
        out.push_back(o);
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
}

std::vector<Canvas*> Canvas::InDrawOrder(Scene& scene, CanvasMode mode) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.FindAll<Canvas>()) {
        if (c->Mode == mode && c->Object().IsShownInHierarchy()) {
            canvases.push_back(c);
        }
    }
    // FindAll is in creation order; a stable sort keeps it among equal sort orders.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
    return canvases;
}

// Only y flips: on a screen 1080 high, 1000 becomes 80. The flip is its own inverse, so
// WorldToScreen uses the same formula.
glm::vec2 Canvas::ScreenToWorld(glm::vec2 screen) const {
    return {screen.x, float(GetEngine().ScreenSize().y) - screen.y};
}

glm::vec2 Canvas::WorldToScreen(glm::vec2 world) const {
    return {world.x, float(GetEngine().ScreenSize().y) - world.y};
}

} // namespace cellkeep::platform
