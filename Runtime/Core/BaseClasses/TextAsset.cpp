#include "Runtime/Core/BaseClasses/TextAsset.h"
#include <cstdint>
#include <string_view>
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace
{
// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF
// (the texts scripts read back as strings).
bool TextAssetIsValidUtf8(std::string_view text)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        uint32_t cp;
        size_t extra;
        uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; minimum = 0x10000; }
        else
            return false;
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const uint8_t c = static_cast<uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace

bool TextAsset::SetScript(const EngineString& text, bool keepAsIs)
{
    m_Script = text;
    if (keepAsIs || TextAssetIsValidUtf8(std::string_view(text.c_str(), text.size())))
        return true;
    EngineString kept;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 126)
            kept.push_back(c);
    m_Script = kept;
    return true;
}

const EngineString& TextAsset::GetScriptClassName() const
{
    static const EngineString empty;
    return empty;
}

IMPLEMENT_OBJECT_CLASS(TextAsset)
