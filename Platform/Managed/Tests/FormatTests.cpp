#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace managed;

namespace {

class Named : public Object
{
public:
    Ref<String> ToString() { return String::FromUtf8("named"); }
};
class Plain : public Object
{
};
enum class Side : int32_t
{
    Left = 1,
};

void DeclareClasses()
{
    static const bool declared = [] {
        Image& image = Image::Register("FormatTests");
        ClassBuilder<Named>(image, "Tests", "Named").Method<&Named::ToString>("ToString");
        ClassBuilder<Plain>(image, "Tests", "Plain");
        ClassBuilder<Side>(image, "Tests", "Side").EnumValue("Left", Side::Left);
        return true;
    }();
    (void)declared;
}

std::string Formatted(const char* format, const std::vector<Value>& args)
{
    return Format(String::FromUtf8(format).Get(), args)->ToUtf8();
}

// The class name of what formatting raised, empty when it raised nothing.
std::string Raised(const String* format, const std::vector<Value>& args)
{
    try
    {
        Format(format, args);
    }
    catch (const ThrownException& e)
    {
        return e.GetException()->GetClass()->GetFullName();
    }
    return "";
}

Value F(float v) { return Value::Float(v); }
Value D(double v) { return Value::Double(v); }
Value I(int32_t v) { return Value::Int32(v); }
Value O(Ref<Object> o) { return Value::FromObject(std::move(o)); }

} // namespace

TEST(ManagedFormat, FormatsItemsAsTheInvariantCultureDoes)
{
    DeclareClasses();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* format;
        std::vector<Value> args;
        std::string expected;
    } cases[] = {
        // One decimal per component; halves round away from zero on the decimal digits.
        {"({0:F1}, {1:F1}, {2:F1})", {F(1.f), F(2.5f), F(-3.25f)}, "(1.0, 2.5, -3.3)"},
        {"{0:F1} {1:F1} {2:f3}", {F(0.25f), F(0.05f), F(2.f / 3.f)}, "0.3 0.1 0.667"},
        // A Single is formatted from its 7 significant digits, a Double from its 15.
        {"{0:F10} {1}", {F(0.1f), D(0.1f)}, "0.1000000000 0.100000001490116"},
        {"{0:F1} {1:F1}", {F(123456789.f), F(1e10f)}, "123456800.0 10000000000.0"},
        {"{0:F1}", {F(std::numeric_limits<float>::max())}, "3402823" + std::string(32, '0') + ".0"},
        {"{0:F1}", {D(1e20)}, "100000000000000000000.0"},
        // Zero has no sign, nor has a negative value that rounds to zero.
        {"{0:F1} {1:F1} {2:F1} {3}", {F(-0.f), F(-0.01f), F(-0.06f), D(-0.0)}, "0.0 0.0 -0.1 0"},
        {"{0:F1} {1} {2:F2} {3:D}", {F(NAN), F(inf), D(-inf), F(NAN)}, "NaN Infinity -Infinity NaN"},
        // General: fixed point while the exponent is in (-5, precision).
        {"{0} {1} {2} {3}", {F(0.1f), F(1e8f), F(1234567.f), D(1.5e-5)}, "0.1 1E+08 1234567 1.5E-05"},
        {"{0} {1:G4} {2:g2} {3:G}", {D(0.0001), D(123.456), D(12345.0), I(-120)}, "0.0001 123.5 1.2e+04 -120"},
        // Integers.
        {"{0} {1:D5} {2:d} {3:F2}", {I(42), I(-42), I(0), I(5)}, "42 -00042 0 5.00"},
        {"{0:N0} {1:N} {2:n1}", {I(1234567), D(-1234.5), F(999.96f)}, "1,234,567 -1,234.50 1,000.0"},
        {"{0}", {Value::Int64(std::numeric_limits<int64_t>::min())}, "-9223372036854775808"},
        // Alignment pads with spaces; a negative width aligns left; a short width does nothing.
        {"[{0,5}][{0,-5}][{1,6:F1}][{2, 2 }]", {I(42), F(1.25f), O(String::FromUtf8("abc"))},
         "[   42][42   ][   1.3][abc]"},
        {"{{{0}}} }}{{", {I(7)}, "{7} }{"},
        {"no items", {}, "no items"},
        // Arguments that are no plain numbers: format specifiers apply to numbers only.
        {"{0:F2} {1:F1}|{2}|{3} {4}", {O(Box(2.5f)), O(String::FromUtf8("text")), Value(), Value::Boolean(true),
                                       O(Box(uint8_t(200)))},
         "2.50 text||True 200"},
        {"{0} {1} {2} {3}", {O(New<Named>()), O(New<Plain>()), O(Box(Side::Left)), O(New<Exception>("x"))},
         "named Tests.Plain Left System.Exception"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(c.format, c.args), c.expected) << c.format;
}

TEST(ManagedFormat, BadItemsRaiseFormatException)
{
    const char* bad[] = {
        "{", "}", "a}b", "{0", "{a}", "{ 0}", "{-1}", "{0,}", "{0,x}", "{0:F1", "{0:{}", "{2}",
        "{99999999}", "{0,99999999}", "{0:Q}", "{0:F123}", "{0:Fx}", "{1:D}",
    };
    const std::vector<Value> args = {Value::Int32(1), Value::Float(1.5f)};
    for (const char* format : bad)
        EXPECT_EQ(Raised(String::FromUtf8(format).Get(), args), "System.FormatException") << format;
    EXPECT_EQ(Raised(nullptr, args), "System.ArgumentNullException");
    EXPECT_EQ(Raised(String::FromUtf8("{0:Q}").Get(), {Value::FromObject(String::FromUtf8("s"))}), "");
}
