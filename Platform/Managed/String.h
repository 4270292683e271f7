#pragma once

#include "Platform/Managed/Object.h"

#include <span>
#include <string>
#include <string_view>

namespace managed {

template <class T>
class Array;
class String;
using StringArray = Array<Ref<String>>;

// System.StringSplitOptions.
enum class StringSplitOptions : int32_t
{
    None = 0,
    RemoveEmptyEntries = 1,
};

// An immutable managed string, held as UTF-16 like the runtime's strings.
class String : public Object
{
public:
    // New strings. Invalid UTF-8 (bad sequences, overlong forms, surrogates, code points past U+10FFFF) gives an
    // empty string.
    static Ref<String> FromUtf8(std::string_view utf8);
    static Ref<String> FromUtf16(std::u16string_view utf16);

    const std::u16string& GetChars() const { return m_Chars; }
    size_t GetLength() const { return m_Chars.size(); }
    // UTF-8 text; an unpaired surrogate becomes U+FFFD.
    std::string ToUtf8() const;

    // Lower-cased by a fixed table, the same on every device whatever its culture: ASCII, Latin-1, Latin
    // Extended-A, Greek and Cyrillic capitals (U+0130 becomes 'i'); every other unit stays. One UTF-16 unit at a time.
    Ref<String> ToLower() const;
    static char16_t ToLowerChar(char16_t c);

    // The class library's members, ordinal and culture-free. Each answers a new string. Bad arguments raise the
    // class library's exceptions in the caller.
    //
    // Split: every character of separators is one separator (none: white space, as IsWhiteSpace). Without a
    // limit, empty parts are kept ("a,,b" gives three parts). With count, at most count parts, the last holding
    // the rest unsplit; RemoveEmptyEntries drops empty parts (and the separators right after the count-1st part).
    // A negative count raises ArgumentOutOfRangeException, an unknown option ArgumentException.
    Ref<StringArray> Split(std::u16string_view separators = {}) const;
    Ref<StringArray> Split(char16_t separator) const;
    Ref<StringArray> Split(std::u16string_view separators, int32_t count,
                           StringSplitOptions options = StringSplitOptions::None) const;
    // White space (IsWhiteSpace) removed at both ends, the start or the end; with chars, those characters instead
    // (empty chars: white space).
    Ref<String> Trim() const;
    Ref<String> Trim(std::u16string_view chars) const;
    Ref<String> TrimStart(std::u16string_view chars = {}) const;
    Ref<String> TrimEnd(std::u16string_view chars = {}) const;
    // Every occurrence of oldValue, left to right without overlaps, replaced by newValue (null: removed). A null
    // oldValue raises ArgumentNullException, an empty one ArgumentException.
    Ref<String> Replace(const Ref<String>& oldValue, const Ref<String>& newValue) const;
    Ref<String> Replace(std::u16string_view oldValue, std::u16string_view newValue) const;
    Ref<String> Replace(char16_t oldChar, char16_t newChar) const;
    // A range outside the string raises ArgumentOutOfRangeException.
    Ref<String> Substring(int32_t startIndex) const;
    Ref<String> Substring(int32_t startIndex, int32_t length) const;

    // Char.IsWhiteSpace (Char.h): U+0009-U+000D, U+0085 and the Unicode separators.
    static bool IsWhiteSpace(char16_t c);

    // Conversions used by the above, for text that need not become an object.
    static bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
    static std::string Utf16ToUtf8(std::u16string_view utf16);

    explicit String(std::u16string chars) : m_Chars(std::move(chars)) {}

private:
    std::u16string m_Chars;
};

struct Value;

// Composite formatting, invariant culture: the text of format with each item "{index[,alignment][:format]}"
// replaced by args[index]; "{{" and "}}" are literal braces. Numbers (plain or boxed) take the standard formats
// F, N (precision, default 2), D (integers; minimum digits), G and none (significant digits; Single 7, Double
// 15); a Single is formatted from its 7 significant digits, a Double from its 15, rounding half away from zero.
// Strings stand as they are, null as nothing, Booleans as "True"/"False", boxed enums by name, other objects
// through their class's "ToString" (else the class name). A malformed item, an index past the arguments or an
// unknown specifier raise FormatException in the caller; a null format ArgumentNullException.
Ref<String> Format(const String* format, std::span<const Value> args);

} // namespace managed
