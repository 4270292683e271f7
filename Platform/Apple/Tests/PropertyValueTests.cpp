/*
 * Pins down how property values convert between number types and pass through two JSON forms. The
 * typed form wraps a number in a one-member object keyed by its type encoding, as in {"i": 3}; the
 * plain form takes ordinary JSON. The tests build values with the static makers, write and read
 * them back, or feed JSON text straight to a reader and look at the error. A refused read must
 * also leave the output an empty dictionary.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include "Platform/Apple/PropertyValue.h"

using apple::PropertyValue;

// Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
// that returns one. After a failure the caller therefore goes on with whatever the reader left in
// the result.
static PropertyValue RoundTrip(const PropertyValue& domain)
{
    std::string bytes, error;
    EXPECT_TRUE(apple::WriteTypedPropertyList(domain, bytes, error)) << error;
    PropertyValue back;
    EXPECT_TRUE(apple::ReadTypedPropertyList(bytes.data(), bytes.size(), back, error)) << error << "\n" << bytes;
    return back;
}

TEST(PropertyValue, TypedFormKeepsEveryEncodingAndValueExactly)
{
    // The smallest positive float, about 1.4e-45; a conversion that flushes small magnitudes to
    // zero would lose it.
    const float tiny = std::numeric_limits<float>::denorm_min();
    // The entries sit at edges: the ends of the integer ranges, NaN and infinity, for which JSON
    // has no number, text that needs escaping, and an empty key. "nested" has a member named like
    // the encoding "i", but with two members it must come back as a dictionary.
    PropertyValue::Dictionary entries = {
        {"bool", PropertyValue::Bool(true)},
        {"char", PropertyValue::Integer(PropertyValue::kChar, -128)},
        {"int", PropertyValue::Integer(PropertyValue::kInt, INT32_MIN)},
        {"long", PropertyValue::Integer(PropertyValue::kLongLong, INT64_MAX)},
        {"longMin", PropertyValue::Integer(PropertyValue::kLongLong, INT64_MIN)},
        {"tenth", PropertyValue::Real(PropertyValue::kFloat, 0.1f)},
        {"tiny", PropertyValue::Real(PropertyValue::kFloat, tiny)},
        {"floatMax", PropertyValue::Real(PropertyValue::kFloat, std::numeric_limits<float>::max())},
        {"negativeZero", PropertyValue::Real(PropertyValue::kFloat, -0.0f)},
        {"double", PropertyValue::Real(PropertyValue::kDouble, 0.1)},
        {"nan", PropertyValue::Real(PropertyValue::kFloat, std::numeric_limits<float>::quiet_NaN())},
        {"infinity", PropertyValue::Real(PropertyValue::kDouble, -std::numeric_limits<double>::infinity())},
        {"text", PropertyValue::Text("h\xC3\xA9llo \"quoted\"\n\\ \x01")},
        {"", PropertyValue::Text("")},
        {"list", PropertyValue::MakeArray({PropertyValue::Text("en"), PropertyValue::Integer(PropertyValue::kInt, 3)})},
        {"nested", PropertyValue::MakeDictionary({{"a", PropertyValue::Bool(false)}, {"i", PropertyValue::Text("x")}})},
    };
    const PropertyValue domain = PropertyValue::MakeDictionary(entries);
    const PropertyValue back = RoundTrip(domain);
    // The dictionary holds a NaN, so this passes only if PropertyValue equality counts two NaNs as
    // equal, unlike == on floats.
    EXPECT_EQ(domain, back);
    EXPECT_STREQ("q", back.Find("long")->GetObjCType());
    // A Bool shares the encoding "c" with a char, so the encoding alone does not tell them apart.
    EXPECT_STREQ("c", back.Find("bool")->GetObjCType());
    EXPECT_EQ(0.1f, back.Find("tenth")->GetFloatValue());
    EXPECT_EQ(tiny, back.Find("tiny")->GetFloatValue());
    // -0.0f == 0.0f holds in C++, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(back.Find("negativeZero")->GetFloatValue()));
    EXPECT_TRUE(std::isnan(back.Find("nan")->GetDoubleValue()));
}

TEST(PropertyValue, NumbersReadAsEachType)
{
    const PropertyValue big = PropertyValue::Integer(PropertyValue::kLongLong, (INT64_C(1) << 32) + 5);
    EXPECT_EQ(5, big.GetIntValue()); // cut to 32 bits
    // The low 32 bits are all ones, which read as -1 in a signed int.
    EXPECT_EQ(-1, PropertyValue::Integer(PropertyValue::kLongLong, INT64_C(0xFFFFFFFF)).GetIntValue());
    // 200 - 256 = -56.
    EXPECT_EQ(-56, PropertyValue::Integer(PropertyValue::kChar, 200).GetIntValue()); // a char keeps 8 bits
    // Reals are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(2, PropertyValue::Real(PropertyValue::kDouble, 2.9).GetIntValue());
    EXPECT_EQ(-2, PropertyValue::Real(PropertyValue::kDouble, -2.9).GetIntValue());
    EXPECT_TRUE(PropertyValue::Bool(true).GetBoolValue());
    // Text has no number encoding, and the result is an empty string rather than null.
    EXPECT_STREQ("", PropertyValue::Text("7").GetObjCType());
}

TEST(PropertyValue, PlainFormReadsJsonTypes)
{
    const std::string json = R"({"UIStatusBarHidden": true, "Style": 2, "Big": 9007199254740993, "Scale": 0.5,
                                 "UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"],
                                 "Nested": {"i": 7}})";
    PropertyValue info;
    std::string error;
    // ASSERT stops the test here, since the lines below dereference what Find returns.
    ASSERT_TRUE(apple::ReadPlainPropertyList(json.data(), json.size(), info, error)) << error;
    EXPECT_STREQ("c", info.Find("UIStatusBarHidden")->GetObjCType());
    EXPECT_TRUE(info.Find("UIStatusBarHidden")->GetBoolValue());
    // A whole JSON number becomes a 64-bit integer; one with a fraction, such as 0.5, becomes a
    // double.
    EXPECT_STREQ("q", info.Find("Style")->GetObjCType());
    // This is 2^53 + 1, which a double cannot hold, so an integer that passed through a double
    // would come back as 9007199254740992.
    EXPECT_EQ(INT64_C(9007199254740993), info.Find("Big")->GetLongLongValue());
    EXPECT_STREQ("d", info.Find("Scale")->GetObjCType());
    EXPECT_EQ("UIInterfaceOrientationPortrait", info.Find("UISupportedInterfaceOrientations")->GetArray()[0].GetText());
    // Plain objects are dictionaries, whatever their keys.
    EXPECT_TRUE(info.Find("Nested")->IsDictionary());
}

TEST(PropertyValue, DamagedInputsAreRefusedWithAReason)
{
    // The reason is only a fragment searched for in the error, so the message around it may
    // change.
    struct Case { bool typed; std::string json; const char* reason; };
    // Seventy arrays inside each other, past the 64 levels named in the expected message.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    const Case cases[] = {
        {true, R"({"a": 1})", "no type encoding"},
        {true, R"({"c": 1})", "no type encoding"}, // the top level is the domain, never a number
        {true, R"(7)", "top level"},
        {true, R"({"a": true})", "no type encoding"},
        {true, R"({"a": {"c": 200}})", "does not fit"},
        {true, R"({"a": {"i": 1.5}})", "does not fit"},
        {true, R"({"a": {"i": 2147483648}})", "does not fit"},
        {true, R"({"a": {"q": 9223372036854775808}})", "does not fit"},
        {true, R"({"a": {"f": 1e39}})", "does not fit"},
        {true, R"({"a": {"i": 1, "q": 2}})", "one member"},
        {true, R"({"a": {"x": 1}})", "no type encoding"},
        {true, R"({"a": {"f": "NaNa"}})", "holds no number"},
        {true, R"({"a": {"i": {"i": 1}}})", "holds no number"},
        {true, R"({"a": [1]})", "no type encoding"},
        {true, R"({"a": "x", "a": "y"})", "twice"},
        {false, R"({"a": null})", "null"},
        {false, R"({"a": 99999999999999999999})", "out of range"},
        {false, R"(["a"])", "top level"},
        {false, R"("a")", "top level"},
        {false, R"({"a": 1} {})", "not JSON"},
        {false, R"({"a": )", "not JSON"},
        {false, "", "not JSON"},
        {false, "{\"a\": \"\xC3\x28\"}", "not JSON"},
        {false, R"({"a": "\uDC00"})", "not well-formed UTF-8"},
        {true, R"({"\uDC00": "a"})", "not well-formed UTF-8"},
        {false, "{\"a\": " + deep + "}", "deeper than 64"},
    };
    for (const Case& c : cases)
    {
        // Starts with an entry so that the last check can tell a cleared output from an untouched
        // one.
        PropertyValue out = PropertyValue::MakeDictionary({{"left", PropertyValue::Text("over")}});
        std::string error;
        const bool read = c.typed ? apple::ReadTypedPropertyList(c.json.data(), c.json.size(), out, error)
                                  : apple::ReadPlainPropertyList(c.json.data(), c.json.size(), out, error);
        EXPECT_FALSE(read) << c.json;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.json << ": " << error;
        EXPECT_EQ(PropertyValue::MakeDictionary(), out) << c.json;
    }
}

TEST(PropertyValue, WriterRefusesWhatCouldNotReadBack)
{
    std::string bytes, error;
    // A dictionary whose only member is "f" has the shape of a wrapped float, so reading it back
    // would give a NaN instead of the text.
    const PropertyValue lookalike = PropertyValue::MakeDictionary(
        {{"a", PropertyValue::MakeDictionary({{"f", PropertyValue::Text("NaN")}})}});
    EXPECT_FALSE(apple::WriteTypedPropertyList(lookalike, bytes, error));
    EXPECT_NE(std::string::npos, error.find("cannot be told from a number")) << error;
    const PropertyValue badText = PropertyValue::MakeDictionary({{"a", PropertyValue::Text("\xFF")}});
    EXPECT_FALSE(apple::WriteTypedPropertyList(badText, bytes, error));
    // 0xC0 0x80 is an overlong form of U+0000, so keys are held to the same UTF-8 rules as text.
    const PropertyValue badKey = PropertyValue::MakeDictionary({{"\xC0\x80", PropertyValue::Text("a")}});
    EXPECT_FALSE(apple::WriteTypedPropertyList(badKey, bytes, error));
    // The top level must be a dictionary for the writer, as it must for the readers.
    EXPECT_FALSE(apple::WriteTypedPropertyList(PropertyValue::Text("a"), bytes, error));
}
