#include "platform/widgets/HorizontalLayout.h"

#include <vector>

#include "platform/core/SceneObject.h"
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

void HorizontalLayout::RebuildIn(const UiRect& rect) {
    const glm::vec2 innerMin = rect.Min + glm::vec2(PaddingLeft, PaddingBottom);
    const glm::vec2 innerSize =
        rect.Size() - glm::vec2(PaddingLeft + PaddingRight, PaddingTop + PaddingBottom);

    // Scratch kept between calls: the layouts of a frame allocate nothing (one thread, no re-entry).
    static std::vector<RectTransform*> row;
    static std::vector<glm::vec2> sizes;
    row.clear();
    sizes.clear();
    for (SceneObject* child : GetTransform().Children()) {
        if (!child->IsShown() || child->IsRemoved()) {
            continue;
        }
        if (auto* r = child->GetComponent<RectTransform>()) {
            row.push_back(r);
        }
    }
    if (row.empty()) {
        return;
    }
    const float n = float(row.size());
    float total = Spacing * (n - 1.0f);
    for (RectTransform* r : row) {
        glm::vec2 size = r->LocalRectIn(rect).Size();
        if (ExpandChildWidth) {
            size.x = (innerSize.x - Spacing * (n - 1.0f)) / n;
        } else if (FitTextWidth) {
            if (const Text* text = r->Object().GetComponent<Text>()) {
                size.x = text->PreferredSize().x;
            }
        }
        if (ControlChildHeight) {
            size.y = innerSize.y;
        }
        sizes.push_back(size);
        total += size.x;
    }
    const glm::vec2 align = AlignmentFactor(ChildAlignment);
    float x = innerMin.x + (innerSize.x - total) * align.x;
    for (size_t i = 0; i < row.size(); ++i) {
        const float y = innerMin.y + (innerSize.y - sizes[i].y) * align.y;
        row[i]->SetRectInParent({x, y}, sizes[i], rect);
        x += sizes[i].x + Spacing;
    }
}

} // namespace cellkeep::platform
