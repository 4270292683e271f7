#pragma once

// System.Text.StringBuilder: a growable run of UTF-16 units. Appends answer the builder itself, so calls chain.
// Bad indices and ranges raise the class library's exceptions in the caller, and so does growing past 2^31 - 1
// units (ArgumentOutOfRangeException).

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace managed {

class StringBuilder final : public Object
{
    VELMO_MEMBERS(StringBuilder)
    VELMO_PROPERTIES(Length)
    VELMO_METHODS(get_Chars, set_Chars)
    VELMO_OVERLOADS(Append, managed::Ref<StringBuilder>(const managed::Ref<String>&),
        managed::Ref<StringBuilder>(const managed::Ref<String>&, int32_t, int32_t), managed::Ref<StringBuilder>(char16_t),
        managed::Ref<StringBuilder>(char16_t, int32_t), managed::Ref<StringBuilder>(int32_t), managed::Ref<StringBuilder>(float))
    VELMO_METHODS(Remove, Clear)
    VELMO_OVERLOADS(ToString, managed::Ref<String>() const, managed::Ref<String>(int32_t, int32_t) const)

public:
    StringBuilder() = default;
    explicit StringBuilder(std::u16string_view text) : m_Chars(text) {}

    int32_t get_Length() const { return static_cast<int32_t>(m_Chars.size()); }
    // Shorter cuts the text, longer pads it with U+0000; a negative length raises ArgumentOutOfRangeException.
    void set_Length(int32_t length);
    // The indexer: outside [0, Length) reading raises IndexOutOfRangeException, writing
    // ArgumentOutOfRangeException.
    char16_t get_Chars(int32_t index) const;
    void set_Chars(int32_t index, char16_t value);

    // A null string appends nothing.
    Ref<StringBuilder> Append(const Ref<String>& value);
    Ref<StringBuilder> Append(std::u16string_view value);
    // count units of value from startIndex; null with a count of 0 appends nothing, with more raises
    // ArgumentNullException; a range outside value ArgumentOutOfRangeException.
    Ref<StringBuilder> Append(const Ref<String>& value, int32_t startIndex, int32_t count);
    Ref<StringBuilder> Append(char16_t value);
    // A negative repeatCount raises ArgumentOutOfRangeException.
    Ref<StringBuilder> Append(char16_t value, int32_t repeatCount);
    // Numbers as their ToString in the invariant culture: an Int32's digits, a Single in general format
    // (7 significant digits, as composite formatting writes "{0}").
    Ref<StringBuilder> Append(int32_t value);
    Ref<StringBuilder> Append(float value);

    // length units from startIndex taken out; a range outside the text raises ArgumentOutOfRangeException.
    Ref<StringBuilder> Remove(int32_t startIndex, int32_t length);
    // Empty again; the storage is kept.
    Ref<StringBuilder> Clear();

    Ref<String> ToString() const;
    // A range outside the text raises ArgumentOutOfRangeException.
    Ref<String> ToString(int32_t startIndex, int32_t length) const;

    const std::u16string& GetChars() const { return m_Chars; }

private:
    Ref<StringBuilder> Self() { return Ref<StringBuilder>(this); }
    void Grow(size_t extra);

    std::u16string m_Chars;
};

namespace detail {
Class* DeclareStringBuilderClass();
template <>
struct ClassSlot<StringBuilder>
{
    static inline Class* value = DeclareStringBuilderClass();
};
} // namespace detail

} // namespace managed
