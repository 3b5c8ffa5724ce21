#pragma once
#include "platform/core/Component.h"
#include "platform/widgets/Alignment.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {

// Arranges the shown children that have a RectTransform in a row, left to right in child order,
// inside this object's RectTransform less the padding, Spacing canvas units apart. The row as a whole
// sits in the inner rectangle by ChildAlignment (so a centred row closes up around the middle when a
// child leaves); each child sits vertically by the same alignment.
// Widths: with ExpandChildWidth the children share the inner width equally; otherwise a child with a
// Text takes the text's preferred width when FitTextWidth, and any other child keeps its own width.
// Heights: the inner height with ControlChildHeight, else the child's own. Child scale is ignored.
// The layout runs at every canvas refresh, once per frame at the input step for the shown layouts of
// screen-space canvases, and at once on Rebuild.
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
};

} // namespace cellkeep::platform
