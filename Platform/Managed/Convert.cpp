/*
 * Converts a managed object to a requested class, giving back the object itself, a new box or a
 * managed exception. ChangeType settles null, already compatible objects and string targets first,
 * then sends strings to FromText and boxed values to FromNumber. Both routes meet in BoxInteger
 * for integers and enumerations, which checks the range and packs the result into a signed 32-bit
 * or 64-bit slot. Because unsigned values share those signed slots, the class has to travel with
 * the value wherever one is read back or printed.
 */
#include "Platform/Managed/Convert.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Parse.h"
#include "Platform/Managed/Reflection.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"

#include <cmath>
#include <string>

namespace managed {

namespace {

using Wide = __int128;

// The integer classes, with their ranges; enumerations use their underlying class's.
struct IntegerRange
{
    // Both ends are inclusive. 128 bits let one signed type hold the int64 minimum and the uint64
    // maximum, so range checks need no signed and unsigned variants.
    Wide min = 0;
    Wide max = 0;
};

// Returns false and leaves range untouched for null and for classes outside the table, Boolean and
// the floating-point classes among them, so callers also use it to ask whether a target is an
// integer at all.
bool GetIntegerRange(const Class* klass, IntegerRange& range)
{
    const CoreClasses& c = GetCoreClasses();
    if (klass && klass->IsEnum())
        klass = klass->GetEnumUnderlyingClass();
    if (!klass)
        return false;
    struct Row
    {
        const Class* klass;
        Wide min;
        Wide max;
    };
    const Row rows[] = {
        {c.sbyte, INT8_MIN, INT8_MAX},      {c.byte, 0, UINT8_MAX},           {c.int16, INT16_MIN, INT16_MAX},
        {c.uint16, 0, UINT16_MAX},          {c.char16, 0, UINT16_MAX},        {c.int32, INT32_MIN, INT32_MAX},
        {c.uint32, 0, UINT32_MAX},          {c.int64, INT64_MIN, INT64_MAX},  {c.uint64, 0, UINT64_MAX},
    };
    for (const Row& row : rows)
        if (row.klass == klass)
        {
            range = {row.min, row.max};
            return true;
        }
    return false;
}

// The slot kind is Int64 for both signednesses, so only the class can tell them apart;
// enumerations are judged by their underlying class.
bool IsUnsigned64(const Class* klass)
{
    if (klass && klass->IsEnum())
        klass = klass->GetEnumUnderlyingClass();
    return klass == GetCoreClasses().uint64;
}

bool IsUnsigned32(const Class* klass)
{
    if (klass && klass->IsEnum())
        klass = klass->GetEnumUnderlyingClass();
    return klass == GetCoreClasses().uint32;
}

// from may be null and is then printed as "null", but to is dereferenced and must not be.
[[noreturn]] void RaiseCast(const Class* from, const Class* to)
{
    Raise(New<InvalidCastException>("Invalid cast from '" + (from ? from->GetFullName() : std::string("null")) +
                                    "' to '" + to->GetFullName() + "'."));
}

[[noreturn]] void RaiseBadText()
{
    Raise(New<FormatException>("Input string was not in a correct format."));
}

[[noreturn]] void RaiseOverflow(const Class* to)
{
    Raise(New<OverflowException>("Value was either too large or too small for " + to->GetFullName() + "."));
}

// A number read from a box: an integer (Booleans as 0 and 1) or a floating-point value.
struct Number
{
    // Selects the field that holds the value: real when true, integer when false.
    bool floating = false;
    Wide integer = 0;
    double real = 0;
};

Number ReadNumber(const Value& value, const Class* klass)
{
    Number n;
    switch (value.kind)
    {
    case ValueKind::Boolean: n.integer = value.boolean ? 1 : 0; break;
    case ValueKind::Int32:
        // Going through uint32_t stops sign extension: a uint32 stored as -1 reads as 4294967295.
        n.integer = IsUnsigned32(klass) ? Wide(static_cast<uint32_t>(value.int32)) : Wide(value.int32);
        break;
    case ValueKind::Int64:
        n.integer = IsUnsigned64(klass) ? Wide(static_cast<uint64_t>(value.int64)) : Wide(value.int64);
        break;
    case ValueKind::Float: n.floating = true; n.real = value.float32; break;
    case ValueKind::Double: n.floating = true; n.real = value.float64; break;
    default: break;
    }
    return n;
}

// An integer of klass's range as a box of klass (an enumeration keeps its class).
Ref<Object> BoxInteger(Wide integer, const Class* klass)
{
    IntegerRange range;
    if (!GetIntegerRange(klass, range) || integer < range.min || integer > range.max)
        RaiseOverflow(klass);
    // True only for int64 and uint64 ranges; uint32 tops out at exactly UINT32_MAX and so stays in
    // the 32-bit slot.
    const bool wide = range.max > Wide(UINT32_MAX);
    // The unsigned cast keeps the low bits, so uint32 4294967295 is stored as -1, which ReadNumber
    // turns back with the class.
    const Value v = wide ? Value::Int64(static_cast<int64_t>(static_cast<uint64_t>(integer)))
                         : Value::Int32(static_cast<int32_t>(static_cast<uint32_t>(integer)));
    return BoxValue(v, klass);
}

// An integer text: white space around, an optional sign, ASCII digits; trailing U+0000 ignored (as Int32.Parse).
bool ParseInteger(std::u16string_view s, Wide& out, bool& overflow)
{
    auto white = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    // Trailing nulls go before white space, so "5 \0" parses as 5, while "5\0 " fails because the
    // null is then met as a non-digit.
    while (!s.empty() && s.back() == u'\0')
        s.remove_suffix(1);
    size_t i = 0, end = s.size();
    while (i < end && white(s[i]))
        ++i;
    while (end > i && white(s[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    // Catches empty text, text of white space only, and a lone sign.
    if (i == end)
        return false;
    Wide value = 0;
    overflow = false;
    for (; i < end; ++i)
    {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        // Below 2^100 another digit cannot overflow 128 bits. A value that passes the limit on its
        // last digit leaves overflow unset, but BoxInteger's range check still rejects it. Since
        // scanning goes on, a later bad character gives a format error rather than an overflow.
        if (value < (Wide(1) << 100))
            value = value * 10 + (s[i] - u'0');
        else
            overflow = true;  // far past every range; the digits are still checked
    }
    out = negative ? -value : value;
    return true;
}

Ref<Object> TextToInteger(std::u16string_view text, const Class* to)
{
    Wide n = 0;
    bool overflow = false;
    if (!ParseInteger(text, n, overflow))
        RaiseBadText();
    if (overflow)
        RaiseOverflow(to);
    return BoxInteger(n, to);
}

Ref<Object> TextToEnum(std::u16string_view text, const Class* to)
{
    int64_t named = 0;
    // Names are tried first; unmatched text must then be a number in the underlying class's range,
    // which need not belong to a named member.
    if (to->FindEnumValue(String::Utf16ToUtf8(text), &named))
        return BoxInteger(named, to);
    return TextToInteger(text, to);
}

Ref<Object> ToText(const Ref<Object>& value, const Class* from)
{
    // The unsigned kinds are stored in signed slots; everything else writes as composite formatting does.
    const Value* boxed = GetBoxedValue(value.Get());
    // Enumerations skip the unsigned shortcuts and go to Format, which receives the whole object
    // rather than its bare number.
    if (boxed && from && !from->IsEnum())
    {
        if (boxed->kind == ValueKind::Int64 && IsUnsigned64(from))
            return String::FromUtf8(std::to_string(static_cast<uint64_t>(boxed->int64)));
        if (boxed->kind == ValueKind::Int32 && IsUnsigned32(from))
            return String::FromUtf8(std::to_string(static_cast<uint32_t>(boxed->int32)));
    }
    const Value arg = Value::FromObject(value);
    static const Ref<String> itemFormat = String::FromUtf8("{0}");
    return Format(itemFormat.Get(), std::span<const Value>(&arg, 1));
}

Ref<Object> FromText(const String& text, const Class* to)
{
    const CoreClasses& c = GetCoreClasses();
    const std::u16string_view chars = text.GetChars();
    if (to == c.boolean)
        return Box(ParseBoolean(chars));
    if (to == c.single)
        return Box(ParseSingle(chars));
    if (to == c.doubleType)
        return Box(ParseDouble(chars));
    // Must come before the integer test, since char16 is in the range table too: "7" becomes the
    // character '7', not the code 7.
    if (to == c.char16)
    {
        if (chars.size() != 1)
            Raise(New<FormatException>("String must be exactly one character long."));
        return Box(chars[0]);
    }
    // GetIntegerRange accepts enumerations as well, so testing it first would lose parsing by
    // name.
    if (to->IsEnum())
        return TextToEnum(chars, to);
    IntegerRange range;
    if (GetIntegerRange(to, range))
        return TextToInteger(chars, to);
    RaiseCast(c.string, to);
}

Ref<Object> FromNumber(const Value& boxed, const Class* from, const Class* to)
{
    const CoreClasses& c = GetCoreClasses();
    const Number n = ReadNumber(boxed, from);
    const bool fromChar = from == c.char16, fromBool = from == c.boolean;
    // Characters are numbers only to and from the integers.
    if ((fromChar && !to->IsEnum() && (to == c.boolean || to == c.single || to == c.doubleType)) ||
        (to == c.char16 && (n.floating || fromBool)))
        RaiseCast(from, to);
    // Any nonzero value is true, including NaN, which compares unequal to 0.
    if (to == c.boolean)
        return Box(n.floating ? n.real != 0 : n.integer != 0);
    if (to == c.single)
        return Box(n.floating ? static_cast<float>(n.real) : static_cast<float>(n.integer));
    if (to == c.doubleType)
        return Box(n.floating ? n.real : static_cast<double>(n.integer));
    // Integers and characters may become enumerations; floating-point values and Booleans may not.
    if (to->IsEnum() && (n.floating || fromBool))
        RaiseCast(from, to);
    IntegerRange range;
    if (!GetIntegerRange(to, range))
        RaiseCast(from, to);
    // Integers skip the rounding below, as a double cannot hold every 64-bit value exactly.
    if (!n.floating)
        return BoxInteger(n.integer, to);
    // Half to even, as the current rounding mode does by default; the range is checked on the rounded value.
    const double rounded = std::nearbyint(n.real);
    // The int64 and uint64 maximums have no exact double, but max + 1 is a power of two in every
    // row, hence the >= test. For a byte, 254.5 rounds to 254 and passes, while 255.5 rounds to
    // 256 and overflows. NaN needs its own test because both comparisons are false for it.
    if (std::isnan(rounded) || rounded < static_cast<double>(range.min) ||
        rounded >= static_cast<double>(range.max + 1))
        RaiseOverflow(to);
    return BoxInteger(static_cast<Wide>(rounded), to);
}

} // namespace

Ref<Object> Convert::ChangeType(const Ref<Object>& value, const Class* conversionType)
{
    if (!conversionType)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: conversionType"));
    // Null passes through unchanged for reference types; from here on value can be dereferenced.
    if (!value.Get())
    {
        if (conversionType->IsValueType())
            Raise(New<InvalidCastException>("Null object cannot be converted to a value type."));
        return value;
    }
    const Class* from = value->GetClass();
    // Returns the same object, not a copy, when its class already fits the target.
    if (from == conversionType || (from && from->IsSubclassOf(conversionType, true)) ||
        conversionType == GetCoreClasses().object)
        return value;
    if (conversionType == GetCoreClasses().string)
    {
        // Only boxed values are turned into text; other objects raise the cast exception.
        if (GetBoxedValue(value.Get()))
            return ToText(value, from);
        RaiseCast(from, conversionType);
    }
    if (const String* text = dynamic_cast<const String*>(value.Get()))
        return FromText(*text, conversionType);
    if (const Value* boxed = GetBoxedValue(value.Get()))
        return FromNumber(*boxed, from, conversionType);
    RaiseCast(from, conversionType);
}

Ref<Object> Convert::ChangeTypeToType(Ref<Object> value, Ref<Type> conversionType)
{
    return ChangeType(value, GetClassFromType(conversionType.Get()));
}

} // namespace managed
