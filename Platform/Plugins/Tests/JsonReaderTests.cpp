/*
 * Checks JsonReader::Parse by flattening the tree it returns to one line of text and comparing
 * that line with the expected one. Most tests are tables of JsonCase rows handed to ExpectCases,
 * which parses each row, runs the result through JsonTreeText and checks whether an error was
 * reported. A failed parse and the JSON value null both come out as "null", so the fails column is
 * what tells them apart. The tests after the tables call Parse directly, for extreme nesting,
 * managed input, error wording and the collection types of the result.
 */
#include "Platform/Plugins/JsonReader.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using managed::Ref;
using plugins::JsonReader;

namespace {

// The tree as a text that shows each leaf's kind: i12 an Int64, d12.5 a Double, "..." a String (non-ASCII units
// as \uXXXX), true/false a Boolean, null; objects and arrays in their order.
std::string JsonTreeText(const Ref<managed::Object>& node)
{
    if (!node)
        return "null";
    // Each cast or unboxing that does not match the node's type gives an empty result, so control
    // falls through to the next kind.
    if (Ref<managed::String> text = managed::As<managed::String>(node))
    {
        std::string out = "\"";
        for (char16_t unit : text->GetChars())
        {
            if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\')
                out += static_cast<char>(unit);
            else
            {
                // A unit has 16 bits and so at most four hex digits: backslash, u, four digits and
                // the terminator take 7 of the 8 bytes.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
                out += escaped;
            }
        }
        return out + "\"";
    }
    if (Ref<managed::Hashtable> table = managed::As<managed::Hashtable>(node))
    {
        std::string out = "{";
        // The size is 1 only while the opening brace stands alone, so a comma precedes each entry
        // but the first. Keys go through JsonTreeText too and come out quoted and escaped like any
        // other text.
        for (const auto& entry : *table)
            out += (out.size() > 1 ? "," : "") + JsonTreeText(entry.key) + ":" + JsonTreeText(entry.value);
        return out + "}";
    }
    if (Ref<managed::ArrayList> list = managed::As<managed::ArrayList>(node))
    {
        std::string out = "[";
        for (const Ref<managed::Object>& item : *list)
            out += (out.size() > 1 ? "," : "") + JsonTreeText(item);
        return out + "]";
    }
    // The prefix keeps the two number kinds apart: without it the integer 12 and the double 12.0
    // would both print as 12.
    if (auto integer = managed::Unbox<int64_t>(node))
        return "i" + std::to_string(*integer);
    if (auto real = managed::Unbox<double>(node))
    {
        // Seventeen significant digits tell any two different doubles apart, which is why 0.1 is
        // expected as d0.10000000000000001. With sign, point and exponent the text stays well
        // under 40 characters.
        char text[40];
        std::snprintf(text, sizeof text, "d%.17g", *real);
        return text;
    }
    if (auto flag = managed::Unbox<bool>(node))
        return *flag ? "true" : "false";
    // No expected tree contains this text, so a leaf boxed as another type, such as a 32-bit
    // integer, fails its row.
    return "<other>";
}

// One row of a table, filled by position, so the order of the fields matters to each table below.
struct JsonCase
{
    const char* name;
    // A std::string rather than a pointer, so that a row can hold a zero byte by giving its
    // length.
    std::string text;
    // Not owned: the characters must live until ExpectCases returns.
    const char* tree;    // JsonTreeText of the result; "null" with fails set for unreadable text
    bool fails;
};

// Wraps inner in depth copies of open and close: Nested(3, "[", "1", "]") gives [[[1]]]. An empty
// close leaves the text unclosed.
std::string Nested(int depth, const char* open, const char* inner, const char* close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Uses EXPECT rather than ASSERT, so that one failing row does not hide the rows after it; the
// row's name goes into the message.
void ExpectCases(const std::vector<JsonCase>& cases)
{
    for (const JsonCase& c : cases)
    {
        // Starts non-empty, so a row that should succeed also proves that Parse clears an old
        // error.
        std::string error = "stale";
        Ref<managed::Object> tree = JsonReader::Parse(c.text, &error);
        EXPECT_EQ(JsonTreeText(tree), c.tree) << c.name;
        EXPECT_EQ(!error.empty(), c.fails) << c.name << ": " << error;
    }
}

} // namespace

// The keys c, a, b are deliberately unsorted: a table that sorted its keys would fail the first
// row. The bare rows show that the root need not be an object or array.
TEST(JsonReader, ReadsEachKindOfValue)
{
    ExpectCases({
        {"object in document order", R"({"c": 1, "a": 2, "b": 3})", R"({"c":i1,"a":i2,"b":i3})", false},
        {"nested containers", R"({"frames": {"x.png": {"frame": {"x": 0}}}, "list": [[], {}, [1, [2]]]})",
         R"({"frames":{"x.png":{"frame":{"x":i0}}},"list":[[],{},[i1,[i2]]]})", false},
        {"leaves", R"([true, false, null, "text", 0.5])", R"([true,false,null,"text",d0.5])", false},
        {"a bare value", " 42 ", "i42", false},
        {"a bare text", R"("a")", R"("a")", false},
        {"null itself", "null", "null", false},
        {"white space around", " \t\r\n{ \"k\" : [ ] }\n", R"({"k":[]})", false},
        {"a byte-order mark first", "\xEF\xBB\xBF{\"k\": 1}", R"({"k":i1})", false},
        {"an empty key", R"({"": 1})", R"({"":i1})", false},
    });
}

// The value is replaced inside the existing entry, so "a" still comes before "b" although its last
// value is read after it. Keys are compared within one object only, as the last row shows.
TEST(JsonReader, RepeatedKeyKeepsItsFirstPlaceAndTakesTheLastValue)
{
    ExpectCases({
        {"scalar replaced", R"({"a": 1, "b": 2, "a": 3})", R"({"a":i3,"b":i2})", false},
        {"container replaced by a scalar", R"({"a": {"x": [1]}, "b": 0, "a": "last"})", R"({"a":"last","b":i0})",
         false},
        {"three times", R"({"k": 1, "k": 2.5, "k": null})", R"({"k":null})", false},
        {"same key in two objects", R"([{"k": 1}, {"k": 2}])", R"([{"k":i1},{"k":i2}])", false},
    });
}

// The spelling decides the kind first: a fraction or an exponent makes a double even for a whole
// value, so 1e3 is d1000. Digits alone give an Int64 up to 9223372036854775807 and turn into a
// double one past it. The two ends of the double range differ: too large is an error, while too
// small rounds to a zero that keeps its sign. The last rows hold spellings that JSON does not
// allow.
TEST(JsonReader, NumbersWithoutFractionOrExponentThatFitAreInt64)
{
    ExpectCases({
        {"zero", "0", "i0", false},
        {"minus zero is an integer", "-0", "i0", false},
        {"minus zero with a fraction is a double", "-0.0", "d-0", false},
        {"an exponent makes a double", "1e3", "d1000", false},
        {"a capital exponent too", "1E3", "d1000", false},
        {"a fraction of zero makes a double", "12.0", "d12", false},
        {"largest Int64", "9223372036854775807", "i9223372036854775807", false},
        {"one past is a double", "9223372036854775808", "d9.2233720368547758e+18", false},
        {"smallest Int64", "-9223372036854775808", "i-9223372036854775808", false},
        {"one below is a double", "-9223372036854775809", "d-9.2233720368547758e+18", false},
        {"far past Int64", "123456789012345678901234567890", "d1.2345678901234568e+29", false},
        {"largest double", "1.7976931348623157e308", "d1.7976931348623157e+308", false},
        {"an integer of 309 digits overflows", std::string("1") + std::string(309, '0'), "null", true},
        {"past the largest double", "1e309", "null", true},
        {"negative past it", "-2e308", "null", true},
        {"just past the largest double", "1.8e308", "null", true},
        {"negative just past it", "-1.8e308", "null", true},
        {"huge exponent", "1e99999999999999999999", "null", true},
        {"smallest subnormal", "4.9406564584124654e-324", "d4.9406564584124654e-324", false},
        {"underflow is zero", "1e-400", "d0", false},
        {"negative underflow keeps its sign", "-1e-400", "d-0", false},
        {"underflow after zeros behind the point", "0.001e-322", "d0", false},
        {"underflow with digits before the point", "123.45e-500", "d0", false},
        {"correctly rounded", "0.1", "d0.10000000000000001", false},
        {"leading zero", "01", "null", true},
        {"plus sign", "+1", "null", true},
        {"bare point", ".5", "null", true},
        {"point without digits", "1.", "null", true},
        {"NaN", "NaN", "null", true},
        {"Infinity", "[Infinity]", "null", true},
        {"hexadecimal", "0x10", "null", true},
    });
}

// The raw bytes C3 A9, E2 82 AC and F0 9F 98 80 are U+00E9, U+20AC and U+1F600, the last becoming
// two units. Among the refused ones, C0 AF spells a slash in two bytes, ED A0 80 encodes the
// surrogate U+D800 and F4 90 80 80 would be U+110000. A zero is accepted as an escape, whereas a
// raw control character is not.
TEST(JsonReader, TextsDecodeEscapesAndRefuseBadUtf8)
{
    ExpectCases({
        {"simple escapes", R"("\"\\\/\b\f\n\r\t")", R"("\u0022\u005c/\u0008\u000c\u000a\u000d\u0009")", false},
        {"BMP escape", R"("\u00e9\u20AC")", R"("\u00e9\u20ac")", false},
        {"surrogate pair", R"("\ud83d\ude00")", R"("\ud83d\ude00")", false},
        {"escaped zero", R"("a\u0000b")", R"("a\u0000b")", false},
        {"raw UTF-8", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", R"("\u00e9\u20ac\ud83d\ude00")", false},
        {"UTF-8 in a key", "{\"\xC3\xA9\": 1}", R"({"\u00e9":i1})", false},
        {"lone high surrogate", R"("\ud83d")", "null", true},
        {"high surrogate then a letter", R"("\ud83dx")", "null", true},
        {"high surrogate then a high one", R"("\ud83d\ud83d")", "null", true},
        {"lone low surrogate", R"("\ude00")", "null", true},
        {"lone low surrogate in a key", R"({"\ude00": 1})", "null", true},
        {"short escape", R"("\u12")", "null", true},
        {"unknown escape", R"("\x41")", "null", true},
        {"raw control character", "\"a\tb\"", "null", true},
        {"unterminated", "\"abc", "null", true},
        {"stray continuation byte", "\"\x80\"", "null", true},
        {"truncated sequence", "\"\xC3\"", "null", true},
        {"overlong slash", "\"\xC0\xAF\"", "null", true},
        {"encoded surrogate", "\"\xED\xA0\x80\"", "null", true},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\"", "null", true},
        {"bad byte in a key", "{\"\xFF\": 1}", "null", true},
    });
}

// The rows with a zero byte pass an explicit length, since a plain literal would be cut at the
// zero and test something else. They require the reader to go by the length of the text and not to
// stop at a zero. Only one byte-order mark is skipped; a second one is refused.
TEST(JsonReader, MalformedTextIsNull)
{
    ExpectCases({
        {"empty text", "", "null", true},
        {"white space only", " \n\t", "null", true},
        {"byte-order mark only", "\xEF\xBB\xBF", "null", true},
        {"trailing garbage", R"({"a": 1} x)", "null", true},
        {"two values", "[] []", "null", true},
        {"a zero byte after the value", std::string("{\"a\": 1}\0{", 10), "null", true},
        {"a zero byte in white space", std::string("[1, \0 2]", 8), "null", true},
        {"a zero byte in a text", std::string("[\"a\0\"]", 6), "null", true},
        {"unclosed object", R"({"a": 1)", "null", true},
        {"unclosed array", "[1, 2", "null", true},
        {"trailing comma", "[1, 2,]", "null", true},
        {"trailing comma in an object", R"({"a": 1,})", "null", true},
        {"missing colon", R"({"a" 1})", "null", true},
        {"key not a text", "{1: 2}", "null", true},
        {"single quotes", "{'a': 1}", "null", true},
        {"comment", "[1 /* c */]", "null", true},
        {"capital TRUE", "TRUE", "null", true},
        {"mismatched brackets", "[1}", "null", true},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[]", "null", true},
    });
}

// Only containers count as levels: the number inside 64 arrays is accepted, but an empty object in
// the same place is level 65. The siblings row reaches 1 + 63 = 64 twice, so it passes only if
// closing a container gives its level back.
TEST(JsonReader, NestingStopsAtSixtyFourLevels)
{
    const std::string deepArrays = Nested(64, "[", "1", "]");
    const std::string deepObjects = Nested(64, "{\"k\":", "1", "}");
    // The c_str() pointers come from temporaries, which live until this whole call expression
    // ends. Moving the table into a variable of its own would leave them dangling.
    ExpectCases({
        {"64 arrays", deepArrays, Nested(64, "[", "i1", "]").c_str(), false},
        {"65 arrays", Nested(65, "[", "1", "]"), "null", true},
        {"64 objects", deepObjects, Nested(64, "{\"k\":", "i1", "}").c_str(), false},
        {"65 objects", Nested(65, "{\"k\":", "1", "}"), "null", true},
        {"63 levels around an empty array", Nested(63, "[", "[]", "]"), Nested(64, "[", "", "]").c_str(), false},
        {"64 levels around an empty object", Nested(64, "[", "{}", "]"), "null", true},
        {"too deep in a later member", "{\"ok\": 1, \"deep\": " + Nested(64, "[", "", "]") + "}", "null", true},
        {"siblings each 64 deep", "[" + Nested(63, "[", "", "]") + "," + Nested(63, "[", "", "]") + "]",
         ("[" + Nested(63, "[", "", "]") + "," + Nested(63, "[", "", "]") + "]").c_str(), false},
    });
}

// The reader holds no recursion and never builds the deep tree, whose release would recurse.
TEST(JsonReader, HundredThousandLevelsGiveNullWithoutExhaustingTheStack)
{
    for (const char* open : {"[", "{\"a\":"})
    {
        const std::string closed = Nested(100000, open, "0", open[0] == '[' ? "]" : "}");
        // Never closed, so this text is malformed in a second way as well.
        const std::string unclosed = Nested(100000, open, "", "");
        for (const std::string* text : {&closed, &unclosed})
        {
            std::string error;
            EXPECT_EQ(JsonReader::Parse(*text, &error).Get(), nullptr) << open;
            // The message has to mention the limit, which shows that the parse stopped at the
            // depth and did not run on to the missing brackets.
            EXPECT_NE(error.find("64"), std::string::npos) << error;
        }
    }
}

TEST(JsonReader, ReadsManagedTextAndClearsTheError)
{
    std::string error = "stale";
    Ref<managed::Object> tree =
        JsonReader::Parse(managed::String::FromUtf16(u"{\"n\u00e9\": [\"\U0001F600\", 7]}"), &error);
    EXPECT_EQ(JsonTreeText(tree), R"({"n\u00e9":["\ud83d\ude00",i7]})");
    EXPECT_EQ(error, "");

    // A null managed reference is answered like unreadable text: a null tree and an error.
    EXPECT_EQ(JsonReader::Parse(Ref<managed::String>(), &error).Get(), nullptr);
    EXPECT_NE(error, "");
    // An unpaired surrogate of the managed text reads as U+FFFD.
    const char16_t lone[] = {u'"', 0xD800, u'"', 0};
    EXPECT_EQ(JsonTreeText(JsonReader::Parse(managed::String::FromUtf16(lone))), R"("\ufffd")");
    // Without an error text the call only answers.
    EXPECT_EQ(JsonReader::Parse("[").Get(), nullptr);
}

TEST(JsonReader, ErrorNamesTheReasonAndTheByte)
{
    std::string error;
    // Bytes are counted from zero: [1, 2] takes 0 to 5, the space is 6 and the x is 7.
    JsonReader::Parse("[1, 2] x", &error);
    EXPECT_NE(error.find("byte 7"), std::string::npos) << error;
    JsonReader::Parse("[1, 1.8e308]", &error);
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // The doubled backslash hands the reader the six characters of the escape, a low surrogate
    // with no high one before it.
    JsonReader::Parse("[\"\\udc00\"]", &error);
    EXPECT_NE(error.find("surrogate"), std::string::npos) << error;
}

TEST(JsonReader, TreesAreManagedCollectionsWithStringKeys)
{
    Ref<managed::Hashtable> table = managed::As<managed::Hashtable>(JsonReader::Parse(R"({"w": 2, "list": [true]})"));
    // ASSERT, because the lines below dereference the table and could not go on with a null one.
    ASSERT_TRUE(table);
    // The lookup key is made here, so the entry has to be found by its text and not by a reference
    // taken from the tree.
    EXPECT_EQ(managed::Unbox<int64_t>(table->Get(managed::String::FromUtf8("w"))), 2);
    Ref<managed::ArrayList> list = managed::As<managed::ArrayList>(table->Get(managed::String::FromUtf8("list")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(managed::Unbox<bool>(list->GetItem(0)), true);
    EXPECT_EQ(table->Get(managed::String::FromUtf8("missing")).Get(), nullptr);
    EXPECT_EQ(table->GetClass()->GetName(), std::string("Hashtable"));
    EXPECT_EQ(list->GetClass()->GetName(), std::string("ArrayList"));
}
