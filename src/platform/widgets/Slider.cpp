/*
 * Keeps a number within its bounds and drives the fill's horizontal anchors from it. Both setters
 * store through Clamp, and SetValue compares the stored results, so a request clamped back to the
 * old value raises nothing.
 */
#include "platform/widgets/Slider.h"

#include <algorithm>
#include <cmath>

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Slider, Component) {
    type.Field("Min", &Slider::Min);
    type.Field("Max", &Slider::Max);
    type.Field("WholeNumbers", &Slider::WholeNumbers);
    type.Field("Value", &Slider::value);
    type.Field("FillRect", &Slider::FillRect);
}

float Slider::Clamp(float v) const {
    // NaN or infinity falls back to the current value.
    if (!std::isfinite(v)) {
        v = value;
    }
    if (WholeNumbers) {
        v = std::round(v);
    }
    // Clamping follows rounding, so bounds win: 2.7 rounds to 3, then a Max of 2.5 gives 2.5.
    return std::clamp(v, std::min(Min, Max), std::max(Min, Max));
}

void Slider::SetValue(float v) {
    const float before = value;
    SetValueWithoutNotify(v);
    if (value != before) {
        OnValueChanged.Raise(value);
    }
}

void Slider::SetValueWithoutNotify(float v) {
    value = Clamp(v);
    if (RectTransform* fill = FillRect.Get()) {
        fill->AnchorMin.x = 0.0f;
        fill->AnchorMax.x = NormalizedValue();
    }
}

float Slider::NormalizedValue() const {
    if (Max == Min) {
        return 0.0f;
    }
    return std::clamp((value - Min) / (Max - Min), 0.0f, 1.0f);
}

} // namespace cellkeep::platform
