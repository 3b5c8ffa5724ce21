#pragma once
#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {

// A second placement of an interface object's rectangle, taken while its canvas is wide (at least the
// canvas's WideFromAspect wide for its height: desktop, a phone held sideways); on a narrower screen the
// object's own RectTransform placement, as in data, holds again. Its canvas applies it on each refresh,
// before the rectangle is brought into step, so the pointer, the renderer and queries see the same one.
//
// Fields, as in data: "AnchorMin", "AnchorMax", "Pivot", "AnchoredPosition", "SizeDelta", meant as the
// RectTransform's fields of the same names. The own placement is taken from the RectTransform when the
// wide one is first applied; a tween or layout that moves the rectangle while one placement holds is
// not carried over to the other.
class WidePlacement : public Component {
    CELLKEEP_REFLECTED(WidePlacement);

public:
    glm::vec2 AnchorMin{0.5f, 0.5f};
    glm::vec2 AnchorMax{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec2 AnchoredPosition{0.0f};
    glm::vec2 SizeDelta{100.0f, 100.0f};

    // Puts the wide placement (wide) or the own one on the object's RectTransform, whose parent
    // rectangle is parent; nothing when that one holds already or the object has no RectTransform.
    void Follow(bool wide, const UiRect& parent);
    // True while the wide placement holds.
    bool Applied() const { return applied; }
    // The object's own anchored position, as in data (while the wide placement holds too).
    glm::vec2 OwnAnchoredPosition() const;

private:
    struct Placement {
        glm::vec2 AnchorMin, AnchorMax, Pivot, AnchoredPosition, SizeDelta;
    };
    static void Put(RectTransform& rect, const Placement& placement, const UiRect& parent);

    Placement own{};
    bool ownTaken = false;
    bool applied = false;
};

} // namespace cellkeep::platform
