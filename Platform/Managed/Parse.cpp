/*
 * Turns UTF-16 text into integers, floating-point numbers and Booleans, in forms that raise and
 * forms that return false. The Text functions do the work: they fill a result and report an
 * outcome, which ParseOrRaise turns into a value or an exception and the Try forms into a bool.
 * Decimal integers and floating-point text share ParseScanNumber, which takes the text apart
 * without computing a value. The overloads for string references deal with null, then pass a view
 * on. The exception classes that overflow needs are declared last.
 */
#include "Platform/Managed/Parse.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace managed {

namespace {

constexpr const char* kParseBadFormat = "Input string was not in a correct format.";

// Keeps malformed text apart from well-formed text whose value does not fit, so the raising forms
// can choose the exception.
enum class ParseOutcome
{
    Ok,
    Format,
    Overflow,
};

// The white space number styles allow: not the wider set of String.IsWhiteSpace.
bool ParseIsNumberWhite(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

bool ParseIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A number's text taken apart: sign, its digits as written (the decimal point and group separators left out),
// how many of them follow the point, and the exponent.
struct ParsedNumber
{
    bool negative = false;
    // For "1,234.50e2" the digits are "123450", with 2 fraction digits and exponent 2; the value
    // is the digits times ten to the power of exponent minus fractionDigits.
    std::string digits;
    int64_t fractionDigits = 0;
    int64_t exponent = 0;
};

// Returns true only when the whole text is used up. Digits and counts are added to out, so it must
// come in fresh, and a false return can leave it partly filled. Without floating, a point, comma
// or exponent is trailing text and fails.
bool ParseScanNumber(std::u16string_view s, bool floating, ParsedNumber& out)
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && ParseIsNumberWhite(s[i]))
        ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        out.negative = s[i++] == u'-';
    bool point = false;
    // Group sizes are not checked: "1,2,3" scans as 123. A second point, or a comma after the
    // point, ends the loop and fails as trailing text.
    for (; i < n; ++i)
    {
        const char16_t c = s[i];
        if (ParseIsDigit(c))
        {
            out.digits.push_back(static_cast<char>(c));
            if (point)
                ++out.fractionDigits;
        }
        else if (floating && c == u'.' && !point)
            point = true;
        else if (floating && c == u',' && !point && !out.digits.empty())
            continue;
        else
            break;
    }
    // Rejects empty text, a lone sign and a lone point. One digit on either side of the point is
    // enough, so "5." and ".5" pass.
    if (out.digits.empty())
        return false;
    if (floating && i < n && (s[i] == u'e' || s[i] == u'E'))
    {
        // Only an exponent with digits is one; "1e" stops before the 'e', which then fails as trailing text.
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            negativeExponent = s[j++] == u'-';
        if (j < n && ParseIsDigit(s[j]))
        {
            int64_t exponent = 0;
            // The cap keeps a long exponent from overflowing: the largest intermediate value is
            // 10,000,000,009. The loop still steps over all the digits, so that i can move past
            // them.
            for (; j < n && ParseIsDigit(s[j]); ++j)
                exponent = std::min<int64_t>(exponent * 10 + (s[j] - u'0'), 1'000'000'000);
            out.exponent = negativeExponent ? -exponent : exponent;
            i = j;
        }
    }
    while (i < n && ParseIsNumberWhite(s[i]))
        ++i;
    // Null characters may end the text, but only after the white space: "7" followed by a space
    // and a null passes, a null and then a space fails.
    while (i < n && s[i] == 0)
        ++i;
    return i == n;
}

// Scans the whole text before computing, so a long run of digits with a bad character at its end
// is a format error, not an overflow.
ParseOutcome ParseInt32Text(std::u16string_view s, int32_t& result)
{
    result = 0;
    ParsedNumber number;
    if (!ParseScanNumber(s, false, number))
        return ParseOutcome::Format;
    int64_t magnitude = 0;
    for (char d : number.digits)
    {
        magnitude = magnitude * 10 + (d - '0');
        // Lets through one more than INT32_MAX, since 2147483648 is valid after a minus sign.
        // Testing at each digit also keeps magnitude far from the int64 limit, however long the
        // text is.
        if (magnitude > int64_t(INT32_MAX) + 1)
            return ParseOutcome::Overflow;
    }
    if (number.negative)
        magnitude = -magnitude;
    // Only 2147483648 without a minus sign is caught here.
    if (magnitude > INT32_MAX)
        return ParseOutcome::Overflow;
    result = static_cast<int32_t>(magnitude);
    return ParseOutcome::Ok;
}

// Gives 0 to 15, or -1 for any other character, which ends the caller's digit loop.
int ParseHexDigit(char16_t c)
{
    if (ParseIsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads the digits as a 32-bit pattern: "FFFFFFFF" gives -1 and "80000000" gives INT32_MIN. No
// sign or prefix is taken; "0x1F" stops at the 'x' and is a format error. Leading zeros do not
// count towards overflow.
ParseOutcome ParseHexInt32Text(std::u16string_view s, int32_t& result)
{
    result = 0;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && ParseIsNumberWhite(s[i]))
        ++i;
    const size_t first = i;
    uint64_t value = 0;
    bool overflow = false;
    for (int digit; i < n && (digit = ParseHexDigit(s[i])) >= 0; ++i)
    {
        // Past 32 bits the rest is only checked for form: a malformed text is a format error first.
        if (!overflow)
        {
            value = value * 16 + static_cast<uint64_t>(digit);
            // Once this is set value stops growing, so it stays below 2^36 and cannot wrap in 64
            // bits.
            overflow = value > UINT32_MAX;
        }
    }
    if (i == first)
        return ParseOutcome::Format;
    while (i < n && ParseIsNumberWhite(s[i]))
        ++i;
    while (i < n && s[i] == 0)
        ++i;
    if (i != n)
        return ParseOutcome::Format;
    if (overflow)
        return ParseOutcome::Overflow;
    result = static_cast<int32_t>(static_cast<uint32_t>(value));
    return ParseOutcome::Ok;
}

// Reduces the text to significant digits and a power of ten, and leaves the rounding to
// std::from_chars. "-1,200.50" becomes "12005e-1", read as 1200.5 and then negated.
ParseOutcome ParseDoubleText(std::u16string_view s, double& result)
{
    result = 0;
    ParsedNumber number;
    if (!ParseScanNumber(s, true, number))
    {
        // The names are tried only after the number scan fails. They must match exactly, case
        // included, so "nan" and "+Infinity" are format errors.
        size_t first = 0;
        size_t last = s.size();
        while (first < last && String::IsWhiteSpace(s[first]))
            ++first;
        while (last > first && String::IsWhiteSpace(s[last - 1]))
            --last;
        const std::u16string_view t = s.substr(first, last - first);
        if (t == u"NaN")
            result = std::numeric_limits<double>::quiet_NaN();
        else if (t == u"Infinity")
            result = std::numeric_limits<double>::infinity();
        else if (t == u"-Infinity")
            result = -std::numeric_limits<double>::infinity();
        else
            return ParseOutcome::Format;
        return ParseOutcome::Ok;
    }
    // The significant digits and the power of ten they are scaled by.
    std::string& digits = number.digits;
    // Zero is settled before the exponent is looked at: "0e999" is 0, not an overflow, and "-0"
    // keeps its sign.
    const size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
    {
        result = number.negative ? -0.0 : 0.0;
        return ParseOutcome::Ok;
    }
    const size_t lastNonZero = digits.find_last_not_of('0');
    // Each fraction digit lowers the power by one, and each trailing zero dropped raises it by
    // one. "0.0120e3" has digits "00120", so the power is 3 - 4 + 1 = 0 and the digits become
    // "12", which gives 12.
    int64_t power = number.exponent - number.fractionDigits + static_cast<int64_t>(digits.size() - 1 - lastNonZero);
    digits = digits.substr(firstNonZero, lastNonZero + 1 - firstNonZero);
    // Power of ten of the leading digit: far outside the range, no digit string changes the answer.
    const int64_t leading = power + static_cast<int64_t>(digits.size()) - 1;
    // A double ends near 1.8e308 and 4.9e-324, so 400 leaves a margin on both sides; closer cases
    // go to from_chars. Too large is an overflow, while too small quietly gives a signed zero.
    if (leading > 400)
        return ParseOutcome::Overflow;
    if (leading < -400)
    {
        result = number.negative ? -0.0 : 0.0;
        return ParseOutcome::Ok;
    }
    digits += 'e';
    digits += std::to_string(power);
    double value = 0;
    const std::from_chars_result read = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars gives the same error for too large and too small, so the leading power decides:
    // "1e309" overflows and "1e-330" becomes 0.
    if (read.ec == std::errc::result_out_of_range)
    {
        if (leading > 0)
            return ParseOutcome::Overflow;
        value = 0;
    }
    else if (read.ec != std::errc() || read.ptr != digits.data() + digits.size())
        return ParseOutcome::Format;
    // The sign was kept out of the digits, so it is applied here; a negative value that
    // underflowed comes out as -0.0.
    result = number.negative ? -value : value;
    return ParseOutcome::Ok;
}

// Parses as a double and then narrows. Text that fails as a double fails here with the same
// outcome; NaN and the named infinities skip both range tests and are cast as they are.
ParseOutcome ParseSingleText(std::u16string_view s, float& result)
{
    result = 0;
    double value = 0;
    const ParseOutcome outcome = ParseDoubleText(s, value);
    if (outcome != ParseOutcome::Ok)
        return outcome;
    // Past the midpoint between the largest Single and 2^128 the Single rounding gives infinity.
    constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;
    constexpr float kSingleMax = std::numeric_limits<float>::max();
    // The midpoint itself counts as overflow, because a tie rounds to the even neighbour, which
    // here is 2^128.
    if (std::isfinite(value) && std::fabs(value) >= kSingleOverflow)
        return ParseOutcome::Overflow;
    // Casting a finite double beyond the float range is undefined in C++, so the rounded value is
    // chosen by hand: 3.4028235e38 lies just above the largest float and becomes it, while
    // 3.4028236e38 has already overflowed.
    if (std::fabs(value) > kSingleMax && std::isfinite(value))
        result = value < 0 ? -kSingleMax : kSingleMax;
    else
        result = static_cast<float>(value);
    return ParseOutcome::Ok;
}

ParseOutcome ParseBooleanText(std::u16string_view s, bool& result)
{
    result = false;
    size_t first = 0;
    size_t last = s.size();
    // White space and null characters are trimmed in any mix and at both ends, unlike in the
    // number parsers.
    while (first < last && (String::IsWhiteSpace(s[first]) || s[first] == 0))
        ++first;
    while (last > first && (String::IsWhiteSpace(s[last - 1]) || s[last - 1] == 0))
        --last;
    const std::u16string_view word = s.substr(first, last - first);
    // Compares without regard to case, but folds only A to Z, so the argument must be given in
    // lower case.
    auto is = [&](std::u16string_view lower) {
        if (word.size() != lower.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
        {
            const char16_t c = word[i] >= u'A' && word[i] <= u'Z' ? char16_t(word[i] + 32) : word[i];
            if (c != lower[i])
                return false;
        }
        return true;
    };
    if (is(u"true"))
        result = true;
    else if (!is(u"false"))
        return ParseOutcome::Format;
    return ParseOutcome::Ok;
}

[[noreturn]] void ParseRaiseNull(const char* parameter)
{
    Raise(New<ArgumentNullException>(std::string("Value cannot be null.\nParameter name: ") + parameter));
}

// Runs one of the Text functions and returns its value or raises. Raise does not return, so the
// Format case cannot run on into the next one, and nothing is needed after the last line.
template <class T>
T ParseOrRaise(ParseOutcome (*parse)(std::u16string_view, T&), std::u16string_view s, const char* formatMessage,
               const char* overflowMessage)
{
    T result{};
    switch (parse(s, result))
    {
    case ParseOutcome::Ok:
        return result;
    case ParseOutcome::Format:
        Raise(New<FormatException>(formatMessage));
    case ParseOutcome::Overflow:
        break;
    }
    Raise(New<OverflowException>(overflowMessage));
}

constexpr const char* kParseInt32Overflow = "Value was either too large or too small for an Int32.";
constexpr const char* kParseDoubleOverflow = "Value was either too large or too small for a Double.";
constexpr const char* kParseSingleOverflow = "Value was either too large or too small for a Single.";
constexpr const char* kParseBadBoolean = "String was not recognized as a valid Boolean.";

} // namespace

int32_t ParseInt32(std::u16string_view s)
{
    return ParseOrRaise<int32_t>(&ParseInt32Text, s, kParseBadFormat, kParseInt32Overflow);
}

int32_t ParseInt32(const Ref<String>& s)
{
    // A Ref also tests false when its object is no longer alive, so that case raises as well.
    if (!s)
        ParseRaiseNull("s");
    return ParseInt32(std::u16string_view(s->GetChars()));
}

bool TryParseInt32(std::u16string_view s, int32_t& result)
{
    return ParseInt32Text(s, result) == ParseOutcome::Ok;
}

bool TryParseInt32(const Ref<String>& s, int32_t& result)
{
    // For a null reference the view form is never called, so result has to be cleared here.
    result = 0;
    return s && TryParseInt32(std::u16string_view(s->GetChars()), result);
}

int32_t ParseHexInt32(std::u16string_view s)
{
    // Shares the Int32 overflow text, although the limit is 32 bits: "FFFFFFFF" passes and
    // "100000000" raises.
    return ParseOrRaise<int32_t>(&ParseHexInt32Text, s, kParseBadFormat, kParseInt32Overflow);
}

int32_t ParseHexInt32(const Ref<String>& s)
{
    if (!s)
        ParseRaiseNull("s");
    return ParseHexInt32(std::u16string_view(s->GetChars()));
}

bool TryParseHexInt32(std::u16string_view s, int32_t& result)
{
    return ParseHexInt32Text(s, result) == ParseOutcome::Ok;
}

bool TryParseHexInt32(const Ref<String>& s, int32_t& result)
{
    result = 0;
    return s && TryParseHexInt32(std::u16string_view(s->GetChars()), result);
}

double ParseDouble(std::u16string_view s)
{
    return ParseOrRaise<double>(&ParseDoubleText, s, kParseBadFormat, kParseDoubleOverflow);
}

double ParseDouble(const Ref<String>& s)
{
    if (!s)
        ParseRaiseNull("s");
    return ParseDouble(std::u16string_view(s->GetChars()));
}

bool TryParseDouble(std::u16string_view s, double& result)
{
    return ParseDoubleText(s, result) == ParseOutcome::Ok;
}

bool TryParseDouble(const Ref<String>& s, double& result)
{
    result = 0;
    return s && TryParseDouble(std::u16string_view(s->GetChars()), result);
}

float ParseSingle(std::u16string_view s)
{
    return ParseOrRaise<float>(&ParseSingleText, s, kParseBadFormat, kParseSingleOverflow);
}

float ParseSingle(const Ref<String>& s)
{
    if (!s)
        ParseRaiseNull("s");
    return ParseSingle(std::u16string_view(s->GetChars()));
}

bool TryParseSingle(std::u16string_view s, float& result)
{
    return ParseSingleText(s, result) == ParseOutcome::Ok;
}

bool TryParseSingle(const Ref<String>& s, float& result)
{
    result = 0;
    return s && TryParseSingle(std::u16string_view(s->GetChars()), result);
}

bool ParseBoolean(std::u16string_view value)
{
    // ParseBooleanText never reports an overflow, so the second message only fills the parameter.
    return ParseOrRaise<bool>(&ParseBooleanText, value, kParseBadBoolean, kParseBadBoolean);
}

bool ParseBoolean(const Ref<String>& value)
{
    if (!value)
        ParseRaiseNull("value");
    return ParseBoolean(std::u16string_view(value->GetChars()));
}

bool TryParseBoolean(std::u16string_view value, bool& result)
{
    return ParseBooleanText(value, result) == ParseOutcome::Ok;
}

bool TryParseBoolean(const Ref<String>& value, bool& result)
{
    result = false;
    return value && TryParseBoolean(std::u16string_view(value->GetChars()), result);
}

namespace detail {

Class* DeclareArithmeticExceptionClass()
{
    // Returns the class already in the slot, so that repeated calls do not build it twice.
    if (ClassSlot<ArithmeticException>::value)
        return ClassSlot<ArithmeticException>::value;
    return ClassBuilder<ArithmeticException>(GetCollectionsImage(), "System", "ArithmeticException")
        .Parent<SystemException>()
        .GetClass();
}

Class* DeclareOverflowExceptionClass()
{
    if (ClassSlot<OverflowException>::value)
        return ClassSlot<OverflowException>::value;
    // The base class is declared first, so that it exists before the builder names it as the
    // parent.
    DeclareArithmeticExceptionClass();
    return ClassBuilder<OverflowException>(GetCollectionsImage(), "System", "OverflowException")
        .Parent<ArithmeticException>()
        .GetClass();
}

} // namespace detail

} // namespace managed
