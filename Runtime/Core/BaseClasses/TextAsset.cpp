/*
 * Stores a text asset's content and filters text that is not valid UTF-8.
 */
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include <string_view>
#include "Platform/Text/Utf.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

bool TextAsset::SetScript(const EngineString& text, bool keepAsIs)
{
    m_Script = text;
    // Kept when well-formed: scripts read the text back as a string.
    if (keepAsIs || utf::IsValidUtf8(std::string_view(text.c_str(), text.size())))
        return true;
    // Byte 127 is dropped as well. What remains is plain ASCII and so valid UTF-8: "caf" followed
    // by byte 0xE9 becomes "caf".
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
