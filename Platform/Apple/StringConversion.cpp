#include "Platform/Apple/StringConversion.h"

namespace apple
{
bool String::AssignUTF8(const char* text, size_t length)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string decoded;
    decoded.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        unsigned char lead = bytes[i];
        char32_t code;
        size_t extra;
        char32_t minimum;
        if (lead < 0x80) { code = lead; extra = 0; minimum = 0; }
        else if ((lead & 0xE0) == 0xC0) { code = lead & 0x1F; extra = 1; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { code = lead & 0x0F; extra = 2; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { code = lead & 0x07; extra = 3; minimum = 0x10000; }
        else
            return false;
        if (length - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogate code points and values past U+10FFFF are not UTF-8.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000)
        {
            code -= 0x10000;
            decoded.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            decoded.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            decoded.push_back(static_cast<char16_t>(code));
        i += extra + 1;
    }
    m_Characters.swap(decoded);
    return true;
}

bool String::GetUTF8(char* buffer, size_t bufferSize) const
{
    if (buffer == nullptr || bufferSize == 0)
        return false;
    size_t out = 0;
    auto fail = [&]() { buffer[0] = '\0'; return false; };
    for (size_t i = 0; i < m_Characters.size(); ++i)
    {
        char32_t code = m_Characters[i];
        if (code >= 0xD800 && code <= 0xDBFF)
        {
            if (i + 1 >= m_Characters.size())
                return fail();
            char32_t low = m_Characters[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return fail();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        else if (code >= 0xDC00 && code <= 0xDFFF)
            return fail();

        unsigned char encoded[4];
        size_t count;
        if (code < 0x80) { encoded[0] = static_cast<unsigned char>(code); count = 1; }
        else if (code < 0x800)
        {
            encoded[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
            encoded[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 2;
        }
        else if (code < 0x10000)
        {
            encoded[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
            encoded[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            encoded[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 3;
        }
        else
        {
            encoded[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
            encoded[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            encoded[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            encoded[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 4;
        }
        // Room for these bytes and the terminator.
        if (bufferSize - out < count + 1)
            return fail();
        for (size_t k = 0; k < count; ++k)
            buffer[out++] = static_cast<char>(encoded[k]);
    }
    buffer[out] = '\0';
    return true;
}
}
