/*
 * Tests the conversion of managed strings to Int32, Double, Single, Boolean and hexadecimal Int32.
 * Each table runs its texts through both forms: Parse, which raises an exception, and TryParse,
 * which returns false and resets its output. RaisedName gives the name of the raised exception
 * class, or an empty string if none was raised, so one column describes success and failure for
 * both forms. The last tests cover null strings and the overflow exception class itself.
 */
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Parse.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace managed;

namespace {

using testsupport::RaisedName;

constexpr const char* kFormat = "System.FormatException";
constexpr const char* kOverflow = "System.OverflowException";
constexpr const char* kNull = "System.ArgumentNullException";

std::string Shown(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
    return out;
}

// Compares representations because == treats 0.0 and -0.0 as equal, and the tables distinguish
// them. NaN needs its own check, as its bit pattern can vary.
template <class T>
bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(ManagedParse, Int32TakesSignedDecimalDigitsWithWhiteSpaceAround)
{
    // An empty raised means that the text must parse. In failing rows value is 0, which is what
    // TryParse must leave in its output.
    struct Case { std::u16string_view text; int32_t value; const char* raised; };
    // Texts containing NUL pass their length explicitly, since a view built from a plain literal
    // would stop at the first one. Trailing NULs are accepted, also after white space, but white
    // space after a NUL is a format error.
    const Case cases[] = {
        {u"12", 12, ""},
        {u" -12 ", -12, ""},
        {u"+7", 7, ""},
        {u"\t\n42\r\v\f", 42, ""},
        {u"0000000000000000000012", 12, ""},
        {u"-0", 0, ""},
        {u"2147483647", INT32_MAX, ""},
        {u"-2147483648", INT32_MIN, ""},
        {std::u16string_view(u"12\0\0", 4), 12, ""},
        {std::u16string_view(u"12 \0", 4), 12, ""},
        {u"2147483648", 0, kOverflow},
        {u"-2147483649", 0, kOverflow},
        {u"99999999999999999999999", 0, kOverflow},
        // A malformed text is a format error before its digits could overflow.
        {u"99999999999x", 0, kFormat},
        {u"", 0, kFormat},
        {u"   ", 0, kFormat},
        {u"-", 0, kFormat},
        {u"+-1", 0, kFormat},
        {u"- 1", 0, kFormat},
        {u"1 2", 0, kFormat},
        {u"12.0", 0, kFormat},
        {u"12.5", 0, kFormat},
        {u"1,000", 0, kFormat},
        {u"1e3", 0, kFormat},
        {u"0x10", 0, kFormat},
        {std::u16string_view(u"12\0 ", 4), 0, kFormat},
        // Only ASCII digits and the number styles' white space.
        {u"\u00A012", 0, kFormat},
        {u"\uFF11\uFF12", 0, kFormat},
        {u"\u0661", 0, kFormat},
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no row expects, so a parse that stored nothing would be noticed.
        int32_t parsed = -1;
        EXPECT_EQ(RaisedName([&] { parsed = ParseInt32(String::FromUtf16(c.text)); }), c.raised) << Shown(c.text);
        if (!*c.raised)
            EXPECT_EQ(parsed, c.value) << Shown(c.text);
        int32_t tried = -1;
        EXPECT_EQ(TryParseInt32(String::FromUtf16(c.text), tried), !*c.raised) << Shown(c.text);
        // Checked for failing rows too: the -1 must have been replaced with 0.
        EXPECT_EQ(tried, c.value) << Shown(c.text);
    }
}

TEST(ManagedParse, FloatingPointTakesPointExponentAndGroupSeparators)
{
    struct Case { std::u16string_view text; double value; const char* raised; };
    // Group separators are not checked for position within the whole part, so "1,,2" gives 12, but
    // one before the first digit or after the point is a format error. Too small a result becomes
    // zero and keeps its sign, while too large a one overflows. The special names are matched by
    // exact case, and "+Infinity" is refused.
    const Case cases[] = {
        {u"0.5", 0.5, ""},
        {u" -1.25e2 ", -125.0, ""},
        {u"12", 12.0, ""},
        {u"12.0", 12.0, ""},
        {u".5", 0.5, ""},
        {u"5.", 5.0, ""},
        {u"+.5e1", 5.0, ""},
        {u"1E-2", 0.01, ""},
        {u"0.1", 0.1, ""},
        {u"1,000.5", 1000.5, ""},
        {u"1,,2", 12.0, ""},
        {u"123456789012345678901234567890", 1.2345678901234568e29, ""},
        {u"1e-400", 0.0, ""},
        {u"-1e-400", -0.0, ""},
        {u"1e-99999999999999999999", 0.0, ""},
        {u"0e99999999", 0.0, ""},
        {u"4.9e-324", 4.9e-324, ""},
        {u"NaN", std::numeric_limits<double>::quiet_NaN(), ""},
        {u" Infinity\u00A0", kInf, ""},
        {u"-Infinity", -kInf, ""},
        {u"1e400", 0, kOverflow},
        {u"-1e99999999999999999999", 0, kOverflow},
        {u",5", 0, kFormat},
        {u"1.5,2", 0, kFormat},
        {u".", 0, kFormat},
        {u"1e", 0, kFormat},
        {u"1e+", 0, kFormat},
        {u"1.5.2", 0, kFormat},
        {u"e5", 0, kFormat},
        {u"nan", 0, kFormat},
        {u"infinity", 0, kFormat},
        {u"Inf", 0, kFormat},
        {u"+Infinity", 0, kFormat},
        {u"0x1p3", 0, kFormat},
        {u"", 0, kFormat},
    };
    for (const Case& c : cases)
    {
        double parsed = -1;
        EXPECT_EQ(RaisedName([&] { parsed = ParseDouble(String::FromUtf16(c.text)); }), c.raised) << Shown(c.text);
        double tried = -1;
        EXPECT_EQ(TryParseDouble(c.text, tried), !*c.raised) << Shown(c.text);
        if (!*c.raised)
        {
            // Bits are compared first so that "-1e-400" must give -0.0 and not 0.0; the isnan pair
            // admits the NaN row, whatever its bit pattern.
            EXPECT_TRUE(SameBits(parsed, c.value) || (std::isnan(parsed) && std::isnan(c.value)))
                << Shown(c.text) << " gave " << parsed;
            // TryParse is held to the result of Parse, so the two forms cannot differ even in the
            // last bit.
            EXPECT_TRUE(SameBits(tried, parsed) || std::isnan(tried)) << Shown(c.text);
        }
        else
            EXPECT_EQ(tried, 0.0) << Shown(c.text);
    }
}

TEST(ManagedParse, SingleIsTheDoubleRoundedAndOverflowsPastItsRange)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case { std::u16string_view text; float value; const char* raised; };
    // Rounding decides the upper limit: 3.40282356e38 still rounds to the largest Single, while
    // 3.4028236e38 lies beyond the midpoint and overflows. At the lower end 1e-50 is an ordinary
    // value for a Double but becomes zero as a Single, with the sign kept.
    const Case cases[] = {
        {u"0.1", 0.1f, ""},
        {u"0.5", 0.5f, ""},
        {u"3.4028235e38", kMax, ""},
        // Beyond the largest Single but below the midpoint to 2^128: rounds down to it.
        {u"3.40282356e38", kMax, ""},
        {u"-3.40282356e38", -kMax, ""},
        {u"3.4028236e38", 0, kOverflow},
        {u"1e39", 0, kOverflow},
        {u"1e400", 0, kOverflow},
        {u"1e-50", 0.0f, ""},
        {u"-1e-50", -0.0f, ""},
        // 1 + 2^-24 + 10^-28: to a Double it is the tie 1 + 2^-24, which goes to the even Single 1. Rounded
        // straight to a Single it would be the next one up.
        {u"1.0000000596046447753906250001", 1.0f, ""},
        {u"-Infinity", -std::numeric_limits<float>::infinity(), ""},
        {u"1,5", 15.0f, ""},
        {u"abc", 0, kFormat},
    };
    for (const Case& c : cases)
    {
        float parsed = -1;
        EXPECT_EQ(RaisedName([&] { parsed = ParseSingle(String::FromUtf16(c.text)); }), c.raised) << Shown(c.text);
        float tried = -1;
        EXPECT_EQ(TryParseSingle(c.text, tried), !*c.raised) << Shown(c.text);
        if (!*c.raised)
        {
            // There is no isnan alternative here, as the table has no NaN row; the line after the
            // loop covers that text.
            EXPECT_TRUE(SameBits(parsed, c.value)) << Shown(c.text) << " gave " << parsed;
            EXPECT_TRUE(SameBits(tried, c.value)) << Shown(c.text);
        }
        else
            EXPECT_EQ(tried, 0.0f) << Shown(c.text);
    }
    EXPECT_TRUE(std::isnan(ParseSingle(u"NaN")));
}

TEST(ManagedParse, BooleanTakesTheWordsInAnyCase)
{
    struct Case { std::u16string_view text; bool value; bool ok; };
    // The words may have white space or NULs on both sides but not inside, and numbers do not
    // count as words. Failing rows hold false, the value TryParse must leave behind.
    const Case cases[] = {
        {u"True", true, true},
        {u"false", false, true},
        {u"TRUE", true, true},
        {u"fAlSe", false, true},
        {u"  true\t", true, true},
        {std::u16string_view(u"\0true\0", 6), true, true},
        {u"\u00A0False\u3000", false, true},
        {u"yes", false, false},
        {u"1", false, false},
        {u"0", false, false},
        {u"", false, false},
        {u"tru e", false, false},
        {u"true false", false, false},
        {u"truee", false, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so a parse that stored nothing would fail
        // the comparison.
        bool parsed = !c.value;
        EXPECT_EQ(RaisedName([&] { parsed = ParseBoolean(String::FromUtf16(c.text)); }), c.ok ? "" : kFormat)
            << Shown(c.text);
        if (c.ok)
            EXPECT_EQ(parsed, c.value) << Shown(c.text);
        // Starts as true so that a failing text has to reset it to false.
        bool tried = true;
        EXPECT_EQ(TryParseBoolean(c.text, tried), c.ok) << Shown(c.text);
        EXPECT_EQ(tried, c.value) << Shown(c.text);
    }
}

TEST(ManagedParse, HexInt32TakesUnsignedHexDigitsWithWhiteSpaceAround)
{
    struct Case { std::u16string_view text; int32_t value; const char* raised; };
    // Signs and prefixes are refused, so a negative result comes only from the top bit. The limit
    // is 32 bits: "FFFFFFFF" still fits and reads as -1, while "100000000" has nine significant
    // digits and overflows.
    const Case cases[] = {
        {u"FF0000", 0xFF0000, ""},
        {u"ff", 255, ""},
        {u"aBcDeF", 0xABCDEF, ""},
        {u" \t1f\r\n", 0x1F, ""},
        {u"7FFFFFFF", INT32_MAX, ""},
        // The 32 bits as written: the top bit set reads negative.
        {u"FFFFFFFF", -1, ""},
        {u"80000000", INT32_MIN, ""},
        // Leading zeros do not count against the eight digits.
        {u"0000000000fff", 0xFFF, ""},
        {std::u16string_view(u"10\0\0", 4), 16, ""},
        {u"100000000", 0, kOverflow},
        {u"123456789", 0, kOverflow},
        // A malformed text is a format error even past 32 bits.
        {u"123456789x", 0, kFormat},
        {u"", 0, kFormat},
        {u"  ", 0, kFormat},
        {u"-1", 0, kFormat},
        {u"+1", 0, kFormat},
        {u"0x10", 0, kFormat},
        {u"#10", 0, kFormat},
        {u"1 0", 0, kFormat},
        {u"fg", 0, kFormat},
        {u"\uFF21", 0, kFormat},
    };
    for (const Case& c : cases)
    {
        int32_t parsed = -1;
        EXPECT_EQ(RaisedName([&] { parsed = ParseHexInt32(String::FromUtf16(c.text)); }), c.raised) << Shown(c.text);
        if (!*c.raised)
            EXPECT_EQ(parsed, c.value) << Shown(c.text);
        int32_t tried = -1;
        EXPECT_EQ(TryParseHexInt32(c.text, tried), !*c.raised) << Shown(c.text);
        EXPECT_EQ(tried, c.value) << Shown(c.text);
    }
    // Set to 5 so that the 0 checked at the end shows that a null string resets the output as
    // well.
    int32_t none = 5;
    EXPECT_EQ(RaisedName([] { ParseHexInt32(Ref<String>()); }), kNull);
    EXPECT_FALSE(TryParseHexInt32(Ref<String>(), none));
    EXPECT_EQ(none, 0);
}

TEST(ManagedParse, NullRaisesOnParseAndFailsTryParse)
{
    const Ref<String> none;
    EXPECT_EQ(RaisedName([&] { ParseInt32(none); }), kNull);
    EXPECT_EQ(RaisedName([&] { ParseSingle(none); }), kNull);
    EXPECT_EQ(RaisedName([&] { ParseDouble(none); }), kNull);
    EXPECT_EQ(RaisedName([&] { ParseBoolean(none); }), kNull);
    // The outputs start with values other than zero or false, so the checks below prove that each
    // TryParse wrote to its output on failure.
    int32_t i = 5;
    float f = 5;
    double d = 5;
    bool b = true;
    EXPECT_FALSE(TryParseInt32(none, i));
    EXPECT_FALSE(TryParseSingle(none, f));
    EXPECT_FALSE(TryParseDouble(none, d));
    EXPECT_FALSE(TryParseBoolean(none, b));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(d, 0.0);
    EXPECT_FALSE(b);
}

TEST(ManagedParse, OverflowIsAnArithmeticExceptionOfTheCoreLibrary)
{
    Class* overflow = FindExceptionClass("System", "OverflowException");
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow, ClassOf<OverflowException>());
    // The parent matters to handlers: code that catches ArithmeticException also receives this
    // overflow.
    EXPECT_EQ(overflow->GetParent(), FindExceptionClass("System", "ArithmeticException"));
    try
    {
        // 4294967296 is 2^32, whose low 32 bits are all zero, so a parser that merely wrapped
        // around would return 0 without complaint.
        ParseInt32(u"4294967296");
        // Reached only if the parse returned normally; without it the test would pass when nothing
        // is raised.
        ADD_FAILURE() << "no exception";
    }
    catch (const ThrownException& e)
    {
        EXPECT_EQ(e.GetException()->GetMessageUtf8(), "Value was either too large or too small for an Int32.");
    }
}
