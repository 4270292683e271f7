/*
 * Expands composite format text such as "{0,8:F2}" into a managed string. Format walks the text
 * once, copies literal characters, parses each item and hands its argument to FormatArgument,
 * which chooses a path by the value's kind. Numbers are first reduced to a Decimal, so rounding,
 * grouping and exponent layout all work on decimal digits and share the same helpers. Errors leave
 * as managed exceptions, and the partly built text is then dropped.
 */
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace managed {

namespace {

// Index and alignment beyond this are refused: a bad format text must not ask for gigabytes.
constexpr int32_t kMaxItemNumber = 1000000;

[[noreturn]] void ThrowBadFormat()
{
    Raise(New<FormatException>("Input string was not in a correct format."));
}

[[noreturn]] void ThrowBadSpecifier()
{
    Raise(New<FormatException>("Format specifier was invalid."));
}

// A number as decimal digits: value = 0.d1d2d3... * 10^exponent; no digits for zero.
struct Decimal
{
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// Trailing zeros carry no value because the point stands before the first digit: "1200" with
// exponent 4 becomes "12" with exponent 4, still 1200. Zero ends up with no digits and exponent 0.
void TrimTrailingZeros(Decimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

Decimal FromInteger(int64_t value)
{
    Decimal d;
    d.negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t valid, whose magnitude does not
    // fit in the signed type.
    const uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (magnitude != 0)
    {
        // Trailing zeros stay in place here, since the D format prints these digits directly.
        d.digits = std::to_string(magnitude);
        d.exponent = static_cast<int>(d.digits.size());
    }
    return d;
}

// A finite float through its first significantDigits digits, correctly rounded from the binary value (7 for
// Single, 15 for Double): what the class library formats from.
Decimal FromFloating(double value, int significantDigits)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0.0)
        return d;
    char text[64];
    // Scientific form puts one digit before the point, hence the minus one. With 7 digits, 1234.5
    // prints as "1.234500e+03"; the loop collects "1234500", the exponent becomes 3 + 1 = 4, and
    // trimming leaves "12345".
    snprintf(text, sizeof(text), "%.*e", significantDigits - 1, std::fabs(value));
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    TrimTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the decimal digits.
void RoundTo(Decimal& d, int keep)
{
    // The first digit lies more than one place below the last one kept, so the value rounds to
    // zero. With one decimal, 0.004 has exponent -2 and gives keep = -1.
    if (keep < 0)
    {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    if (static_cast<size_t>(keep) >= d.digits.size())
        return;
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up)
    {
        int i = keep - 1;
        for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i)
            d.digits[static_cast<size_t>(i)] = '0';
        if (i >= 0)
            ++d.digits[static_cast<size_t>(i)];
        else
        {
            // The carry ran past the first digit, or keep was 0. For 9.96 to one decimal, "99"
            // turns into "00", then "100" with exponent 2, which is 10. For 0.06 to one decimal,
            // no digits are left and the result is "1" with exponent 0, which is 0.1.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    TrimTrailingZeros(d);
}

// Positions outside the stored digits read as '0'. This supplies trimmed zeros on the right and,
// through negative positions, the zeros between the point and the first digit.
char DigitAt(const Decimal& d, int position)
{
    return position >= 0 && static_cast<size_t>(position) < d.digits.size() ? d.digits[static_cast<size_t>(position)]
                                                                             : '0';
}

// Fixed point with `decimals` digits after the point; groups of three in the integer part for N.
std::string FixedText(Decimal d, int decimals, bool grouped)
{
    // The exponent counts the integer digits, so adding the decimals gives the number of digits to
    // keep. It may be negative for small values.
    RoundTo(d, d.exponent + decimals);
    std::string integer;
    for (int i = 0; i < d.exponent; ++i)
        integer.push_back(DigitAt(d, i));
    if (integer.empty())
        integer = "0";
    std::string text;
    if (grouped)
    {
        for (size_t i = 0; i < integer.size(); ++i)
        {
            // A comma goes in wherever the digits still to come are a multiple of three: "1234567"
            // gets one before i = 1 and i = 4, giving 1,234,567.
            if (i > 0 && (integer.size() - i) % 3 == 0)
                text.push_back(',');
            text.push_back(integer[i]);
        }
    }
    else
        text = integer;
    if (decimals > 0)
    {
        text.push_back('.');
        // For 0.05 with two decimals the exponent is -1, so positions -1 and 0 are read and give
        // "05".
        for (int i = 0; i < decimals; ++i)
            text.push_back(DigitAt(d, d.exponent + i));
    }
    // The sign only when a digit shown is not zero: -0 and negatives that round to zero read "0.0".
    return d.negative && !d.digits.empty() ? "-" + text : text;
}

// General: fixed point while the scientific exponent is in (-5, precision), else "d.dddE+XX".
std::string GeneralText(Decimal d, int precision, char exponentLetter)
{
    RoundTo(d, precision);
    if (d.digits.empty())
        return "0";
    const int scientific = d.exponent - 1;
    std::string text;
    // With precision 7, 0.0001 has scientific exponent -4 and stays fixed, while 0.00001 becomes
    // "1E-05". 12345678 rounds to seven digits with exponent 7 and becomes "1.234568E+07".
    if (scientific > -5 && scientific < precision)
    {
        // Just the digits past the integer part: 12.5 has three digits and exponent 2, so one
        // decimal. Trimmed 1200 would give a negative count, taken as none.
        const int decimals = static_cast<int>(d.digits.size()) - d.exponent;
        text = FixedText(d, decimals > 0 ? decimals : 0, false);
        return text;
    }
    text.push_back(d.digits[0]);
    if (d.digits.size() > 1)
        text += "." + d.digits.substr(1);
    char exponent[16];
    snprintf(exponent, sizeof(exponent), "%c%c%02d", exponentLetter, scientific < 0 ? '-' : '+',
             scientific < 0 ? -scientific : scientific);
    text += exponent;
    return d.negative ? "-" + text : text;
}

// One number under a standard format ("F1", "D3", "N", "G", ""); integer tells whether D is allowed.
std::string FormatNumber(const Decimal& d, bool integer, int defaultDigits, std::u16string_view format)
{
    char letter = 'G';
    int precision = -1;
    if (!format.empty())
    {
        letter = static_cast<char>(format[0]);
        // A letter and at most two digits, so the precision cannot pass 99. It stays -1 when no
        // digits follow, which lets each format choose its own default.
        if (format.size() > 3)
            ThrowBadSpecifier();
        for (size_t i = 1; i < format.size(); ++i)
        {
            if (format[i] < u'0' || format[i] > u'9')
                ThrowBadSpecifier();
            precision = (precision < 0 ? 0 : precision * 10) + (format[i] - u'0');
        }
    }
    switch (letter)
    {
    case 'F':
    case 'f': return FixedText(d, precision < 0 ? 2 : precision, false);
    case 'N':
    case 'n': return FixedText(d, precision < 0 ? 2 : precision, true);
    case 'G':
    case 'g':
    {
        int p = precision > 0 ? precision : defaultDigits;
        // Without a positive precision an integer keeps all its digits, and as the scientific
        // exponent is one less than their count it never turns to exponent form. With G2, 1234
        // does become "1.2E+03".
        if (integer && precision <= 0)
            p = d.digits.empty() ? 1 : d.exponent;
        return GeneralText(d, p, letter == 'g' ? 'e' : 'E');
    }
    case 'D':
    case 'd':
    {
        if (!integer)
            ThrowBadSpecifier();
        std::string digits = d.digits.empty() ? "0" : d.digits;  // an integer's digits are all there
        // Zeros pad the digits before the sign is added, so -5 under D3 reads "-005".
        if (precision > 0 && digits.size() < static_cast<size_t>(precision))
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        return d.negative ? "-" + digits : digits;
    }
    default: ThrowBadSpecifier();
    }
}

std::string FormatFloating(double value, int significantDigits, std::u16string_view format)
{
    // Handled before FromFloating, which can only take digits from a finite value; the specifier
    // is not even checked for these.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    return FormatNumber(FromFloating(value, significantDigits), false, significantDigits, format);
}

std::string EnumName(const Class* klass, int64_t value)
{
    // The first declared name wins when several share a value; a value without a name prints as
    // its number.
    for (const EnumValue& named : klass->GetEnumValues())
        if (named.value == value)
            return named.name;
    return std::to_string(value);
}

// A scalar value (plain or boxed) under format; klass is the box's class when boxed.
std::u16string FormatScalar(const Value& value, const Class* klass, std::u16string_view format)
{
    std::string text;
    switch (value.kind)
    {
    case ValueKind::Boolean: text = value.boolean ? "True" : "False"; break;
    case ValueKind::Int32:
    case ValueKind::Int64:
    {
        const int64_t n = value.kind == ValueKind::Int32 ? value.int32 : value.int64;
        // An enum ignores the specifier. Its name is found only through the box's class, so an
        // unboxed enum value prints as a number.
        text = klass && klass->IsEnum() ? EnumName(klass, n) : FormatNumber(FromInteger(n), true, 0, format);
        break;
    }
    // Seven digits hide the tail left by widening to double: 0.1f reads "0.1", not "0.100000001".
    case ValueKind::Float: text = FormatFloating(value.float32, 7, format); break;
    case ValueKind::Double: text = FormatFloating(value.float64, 15, format); break;
    default: break;
    }
    return std::u16string(text.begin(), text.end());
}

// A record through its ToString (the class's full name when it declares none); specifiers do not apply.
std::u16string FormatRecord(const Class* klass, void* record)
{
    Ref<String> text = RecordToString(klass, record);
    return text.Get() ? text->GetChars() : std::u16string();
}

// An object's text: a string itself, a box its value (a record box its record's ToString), otherwise its class's "ToString" (an exception it throws
// propagates), else its class's full name.
std::u16string FormatObject(Object* object, std::u16string_view format)
{
    if (!object)
        return std::u16string();
    if (const String* s = dynamic_cast<const String*>(object))
        return s->GetChars();
    const Class* klass = object->GetClass();
    if (const Value* boxed = GetBoxedValue(object))
    {
        // A character is itself, whatever the specifier (characters take no format).
        if (klass && klass == GetCoreClasses().char16 && boxed->kind == ValueKind::Int32)
            return std::u16string(1, static_cast<char16_t>(boxed->int32));
        return FormatScalar(*boxed, klass, format);
    }
    if (!klass)
        return std::u16string();
    if (void* record = GetBoxedRecordAddress(object))
        return FormatRecord(klass, record);
    if (const Method* toString = klass->FindMethod("ToString", 0, kMethodInstanceOnly))
    {
        Value result;
        Ref<Exception> exception;
        toString->Invoke(object, {}, &result, &exception);
        // Thrown directly instead of through Raise, which would overwrite the stack text the
        // exception already holds.
        if (exception.Get())
            throw ThrownException(std::move(exception));
        if (const String* s = dynamic_cast<const String*>(result.object.Get()))
            return s->GetChars();
        return std::u16string();
    }
    const std::string name = klass->GetFullName();
    return std::u16string(name.begin(), name.end());
}

std::u16string FormatArgument(const Value& arg, std::u16string_view format)
{
    switch (arg.kind)
    {
    case ValueKind::None: return std::u16string();
    case ValueKind::Object: return FormatObject(arg.object.Get(), format);
    case ValueKind::Record:
    {
        if (arg.recordClass)
            return FormatRecord(arg.recordClass, arg.record);
        return std::u16string();
    }
    default: return FormatScalar(arg, nullptr, format);
    }
}

// Reads a decimal number at text[i]; false when there is no digit or it passes kMaxItemNumber.
bool ReadNumber(std::u16string_view text, size_t& i, int32_t& number)
{
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
        return false;
    number = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        number = number * 10 + (text[i] - u'0');
        // Testing after each digit keeps the number from overflowing, as it is below the limit
        // before every multiplication. The limit itself is refused too, so 999999 is the largest
        // accepted.
        if (number >= kMaxItemNumber)
            return false;
    }
    return true;
}

void SkipSpaces(std::u16string_view text, size_t& i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
}

} // namespace

Ref<String> Format(const String* format, std::span<const Value> args)
{
    if (!format)
        Raise(New<ArgumentNullException>("Value cannot be null. Parameter name: format"));
    const std::u16string_view text = format->GetChars();
    std::u16string out;
    out.reserve(text.size() + 8 * args.size());
    size_t i = 0;
    while (i < text.size())
    {
        const char16_t c = text[i++];
        if (c == u'}')
        {
            // The index already stands past c, so this looks at the next character. A doubled
            // brace yields one; a lone closing brace outside an item is an error.
            if (i < text.size() && text[i] == u'}')
            {
                out.push_back(u'}');
                ++i;
                continue;
            }
            ThrowBadFormat();
        }
        if (c != u'{')
        {
            out.push_back(c);
            continue;
        }
        if (i < text.size() && text[i] == u'{')
        {
            out.push_back(u'{');
            ++i;
            continue;
        }
        // {index[,alignment][:format]}
        int32_t index = 0;
        if (!ReadNumber(text, i, index))
            ThrowBadFormat();
        // Spaces may follow the index, as in "{0 ,5}", but not precede it: "{ 0}" fails in
        // ReadNumber.
        SkipSpaces(text, i);
        int32_t width = 0;
        bool leftAligned = false;
        if (i < text.size() && text[i] == u',')
        {
            ++i;
            SkipSpaces(text, i);
            if (i < text.size() && text[i] == u'-')
            {
                leftAligned = true;
                ++i;
            }
            if (!ReadNumber(text, i, width))
                ThrowBadFormat();
            SkipSpaces(text, i);
        }
        std::u16string_view itemFormat;
        if (i < text.size() && text[i] == u':')
        {
            const size_t start = ++i;
            // An opening brace also ends the scan, so one inside the specifier fails the check for
            // '}' below. The view points into the format string's own characters.
            while (i < text.size() && text[i] != u'}' && text[i] != u'{')
                ++i;
            itemFormat = text.substr(start, i - start);
        }
        if (i >= text.size() || text[i] != u'}')
            ThrowBadFormat();
        ++i;
        // Tested once the whole item has parsed, so malformed syntax is reported ahead of a
        // missing argument.
        if (static_cast<size_t>(index) >= args.size())
            Raise(New<FormatException>(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument list."));
        const std::u16string item = FormatArgument(args[static_cast<size_t>(index)], itemFormat);
        // The comparison keeps the unsigned subtraction from wrapping. The width is a minimum:
        // "abc" in width 5 gets two spaces, and longer text is not cut.
        const size_t pad = item.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - item.size() : 0;
        if (!leftAligned)
            out.append(pad, u' ');
        out += item;
        if (leftAligned)
            out.append(pad, u' ');
    }
    return String::FromUtf16(out);
}

} // namespace managed
