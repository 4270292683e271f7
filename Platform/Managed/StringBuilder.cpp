/*
 * Implements the edits and reads of a mutable UTF-16 text buffer whose whole state is one
 * std::u16string. Arguments are checked before the buffer is touched, so a rejected call leaves
 * the text as it was. Appends also pass Grow first, which holds the length within the int32_t that
 * get_Length answers. String, substring and float appends funnel into the view overload, while
 * characters and integers add their units directly. Mutators hand back the builder itself, and
 * ToString copies the text out into a separate String.
 */
#include "Platform/Managed/StringBuilder.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Value.h"

#include <charconv>
#include <string>

namespace managed {

namespace {

// Does not return, so the checks below need no else branch. The parameter name goes on a second
// line of the message, as in "Length cannot be less than zero.\nParameter name: length".
[[noreturn]] void BuilderRaiseOutOfRange(const char* message, const char* parameter)
{
    RegisterCollectionClasses();
    Raise(New<ArgumentOutOfRangeException>(std::string(message) + "\nParameter name: " + parameter));
}

constexpr size_t kBuilderMaxLength = INT32_MAX;

} // namespace

// Checks only and reserves nothing; the caller still does the append.
void StringBuilder::Grow(size_t extra)
{
    // Subtracting from the maximum avoids the wraparound that size + extra could suffer. With 10
    // units held, extra may be at most 2147483637.
    if (extra > kBuilderMaxLength - m_Chars.size())
        BuilderRaiseOutOfRange("Capacity exceeds maximum capacity.", "requiredLength");
}

void StringBuilder::set_Length(int32_t length)
{
    if (length < 0)
        BuilderRaiseOutOfRange("Length cannot be less than zero.", "length");
    // No Grow is needed, as an int32_t cannot exceed the maximum. Length 3 turns "abcde" into
    // "abc"; length 7 adds two U+0000.
    m_Chars.resize(static_cast<size_t>(length), u'\0');
}

char16_t StringBuilder::get_Chars(int32_t index) const
{
    if (index < 0 || index >= get_Length())
        Raise(New<IndexOutOfRangeException>("Index was outside the bounds of the array."));
    return m_Chars[static_cast<size_t>(index)];
}

void StringBuilder::set_Chars(int32_t index, char16_t value)
{
    // An index equal to the length is refused too: writing replaces a unit and never extends the
    // text.
    if (index < 0 || index >= get_Length())
        BuilderRaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                               "index");
    m_Chars[static_cast<size_t>(index)] = value;
}

Ref<StringBuilder> StringBuilder::Append(std::u16string_view value)
{
    Grow(value.size());
    m_Chars.append(value);
    return Self();
}

Ref<StringBuilder> StringBuilder::Append(const Ref<String>& value)
{
    if (!value)
        return Self();
    return Append(std::u16string_view(value->GetChars()));
}

Ref<StringBuilder> StringBuilder::Append(const Ref<String>& value, int32_t startIndex, int32_t count)
{
    if (!value)
    {
        // Both must be zero: null with startIndex 2 and count 0 still raises. This branch comes
        // before the range checks, so null with a negative count raises ArgumentNullException.
        if (startIndex == 0 && count == 0)
            return Self();
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: value"));
    }
    if (count < 0)
        BuilderRaiseOutOfRange("Value must be positive.", "count");
    if (startIndex < 0)
        BuilderRaiseOutOfRange("Value must be positive.", "startIndex");
    // Summed in 64 bits, since two large int32_t values would overflow. A startIndex equal to the
    // length with count 0 passes and appends nothing.
    if (static_cast<int64_t>(startIndex) + count > static_cast<int64_t>(value->GetLength()))
        BuilderRaiseOutOfRange("Index and count must refer to a location within the string.", "value");
    return Append(std::u16string_view(value->GetChars()).substr(static_cast<size_t>(startIndex),
                                                                 static_cast<size_t>(count)));
}

Ref<StringBuilder> StringBuilder::Append(char16_t value)
{
    Grow(1);
    m_Chars.push_back(value);
    return Self();
}

Ref<StringBuilder> StringBuilder::Append(char16_t value, int32_t repeatCount)
{
    if (repeatCount < 0)
        BuilderRaiseOutOfRange("Count cannot be less than zero.", "repeatCount");
    Grow(static_cast<size_t>(repeatCount));
    m_Chars.append(static_cast<size_t>(repeatCount), value);
    return Self();
}

Ref<StringBuilder> StringBuilder::Append(int32_t value)
{
    // The longest Int32 text, "-2147483648", has 11 characters, so the conversion cannot run out
    // of room. to_chars writes no terminator; written.ptr marks the end.
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
    Grow(static_cast<size_t>(written.ptr - digits));
    for (const char* p = digits; p != written.ptr; ++p)
        m_Chars.push_back(static_cast<char16_t>(*p));
    return Self();
}

Ref<StringBuilder> StringBuilder::Append(float value)
{
    // Kept for the process: no string to release after the runtime's classes at exit.
    static const String* const s_General = String::FromUtf8("{0}").Detach();
    // The span below points at this local, which outlives the Format call.
    const Value argument = Value::Float(value);
    return Append(Format(s_General, std::span<const Value>(&argument, 1)));
}

Ref<StringBuilder> StringBuilder::Remove(int32_t startIndex, int32_t length)
{
    if (length < 0)
        BuilderRaiseOutOfRange("Length cannot be less than zero.", "length");
    if (startIndex < 0)
        BuilderRaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (static_cast<int64_t>(startIndex) + length > get_Length())
        BuilderRaiseOutOfRange("Index was out of range. Must be non-negative and less than the size of the collection.",
                               "index");
    m_Chars.erase(static_cast<size_t>(startIndex), static_cast<size_t>(length));
    return Self();
}

Ref<StringBuilder> StringBuilder::Clear()
{
    m_Chars.clear();
    return Self();
}

Ref<String> StringBuilder::ToString() const
{
    // The String owns its characters, so later edits of the builder do not reach it.
    return String::FromUtf16(m_Chars);
}

Ref<String> StringBuilder::ToString(int32_t startIndex, int32_t length) const
{
    if (startIndex < 0)
        BuilderRaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (length < 0)
        BuilderRaiseOutOfRange("Length cannot be less than zero.", "length");
    if (static_cast<int64_t>(startIndex) + length > get_Length())
        BuilderRaiseOutOfRange("Index and length must refer to a location within the string.", "length");
    return String::FromUtf16(std::u16string_view(m_Chars).substr(static_cast<size_t>(startIndex),
                                                                 static_cast<size_t>(length)));
}

namespace detail {

Class* DeclareStringBuilderClass()
{
    // The slot's own initializer calls this function. Static storage starts as null, so the first
    // call builds the class and a later one answers the stored pointer.
    if (ClassSlot<StringBuilder>::value)
        return ClassSlot<StringBuilder>::value;
    return ClassBuilder<StringBuilder>(GetCollectionsImage(), "System.Text", "StringBuilder").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
