/*
 * Converts between UTF-8 and the string's UTF-16 characters with a defined result on failure:
 * decoding fills a temporary that is swapped in only on success, and encoding leaves the caller an
 * empty text.
 */
#include "Platform/Apple/StringConversion.h"
#include <string_view>
#include "Platform/Text/Utf.h"

namespace apple
{
bool String::AssignUTF8(const char* text, size_t length)
{
    std::u16string decoded;
    // Enough for any input, as UTF-8 never decodes to more UTF-16 units than it has bytes.
    decoded.reserve(length);
    if (!utf::Utf8ToUtf16(std::string_view(text, length), utf::Malformed::Refuse,
                          [&](char16_t unit) { decoded.push_back(unit); }))
        return false;
    m_Characters.swap(decoded);
    return true;
}

bool String::GetUTF8(char* buffer, size_t bufferSize) const
{
    if (buffer == nullptr || bufferSize == 0)
        return false;
    size_t out = 0;
    // Earlier characters may already be in the buffer; ending the text at its first byte discards
    // them.
    auto fail = [&]() { buffer[0] = '\0'; return false; };
    for (size_t i = 0; i < m_Characters.size();)
    {
        const utf::Utf16Sequence c = utf::ReadUtf16(m_Characters.data() + i, m_Characters.size() - i);
        if (!c.ok)
            return fail();
        // Room for these bytes and the terminator.
        if (bufferSize - out < utf::Utf8Length(c.code) + 1)
            return fail();
        utf::WriteUtf8(c.code, [&](char byte) { buffer[out++] = byte; });
        i += c.length;
    }
    buffer[out] = '\0';
    return true;
}
}
