#pragma once
// The UI root's language table: the texts of one language by key, which localized controls ask for. Managed
// "dfLocalizationTable", parent VelmoEngine.MonoBehaviour, on the root's game object. The table is read from a
// comma-separated text asset whose first record names the languages (dfLanguageId's member names).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string_view>

namespace GuiKit {

// Managed "dfLanguageId": a language, by the name its column carries in the data file; 0 is none chosen.
enum class dfLanguageId : int32_t
{
    Unset = 0,
    Afrikaans = 3,
    Arabic = 6,
    Basque = 14,
    Belarusian = 15,
    Bulgarian = 21,
    Catalan = 23,
    Chinese = 26,
    Czech = 32,
    Danish = 33,
    Dutch = 35,
    English = 37,
    Estonian = 39,
    Faroese = 40,
    Finnish = 42,
    French = 43,
    German = 47,
    Greek = 48,
    Hebrew = 53,
    Hungarian = 57,
    Icelandic = 58,
    Indonesian = 60,
    Italian = 66,
    Japanese = 67,
    Korean = 78,
    Latvian = 83,
    Lithuanian = 86,
    Norwegian = 106,
    Polish = 117,
    Portuguese = 118,
    Romanian = 122,
    Russian = 124,
    SerboCroatian = 129,
    Slovak = 135,
    Slovenian = 136,
    Spanish = 139,
    Swedish = 143,
    Thai = 150,
    Turkish = 156,
    Ukrainian = 160,
    Vietnamese = 163,
};

class dfLocalizationTable : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfLocalizationTable, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, DataFile)
    VELMO_FIELDS(managed::kFieldNotSerialized, strings)
    VELMO_FIELDS(managed::kFieldSerializeField, CurrentLanguage)
    VELMO_PROPERTIES(DataFile)
    VELMO_GETTERS(CurrentLanguage)
    VELMO_METHODS(Awake, GetValue, LoadLanguage)

    using StringTable = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;

    dfLocalizationTable();

    // Start-up: the chosen language, else the device's.
    void Awake();
    // The text stored for the key; the key itself when there is none (a null key too).
    managed::Ref<managed::String> GetValue(managed::Ref<managed::String> key);
    // Makes language current, reads its column of the data file (an empty table without one or without the
    // column) and has every control of this object and its active descendants localize itself.
    void LoadLanguage(dfLanguageId language);

    // The language of an engine system-language value (0 to 40, 40 unknown: English); ArgumentException for
    // any other value.
    static dfLanguageId FromSystemLanguage(int32_t systemLanguage);
    // Reads text's records into table: the column titled language (none: nothing read).
    static void ParseTable(managed::Ref<managed::String> text, std::u16string_view language, StringTable& table);

    managed::Ref<VelmoEngine::TextAsset> get_DataFile() { return DataFile; }
    // Another asset (engine object inequality) is stored and the current language read from it again.
    void set_DataFile(managed::Ref<VelmoEngine::TextAsset> value);
    dfLanguageId get_CurrentLanguage() const { return CurrentLanguage; }

    // In this order: the data file and the language serialized, the table runtime state.
    managed::Ref<VelmoEngine::TextAsset> DataFile;
    managed::Ref<StringTable> strings;
    dfLanguageId CurrentLanguage = dfLanguageId::Unset;
};

} // namespace GuiKit
