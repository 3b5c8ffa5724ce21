#pragma once
#include "platform/core/Reflection.h"

namespace cellkeep::platform {

class Scene;

// The interface part of a snapshot, as JSON, walking the scene's roots in order, depth first, over
// objects shown in the hierarchy only:
//   "shown":   paths of every shown interface object (one with a RectTransform or a Canvas)
//   "texts":   [path, text] of every shown label
//   "buttons": [path, usable] of every shown button
//   "toggles": [path, on] of every shown toggle
//   "sliders": [path, value] of every shown slider
// Pairs, not maps, because paths may repeat (a row of hearts). The subtree of a FrameRateCounter is
// left out: it follows wall time and would make equal runs differ.
class WidgetSnapshot {
public:
    static Json Capture(const Scene& scene);
};

} // namespace cellkeep::platform
