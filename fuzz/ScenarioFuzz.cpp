// libFuzzer target: one input is parsed as a scenario file. A DataError is the expected answer to bad
// input; any other exception, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Scenario.h"
#include "platform/core/DataError.h"
#include "platform/core/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        cellkeep::app::Scenario::Parse(cellkeep::platform::JsonText::Parse(text, "fuzz.json"), "fuzz.json");
    } catch (const cellkeep::platform::DataError&) {
    }
    return 0;
}
