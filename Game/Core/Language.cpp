/*
 * Turns per-language XML section files into one table of sections, keys and entries, and answers
 * text and number lookups from it. The lookups and SwitchLanguage start with EnsureInitialized,
 * whose first run loads the settings, scans for languages and calls SwitchLanguage itself. From
 * there Load builds the new table through LoadSection, then refreshes assets and broadcasts to the
 * scene, and SwitchLanguage raises the event last. The state is static and has no locking here,
 * and a lookup sees the table of the latest finished fill. Adding or removing handlers and
 * BroadcastToScene do not trigger initialisation.
 */
#include "Game/Core/Language.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/LocalizedComponents.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/CultureInfo.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Parse.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/XmlReader.h"

#include <string>
#include <string_view>
#include <utility>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

namespace {
// For log messages: a null reference is spelled out, and no quotation marks are added.
std::string Quoted(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string("null");
}

// A null reference matches nothing, not even an empty b.
bool SameText(const Ref<String>& a, std::string_view b)
{
    return a && a->ToUtf8() == b;
}

// The resource of a language's section file: "Languages/EN_Main".
Ref<String> SectionPath(const std::string& language, const Ref<String>& section)
{
    return Str(std::string(GS::kLangRoot) + language + std::string(GS::kLangSeparator) + Utf8(section));
}

// An entry's number text: the class library's invariant parse, 0 for anything else.
float ParseFloatOrZero(const Ref<String>& text)
{
    float value = 0.0f;
    // The condition is the whole of "text && parse", so null and a failed parse both give 0,
    // whatever the parser left in value.
    return text && managed::TryParseSingle(text->GetChars(), value) ? value : 0.0f;
}
int32_t ParseIntOrZero(const Ref<String>& text)
{
    int32_t value = 0;
    return text && managed::TryParseInt32(text->GetChars(), value) ? value : 0;
}
// The culture's two-letter name as a language, with the older and the sibling names the system-language table
// joins; None, quietly, for a language that is not in the list, so that the configured default stays.
LanguageCode CultureLanguageCode(std::string name)
{
    // Only ASCII letters are raised, independent of any locale: "de" becomes "DE", the form the
    // names in kLanguageCodes have.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
        {"IW", "HE"}, {"IN", "ID"}, {"NB", "NO"}, {"HR", "SH"}, {"SR", "SH"}};
    // No replacement is itself an alias in the list, so the loop changes a name at most once
    // without a break: "NB" becomes "NO", and both "HR" and "SR" become "SH".
    for (const auto& [alias, code] : kAliases)
        if (name == alias)
            name = std::string(code);
    for (const LanguageCodeName& entry : kLanguageCodes)
        if (entry.code != LanguageCode::None && name == entry.name)
            return entry.code;
    return LanguageCode::None;
}
} // namespace

Ref<String> UnescapeLanguageText(Ref<String> text)
{
    if (!text || text->GetLength() == 0)
        return text;
    struct Escape
    {
        std::string_view sequence;
        char16_t character;
    };
    static constexpr Escape kEscapes[] = {
        {GS::kLangEscapeQuote, u'"'},   {GS::kLangEscapeApostrophe, u'\''}, {GS::kLangEscapeLess, u'<'},
        {GS::kLangEscapeGreater, u'>'}, {GS::kLangEscapeAmpersand, u'&'},
    };
    // Each pass works on the result of the one before, so the table's order matters. With the
    // ampersand last, an ampersand it yields is not scanned again for the other four escapes.
    for (const Escape& escape : kEscapes)
        text = text->Replace(Str(escape.sequence), Str(std::u16string(1, escape.character)));
    return text;
}

// ---- Initialisation ----------------------------------------------------------------------------------------------

void Language::ResetForTests()
{
    // The extra reference that Load keeps is not cleared here, so the last table object lives on
    // until the next Load, although no lookup reaches it.
    settings = nullptr;
    availableLanguages = nullptr;
    table = nullptr;
    languageChanged = nullptr;
    s_Current = LanguageCode::None;
    s_Initialized = false;
}

void Language::EnsureInitialized()
{
    if (s_Initialized)
        return;
    // Set before the work, because SwitchLanguage below calls back into this method, and so does
    // any lookup made by an asset, receiver or handler during the first load. Set at the end, it
    // would recurse without end. It also means that a failed start is not tried again until
    // ResetForTests.
    s_Initialized = true;
    s_Current = LanguageCode::None;
    // An empty list rather than null, so that after the early return below a switch finds nothing
    // shipped and GetAvailableLanguages gives an empty array.
    availableLanguages = New<NameList>();
    table = nullptr;

    const std::string path = std::string(GS::kLangRoot) + std::string(GS::kLangSettingsName);
    const Ref<VelmoEngine::Object> asset =
        VelmoEngine::Resources::Load(Str(path), managed::TypeOf<LocalizationSettings>());
    // The cast gives null both for a missing asset and for one of another type; the uncast
    // reference then tells which of the two messages to log.
    settings = managed::As<LocalizationSettings>(asset);
    if (!settings)
    {
        // Nothing is shipped and nothing loads: the lookups answer as for a missing section.
        Debug::LogError((asset ? std::string(GS::kLangSettingsWrongType) : std::string(GS::kLangNoSettings)) + path);
        return;
    }

    ScanLanguages();

    // Only a candidate: if it is not shipped, the SwitchLanguage call at the end falls back to the
    // first shipped language.
    LanguageCode start = LocalizationSettings::ParseLanguageCode(settings->defaultLanguage);
    if (settings->useSystemLanguage)
    {
        LanguageCode device = SystemLanguageCode(VelmoEngine::Application::get_systemLanguage());
        if (device == LanguageCode::None)
        {
            // The culture is asked only when the system language maps to None. One whose
            // two-letter name equals the invariant culture's names no real language and is passed
            // over. A culture "nb" gives NO through the alias table.
            const Ref<String> culture = managed::CultureInfo::get_CurrentCulture()->get_TwoLetterISOLanguageName();
            const Ref<String> invariant = managed::CultureInfo::get_InvariantCulture()->get_TwoLetterISOLanguageName();
            if (culture && !(invariant && culture->GetChars() == invariant->GetChars()))
                device = CultureLanguageCode(culture->ToUtf8());
        }
        // A device language that is not shipped leaves the configured default in place.
        if (IsAvailable(device))
            start = device;
    }

    // The stored name is checked against the shipped list first, so a language that has since been
    // dropped is passed over quietly instead of causing SwitchLanguage's error.
    const Ref<String> stored = VelmoEngine::PlayerPrefs::GetString(Str(GS::kLangPreferenceKey), ""_s);
    bool storedShipped = false;
    if (stored && stored->GetLength() > 0)
        for (const Ref<String>& name : *availableLanguages)
            if (name && name->GetChars() == stored->GetChars())
                storedShipped = true;
    // Either way Load writes the language it loads to the preference. A language picked from the
    // device or the default is therefore the stored choice at the next start, and goes first for
    // as long as it is shipped.
    if (storedShipped)
        SwitchLanguage(stored);
    else
        SwitchLanguage(start);
}

void Language::ScanLanguages()
{
    availableLanguages = New<NameList>();
    if (!settings || !settings->sectionNames || settings->sectionNames->GetLength() == 0)
    {
        Debug::LogError(GS::kLangNoSections);
        return;
    }
    // Only the first section is probed. A language that has this file but lacks a later one still
    // counts as shipped, and LoadSection logs the gap when it is loaded.
    const Ref<String> first = (*settings->sectionNames)[0];
    for (const LanguageCodeName& entry : kLanguageCodes)
    {
        const std::string name(entry.name);
        const Ref<VelmoEngine::Object> file =
            VelmoEngine::Resources::Load(SectionPath(name, first), managed::TypeOf<VelmoEngine::TextAsset>());
        // Names are added in the order of kLanguageCodes, so element 0, which SwitchLanguage falls
        // back to, is the shipped language with the lowest value.
        if (managed::As<VelmoEngine::TextAsset>(file))
            availableLanguages->Add(Str(name));
    }
    // The probe loads a text file for each shipped language but keeps only the names, so the files
    // can be released again.
    VelmoEngine::Resources::UnloadUnusedAssets();
}

bool Language::IsAvailable(LanguageCode code)
{
    if (!availableLanguages)
        return false;
    const std::string name = LanguageCodeText(code);
    for (const Ref<String>& available : *availableLanguages)
        if (SameText(available, name))
            return true;
    return false;
}

// ---- Switching and loading ---------------------------------------------------------------------------------------

bool Language::SwitchLanguage(LanguageCode code)
{
    // When a caller's switch is the first use, the start language is loaded and announced here,
    // before the requested one; handlers already added can then hear two changes.
    EnsureInitialized();
    if (IsAvailable(code))
    {
        Load(code);
        if (languageChanged)
        {
            // The local reference keeps the invoked handlers alive when a listener adds or removes
            // a handler, which assigns languageChanged during the call.
            const Ref<ChangedHandler> handlers = languageChanged;
            handlers->Invoke();
        }
        return true;
    }
    Debug::LogError(std::string(GS::kLangNotShippedHead) + LanguageCodeText(code) +
                    std::string(GS::kLangNotShippedMiddle) + LanguageCodeText(s_Current));
    // With a language already loaded, a refused switch leaves the table, the current language and
    // the preference untouched. The fallback runs only when there is nothing to keep; it goes
    // through Load, so assets and scene are told, but LanguageChanged is not raised.
    if (s_Current == LanguageCode::None)
    {
        if (availableLanguages && availableLanguages->GetCount() > 0)
        {
            const LanguageCode first = LocalizationSettings::ParseLanguageCode((*availableLanguages)[0]);
            Load(first);
            Debug::LogError(std::string(GS::kLangFallbackLoaded) + LanguageCodeText(first));
        }
        else
        {
            // The current language stays None and no table is set, so text lookups log an error
            // and answer "".
            Debug::LogError(std::string(GS::kLangNoneShipped) + LanguageCodeText(code));
            Debug::Break();
        }
    }
    return false;
}

bool Language::SwitchLanguage(Ref<String> code)
{
    return SwitchLanguage(LocalizationSettings::ParseLanguageCode(std::move(code)));
}

// Does not check that the language is shipped; SwitchLanguage does that before calling. The
// preference is written before the files are read, so it holds the new language even if a section
// then fails.
void Language::Load(LanguageCode code)
{
    const std::string language = LanguageCodeText(code);
    VelmoEngine::PlayerPrefs::SetString(Str(GS::kLangPreferenceKey), Str(language));
    s_Current = code;

    // Filled whole before anyone hears of it.
    const Ref<Table> loaded = New<Table>();
    if (settings && settings->sectionNames)
        for (const Ref<String>& section : *settings->sectionNames)
        {
            // A section configured twice is read once, and a null name is skipped.
            if (!section || loaded->ContainsKey(section))
                continue;
            const Ref<Entries> entries = New<Entries>();
            // Registered before its file is read, so a section whose file is missing or breaks off
            // still exists in the table. Its absent keys then answer with the marked key, not with
            // the missing-section error.
            loaded->Set(section, entries);
            LoadSection(entries, section, language);
        }
    table = loaded;
    // Kept past static destruction as well: nothing is released while the process ends.
    static Ref<Table>* const s_KeptTable = new Ref<Table>();
    *s_KeptTable = loaded;

    // Comes after the new table and s_Current are in place, because a refreshed asset that looks
    // up its text must get the new language.
    const Ref<VelmoEngine::ObjectArray> assets =
        VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<LocalizedAsset>());
    if (assets)
        for (int32_t i = 0; i < assets->GetLength(); ++i)
            if (const Ref<LocalizedAsset> asset = managed::As<LocalizedAsset>(assets->GetObjectAt(i)); IsSome(asset))
                asset->Refresh();

    // Receivers of the broadcast get the new language as a boxed LanguageCode, the single argument
    // BroadcastToScene allows.
    const Ref<ArgumentArray> arguments = ArgumentArray::Create(1);
    (*arguments)[0] = Box(code);
    BroadcastToScene(Str(GS::kLangChangedMessage), arguments);
}

void Language::LoadSection(const Ref<Entries>& entries, const Ref<String>& section, const std::string& language)
{
    const std::string failedHead = std::string(GS::kLangSectionFailedHead) + language +
                                   std::string(GS::kLangSectionFailedMiddle) + Utf8(section) +
                                   std::string(GS::kLangSectionFailedSeparator);
    const Ref<VelmoEngine::TextAsset> file = managed::As<VelmoEngine::TextAsset>(
        VelmoEngine::Resources::Load(SectionPath(language, section), managed::TypeOf<VelmoEngine::TextAsset>()));
    if (!file)
    {
        Debug::LogError(failedHead + std::string(GS::kLangSectionMissing));
        return;
    }
    // Declared outside the try so that the catch can close it. Entries are stored as they are
    // read, so those before a malformed place in the file are kept.
    Ref<managed::XmlReader> reader;
    try
    {
        reader = managed::XmlReader::Create(file->get_text());
        const Ref<String> element = Str(GS::kLangEntryElement);
        while (reader->ReadToFollowing(element))
        {
            Ref<String> key = ""_s;
            const Ref<LanguageTextEntry> entry = New<LanguageTextEntry>();
            // Attributes are taken by position, not by name: the first is the key, the second the
            // numbers. The second is read only when there are exactly two; otherwise both numbers
            // stay 0. An element without attributes is stored under "".
            const int32_t attributes = reader->get_AttributeCount();
            if (reader->MoveToFirstAttribute())
                key = reader->get_Value();
            if (attributes == 2 && reader->MoveToNextAttribute())
            {
                const Ref<String> value = reader->get_Value();
                // The hyphen is a separator here, not a sign: "0.5-7" gives 0.5 and 7, and a third
                // part would be ignored. Without one, "0.5" sets only the float and the integer
                // stays 0.
                if (value && value->GetChars().find(u'-') != std::u16string::npos)
                {
                    const auto parts = value->Split(u'-');
                    entry->floatValue = ParseFloatOrZero((*parts)[0]);
                    entry->intValue = parts->GetLength() > 1 ? ParseIntOrZero((*parts)[1]) : 0;
                }
                else
                    entry->floatValue = ParseFloatOrZero(value);
            }
            // The reader stands on an attribute after the moves above, and reading element content
            // requires it to be back on the element.
            reader->MoveToElement();
            const Ref<String> content = reader->ReadElementContentAsString();
            entry->text = UnescapeLanguageText(content ? content->Trim() : ""_s);
            // A repeated key keeps the last.
            entries->Set(key ? key : ""_s, entry);
        }
        reader->Close();
    }
    catch (const managed::ThrownException& e)
    {
        const Ref<managed::Exception>& error = e.GetException();
        Debug::LogError(failedHead + (error ? error->GetMessageUtf8() : std::string(e.what())));
        // Still null when creating the reader was what threw.
        if (reader)
            reader->Close();
    }
}

void Language::BroadcastToScene(Ref<String> name, Ref<ArgumentArray> arguments)
{
    // BroadcastMessage carries one argument at most, so a longer array is refused before anything
    // is sent. A null or empty array sends null.
    if (arguments && arguments->GetLength() > 1)
    {
        Debug::LogError(std::string(GS::kLangBroadcastTooMany) + Quoted(name));
        return;
    }
    const Ref<managed::Object> argument = arguments && arguments->GetLength() == 1 ? (*arguments)[0] : nullptr;
    const Ref<VelmoEngine::ObjectArray> objects =
        VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<VelmoEngine::GameObject>());
    if (!objects)
        return;
    for (int32_t i = 0; i < objects->GetLength(); ++i)
    {
        const Ref<GameObject> go = managed::As<GameObject>(objects->GetObjectAt(i));
        // Only roots are sent to, since BroadcastMessage passes the message down to the
        // descendants. Without this test a grandchild of a root would get it three times: from the
        // root, from its parent and from itself.
        if (IsNone(go) || IsSome(go->get_transform()->get_parent()))
            continue;
        go->BroadcastMessage(name, argument, VelmoEngine::SendMessageOptions::DontRequireReceiver);
    }
}

// ---- Lookups -----------------------------------------------------------------------------------------------------

Ref<String> Language::DefaultSection()
{
    // With no sections configured this gives null, which GetText logs as a missing section and
    // HasKey answers with false.
    if (settings && settings->sectionNames && settings->sectionNames->GetLength() > 0)
        return (*settings->sectionNames)[0];
    return nullptr;
}

Ref<Language::Entries> Language::FindSection(const Ref<String>& section)
{
    Ref<Entries> entries;
    if (!table || !section || !table->TryGetValue(section, entries))
    {
        Debug::LogError(std::string(GS::kLangNoSection) + Quoted(section));
        return nullptr;
    }
    return entries;
}

Ref<LanguageTextEntry> Language::FindEntry(const Ref<Entries>& entries, const Ref<String>& key)
{
    Ref<LanguageTextEntry> entry;
    // Null entries are accepted so that FindSection's result can be passed straight in, and a null
    // key counts as a missing one.
    if (entries && key)
        entries->TryGetValue(key, entry);
    return entry;
}

Ref<String> Language::GetText(Ref<String> key, Ref<String> section)
{
    EnsureInitialized();
    const Ref<Entries> entries = FindSection(section);
    if (!entries)
        return ""_s;
    const Ref<LanguageTextEntry> entry = FindEntry(entries, key);
    // An entry with empty text is treated like a missing key, so an untranslated text shows up as
    // its marked key instead of a blank.
    if (entry && entry->text && entry->text->GetLength() > 0)
        return entry->text;
    const Ref<String> marker = Str(GS::kLangMarker);
    return marker + key + marker;
}

Ref<String> Language::GetText(Ref<String> key)
{
    // Needed here although the two-argument form initialises too: DefaultSection reads the
    // settings, and it is evaluated before that call begins.
    EnsureInitialized();
    return GetText(std::move(key), DefaultSection());
}

float Language::GetFloat(Ref<String> key, Ref<String> section)
{
    EnsureInitialized();
    // A missing section passes through FindEntry as null and ends as 0, after FindSection's error.
    const Ref<LanguageTextEntry> entry = FindEntry(FindSection(section), key);
    return entry ? entry->floatValue : 0.0f;
}

int32_t Language::GetInt(Ref<String> key, Ref<String> section)
{
    EnsureInitialized();
    const Ref<LanguageTextEntry> entry = FindEntry(FindSection(section), key);
    return entry ? entry->intValue : 0;
}

bool Language::HasKey(Ref<String> key, Ref<String> section)
{
    EnsureInitialized();
    Ref<Entries> entries;
    // Reads the table directly because FindSection would log. An entry with empty text counts as
    // present here, although GetText answers it with the marked key.
    return table && section && key && table->TryGetValue(section, entries) && entries->ContainsKey(key);
}

bool Language::HasKey(Ref<String> key)
{
    EnsureInitialized();
    return HasKey(std::move(key), DefaultSection());
}

LanguageCode Language::get_CurrentLanguage()
{
    // The result is still None afterwards when no language could be loaded.
    EnsureInitialized();
    return s_Current;
}

Ref<Language::NameArray> Language::GetAvailableLanguages()
{
    EnsureInitialized();
    return availableLanguages ? availableLanguages->ToArray() : NameArray::Create(0);
}

Ref<VelmoEngine::Object> Language::LoadLanguageAsset(Ref<String> name)
{
    EnsureInitialized();
    // The path follows the current language, so initialisation has to come first; a result fetched
    // earlier is not exchanged by a later switch and must be asked for again.
    return VelmoEngine::Resources::Load(Str(std::string(GS::kLangAssetsRoot) + LanguageCodeText(s_Current) +
                                            std::string(GS::kLangAssetSeparator) + Utf8(name)));
}

void Language::add_LanguageChanged(Ref<ChangedHandler> handler)
{
    // Subscribing does not start the service, so a handler added before the first use also hears
    // the start language being loaded.
    languageChanged = ChangedHandler::Combine(languageChanged, handler);
}

void Language::remove_LanguageChanged(Ref<ChangedHandler> handler)
{
    languageChanged = ChangedHandler::Remove(languageChanged, handler);
}

} // namespace Game
