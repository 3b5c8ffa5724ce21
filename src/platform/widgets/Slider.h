#pragma once
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {

// A value shown as a bar (a health bar): Value always lies in [Min, Max] (the bounds in either order).
// FillRect, when set, spans the left NormalizedValue part of its parent (its anchors are driven).
// The pointer does not drag it.
class Slider : public Component {
    CELLKEEP_REFLECTED(Slider);

public:
    float Min = 0.0f;
    float Max = 1.0f;
    bool WholeNumbers = false; // values rounded to whole numbers
    Ref<RectTransform> FillRect;
    Event<float> OnValueChanged;

    void OnCreate() override { SetValueWithoutNotify(value); }
    float GetValue() const { return value; }
    // Clamps (and rounds, for WholeNumbers) the value; raises OnValueChanged when the stored value changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // (Value - Min) / (Max - Min), in [0, 1]; 0 when the bounds are equal.
    float NormalizedValue() const;

private:
    float Clamp(float v) const;
    float value = 0.0f;
};

} // namespace cellkeep::platform
