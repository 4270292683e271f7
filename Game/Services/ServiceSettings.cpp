/*
 * Copies text values from a settings table into the string fields that the caller's entry list
 * points at, one entry at a time.
 */
#include "Game/Services/ServiceSettings.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game::ServiceSettings {

using namespace VelmoEngine::prelude;

void Read(const Ref<managed::Hashtable>& settings, std::span<const Entry> entries)
{
    if (!settings)
        return;
    for (const Entry& entry : entries)
    {
        const Ref<String> key = Str(entry.key);
        // An absent key is skipped silently, so a partial table overwrites only the settings it
        // names.
        if (!settings->ContainsKey(key))
            continue;
        const Ref<String> value = managed::As<String>(settings->Get(key));
        if (!value)
        {
            VelmoEngine::Debug::LogError(std::string(GameStrings::kServiceSettingNotText) + entry.key);
            continue;
        }
        *entry.field = value;
    }
}

} // namespace Game::ServiceSettings
