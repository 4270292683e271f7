#pragma once
// The game's localisation: texts and numbers by section and key in the chosen language. A static service: on
// first use it reads its settings asset, finds the shipped languages (those whose first section file is a text
// asset), picks the start language (the player's stored choice, else the device's language when the settings
// allow it, else the settings' default) and loads it. Each load replaces the table whole, stores the choice,
// refreshes every LocalizedAsset and broadcasts the change to the scene.
//
// Lookups: a section that is not loaded logs an error and answers "" or 0; a missing key (or an entry without text)
// answers the key between markers, its numbers 0 (or the entry's), without a log.

#include "Game/Core/LanguageCode.h"
#include "Game/Core/LocalizationSettings.h"

#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string>

namespace Game {

// One entry of a section: its text and the two numbers its second attribute may give ("0.5", or "0.5-7").
class LanguageTextEntry final : public managed::Object
{
    VELMO_MEMBERS(LanguageTextEntry)
    VELMO_FIELDS(managed::kFieldPublic, text, floatValue, intValue)

public:
    managed::Ref<managed::String> text;
    float floatValue = 0.0f;
    int32_t intValue = 0;
};

class Language final : public managed::Object
{
    VELMO_MEMBERS(Language)
    VELMO_STATIC_FIELDS(0, settings, availableLanguages, table, languageChanged)
    VELMO_OVERLOADS(GetText, managed::Ref<managed::String>(managed::Ref<managed::String>, managed::Ref<managed::String>),
                    managed::Ref<managed::String>(managed::Ref<managed::String>))
    VELMO_OVERLOADS(HasKey, bool(managed::Ref<managed::String>, managed::Ref<managed::String>),
                    bool(managed::Ref<managed::String>))
    VELMO_OVERLOADS(SwitchLanguage, bool(LanguageCode), bool(managed::Ref<managed::String>))
    VELMO_METHODS(GetFloat, GetInt, GetAvailableLanguages, LoadLanguageAsset)
    VELMO_GETTERS(CurrentLanguage)
    VELMO_EVENTS(LanguageChanged)

public:
    using Entries = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<LanguageTextEntry>>;
    using Table = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<Entries>>;
    using NameList = managed::List<managed::Ref<managed::String>>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    // Listeners read the new language from CurrentLanguage.
    using ChangedHandler = managed::Func<void()>;
    using ArgumentArray = managed::Array<managed::Ref<managed::Object>>;

    // The entry's text in the section; the one-argument form looks in the default section (the first configured).
    static managed::Ref<managed::String> GetText(managed::Ref<managed::String> key, managed::Ref<managed::String> section);
    static managed::Ref<managed::String> GetText(managed::Ref<managed::String> key);
    static float GetFloat(managed::Ref<managed::String> key, managed::Ref<managed::String> section);
    static int32_t GetInt(managed::Ref<managed::String> key, managed::Ref<managed::String> section);
    // Whether the table, the section and the key exist; no log.
    static bool HasKey(managed::Ref<managed::String> key, managed::Ref<managed::String> section);
    static bool HasKey(managed::Ref<managed::String> key);

    static LanguageCode get_CurrentLanguage();
    // The shipped languages' names, ascending, in a new array.
    static managed::Ref<NameArray> GetAvailableLanguages();
    // Loads a shipped language (again when it is the current one) and raises LanguageChanged; false, with an
    // error, for one not shipped (and, with nothing loaded yet, the first shipped one is loaded instead).
    static bool SwitchLanguage(LanguageCode code);
    static bool SwitchLanguage(managed::Ref<managed::String> code);
    // The current language's counterpart of an asset ("LocalizedAssets/EN/<name>"), or null.
    static managed::Ref<VelmoEngine::Object> LoadLanguageAsset(managed::Ref<managed::String> name);

    static void add_LanguageChanged(managed::Ref<ChangedHandler> handler);
    static void remove_LanguageChanged(managed::Ref<ChangedHandler> handler);

    // Sends name to every live root object of the scene and its descendants, with the one argument (null: none);
    // refused, with an error, when given more than one.
    static void BroadcastToScene(managed::Ref<managed::String> name, managed::Ref<ArgumentArray> arguments);

    // Forgets everything, handlers included: the next use initialises again. For tests, which change the
    // settings and the files between cases.
    static void ResetForTests();

    static inline managed::Ref<LocalizationSettings> settings;
    static inline managed::Ref<NameList> availableLanguages;
    static inline managed::Ref<Table> table;
    static inline managed::Ref<ChangedHandler> languageChanged;

private:
    static void EnsureInitialized();
    static void ScanLanguages();
    static bool IsAvailable(LanguageCode code);
    static void Load(LanguageCode code);
    static void LoadSection(const managed::Ref<Entries>& entries, const managed::Ref<managed::String>& section,
                            const std::string& language);
    static managed::Ref<managed::String> DefaultSection();
    // The section's entries, or null after the missing section's error.
    static managed::Ref<Entries> FindSection(const managed::Ref<managed::String>& section);
    static managed::Ref<LanguageTextEntry> FindEntry(const managed::Ref<Entries>& entries,
                                                     const managed::Ref<managed::String>& key);

    static inline bool s_Initialized = false;
    static inline LanguageCode s_Current = LanguageCode::None;
};

// The text with the five escapes replaced (see GameStrings); null and "" stay as they are.
managed::Ref<managed::String> UnescapeLanguageText(managed::Ref<managed::String> text);

} // namespace Game
