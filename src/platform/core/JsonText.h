#pragma once
#include <string>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

// Parses the text of a data file (an asset, a scene, a scenario). Every fault is a DataError naming
// the file and, where the parser got to one, the JSON path: bad syntax (with line and column), a
// number beyond the range of a double ("1e400"), and nesting deeper than MAX_DEPTH arrays and
// objects, which would otherwise exhaust the stack of the code that walks the tree.
class JsonText {
public:
    static constexpr int MAX_DEPTH = 128;

    static Json Parse(const std::string& text, const std::string& file);
};

} // namespace cellkeep::platform
