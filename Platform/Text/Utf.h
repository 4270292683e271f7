#pragma once
// UTF-8 and UTF-16 coding, header-only, for every layer that codes text. The
// readers take one sequence at a time; the converters run them over a text
// with a policy for what is ill-formed and hand each code unit to a callback,
// so every caller keeps its own container.
//
// A byte-order mark is a character like any other (U+FEFF): nothing strips it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf
{
inline constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
constexpr char32_t CombineSurrogates(char32_t lead, char32_t trail)
{
    return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00);
}

// What a converter does with an ill-formed sequence.
enum class Malformed : uint8_t
{
    Refuse,          // the whole text fails
    RefuseStopAtCut, // as Refuse, but a UTF-8 sequence cut off by the end of the bytes ends the text, which succeeds
    Replace,         // each becomes one U+FFFD (ReadUtf8 and ReadUtf16 say how far one reaches)
};

enum class ReadStatus : uint8_t
{
    Ok,
    Invalid,
    Cut, // the bytes end inside a sequence that was well-formed so far
};

struct Utf8Sequence
{
    char32_t code; // the scalar value when Ok, else 0
    size_t length; // the bytes it takes
    ReadStatus status;
};

// The UTF-8 sequence at the start of bytes (size > 0). Ok: the shortest form
// of a scalar value (no surrogate, at most U+10FFFF). Invalid: a byte that
// starts no sequence (80-C1, F5-FF) is taken alone; a sequence missing a
// continuation byte ends before the byte that breaks it; an overlong form, a
// surrogate or a value past U+10FFFF is taken whole.
constexpr Utf8Sequence ReadUtf8(const unsigned char* bytes, size_t size)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return {lead, 1, ReadStatus::Ok};
    size_t length;
    char32_t code, minimum;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07, minimum = 0x10000;
    else
        return {0, 1, ReadStatus::Invalid};
    for (size_t taken = 1; taken < length; ++taken)
    {
        if (taken == size)
        {
            // Only the second byte's range depends on the lead: it rules out
            // the overlong forms, the surrogates and what lies past U+10FFFF.
            unsigned char low = 0x80, high = 0xBF;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
            else if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
            const bool wellFormedSoFar = taken == 1 || (bytes[1] >= low && bytes[1] <= high);
            return {0, taken, wellFormedSoFar ? ReadStatus::Cut : ReadStatus::Invalid};
        }
        if ((bytes[taken] & 0xC0) != 0x80)
            return {0, taken, ReadStatus::Invalid};
        code = code << 6 | (bytes[taken] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || IsSurrogate(code))
        return {0, length, ReadStatus::Invalid};
    return {code, length, ReadStatus::Ok};
}

struct Utf16Sequence
{
    char32_t code; // the scalar value, or the lone surrogate itself
    size_t length; // the units it takes: 2 for a pair, else 1
    bool ok;       // false for a lone surrogate
};

// The UTF-16 character at the start of units (size > 0).
constexpr Utf16Sequence ReadUtf16(const char16_t* units, size_t size)
{
    const char32_t unit = units[0];
    if (IsLeadSurrogate(unit) && size > 1 && IsTrailSurrogate(units[1]))
        return {CombineSurrogates(unit, units[1]), 2, true};
    return {unit, 1, !IsSurrogate(unit)};
}

constexpr size_t Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

// Hands the UTF-8 bytes of a scalar value to out(char).
template <class Out>
constexpr void WriteUtf8(char32_t code, Out&& out)
{
    if (code < 0x80)
        out(static_cast<char>(code));
    else if (code < 0x800)
    {
        out(static_cast<char>(0xC0 | code >> 6));
        out(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out(static_cast<char>(0xE0 | code >> 12));
        out(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        out(static_cast<char>(0xF0 | code >> 18));
        out(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Hands the UTF-16 units of a scalar value to out(char16_t).
template <class Out>
constexpr void WriteUtf16(char32_t code, Out&& out)
{
    if (code >= 0x10000)
    {
        code -= 0x10000;
        out(static_cast<char16_t>(0xD800 + (code >> 10)));
        out(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
    else
        out(static_cast<char16_t>(code));
}

// UTF-8 to UTF-16 units, each handed to out(char16_t). False when malformed
// refuses a sequence; the units handed out before it stay handed out.
template <class Out>
bool Utf8ToUtf16(std::string_view text, Malformed malformed, Out&& out)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();)
    {
        const Utf8Sequence s = ReadUtf8(bytes + i, text.size() - i);
        if (s.status == ReadStatus::Ok)
            WriteUtf16(s.code, out);
        else if (malformed == Malformed::Replace)
            out(static_cast<char16_t>(kReplacement));
        else
            return s.status == ReadStatus::Cut && malformed == Malformed::RefuseStopAtCut;
        i += s.length;
    }
    return true;
}

// Well-formed UTF-8 from end to end (a cut sequence is not).
inline bool IsValidUtf8(std::string_view text)
{
    return Utf8ToUtf16(text, Malformed::Refuse, [](char16_t) {});
}

// UTF-16 to UTF-8 bytes, each handed to out(char). False when malformed
// refuses a lone surrogate; the bytes handed out before it stay handed out.
template <class Out>
constexpr bool Utf16ToUtf8(std::u16string_view text, Malformed malformed, Out&& out)
{
    for (size_t i = 0; i < text.size();)
    {
        const Utf16Sequence c = ReadUtf16(text.data() + i, text.size() - i);
        if (!c.ok && malformed != Malformed::Replace)
            return false;
        WriteUtf8(c.ok ? c.code : kReplacement, out);
        i += c.length;
    }
    return true;
}
} // namespace utf
