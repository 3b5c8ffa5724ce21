/*
 * Places the shown children of an object side by side in its rectangle. RebuildIn measures the
 * children in one pass and positions them in a second, because alignment needs the total width
 * first. It also records its inputs and the resulting placements; StillPlaced compares these on
 * the next call, so an unchanged row is left alone.
 */
#include "platform/widgets/HorizontalLayout.h"

#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/RectTransform.h"
#include "platform/widgets/Text.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(HorizontalLayout, Component) {
    type.Field("PaddingLeft", &HorizontalLayout::PaddingLeft);
    type.Field("PaddingRight", &HorizontalLayout::PaddingRight);
    type.Field("PaddingTop", &HorizontalLayout::PaddingTop);
    type.Field("PaddingBottom", &HorizontalLayout::PaddingBottom);
    type.Field("Spacing", &HorizontalLayout::Spacing);
    type.Field("ChildAlignment", &HorizontalLayout::ChildAlignment);
    type.Field("ExpandChildWidth", &HorizontalLayout::ExpandChildWidth);
    type.Field("FitTextWidth", &HorizontalLayout::FitTextWidth);
    type.Field("ControlChildHeight", &HorizontalLayout::ControlChildHeight);
}

void HorizontalLayout::Rebuild() {
    if (RectTransform* own = Object().GetComponent<RectTransform>()) {
        RebuildIn(own->LocalRect());
    }
}

HorizontalLayout::Settings HorizontalLayout::CurrentSettings() const {
    // The values are matched by position, so their order must follow the members of Settings. A
    // new layout field belongs here too, or changing it would not trigger a rebuild.
    return {PaddingLeft,    PaddingRight,     PaddingTop,   PaddingBottom,     Spacing,
            ChildAlignment, ExpandChildWidth, FitTextWidth, ControlChildHeight};
}

bool HorizontalLayout::StillPlaced(const UiRect& rect) const {
    if (!placedValid || rect.Min != placedIn.Min || rect.Max != placedIn.Max ||
        !(CurrentSettings() == placedSettings)) {
        return false;
    }
    const auto& children = GetTransform().Children();
    if (children.size() != placed.size()) {
        return false;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const SceneObject* child = children[i];
        const Placed& p = placed[i];
        // The Id is compared as well as the address, since a new object can reuse the memory of a
        // destroyed one. This test comes before p.Rect and p.FitText are followed, because those
        // pointers belong to the recorded child.
        if (child != p.Object || child->Id() != p.Id || child->Components().size() != p.ComponentCount ||
            child->IsShown() != p.Shown || child->IsRemoved() != p.Removed) {
            return false;
        }
        // Catches a child moved or resized by other code since the last rebuild.
        if (p.Rect && !(p.Rect->CurrentPlacement() == p.After)) {
            return false;
        }
        // Measures the text again, so a new string that happens to have the same width causes no
        // rebuild.
        if (p.FitText && p.FitText->PreferredSize().x != p.TextWidth) {
            return false;
        }
    }
    return true;
}

void HorizontalLayout::RebuildIn(const UiRect& rect) {
    if (StillPlaced(rect)) {
        return;
    }
    // The minimum corner takes the bottom padding because y points up.
    const glm::vec2 innerMin = rect.Min + glm::vec2(PaddingLeft, PaddingBottom);
    const glm::vec2 innerSize =
        rect.Size() - glm::vec2(PaddingLeft + PaddingRight, PaddingTop + PaddingBottom);

    // Scratch kept between calls: the layouts of a frame allocate nothing (one thread, no re-entry).
    static std::vector<RectTransform*> row;
    static std::vector<size_t> rowPlaced; // row index to placed index
    static std::vector<glm::vec2> sizes;
    row.clear();
    rowPlaced.clear();
    sizes.clear();
    placed.clear();
    placedIn = rect;
    placedSettings = CurrentSettings();
    // A child that is a canvas takes its size from the screen, which the comparison does not see.
    placedValid = true;
    for (SceneObject* child : GetTransform().Children()) {
        // Hidden, removed and rectangle-less children are recorded too, so that the record matches
        // the child list one to one and showing a hidden child is noticed.
        placed.push_back({child,
                          child->Id(),
                          child->Components().size(),
                          child->IsShown(),
                          child->IsRemoved(),
                          nullptr,
                          nullptr,
                          0.0f,
                          {}});
        if (!child->IsShown() || child->IsRemoved()) {
            continue;
        }
        if (auto* r = child->GetComponent<RectTransform>()) {
            row.push_back(r);
            // The row skips some children, so its indices differ: with a hidden first child, row 0
            // refers to placed entry 1.
            rowPlaced.push_back(placed.size() - 1);
            placed.back().Rect = r;
            placedValid = placedValid && !child->GetComponent<Canvas>();
        }
    }
    // Returns before the division by n. The record is already complete, so an empty row also
    // counts as placed.
    if (row.empty()) {
        return;
    }
    const float n = float(row.size());
    float total = Spacing * (n - 1.0f);
    for (size_t i = 0; i < row.size(); ++i) {
        RectTransform* r = row[i];
        glm::vec2 size = r->LocalRectIn(rect).Size();
        if (ExpandChildWidth) {
            // Expanding takes precedence over fitting text. An inner width of 320 with three
            // children and spacing 10 gives each (320 - 20) / 3 = 100.
            size.x = (innerSize.x - Spacing * (n - 1.0f)) / n;
        } else if (FitTextWidth) {
            if (const Text* text = r->Object().GetComponent<Text>()) {
                size.x = text->PreferredSize().x;
                placed[rowPlaced[i]].FitText = text;
                placed[rowPlaced[i]].TextWidth = size.x;
            }
        }
        if (ControlChildHeight) {
            size.y = innerSize.y;
        }
        sizes.push_back(size);
        total += size.x;
    }
    const glm::vec2 align = AlignmentFactor(ChildAlignment);
    // Shares out the free width. For widths 50 and 70, spacing 10 and an inner width of 200, the
    // total is 130, so a factor of 0.5 starts the row 35 in and the second child at 95. When the
    // row is too wide the difference is negative, and the same factor spreads the overflow over
    // both sides.
    float x = innerMin.x + (innerSize.x - total) * align.x;
    for (size_t i = 0; i < row.size(); ++i) {
        const float y = innerMin.y + (innerSize.y - sizes[i].y) * align.y;
        row[i]->SetRectInParent({x, y}, sizes[i], rect);
        // Read back from the child rather than taken from the computed numbers, so that the exact
        // comparison in StillPlaced sees the values as they were stored.
        placed[rowPlaced[i]].After = row[i]->CurrentPlacement();
        x += sizes[i].x + Spacing;
    }
}

} // namespace cellkeep::platform
