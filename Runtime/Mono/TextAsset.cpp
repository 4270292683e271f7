/*
 * Stores a text asset's script: bytes that do not convert from UTF-8 are cut down to those from 0
 * to 126, unless the caller has the text kept as it is.
 */
#include "Runtime/Mono/TextAsset.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

bool TextAsset::SetScript(const EngineString& text, bool keepAsIs)
{
    m_Script = text;
    std::u16string converted;
    if (keepAsIs || managed::String::Utf8ToUtf16(std::string_view(text.c_str(), text.size()), converted))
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
