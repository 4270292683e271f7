#pragma once

// Number and Boolean parsing of the class library (Int32, Single, Double, Boolean .Parse and .TryParse) in the
// invariant culture, whatever the device's: the same text reads the same everywhere.

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string_view>

namespace managed {

// "System.ArithmeticException" and "System.OverflowException": a number too large or too small for its type.
class ArithmeticException : public SystemException { public: using SystemException::SystemException; };
class OverflowException : public ArithmeticException { public: using ArithmeticException::ArithmeticException; };

// Int32 (NumberStyles.Integer): white space (U+0009-U+000D, U+0020) around, an optional leading '+' or '-',
// ASCII digits; trailing U+0000 characters are ignored. Parse raises ArgumentNullException for null,
// FormatException for any other text, OverflowException for a number outside Int32 (a malformed text is a
// FormatException even when its digits would overflow). TryParse answers false and 0 instead.
int32_t ParseInt32(const Ref<String>& s);
int32_t ParseInt32(std::u16string_view s);
bool TryParseInt32(const Ref<String>& s, int32_t& result);
bool TryParseInt32(std::u16string_view s, int32_t& result);

// Int32 (NumberStyles.HexNumber): white space around as above, hexadecimal digits in either case, no sign and no
// prefix; trailing U+0000 characters are ignored. Up to eight significant digits (leading zeros are free), read as
// the 32 bits they spell: "FFFFFFFF" is -1. Errors as ParseInt32's: a ninth significant digit overflows.
int32_t ParseHexInt32(const Ref<String>& s);
int32_t ParseHexInt32(std::u16string_view s);
bool TryParseHexInt32(const Ref<String>& s, int32_t& result);
bool TryParseHexInt32(std::u16string_view s, int32_t& result);

// Double and Single (NumberStyles.Float | AllowThousands): as Int32, plus a '.' decimal point, an exponent
// ('e' or 'E', optional sign, digits) and ',' group separators among the integer digits after the first one;
// "NaN", "Infinity" and "-Infinity" (exact case, white space around). Rounded correctly to a Double; a Single is
// that Double rounded to Single, as the class library does. A magnitude past the type's range raises
// OverflowException, one below its smallest gives a zero of its sign.
double ParseDouble(const Ref<String>& s);
double ParseDouble(std::u16string_view s);
bool TryParseDouble(const Ref<String>& s, double& result);
bool TryParseDouble(std::u16string_view s, double& result);
float ParseSingle(const Ref<String>& s);
float ParseSingle(std::u16string_view s);
bool TryParseSingle(const Ref<String>& s, float& result);
bool TryParseSingle(std::u16string_view s, float& result);

// Boolean: "True" or "False" in any letter case, with white space (String.IsWhiteSpace) and U+0000 around.
// Parse raises ArgumentNullException for null and FormatException for any other text.
bool ParseBoolean(const Ref<String>& value);
bool ParseBoolean(std::u16string_view value);
bool TryParseBoolean(const Ref<String>& value, bool& result);
bool TryParseBoolean(std::u16string_view value, bool& result);

namespace detail {
Class* DeclareArithmeticExceptionClass();
Class* DeclareOverflowExceptionClass();
template <>
struct ClassSlot<ArithmeticException>
{
    static inline Class* value = DeclareArithmeticExceptionClass();
};
template <>
struct ClassSlot<OverflowException>
{
    static inline Class* value = DeclareOverflowExceptionClass();
};
} // namespace detail

} // namespace managed
