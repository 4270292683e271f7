#pragma once
// The localisation's settings asset: the section files every language ships (the first is the default section
// of one-argument lookups), the language to start in, and whether the device's language may choose it instead.

#include "Game/Core/LanguageCode.h"

#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

class LocalizationSettings : public VelmoEngine::ScriptableObject
{
    VELMO_SCRIPT("Game", LocalizationSettings, VelmoEngine::ScriptableObject)
    VELMO_FIELDS(managed::kFieldPublic, sectionNames, defaultLanguage, useSystemLanguage)
    VELMO_METHODS(ParseLanguageCode)

public:
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    // The language whose name is the text in upper case; any other text (null included) logs an error and
    // gives EN.
    static LanguageCode ParseLanguageCode(managed::Ref<managed::String> text);

    managed::Ref<NameArray> sectionNames;
    managed::Ref<managed::String> defaultLanguage;
    bool useSystemLanguage = false;
};

} // namespace Game
