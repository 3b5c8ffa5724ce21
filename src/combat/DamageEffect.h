#pragma once
#include "platform/core/Component.h"

namespace cellkeep::platform {
class Text;
}

namespace cellkeep::combat {

// The floating number shown for a hit; its template sets the label.
class DamageEffect : public platform::Component {
    CELLKEEP_REFLECTED(DamageEffect);

public:
    platform::Text* Text() const { return text.Get(); }
    platform::Ref<platform::Text> text;
};

} // namespace cellkeep::combat
