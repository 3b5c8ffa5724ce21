#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/widgets/Alignment.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {

class Text;

// Arranges the shown children that have a RectTransform in a row, left to right in child order,
// inside this object's RectTransform less the padding, Spacing canvas units apart. The row as a whole
// sits in the inner rectangle by ChildAlignment (so a centred row closes up around the middle when a
// child leaves); each child sits vertically by the same alignment.
// Widths: with ExpandChildWidth the children share the inner width equally; otherwise a child with a
// Text takes the text's preferred width when FitTextWidth, and any other child keeps its own width.
// Heights: the inner height with ControlChildHeight, else the child's own. Child scale is ignored.
// The layout runs at every canvas refresh, once per frame at the input step for the shown layouts of
// screen-space canvases, and at once on Rebuild. A run whose inputs are those of the last one (the
// same rectangle, settings, children and their shown flags, text widths) and whose children still
// hold the rectangles it gave them places nothing: the result would be the same.
class HorizontalLayout : public Component {
    CELLKEEP_REFLECTED(HorizontalLayout);

public:
    float PaddingLeft = 0.0f, PaddingRight = 0.0f, PaddingTop = 0.0f, PaddingBottom = 0.0f;
    float Spacing = 0.0f;
    Alignment ChildAlignment = Alignment::UpperLeft;
    bool ExpandChildWidth = false;
    bool FitTextWidth = false;
    bool ControlChildHeight = false;

    // Places the children now. Does nothing without a RectTransform on this object.
    void Rebuild();
    // The same with this object's rectangle (its LocalRect) already known.
    void RebuildIn(const UiRect& own);

private:
    struct Settings {
        float PaddingLeft, PaddingRight, PaddingTop, PaddingBottom, Spacing;
        Alignment ChildAlignment;
        bool ExpandChildWidth, FitTextWidth, ControlChildHeight;
        bool operator==(const Settings&) const = default;
    };
    Settings CurrentSettings() const;
    // A child as the last run found and left it.
    struct Placed {
        const SceneObject* Object;
        ObjectId Id;
        size_t ComponentCount;
        bool Shown, Removed;
        RectTransform* Rect; // null: not in the row
        const Text* FitText; // its width was read (FitTextWidth)
        float TextWidth;
        RectTransform::Placement After;
    };
    // True when a run in own now would change nothing.
    bool StillPlaced(const UiRect& own) const;

    std::vector<Placed> placed;
    UiRect placedIn{};
    Settings placedSettings{};
    bool placedValid = false;
};

} // namespace cellkeep::platform
