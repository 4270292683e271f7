#pragma once

#include "Platform/Managed/Object.h"

#include <string>
#include <string_view>

namespace managed {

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

    // Conversions used by the above, for text that need not become an object.
    static bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
    static std::string Utf16ToUtf8(std::u16string_view utf16);

    explicit String(std::u16string chars) : m_Chars(std::move(chars)) {}

private:
    std::u16string m_Chars;
};

} // namespace managed
