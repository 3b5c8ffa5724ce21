// Reading the text of data files: the tree it builds (order, repeated keys, the links the library's
// messages follow) and objects far larger than any the game ships.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/DataError.h"
#include "platform/core/JsonText.h"

namespace {

using cellkeep::platform::DataError;
using cellkeep::platform::Json;
using cellkeep::platform::JsonText;

std::string WideObject(int keys) {
    std::string text = "{\"final\": {";
    for (int i = 0; i < keys; ++i) {
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}}";
}

} // namespace

TEST(JsonText, BuildsTheSameTreeAsTheLibrary) {
    const std::string cases[] = {
        R"({"b": 1, "a": [true, null, 2.5, -3, "x", {"c": {}}], "e": []})",
        // A repeated key keeps its first place and takes the last value.
        R"({"z": 1, "y": 2, "z": 3})",
        "[1, [2, [3, {\"d\": 18446744073709551615}]]]",
        "\"just text\"",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Json parsed = JsonText::Parse(text, "t.json");
        EXPECT_EQ(parsed, Json::parse(text));
        EXPECT_EQ(parsed.dump(), Json::parse(text).dump()); // the order too
    }
    // Repeated keys in an object large enough to be indexed.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) {
        text += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + (i < 39 ? "," : "}");
    }
    EXPECT_EQ(JsonText::Parse(text, "t.json").dump(), Json::parse(text).dump());
}

TEST(JsonText, ErrorsInsideTheTreeNameTheirPath) {
    // The library's own messages walk from a value to its parents: the tree must link them.
    const Json parsed = JsonText::Parse(R"({"levels": [{"Waves": "none"}]})", "t.json");
    try {
        (void)parsed["levels"][0]["Waves"].get<int>();
        FAIL() << "a string read as a number";
    } catch (const Json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("/levels/0/Waves"), std::string::npos) << e.what();
    }
    EXPECT_THROW(JsonText::Parse(R"({"a": [1, }")", "t.json"), DataError);
}

TEST(JsonText, AnObjectOfTwoHundredThousandKeysIsReadInOnePass) {
    // Built through the ordered map's search for each key this took close to a minute.
    const Json parsed = JsonText::Parse(WideObject(200000), "recording.json");
    const Json& final = parsed["final"];
    ASSERT_EQ(final.size(), 200000u);
    EXPECT_EQ(final.begin().key(), "k0");
    EXPECT_EQ(final.items().begin().key(), "k0");
    const auto& members = final.get_ref<const Json::object_t&>();
    EXPECT_EQ(members.back().first, "k199999");
    EXPECT_EQ(members.back().second, 199999);
}

TEST(JsonText, ATextTooLongIsNamedByItsPlaceAndPath) {
    const std::string tooLong(JsonText::MAX_TEXT_BYTES + 1, 'x');
    const std::string quoted = "\"" + tooLong + "\"";
    struct Case {
        std::string Text;
        std::string Path;    // the JSON path named
        std::string Message; // the start of the message
    };
    const Case cases[] = {
        {quoted, "", "a text of 65537 bytes at line 1, column 1,"},
        {"{\"name\": " + quoted + "}", "name", "a text of 65537 bytes at line 1, column 10,"},
        {"{\"a\": {\"b\": [1,\n  2, " + quoted + "]}}", "a.b[2]",
         "a text of 65537 bytes at line 2, column 6,"},
        {"[{\"k\": 1}, [], {\"s\": [" + quoted + "]}]", "[2].s[0]", "a text of"},
        // A key too long names the object that holds it.
        {"{\"a\": [0, {" + quoted + ": 1}]}", "a[1]", "a key of 65537 bytes at line 1, column 12,"},
        {"{" + quoted + ": 1}", "", "a key of 65537 bytes"},
        {"{\"a\": {\"b\": {" + quoted + ": 1}}}", "a.b", "a key of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 40));
        try {
            JsonText::Parse(c.Text, "t.json");
            FAIL() << "a text too long was read";
        } catch (const DataError& e) {
            EXPECT_EQ(e.File, "t.json");
            EXPECT_EQ(e.JsonPath, c.Path);
            EXPECT_EQ(e.Message.rfind(c.Message, 0), 0u) << e.Message;
            EXPECT_NE(e.Message.find("longer than the 65536 allowed"), std::string::npos) << e.Message;
        }
    }
    // A fault in the text before it is the one reported.
    try {
        JsonText::Parse("{\"a\": tru, \"b\": " + quoted + "}", "t.json");
        FAIL() << "bad syntax was read";
    } catch (const DataError& e) {
        EXPECT_EQ(e.Message.find("a text of"), std::string::npos) << e.Message;
        EXPECT_NE(e.Message.find("line 1"), std::string::npos) << e.Message;
    }
}
