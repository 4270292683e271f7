/*
 * Turns a language name into its LanguageCode by comparing an upper-cased copy with the
 * kLanguageCodes table.
 */
#include "Game/Core/LocalizationSettings.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"

#include <algorithm>
#include <string>

namespace Game {

namespace GS = GameStrings;

LanguageCode LocalizationSettings::ParseLanguageCode(managed::Ref<managed::String> text)
{
    if (text)
    {
        // Folds only a to z, so "en" becomes "EN" under any locale and other characters must match
        // exactly.
        std::u16string upper = text->GetChars();
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        // The sizes are compared first because std::equal reads as many characters from the name
        // as upper holds.
        for (const LanguageCodeName& entry : kLanguageCodes)
            if (upper.size() == entry.name.size() && std::equal(upper.begin(), upper.end(), entry.name.begin()))
                return entry.code;
    }
    VelmoEngine::Debug::LogError(std::string(GS::kLangUnknownCodeHead) + (text ? text->ToUtf8() : "null") +
                                 std::string(GS::kLangUnknownCodeTail));
    return LanguageCode::EN;
}

} // namespace Game
