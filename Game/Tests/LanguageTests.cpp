// Language on the real engine: section files and settings as resources, the start language, switching and the
// scene broadcast, and files that are missing or broken.
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Core/LanguageCode.h"
#include "Game/Core/LanguageTestPanel.h"

#include "ScriptApi/Device/PlayerPrefs.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <string>
#include <vector>

namespace language_tests {

using Game::Language;
using Game::LanguageCode;
using Game::LocalizationSettings;
using managed::Ref;
namespace GS = Game::GameStrings;

// Escapes are decoded twice, once by the XML reader and once by the loader, so they are written
// doubled here: "&amp;quot;" leaves the reader as "&quot;" and becomes a quote in the second step.
// The other entries cover one edge case apiece: numbers under unknown attribute names, an id in
// place of a key, no key, no text, padding with line breaks and a tab, numbers that do not parse,
// a leading minus and a repeated key. The expected answers stand in the same order in the test
// that installs this text.
const std::string kEntries = R"(<?xml version="1.0" encoding="utf-8"?>
<texts>
  <entry key="one">One</entry>
  <entry key="half" value="0.5">Half</entry>
  <entry key="pair" value="0.5-7">Pair</entry>
  <entry key="three" a="0.5" b="0.5-7">Three</entry>
  <entry id="named">Named by id</entry>
  <entry>No key</entry>
  <entry key="empty"/>
  <entry key="numbersOnly" value="2.5-3"></entry>
  <entry key="escapes">&amp;quot;&amp;apos;&amp;lt;&amp;gt;&amp;amp;lt;</entry>
  <entry key="trimmed">
      padded text	
  </entry>
  <entry key="badNumber" value="abc-x">Bad</entry>
  <entry key="negative" value="-3">Negative</entry>
  <entry key="twice">First</entry>
  <entry key="twice">Second</entry>
</texts>
)";

// The answer expected for a key that is not there, and also for an entry that has a key but no
// text: the key with the marker on both sides. An empty key gives the two markers side by side.
std::string Marked(const std::string& key)
{
    return std::string(GS::kLangMarker) + key + std::string(GS::kLangMarker);
}

// Loading is lazy: files are read at the first question about the current language, a text or the
// shipped list. A test therefore installs settings and sections first, and often asks once before
// it clears the log or adds a handler, so that the start load is not counted with what follows.
class LanguageTests : public Game::Tests::LanguageTest
{
protected:
    // EN and DE with sections Main and Hud.
    void ShipEnglishAndGerman(const char* defaultLanguage = "EN", bool useSystemLanguage = false)
    {
        // Main stands first, which makes it the section used by lookups that name none. "lives"
        // exists in Hud alone, so a lookup that goes to the wrong section shows up as a marked
        // key.
        InstallSettings({"Main", "Hud"}, defaultLanguage, useSystemLanguage);
        InstallSection("EN", "Main", Game::Tests::EntriesXml({{"hello", "Hello"}}));
        InstallSection("EN", "Hud", Game::Tests::EntriesXml({{"lives", "Lives"}}));
        InstallSection("DE", "Main", Game::Tests::EntriesXml({{"hello", "Hallo"}}));
        InstallSection("DE", "Hud", Game::Tests::EntriesXml({{"lives", "Leben"}}));
    }
    static std::string StoredLanguage()
    {
        // The fallback text tells a preference that was not written from one that holds an empty
        // string.
        return Utf8(VelmoEngine::PlayerPrefs::GetString(Str(GS::kLangPreferenceKey), Str("<none>")));
    }
};

// ---- Declarations ----

TEST_F(LanguageTests, TheSpritesImageDeclaresTheLocalisationForScripts)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* code = image->FindClass("Game", "LanguageCode");
    ASSERT_NE(code, nullptr);
    // The enum seen by scripts and the C++ table must have the same number of entries; a code
    // added to one side alone fails here.
    ASSERT_EQ(code->GetEnumValues().size(), std::size(Game::kLanguageCodes));
    // Position and value are different things: EN is the twelfth declared name, at index 11, but
    // its value is 25, because the values have gaps.
    EXPECT_EQ(code->GetEnumValues()[11].name, "EN");
    EXPECT_EQ(code->GetEnumValues()[11].value, 25);

    const managed::Class* settings = image->FindClass("Game", "LocalizationSettings");
    // Compares class pointers: the class found by name in the image has to be the very one that
    // the C++ type is bound to, not a second class of the same name.
    ASSERT_EQ(settings, managed::ClassOf<LocalizationSettings>());
    EXPECT_TRUE(settings->IsSubclassOf(managed::ClassOf<VelmoEngine::ScriptableObject>(), false));
    for (const char* field : {"sectionNames", "defaultLanguage", "useSystemLanguage"})
        EXPECT_NE(settings->FindField(field), nullptr) << field;

    const managed::Class* language = image->FindClass("Game", "Language");
    ASSERT_EQ(language, managed::ClassOf<Language>());
    // Methods are looked up by name and number of parameters, so the overloads of GetText and
    // HasKey are separate rows. SwitchLanguage takes either a text or a code, both as one
    // parameter, and a single row cannot tell these two apart.
    for (const auto& [method, parameters] : std::vector<std::pair<const char*, int>>{
             {"GetText", 1}, {"GetText", 2}, {"GetFloat", 2}, {"GetInt", 2}, {"HasKey", 1}, {"HasKey", 2},
             {"SwitchLanguage", 1}, {"GetAvailableLanguages", 0}, {"LoadLanguageAsset", 1}})
        EXPECT_NE(language->FindMethod(method, parameters), nullptr) << method << "/" << parameters;
    EXPECT_NE(language->FindProperty("CurrentLanguage"), nullptr);
    EXPECT_NE(language->FindEvent("LanguageChanged"), nullptr);
    for (const char* name : {"LanguageTextEntry", "LanguageHelperEntry", "LanguageHelper", "LocalizedTextMesh",
                             "LocalizedAsset", "LanguageTestPanel"})
        EXPECT_NE(image->FindClass("Game", name), nullptr) << name;
    // The one parameter matters: the broadcast hands the new language code to this method as its
    // argument.
    EXPECT_NE(managed::ClassOf<Game::LanguageTestPanel>()->FindMethod("OnLanguageChanged", 1), nullptr);
}

// ---- Entries ----

TEST_F(LanguageTests, EntriesTakeTheirKeyTextAndNumbersFromTheElement)
{
    InstallSettings({"Main"});
    InstallSection("EN", "Main", kEntries);
    // One lookup and its three answers. The number is the part of the value before the minus sign
    // and the integer the part after it, so "0.5-7" gives 0.5 and 7, while "0.5" alone leaves the
    // integer at 0.
    struct Row
    {
        const char* key;
        std::string text;
        float number;
        int32_t integer;
    };
    // "three" stays at zero because its numbers are not in the value attribute. "-3" splits into
    // an empty first part and "3", hence 0 and 3 rather than a negative number. "abc-x" gives zero
    // for both parts. Of the two "twice" entries the later one wins.
    const Row rows[] = {
        {"one", "One", 0.0f, 0},
        {"half", "Half", 0.5f, 0},
        {"pair", "Pair", 0.5f, 7},
        {"three", "Three", 0.0f, 0},
        {"named", "Named by id", 0.0f, 0},
        {"", "No key", 0.0f, 0},
        {"empty", Marked("empty"), 0.0f, 0},
        {"numbersOnly", Marked("numbersOnly"), 2.5f, 3},
        // The reader decodes "&amp;" first; the five escapes follow in order, "&amp;" last, so "&amp;lt;" stays "&lt;".
        {"escapes", "\"'<>&lt;", 0.0f, 0},
        {"trimmed", "padded text", 0.0f, 0},
        {"badNumber", "Bad", 0.0f, 0},
        {"negative", "Negative", 0.0f, 3},
        {"twice", "Second", 0.0f, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(Utf8(Language::GetText(Str(row.key), Str("Main"))), row.text);
        // Exact comparison works because 0.5 and 2.5 have exact binary forms.
        EXPECT_EQ(Language::GetFloat(Str(row.key), Str("Main")), row.number);
        EXPECT_EQ(Language::GetInt(Str(row.key), Str("Main")), row.integer);
        // True for "empty" and "numbersOnly" as well, although their text comes back marked.
        // HasKey is thus the way to tell an entry without text from an entry that does not exist.
        EXPECT_TRUE(Language::HasKey(Str(row.key), Str("Main")));
    }
    // Unreadable numbers, a missing key attribute and a repeated key are accepted silently.
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LanguageTests, UnescapingReplacesEveryOccurrenceAndLeavesEmptyTextAlone)
{
    // Null comes back as null and is not turned into an empty string.
    EXPECT_EQ(Game::UnescapeLanguageText(nullptr), nullptr);
    EXPECT_EQ(Utf8(Game::UnescapeLanguageText(Str(""))), "");
    // The replacement does not go over its own result again: "&amp;amp;" loses one level and ends
    // as "&amp;", not as a bare ampersand.
    EXPECT_EQ(Utf8(Game::UnescapeLanguageText(Str("&lt;b&gt; &quot;x&quot; &amp;amp;"))), "<b> \"x\" &amp;");
}

// ---- Lookups ----

TEST_F(LanguageTests, LookupsAnswerMissingSectionsWithAnErrorAndMissingKeysWithTheMarkedKey)
{
    ShipEnglishAndGerman();
    // This first lookup also performs the start load, so whatever that logs is gone before the
    // counting below begins.
    ASSERT_EQ(Utf8(Language::GetText(Str("hello"), Str("Main"))), "Hello");
    log.Clear();

    EXPECT_EQ(Utf8(Language::GetText(Str("hello"), Str("Credits"))), "");
    EXPECT_EQ(Language::GetFloat(Str("hello"), Str("Credits")), 0.0f);
    EXPECT_EQ(Language::GetInt(Str("hello"), Str("Credits")), 0);
    EXPECT_EQ(Utf8(Language::GetText(Str("hello"), nullptr)), "");
    // Four lookups failed on their section, three by the name "Credits" and one with a null name.
    // The null one has no name to report, which is why the next count is 3.
    EXPECT_EQ(Errors(GS::kLangNoSection), 4u);
    EXPECT_EQ(Errors("Credits"), 3u);
    EXPECT_FALSE(Language::HasKey(Str("hello"), Str("Credits")));

    log.Clear();
    EXPECT_EQ(Utf8(Language::GetText(Str("missing"), Str("Main"))), Marked("missing"));
    // A null key is answered like an unknown key with an empty name: both markers and nothing
    // between them.
    EXPECT_EQ(Utf8(Language::GetText(nullptr, Str("Main"))), Marked(""));
    EXPECT_EQ(Language::GetFloat(Str("missing"), Str("Main")), 0.0f);
    EXPECT_EQ(Language::GetInt(Str("missing"), Str("Main")), 0);
    EXPECT_FALSE(Language::HasKey(Str("missing"), Str("Main")));
    // Counts log lines of every type, so a warning for a missing key would fail here too.
    EXPECT_EQ(log.Count(), 0u) << "a missing key is no error";

    // The one-argument forms look in the first section.
    EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "Hello");
    // "lives" is in Hud, and a lookup without a section name does not go on to search the later
    // sections.
    EXPECT_EQ(Utf8(Language::GetText(Str("lives"))), Marked("lives"));
    EXPECT_TRUE(Language::HasKey(Str("hello")));
    EXPECT_FALSE(Language::HasKey(Str("lives")));
    EXPECT_TRUE(Language::HasKey(Str("lives"), Str("Hud")));
}

TEST_F(LanguageTests, WithoutSettingsOrSectionsNothingIsShippedAndLookupsAnswerAsForAMissingSection)
{
    struct Row
    {
        const char* what;
        bool settings;
        std::string_view error;
    };
    // Two ways to have nothing to load: the settings asset itself is absent, or it is there with
    // an empty section list. They differ in the error logged at the first question and agree in
    // the answers after it.
    const Row rows[] = {
        {"no settings asset", false, GS::kLangNoSettings},
        {"no section names", true, GS::kLangNoSections},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        fakes.resources.clear();
        // Forgets what the previous row loaded, so that this row meets the missing settings at its
        // own first question.
        Language::ResetForTests();
        if (row.settings)
            InstallSettings({});
        log.Clear();
        // This call triggers the first read, so its error falls after the clear above and is
        // counted on the next line. The answer is an array of length 0, not null.
        EXPECT_EQ(Language::GetAvailableLanguages()->GetLength(), 0);
        EXPECT_EQ(Errors(row.error), 1u);
        EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::None);
        log.Clear();
        EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "");
        EXPECT_EQ(Language::GetInt(Str("hello"), Str("Main")), 0);
        EXPECT_FALSE(Language::HasKey(Str("hello")));
        // Three lookups but two errors: GetText and GetInt report the missing section, HasKey just
        // answers false.
        EXPECT_EQ(Errors(GS::kLangNoSection), 2u);
    }
}

// ---- Codes ----

TEST_F(LanguageTests, TheSystemLanguageTableAndTheCodesNames)
{
    struct Row
    {
        int32_t system;
        LanguageCode code;
        const char* name;
    };
    // The left numbers are the engine's system language numbers, which are unrelated to the code's
    // own values: Hebrew is 17 there and 43 here. Rows 40, 41 and -1 cover numbers that map to no
    // language, at the end of the range, past it and below it.
    const Row rows[] = {
        {0, LanguageCode::AF, "AF"},  {6, LanguageCode::ZH, "ZH"},   {10, LanguageCode::EN, "EN"},
        {15, LanguageCode::DE, "DE"}, {17, LanguageCode::HE, "HE"},  {20, LanguageCode::ID, "ID"},
        {26, LanguageCode::NO, "NO"}, {31, LanguageCode::SH, "SH"},  {34, LanguageCode::ES, "ES"},
        {39, LanguageCode::VI, "VI"}, {40, LanguageCode::None, "None"}, {41, LanguageCode::None, "None"},
        {-1, LanguageCode::None, "None"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.system);
        EXPECT_EQ(Game::SystemLanguageCode(row.system), row.code);
        EXPECT_EQ(Game::LanguageCodeText(row.code), row.name);
    }
    // Pins the numeric values themselves; a code inserted in the enum without an explicit number
    // could shift the ones behind it.
    EXPECT_EQ(static_cast<int32_t>(LanguageCode::HE), 43);
    EXPECT_EQ(static_cast<int32_t>(LanguageCode::SH), 103);
    EXPECT_EQ(static_cast<int32_t>(LanguageCode::EN), 25);
    // Strictly ascending, so a code listed twice fails as well. The list of shipped languages is
    // expected in this same order.
    for (size_t i = 1; i < std::size(Game::kLanguageCodes); ++i)
        EXPECT_LT(Game::kLanguageCodes[i - 1].code, Game::kLanguageCodes[i].code) << "ascending";
    // A value without a table entry is written as its decimal number instead of an empty text.
    EXPECT_EQ(Game::LanguageCodeText(static_cast<LanguageCode>(7)), "7");
}

TEST_F(LanguageTests, ParseLanguageCodeIgnoresLetterCaseAndGivesEnglishWithAnErrorForAnythingElse)
{
    struct Row
    {
        const char* text;  // null: none
        LanguageCode code;
        bool error;
    };
    // "None" is a name of the enum and still refused, since it is no language to load. "DEU" shows
    // that the whole text has to match, not just its first two letters.
    const Row rows[] = {
        {"DE", LanguageCode::DE, false}, {"de", LanguageCode::DE, false}, {"dE", LanguageCode::DE, false},
        {"sh", LanguageCode::SH, false}, {"xx", LanguageCode::EN, true},  {"", LanguageCode::EN, true},
        {"None", LanguageCode::EN, true}, {"DEU", LanguageCode::EN, true}, {nullptr, LanguageCode::EN, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text ? row.text : "null");
        log.Clear();
        // A null row passes a null reference and not an empty string; the empty string has its own
        // row.
        EXPECT_EQ(LocalizationSettings::ParseLanguageCode(row.text ? Str(row.text) : nullptr), row.code);
        // Accepted spellings must also log nothing, whatever their letter case.
        EXPECT_EQ(Errors(GS::kLangUnknownCodeHead), row.error ? 1u : 0u);
    }
}

// ---- The start language ----

TEST_F(LanguageTests, TheStartLanguageIsTheStoredChoiceElseTheDevicesElseTheDefault)
{
    // The inputs of one start: what is shipped, the settings, the device and the stored choice.
    // Sources are tried in order, and one that names a language without files is passed over.
    struct Row
    {
        const char* what;
        std::vector<const char*> shipped;
        const char* defaultLanguage;
        bool useSystem;
        int32_t system;
        const char* locale;  // null: none (the invariant culture)
        const char* stored;  // null: none
        LanguageCode expected;
    };
    // Example of the fall-through: with "FR" stored but just EN and DE shipped, system number 15
    // decides and gives DE. With the system language switched off, that same stored "FR" falls to
    // the default. The culture is asked when the system number names no language, as 40 does, and
    // older or related culture names such as "iw" and "nb" are mapped to the listed codes HE and
    // NO.
    const Row rows[] = {
        {"stored choice first", {"EN", "DE", "FR"}, "EN", true, 34, nullptr, "FR", LanguageCode::FR},
        {"system language", {"EN", "DE"}, "EN", true, 15, nullptr, nullptr, LanguageCode::DE},
        {"system 17 is Hebrew", {"EN", "HE"}, "EN", true, 17, nullptr, nullptr, LanguageCode::HE},
        {"system 31 is SH", {"EN", "SH"}, "EN", true, 31, nullptr, nullptr, LanguageCode::SH},
        {"unknown system language: the culture", {"EN", "DE"}, "EN", true, 40, "de_DE.UTF-8", nullptr,
         LanguageCode::DE},
        {"invariant culture: the default", {"EN", "DE"}, "DE", true, 40, nullptr, nullptr, LanguageCode::DE},
        {"culture not shipped: the default", {"EN", "DE"}, "DE", true, 40, "fr_FR.UTF-8", nullptr, LanguageCode::DE},
        {"culture of no listed language: the default", {"EN", "DE"}, "DE", true, 40, "ga_IE.UTF-8", nullptr,
         LanguageCode::DE},
        {"culture's older name", {"EN", "HE"}, "EN", true, 40, "iw_IL", nullptr, LanguageCode::HE},
        {"culture's sibling name", {"EN", "NO"}, "EN", true, 40, "nb_NO.UTF-8", nullptr, LanguageCode::NO},
        {"culture of SH", {"EN", "SH"}, "EN", true, 40, "sr_RS", nullptr, LanguageCode::SH},
        {"system language not used", {"EN", "DE"}, "EN", false, 15, nullptr, nullptr, LanguageCode::EN},
        {"system language not shipped", {"EN", "DE"}, "DE", true, 22, nullptr, nullptr, LanguageCode::DE},
        {"stored language no longer shipped", {"EN", "DE"}, "EN", true, 15, nullptr, "FR", LanguageCode::DE},
        {"stored language no longer shipped, no device", {"EN", "DE"}, "DE", false, 10, nullptr, "FR",
         LanguageCode::DE},
        {"default in lower case", {"EN", "DE"}, "de", false, 40, nullptr, nullptr, LanguageCode::DE},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        fakes.resources.clear();
        // Each row ends with its start language stored, as checked below. Without this delete the
        // next row would find that choice and take it before looking at the device.
        VelmoEngine::PlayerPrefs::DeleteKey(Str(GS::kLangPreferenceKey));
        // Removes the locale of the previous row and of the machine that runs the tests; a row
        // without a locale relies on there being none.
        unsetenv("LANG");
        InstallSettings({"Main"}, row.defaultLanguage, row.useSystem);
        // The single text in a language's file is its own code, so reading "name" later proves
        // which file was loaded and not merely which code was set.
        for (const char* language : row.shipped)
            InstallSection(language, "Main", Game::Tests::EntriesXml({{"name", language}}));
        languageFakes.systemLanguage = row.system;
        if (row.locale)
            SetLocale(row.locale);
        if (row.stored)
            VelmoEngine::PlayerPrefs::SetString(Str(GS::kLangPreferenceKey), Str(row.stored));
        log.Clear();
        // The first question after the setup, and therefore the one that picks and loads the start
        // language.
        EXPECT_EQ(Language::get_CurrentLanguage(), row.expected);
        EXPECT_EQ(Utf8(Language::GetText(Str("name"))), Game::LanguageCodeText(row.expected));
        EXPECT_EQ(StoredLanguage(), Game::LanguageCodeText(row.expected)) << "the start language is stored";
        EXPECT_EQ(Errors(), 0u);
    }
}

TEST_F(LanguageTests, TheShippedLanguagesAreThoseWithTheirFirstSectionFileInAscendingOrder)
{
    InstallSettings({"Main", "Hud"});
    // Installed out of order on purpose, so that the ascending result cannot come from the order
    // of installation.
    for (const char* language : {"ZH", "DE", "EN", "AF"})
        InstallSection(language, "Main", Game::Tests::EntriesXml({}));
    InstallSection("FR", "Hud", Game::Tests::EntriesXml({}));  // no first section: not shipped
    const Ref<Language::NameArray> languages = Language::GetAvailableLanguages();
    std::vector<std::string> names;
    for (int32_t i = 0; i < languages->GetLength(); ++i)
        names.push_back(Utf8((*languages)[i]));
    // FR has a Hud file but no file for Main, the first section, and so it is absent from the
    // list.
    EXPECT_EQ(names, (std::vector<std::string>{"AF", "DE", "EN", "ZH"}));
    (*languages)[0] = Str("changed");
    EXPECT_EQ(Utf8((*Language::GetAvailableLanguages())[0]), "AF") << "a new array each time";
}

// ---- Switching ----

TEST_F(LanguageTests, SwitchingLoadsStoresAndRaisesEvenForTheCurrentLanguage)
{
    ShipEnglishAndGerman();
    // Brings the start load to its end before the handler is added; otherwise it could be heard as
    // a change.
    ASSERT_EQ(Language::get_CurrentLanguage(), LanguageCode::EN);
    std::vector<LanguageCode> heard;
    // The handler reads the current language while the event is being raised, so the list shows
    // that the new language is already in place by then.
    const Ref<Language::ChangedHandler> handler =
        Language::ChangedHandler::FromCallable([&heard] { heard.push_back(Language::get_CurrentLanguage()); });
    Language::add_LanguageChanged(handler);

    // The text form goes through the same parsing that ignores letter case.
    EXPECT_TRUE(Language::SwitchLanguage(Str("de")));
    EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::DE);
    EXPECT_EQ(Utf8(Language::GetText(Str("lives"), Str("Hud"))), "Leben");
    EXPECT_EQ(StoredLanguage(), "DE");

    // Again to the current language: read again (the file changed), stored again, raised again.
    SetResource(SectionPath("DE", "Main"), MakeTextAsset(Game::Tests::EntriesXml({{"hello", "Guten Tag"}})));
    // Puts a different choice in the preference, so that finding "DE" below proves a second write.
    VelmoEngine::PlayerPrefs::SetString(Str(GS::kLangPreferenceKey), Str("EN"));
    EXPECT_TRUE(Language::SwitchLanguage(LanguageCode::DE));
    EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "Guten Tag");
    EXPECT_EQ(StoredLanguage(), "DE");
    EXPECT_EQ(heard, (std::vector<LanguageCode>{LanguageCode::DE, LanguageCode::DE}));

    // Removal takes the same handler reference that was added, which is why the test keeps it in a
    // variable.
    Language::remove_LanguageChanged(handler);
    EXPECT_TRUE(Language::SwitchLanguage(LanguageCode::EN));
    EXPECT_EQ(heard.size(), 2u) << "removed";
}

TEST_F(LanguageTests, ALanguageNotShippedIsRefusedAndTheCurrentOneStays)
{
    ShipEnglishAndGerman("DE");
    // Loads DE first: the refusal below is meant to happen with a language in place, which is the
    // case that leaves everything as it was.
    ASSERT_EQ(Language::get_CurrentLanguage(), LanguageCode::DE);
    int raised = 0;
    Language::add_LanguageChanged(Language::ChangedHandler::FromCallable([&raised] { ++raised; }));
    log.Clear();
    EXPECT_FALSE(Language::SwitchLanguage(LanguageCode::FR));
    EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::DE);
    EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "Hallo");
    EXPECT_EQ(raised, 0);
    ASSERT_EQ(Errors(GS::kLangNotShippedHead), 1u);
    // The error names the refused language first and then the one that stays.
    EXPECT_EQ(Errors(std::string(GS::kLangNotShippedHead) + "FR" + std::string(GS::kLangNotShippedMiddle) + "DE"), 1u);
    // The debugger break is kept for the case where no language can be loaded at all; a refused
    // switch does not ask for it.
    EXPECT_EQ(languageFakes.breaks, 0);
}

TEST_F(LanguageTests, WithNothingLoadedTheFirstShippedLanguageIsTakenOrTheDebuggerIsAskedToBreak)
{
    // The default is not shipped: the first shipped language is loaded instead, with an error naming it.
    InstallSettings({"Main"}, "FR");
    InstallSection("DE", "Main", Game::Tests::EntriesXml({{"hello", "Hallo"}}));
    InstallSection("EN", "Main", Game::Tests::EntriesXml({{"hello", "Hello"}}));
    // FR is configured but has no files, and DE is the first shipped language in ascending order.
    // The replacement is also stored, like a regular start language.
    EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::DE);
    EXPECT_EQ(Errors(std::string(GS::kLangFallbackLoaded) + "DE"), 1u);
    EXPECT_EQ(StoredLanguage(), "DE");
    EXPECT_EQ(languageFakes.breaks, 0);

    // Nothing shipped: an error naming the language asked for and a break; lookups find no table.
    fakes.resources.clear();
    InstallSettings({"Main"}, "EN");
    log.Clear();
    EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::None);
    EXPECT_EQ(Errors(std::string(GS::kLangNoneShipped) + "EN"), 1u);
    // The first break of this test, since the fallback above did not ask for one.
    EXPECT_EQ(languageFakes.breaks, 1);
    log.Clear();
    EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "");
    EXPECT_EQ(Errors(GS::kLangNoSection), 1u);
    // With nothing shipped, a switch fails and asks for a break again. The counter is not reset in
    // between, so it stands at 2.
    EXPECT_FALSE(Language::SwitchLanguage(LanguageCode::EN));
    EXPECT_EQ(languageFakes.breaks, 2);
}

TEST_F(LanguageTests, EachLoadIsBroadcastWithItsCodeToEveryRootAndItsDescendants)
{
    ShipEnglishAndGerman();
    const Ref<VelmoEngine::GameObject> first = MakeGameObject("First");
    const Ref<VelmoEngine::GameObject> second = MakeGameObject("Second");
    // Second carries no panel itself. Hearing from its child and grandchild shows that the
    // broadcast passes through objects without a receiver and goes deeper than one level.
    const Ref<VelmoEngine::GameObject> child = MakeChild(second, "Child");
    const Ref<VelmoEngine::GameObject> grandchild = MakeChild(child, "Grandchild");
    for (const Ref<VelmoEngine::GameObject>& go : {first, child, grandchild})
        Add<Game::LanguageTestPanel>(go);
    // The panel's log line ends in the code it received, so lines from a load of another language
    // are not counted.
    const std::string heard = std::string(GS::kLangPanelChanged) + "DE";

    log.Clear();
    ASSERT_TRUE(Language::SwitchLanguage(LanguageCode::DE));
    // One line for each of the three panels: a panel reached twice would give 4 and a level left
    // out would give 2.
    EXPECT_EQ(Lines(kLogTypeLog, heard), 3u);

    // More than one argument is refused.
    log.Clear();
    const Ref<Language::ArgumentArray> two = Language::ArgumentArray::Create(2);
    (*two)[0] = managed::Box(LanguageCode::DE);
    (*two)[1] = managed::Box(LanguageCode::EN);
    // The refusal comes before anything is sent: no panel logs a line, not even for the first of
    // the two arguments.
    Language::BroadcastToScene(Str(GS::kLangChangedMessage), two);
    EXPECT_EQ(Errors(GS::kLangBroadcastTooMany), 1u);
    EXPECT_EQ(Lines(kLogTypeLog, GS::kLangPanelChanged), 0u);
}

// ---- Bad files ----

TEST_F(LanguageTests, AMissingOrBrokenSectionFileLogsOneErrorAndKeepsWhatWasRead)
{
    struct Row
    {
        const char* what;
        const char* hud;  // null: no file
        std::vector<std::pair<const char*, const char*>> kept;
        std::string_view reason;
    };
    // Reading stops at the broken entry, and the entries completed before it stay. In the second
    // row "c" is never closed, so "a" and "b" remain; in the third "b" contains an element, so
    // just "a" remains. An empty reason leaves the reader's own wording unchecked, and the error
    // is then matched by its beginning.
    const Row rows[] = {
        {"missing", nullptr, {}, GS::kLangSectionMissing},
        {"not well-formed",
         "<texts><entry key=\"a\">A</entry><entry key=\"b\">B</entry><entry key=\"c\">C</texts>",
         {{"a", "A"}, {"b", "B"}},
         ""},
        {"a child element", "<texts><entry key=\"a\">A</entry><entry key=\"b\">B<i>x</i></entry></texts>",
         {{"a", "A"}},
         ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        fakes.resources.clear();
        // Hud stands between two good sections, so the test sees both that the one before keeps
        // its texts and that the one after still loads.
        InstallSettings({"Main", "Hud", "Tips"});
        InstallSection("EN", "Main", Game::Tests::EntriesXml({{"hello", "Hello"}}));
        InstallSection("EN", "Tips", Game::Tests::EntriesXml({{"tip", "Tap"}}));
        if (row.hud)
            InstallSection("EN", "Hud", row.hud);
        log.Clear();
        EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::EN);
        const std::string head = std::string(GS::kLangSectionFailedHead) + "EN" +
                                 std::string(GS::kLangSectionFailedMiddle) + "Hud" +
                                 std::string(GS::kLangSectionFailedSeparator) + std::string(row.reason);
        // Together with the next line: there is exactly one error, and it is the one naming the
        // language and the section.
        EXPECT_EQ(Errors(), 1u);
        EXPECT_EQ(Errors(head), 1u);
        for (const auto& [key, text] : row.kept)
            EXPECT_EQ(Utf8(Language::GetText(Str(key), Str("Hud"))), text);
        EXPECT_EQ(Utf8(Language::GetText(Str("tip"), Str("Tips"))), "Tap") << "the next section still loads";
        EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "Hello");
        log.Clear();
        // Even a section without a file is registered as an empty one. A lookup in it gives the
        // marked key, whereas an unknown section would give an empty text and an error.
        EXPECT_EQ(Utf8(Language::GetText(Str("other"), Str("Hud"))), Marked("other")) << "the section is there";
        EXPECT_EQ(Errors(), 0u);
    }
}

TEST_F(LanguageTests, ARepeatedSectionNameLoadsOnce)
{
    // The second "Main" is passed over without an error, and the texts of the first stay
    // available.
    InstallSettings({"Main", "Main"});
    InstallSection("EN", "Main", Game::Tests::EntriesXml({{"hello", "Hello"}}));
    EXPECT_EQ(Utf8(Language::GetText(Str("hello"))), "Hello");
    EXPECT_EQ(Errors(), 0u);
}

} // namespace language_tests
