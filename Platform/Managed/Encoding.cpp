/*
 * Converts between UTF-16 text and bytes. UTF-8, ASCII and Latin-1 have their own code paths, and
 * other names go through iconv. Find lowers the name, tries the alias table and then asks iconv;
 * the built-in kinds share one instance each, while an iconv encoding is made anew per lookup.
 * Input that cannot be converted is replaced rather than raised as an error, whereas null
 * arguments and bad ranges do raise.
 */
#include "Platform/Managed/Encoding.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Text/Utf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace managed {

namespace {

// Changes A to Z only, whatever the locale, and leaves the bytes of non-ASCII characters alone.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// One accepted spelling of a built-in encoding. The name must be in lower case, because Find
// lowers the caller's text and then compares exactly.
struct Alias
{
    const char* name;
    Encoding::Kind kind;
};
constexpr std::array kAliases = {
    Alias{"utf-8", Encoding::Kind::Utf8},          Alias{"utf8", Encoding::Kind::Utf8},
    Alias{"us-ascii", Encoding::Kind::Ascii},      Alias{"ascii", Encoding::Kind::Ascii},
    Alias{"us", Encoding::Kind::Ascii},            Alias{"ansi_x3.4-1968", Encoding::Kind::Ascii},
    Alias{"iso-8859-1", Encoding::Kind::Latin1},   Alias{"iso8859-1", Encoding::Kind::Latin1},
    Alias{"iso_8859-1", Encoding::Kind::Latin1},   Alias{"latin1", Encoding::Kind::Latin1},
    Alias{"l1", Encoding::Kind::Latin1},           Alias{"iso-ir-100", Encoding::Kind::Latin1},
};

const char* KindName(Encoding::Kind kind)
{
    switch (kind)
    {
    case Encoding::Kind::Utf8:
        return "utf-8";
    case Encoding::Kind::Ascii:
        return "us-ascii";
    default:
        return "iso-8859-1";
    }
}

// The kind is used as an index into three slots, so Kind::Iconv must not be passed.
Ref<Encoding> Shared(Encoding::Kind kind)
{
    // Made once per kind and kept until the process ends (the class library's static instances).
    static Encoding* s_Shared[3] = {};
    static std::once_flag s_Once;
    // Threads that arrive during the first call wait until all three slots are filled; later reads
    // need no lock.
    std::call_once(s_Once, [] {
        for (Encoding::Kind k : {Encoding::Kind::Utf8, Encoding::Kind::Ascii, Encoding::Kind::Latin1})
        {
            Ref<Encoding> made = New<Encoding>(k, KindName(k));
            // This extra reference is never released, so the raw pointer in the table outlives the
            // local Ref.
            made->AddRef();
            s_Shared[static_cast<int>(k)] = made.Get();
        }
    });
    return Ref<Encoding>(s_Shared[static_cast<int>(kind)]);
}

// One iconv conversion; closed with the object.
class Converter
{
public:
    // iconv_open takes the target encoding first. On failure it returns -1 cast to iconv_t, which
    // IsOpen tests for.
    Converter(const char* to, const char* from) : m_Handle(iconv_open(to, from)) {}
    ~Converter()
    {
        if (IsOpen())
            iconv_close(m_Handle);
    }
    // A copy would close the same handle twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool IsOpen() const { return m_Handle != reinterpret_cast<iconv_t>(-1); }

    // Converts in; on an input it cannot convert, appends bad to out and skips skip(in) bytes.
    template <class Skip>
    void Run(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, std::span<const uint8_t> bad, Skip skip)
    {
        char buffer[4096];
        while (inSize > 0)
        {
            char* source = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
            size_t sourceLeft = inSize;
            char* target = buffer;
            size_t targetLeft = sizeof(buffer);
            const size_t result = iconv(m_Handle, &source, &sourceLeft, &target, &targetLeft);
            // iconv may convert part of the input before it stops with an error, so this output is
            // kept before the result is looked at.
            out.insert(out.end(), reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(target));
            const size_t used = inSize - sourceLeft;
            in += used;
            inSize -= used;
            if (result != static_cast<size_t>(-1) || inSize == 0)
                continue;
            // The buffer is full, which is no fault of the input. For example, 5000 one-byte
            // letters becoming UTF-16LE need 10000 bytes and take rounds of 4096, 4096 and 1808.
            if (errno == E2BIG)
                continue;
            // EILSEQ (cannot convert) or EINVAL (cut short at the end): one replacement, then on.
            out.insert(out.end(), bad.begin(), bad.end());
            // At least one byte, so the loop always moves on, and at most what is left, so inSize
            // cannot wrap.
            const size_t skipped = std::min(inSize, std::max<size_t>(1, skip(in, inSize)));
            in += skipped;
            inSize -= skipped;
            // Puts the converter back in its initial state, so the bad input does not affect what
            // follows.
            iconv(m_Handle, nullptr, nullptr, nullptr, nullptr);
        }
        char* target = buffer;
        size_t targetLeft = sizeof(buffer);
        // With no input, iconv writes the bytes that return a stateful encoding such as
        // ISO-2022-JP to its initial state.
        iconv(m_Handle, nullptr, nullptr, &target, &targetLeft);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(target));
    }

private:
    iconv_t m_Handle;
};

// Both directions must open, since Encode converts to this encoding and Decode from it.
bool IconvKnows(const std::string& name)
{
    // Suffixes such as "//IGNORE" change iconv's behaviour: not encoding names.
    if (name.empty() || name.find('/') != std::string::npos)
        return false;
    Converter to(name.c_str(), "UTF-16LE");
    Converter from("UTF-16LE", name.c_str());
    return to.IsOpen() && from.IsOpen();
}

// Lenient UTF-8: each malformed or cut sequence becomes one U+FFFD.
std::u16string DecodeUtf8(std::span<const uint8_t> bytes)
{
    std::u16string out;
    // Enough for the whole result: a one-byte sequence gives one unit, and a four-byte one gives
    // two.
    out.reserve(bytes.size());
    utf::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     utf::Malformed::Replace, [&](char16_t unit) { out.push_back(unit); });
    return out;
}

[[noreturn]] void RaiseArgumentNull(const char* name)
{
    Raise(New<ArgumentNullException>(std::string("Value cannot be null.\nParameter name: ") + name));
}

} // namespace

Ref<Encoding> Encoding::get_UTF8()
{
    return Shared(Kind::Utf8);
}

Ref<Encoding> Encoding::get_ASCII()
{
    return Shared(Kind::Ascii);
}

// Answers null for an unknown name; GetEncoding turns that into an ArgumentException.
Ref<Encoding> Encoding::Find(std::string_view name)
{
    const std::string lower = LowerAscii(name);
    for (const Alias& alias : kAliases)
        if (lower == alias.name)
            return Shared(alias.kind);
    if (!IconvKnows(lower))
        return Ref<Encoding>();
    // The lowered name is kept, as the converters are later opened with it.
    return New<Encoding>(Kind::Iconv, lower);
}

Ref<Encoding> Encoding::GetEncoding(Ref<String> name)
{
    if (!name)
        RaiseArgumentNull("name");
    const std::string text = name->ToUtf8();
    Ref<Encoding> found = Find(text);
    if (!found)
        Raise(New<ArgumentException>("'" + text + "' is not a supported encoding name.\nParameter name: name"));
    return found;
}

Ref<String> Encoding::get_WebName() const
{
    return String::FromUtf8(m_Name);
}

Ref<String> Encoding::get_HeaderName() const
{
    return String::FromUtf8(m_Name);
}

std::vector<uint8_t> Encoding::Encode(std::u16string_view text) const
{
    std::vector<uint8_t> out;
    switch (m_Kind)
    {
    case Kind::Utf8:
    {
        const std::string utf8 = String::Utf16ToUtf8(text);
        out.assign(utf8.begin(), utf8.end());
        break;
    }
    case Kind::Ascii:
    case Kind::Latin1:
    {
        // Up to this limit the byte equals the character code. U+00E9 becomes byte E9 in Latin-1
        // but '?' in ASCII.
        const char16_t last = m_Kind == Kind::Ascii ? 0x7F : 0xFF;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Read before the index moves past a pair, so c holds the lead surrogate, which is
            // above either limit. The units 'a', D83D, DE00, 'b' come out as "a?b".
            const char16_t c = text[i];
            // A surrogate pair is one character: one '?'.
            if (utf::ReadUtf16(text.data() + i, text.size() - i).length == 2)
                ++i;
            out.push_back(c <= last ? static_cast<uint8_t>(c) : uint8_t('?'));
        }
        break;
    }
    case Kind::Iconv:
    {
        Converter converter(m_Name.c_str(), "UTF-16LE");
        if (!converter.IsOpen())
            break;
        // Low byte first whatever the host's byte order, to match the UTF-16LE given to iconv:
        // U+20AC is stored as AC 20.
        std::vector<uint8_t> units;
        units.reserve(text.size() * 2);
        for (char16_t c : text)
        {
            units.push_back(static_cast<uint8_t>(c & 0xFF));
            units.push_back(static_cast<uint8_t>(c >> 8));
        }
        std::vector<uint8_t> question;
        // The question mark is converted too, since it need not be one byte: in UTF-16BE it is 00
        // 3F. A separate converter leaves the main one's state alone. If the encoding has no
        // question mark, the replacement stays empty.
        Converter mark(m_Name.c_str(), "UTF-16LE");
        const uint8_t questionUnit[2] = {'?', 0};
        mark.Run(questionUnit, 2, question, {}, [](const uint8_t*, size_t) { return size_t(2); });
        // Skips four bytes at a lead surrogate when that many are left, so the pair D83D DE00
        // gives one mark, and otherwise a single two-byte unit.
        converter.Run(units.data(), units.size(), out, question, [](const uint8_t* at, size_t left) {
            const char16_t unit = static_cast<char16_t>(at[0] | at[1] << 8);
            return utf::IsLeadSurrogate(unit) && left >= 4 ? size_t(4) : size_t(2);
        });
        break;
    }
    }
    return out;
}

std::u16string Encoding::Decode(std::span<const uint8_t> bytes) const
{
    switch (m_Kind)
    {
    case Kind::Utf8:
        return DecodeUtf8(bytes);
    case Kind::Ascii:
    case Kind::Latin1:
    {
        std::u16string out;
        out.reserve(bytes.size());
        for (uint8_t b : bytes)
            out.push_back(m_Kind == Kind::Ascii && b > 0x7F ? u'?' : static_cast<char16_t>(b));
        return out;
    }
    case Kind::Iconv:
        break;
    }
    Converter converter("UTF-16LE", m_Name.c_str());
    std::u16string out;
    if (!converter.IsOpen())
        return out;
    std::vector<uint8_t> units;
    // U+FFFD in little-endian order, because Run appends these bytes straight to UTF-16LE output.
    const uint8_t replacement[2] = {0xFD, 0xFF};
    // The length of a bad sequence is not known here, so decoding resumes one byte on, and one bad
    // sequence may give several U+FFFD.
    converter.Run(bytes.data(), bytes.size(), units, replacement, [](const uint8_t*, size_t) { return size_t(1); });
    out.reserve(units.size() / 2);
    for (size_t i = 0; i + 1 < units.size(); i += 2)
        out.push_back(static_cast<char16_t>(units[i] | units[i + 1] << 8));
    return out;
}

Ref<Array<uint8_t>> Encoding::GetBytes(Ref<String> text) const
{
    if (!text)
        RaiseArgumentNull("s");
    const std::vector<uint8_t> bytes = Encode(text->GetChars());
    return Array<uint8_t>::Create(std::span<const uint8_t>(bytes));
}

Ref<String> Encoding::GetString(Ref<Array<uint8_t>> bytes) const
{
    if (!bytes)
        RaiseArgumentNull("bytes");
    return String::FromUtf16(Decode(bytes->AsSpan()));
}

Ref<String> Encoding::GetString(Ref<Array<uint8_t>> bytes, int32_t index, int32_t count) const
{
    if (!bytes)
        RaiseArgumentNull("bytes");
    // Subtracting avoids the overflow that index + count could cause, and index is known not to be
    // negative by then. With length 10 and index 8, a count of 3 raises; index 10 with count 0
    // passes.
    if (index < 0 || count < 0 || count > bytes->GetLength() - index)
    {
        RegisterCollectionClasses();
        Raise(New<ArgumentOutOfRangeException>("Index and count must refer to a location within the buffer."));
    }
    // The range may begin or end inside a character; in UTF-8 the cut sequence then decodes to
    // U+FFFD.
    return String::FromUtf16(Decode(bytes->AsSpan().subspan(static_cast<size_t>(index), static_cast<size_t>(count))));
}

namespace detail {

Class* DeclareEncodingClass()
{
    // A filled slot means the class is already declared, so a repeated call does not build it
    // again.
    if (ClassSlot<Encoding>::value)
        return ClassSlot<Encoding>::value;
    return ClassBuilder<Encoding>(GetCollectionsImage(), "System.Text", "Encoding").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
