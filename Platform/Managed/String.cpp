/*
 * Builds managed strings from UTF-16 or UTF-8 text and derives new ones by lower-casing,
 * splitting, trimming, replacing and cutting. The text is held as UTF-16 code units, and
 * positions, lengths and comparisons count units, not whole characters. The deriving methods leave
 * their own string unchanged: they work on a copy or on views into m_Chars and return new objects.
 * Short overloads forward to one full version, which checks its arguments and raises a managed
 * exception before it builds a result.
 */
#include "Platform/Managed/String.h"
#include "Platform/Managed/Char.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Text/Utf.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace managed {

static Class* StringClass()
{
    return GetCoreClasses().string;
}

Ref<String> String::FromUtf16(std::u16string_view utf16)
{
    Ref<String> s(new String(std::u16string(utf16)));
    s->SetClass(StringClass());
    return s;
}

Ref<String> String::FromUtf8(std::string_view utf8)
{
    std::u16string chars;
    // Malformed input gives an empty string, not null and not a partial text: units decoded before
    // the bad byte may already be in chars, so they are cleared.
    if (!Utf8ToUtf16(utf8, chars))
        chars.clear();
    Ref<String> s(new String(std::move(chars)));
    s->SetClass(StringClass());
    return s;
}

std::string String::ToUtf8() const
{
    return Utf16ToUtf8(m_Chars);
}

bool String::Utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
    out.clear();
    // The byte count is an upper bound for the units: sequences of one to three bytes give one
    // unit, four bytes give a surrogate pair. One reservation is therefore enough.
    out.reserve(utf8.size());
    return utf::Utf8ToUtf16(utf8, utf::Malformed::Refuse, [&](char16_t unit) { out.push_back(unit); });
}

std::string String::Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    // Only a lower bound, exact for ASCII; other characters need more bytes than units, and the
    // string grows for them.
    out.reserve(utf16.size());
    utf::Utf16ToUtf8(utf16, utf::Malformed::Replace, [&](char byte) { out.push_back(byte); });
    return out;
}

// Maps one unit by fixed ranges, independent of any locale, and never changes the length. Units
// outside the ranges, surrogates among them, come back as they are.
char16_t String::ToLowerChar(char16_t c)
{
    // In ASCII and Latin-1 the small letter lies 0x20 above its capital. 0x00D7 is the
    // multiplication sign, which sits among the capitals and must stay.
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return static_cast<char16_t>(c + 0x20);
    if (c < 0x0100)
        return c;
    if (c == 0x0130)
        return u'i';
    if (c == 0x0178)
        return 0x00FF;
    // Latin Extended-A: capitals on the even code of each pair, but on the odd one in 0139-0148 and 0179-017E.
    if ((c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177))
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    // Here the odd code is the capital: 0x0139 becomes 0x013A, while 0x013A is already small and
    // is kept.
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
        return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    // Greek.
    if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2)
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x0386)
        return 0x03AC;
    // The accented Greek capitals do not share the 0x20 distance, so they have their own offsets:
    // 0x0388 + 0x25 gives 0x03AD.
    if (c >= 0x0388 && c <= 0x038A)
        return static_cast<char16_t>(c + 0x25);
    if (c == 0x038C)
        return 0x03CC;
    if (c == 0x038E || c == 0x038F)
        return static_cast<char16_t>(c + 0x3F);
    // Cyrillic.
    if (c >= 0x0410 && c <= 0x042F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

Ref<String> String::ToLower() const
{
    std::u16string chars = m_Chars;
    for (char16_t& c : chars)
        c = ToLowerChar(c);
    return New<String>(std::move(chars));
}

bool String::IsWhiteSpace(char16_t c)
{
    return Char::IsWhiteSpace(c);
}

namespace {

// Callers carry on after their check as if the argument were valid, so this must never return.
[[noreturn]] void StringRaiseOutOfRange(const char* message, const char* parameter)
{
    RegisterCollectionClasses();
    Raise(New<ArgumentOutOfRangeException>(std::string(message) + "\nParameter name: " + parameter));
}

// An empty set means white space, not "no separators"; StringIsTrimmed follows the same rule.
bool StringIsSeparator(char16_t c, std::u16string_view separators)
{
    return separators.empty() ? String::IsWhiteSpace(c) : separators.find(c) != std::u16string_view::npos;
}

bool StringIsTrimmed(char16_t c, std::u16string_view chars)
{
    return chars.empty() ? String::IsWhiteSpace(c) : chars.find(c) != std::u16string_view::npos;
}

// The parts are views into the source string's text; each is copied into a String of its own here,
// so the array does not depend on the source.
Ref<StringArray> StringArrayOf(const std::vector<std::u16string_view>& parts)
{
    Ref<StringArray> array = StringArray::Create(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = String::FromUtf16(parts[i]);
    return array;
}

// The end scan stops at first, so a text made up only of trimmed units gives an empty string
// instead of a negative length. For "  a " with both ends, first is 2 and last is 3, which leaves
// "a".
Ref<String> StringTrimmed(std::u16string_view chars, std::u16string_view set, bool start, bool end)
{
    size_t first = 0;
    size_t last = chars.size();
    if (start)
        while (first < last && StringIsTrimmed(chars[first], set))
            ++first;
    if (end)
        while (last > first && StringIsTrimmed(chars[last - 1], set))
            --last;
    return String::FromUtf16(chars.substr(first, last - first));
}

} // namespace

Ref<StringArray> String::Split(std::u16string_view separators) const
{
    return Split(separators, INT32_MAX, StringSplitOptions::None);
}

Ref<StringArray> String::Split(char16_t separator) const
{
    // The view covers the parameter itself, which lives until the call returns. Its length is 1
    // even for a zero unit, so the white-space rule for empty sets cannot apply.
    return Split(std::u16string_view(&separator, 1), INT32_MAX, StringSplitOptions::None);
}

Ref<StringArray> String::Split(std::u16string_view separators, int32_t count, StringSplitOptions options) const
{
    if (count < 0)
        StringRaiseOutOfRange("Count cannot be less than zero.", "count");
    // An enum variable can hold a number that names no enumerator, so the raw value is checked.
    const int32_t optionBits = static_cast<int32_t>(options);
    if (optionBits != 0 && optionBits != 1)
        Raise(New<ArgumentException>("Illegal enum value: " + std::to_string(optionBits) +
                                     ".\nParameter name: options"));
    const bool omitEmpty = options == StringSplitOptions::RemoveEmptyEntries;
    const std::u16string_view chars = m_Chars;
    std::vector<std::u16string_view> parts;
    // An empty text gives no parts when empty entries are removed; otherwise it falls through to
    // the next case and gives one empty part.
    if (count == 0 || (omitEmpty && chars.empty()))
        return StringArrayOf(parts);

    std::vector<size_t> found;
    for (size_t i = 0; i < chars.size(); ++i)
        if (StringIsSeparator(chars[i], separators))
            found.push_back(i);
    // The whole text becomes the single part here, even with RemoveEmptyEntries: ",," with count 1
    // stays ",,".
    if (found.empty() || count == 1)
    {
        parts.push_back(chars);
        return StringArrayOf(parts);
    }

    size_t current = 0;
    if (!omitEmpty)
    {
        // count - 1 separators split; the last part keeps the rest, separators and all.
        const size_t splits = std::min(found.size(), static_cast<size_t>(count) - 1);
        // For "a,b,c" with count 2, found is {1, 3} and splits is 1: "a" is cut off, current
        // becomes 2, and the rest is "b,c".
        for (size_t i = 0; i < splits; ++i)
        {
            parts.push_back(chars.substr(current, found[i] - current));
            current = found[i] + 1;
        }
        parts.push_back(chars.substr(current));
        return StringArrayOf(parts);
    }

    // A separator at current would close an empty part, so it only moves current on. For "a,,b,c"
    // with count 2, "a" fills the quota, current steps from 2 to 3 over the second comma, and the
    // rest is "b,c".
    for (size_t i = 0; i < found.size() && current < chars.size(); ++i)
    {
        if (found[i] > current)
            parts.push_back(chars.substr(current, found[i] - current));
        current = found[i] + 1;
        if (parts.size() == static_cast<size_t>(count) - 1)
        {
            // Separators right after the last split part would only give empty parts: step over them, so the
            // rest starts at its first character.
            while (i + 1 < found.size() && found[i + 1] == current)
            {
                ++i;
                ++current;
            }
            break;
        }
    }
    // Nothing is left when the text ends in a separator, so no empty last part is added; a text of
    // separators alone gives an empty array.
    if (current < chars.size())
        parts.push_back(chars.substr(current));
    return StringArrayOf(parts);
}

Ref<String> String::Trim() const
{
    return StringTrimmed(m_Chars, {}, true, true);
}

Ref<String> String::Trim(std::u16string_view chars) const
{
    return StringTrimmed(m_Chars, chars, true, true);
}

Ref<String> String::TrimStart(std::u16string_view chars) const
{
    return StringTrimmed(m_Chars, chars, true, false);
}

Ref<String> String::TrimEnd(std::u16string_view chars) const
{
    return StringTrimmed(m_Chars, chars, false, true);
}

Ref<String> String::Replace(const Ref<String>& oldValue, const Ref<String>& newValue) const
{
    if (!oldValue)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: oldValue"));
    // A null newValue acts as an empty one, so the matches are removed.
    return Replace(std::u16string_view(oldValue->m_Chars),
                   newValue ? std::u16string_view(newValue->m_Chars) : std::u16string_view());
}

Ref<String> String::Replace(std::u16string_view oldValue, std::u16string_view newValue) const
{
    if (oldValue.empty())
        Raise(New<ArgumentException>("String cannot be of zero length.\nParameter name: oldValue"));
    const std::u16string_view chars = m_Chars;
    std::u16string out;
    size_t current = 0;
    // The search runs over the original text and resumes after each match, so matches do not
    // overlap and inserted text is not searched again: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t at = chars.find(oldValue); at != std::u16string_view::npos; at = chars.find(oldValue, current))
    {
        out.append(chars.substr(current, at - current));
        out.append(newValue);
        current = at + oldValue.size();
    }
    out.append(chars.substr(current));
    return New<String>(std::move(out));
}

Ref<String> String::Replace(char16_t oldChar, char16_t newChar) const
{
    std::u16string chars = m_Chars;
    for (char16_t& c : chars)
        if (c == oldChar)
            c = newChar;
    return New<String>(std::move(chars));
}

Ref<String> String::Substring(int32_t startIndex) const
{
    if (startIndex < 0)
        StringRaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    // The clamp keeps the unsigned subtraction from wrapping. A start past the end yields length 0
    // and is then refused by the other overload; a start equal to the length gives an empty
    // string.
    return Substring(startIndex, static_cast<int32_t>(m_Chars.size() - std::min(m_Chars.size(), size_t(startIndex))));
}

Ref<String> String::Substring(int32_t startIndex, int32_t length) const
{
    const int64_t size = static_cast<int64_t>(m_Chars.size());
    if (startIndex < 0)
        StringRaiseOutOfRange("StartIndex cannot be less than zero.", "startIndex");
    if (startIndex > size)
        StringRaiseOutOfRange("startIndex cannot be larger than length of string.", "startIndex");
    if (length < 0)
        StringRaiseOutOfRange("Length cannot be less than zero.", "length");
    // The sum is formed in 64 bits, because a start of 5 with a length of INT32_MAX would overflow
    // 32 bits.
    if (static_cast<int64_t>(startIndex) + length > size)
        StringRaiseOutOfRange("Index and length must refer to a location within the string.", "length");
    return FromUtf16(std::u16string_view(m_Chars).substr(static_cast<size_t>(startIndex), static_cast<size_t>(length)));
}

} // namespace managed
