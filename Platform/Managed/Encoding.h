#pragma once

// System.Text.Encoding: text to bytes and back. UTF-8, ASCII and Latin-1 are built in; any other name the system's
// iconv knows gives an encoding through it. One class for all of them: an encoding is its kind and its name.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace managed {

class Encoding final : public Object
{
    VELMO_MEMBERS(Encoding)
    VELMO_METHODS(get_UTF8, get_ASCII, GetEncoding, get_WebName, get_HeaderName, GetBytes)
    VELMO_OVERLOADS(GetString, managed::Ref<String>(managed::Ref<Array<uint8_t>>) const,
        managed::Ref<String>(managed::Ref<Array<uint8_t>>, int32_t, int32_t) const)
public:
    enum class Kind
    {
        Utf8,
        Ascii,
        Latin1,
        Iconv,
    };

    // The shared instances (the class library's static properties).
    static Ref<Encoding> get_UTF8();
    static Ref<Encoding> get_ASCII();
    // By name, ignoring ASCII case: "utf-8"/"utf8", "us-ascii"/"ascii", "iso-8859-1"/"latin1" and the other
    // Latin-1 aliases, else a name iconv converts to and from UTF-16. An unknown name raises ArgumentException,
    // null ArgumentNullException.
    static Ref<Encoding> GetEncoding(Ref<String> name);
    // The same without raising: null for an unknown name.
    static Ref<Encoding> Find(std::string_view name);

    Kind GetKind() const { return m_Kind; }
    // The registered name in lower case ("utf-8", "us-ascii", "iso-8859-1", or the iconv name as given,
    // lowered); the header name (the name for mail and message headers) is the same.
    Ref<String> get_WebName() const;
    Ref<String> get_HeaderName() const;

    // Null raises ArgumentNullException. Characters the encoding lacks become '?'; bytes that do not decode
    // become U+FFFD (ASCII: '?'), each malformed sequence once.
    Ref<Array<uint8_t>> GetBytes(Ref<String> text) const;
    Ref<String> GetString(Ref<Array<uint8_t>> bytes) const;
    // The count bytes from index; a range outside the array raises ArgumentOutOfRangeException.
    Ref<String> GetString(Ref<Array<uint8_t>> bytes, int32_t index, int32_t count) const;

    // The conversions for C++ callers.
    std::vector<uint8_t> Encode(std::u16string_view text) const;
    std::u16string Decode(std::span<const uint8_t> bytes) const;

    Encoding(Kind kind, std::string name) : m_Kind(kind), m_Name(std::move(name)) {}

private:
    Kind m_Kind;
    std::string m_Name;
};

namespace detail {
Class* DeclareEncodingClass();
template <>
struct ClassSlot<Encoding>
{
    static inline Class* value = DeclareEncodingClass();
};
} // namespace detail

} // namespace managed
