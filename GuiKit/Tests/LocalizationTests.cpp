// The language table read from its comma-separated asset: the record reader's edge cases, the device language at
// start-up, the asset setter's reload and the controls told to localize.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfLocalizationTable.h"

#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/PlayerShell.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/TextAsset.h"

#include "Platform/Managed/Exception.h"

#include <string>
#include <utility>
#include <vector>

namespace localizationtests {

using GuiKit::dfLanguageId;
using GuiKit::dfLocalizationTable;
using managed::Ref;
using managed::String;

namespace EC = VelmoEngine::EngineCall;

// The tests take the language table from its parser alone, through the mapping of device
// languages, to a live component that loads an asset and updates labels. The fixture puts
// FakeSystemLanguage in place of the engine's answer, so a test chooses the device by writing this
// variable before a table wakes. The value 40 stands for an unknown language, which the table
// treats as English. Text assets are made through the fixture, which destroys them when the test
// ends.
int32_t s_SystemLanguage = 40;
int32_t FakeSystemLanguage() { return s_SystemLanguage; }

using Texts = std::vector<std::pair<std::string, std::string>>;

class LocalizationTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        guikittest::GuiKitTest::SetUp();
        // Registered after the base set-up and before a test creates a table, since the table asks
        // for the device language as it starts.
        EC::RegisterEngineCall(EC::Application_get_systemLanguage, &FakeSystemLanguage);
        // Tests overwrite the variable, so each one begins again from the unknown language.
        s_SystemLanguage = 40;
    }
    // Undoes SetUp in reverse: the engine call first, then the assets, and the base fixture last.
    // The registration is not tied to the fixture object, so without this step the fake would go
    // on answering later tests. The unary plus turns the lambda into a plain function pointer, as
    // &FakeSystemLanguage is in SetUp.
    void TearDown() override
    {
        // The engine's own answer again.
        EC::RegisterEngineCall(EC::Application_get_systemLanguage,
                               +[]() -> int32_t { return GetPlayerShell().GetSystemLanguage(); });
        // MakeAsset produces engine objects, and dropping the references alone is not relied on to
        // remove them, so they are destroyed explicitly.
        for (const Ref<VelmoEngine::TextAsset>& asset : m_Assets)
            VelmoEngine::Object::DestroyImmediate(asset);
        m_Assets.clear();
        guikittest::GuiKitTest::TearDown();
    }

    // A text asset of the engine holding text.
    Ref<VelmoEngine::TextAsset> MakeAsset(const std::string& text)
    {
        ::TextAsset* native = static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, 0));
        // The engine object receives its text before it is bound to the managed wrapper, so the
        // asset handed out is already complete.
        native->SetScript(EngineString(text));
        Ref<VelmoEngine::TextAsset> asset = managed::New<VelmoEngine::TextAsset>();
        BindScriptingObject(asset.Get(), native);
        m_Assets.push_back(asset);
        return asset;
    }

    // A table on an inactive object given its data file and language as scene data gives them; its Awake runs
    // when the object is switched on.
    Ref<dfLocalizationTable> StartTable(Ref<VelmoEngine::TextAsset> file, dfLanguageId language)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Language");
        // Has to come before AddComponent: on an active object Awake would run at once, with
        // neither the file nor the language in place.
        go->SetActive(false);
        Ref<dfLocalizationTable> table =
            managed::As<dfLocalizationTable>(go->AddComponent(managed::TypeOf<dfLocalizationTable>()));
        // The fields are written directly because set_DataFile would load the file itself, and
        // then Awake would not be what the test observes.
        table->DataFile = file;
        table->CurrentLanguage = language;
        go->SetActive(true);
        return table;
    }

    // Looks up only the expected keys and leaves out those the table lacks, so a missing entry
    // makes the result shorter than expected. Extra entries go unnoticed here; the caller compares
    // the count for that.
    static Texts Read(const dfLocalizationTable::StringTable& table, const Texts& expected)
    {
        Texts found;
        for (const auto& [key, text] : expected)
        {
            Ref<String> value;
            if (table.TryGetValue(String::FromUtf8(key), value))
                found.emplace_back(key, value->ToUtf8());
        }
        return found;
    }

    // Every asset from MakeAsset, kept until TearDown destroys it.
    std::vector<Ref<VelmoEngine::TextAsset>> m_Assets;
};

TEST_F(LocalizationTest, RecordsAreReadAsTheTableGivesThem)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* language;
        Texts texts;  // every entry of the table
    };
    // A quote flips quoting wherever it stands: in x"y,z"w the comma falls between the two quotes,
    // so the cell reads xy,zw. A record too short for the language's column still enters its key,
    // with an empty text. Blanks are trimmed from the whole text and not from each cell, so " w "
    // keeps its spaces while the last v loses the blank behind it. When no title matches exactly,
    // not even the keys are stored.
    const Case cases[] = {
        {"a record of a key only", "Key,English\nonly", "English", {{"only", ""}}},
        {"quoted comma, line feed and doubled quote", "Key,English\nq,\"a,b\nc \"\"d\"\"\"", "English",
         {{"q", "a,b\nc \"d\""}}},
        {"a quote inside a cell switches quoting", "Key,English\nk,x\"y,z\"w", "English", {{"k", "xy,zw"}}},
        {"a last comma adds no cell", "Key,English,Spanish\nk,a,", "Spanish", {{"k", ""}}},
        {"two commas give an empty cell", "Key,English,Spanish\nk,,b", "English", {{"k", ""}}},
        {"two commas, the next column", "Key,English,Spanish\nk,,b", "Spanish", {{"k", "b"}}},
        {"an empty line is skipped", "Key,English\n\nk,v\n\nm,w", "English", {{"k", "v"}, {"m", "w"}}},
        {"the later record wins", "Key,English\nk,first\nk,second", "English", {{"k", "second"}}},
        {"line breaks, blanks at the ends only", "  \r\nKey,English\r\nm, w \r\nk,v \r\n\t", "English",
         {{"m", " w "}, {"k", "v"}}},
        {"no column for the language", "Key,English\nk,v", "Spanish", {}},
        {"titles compare by case", "Key,english\nk,v", "English", {}},
        {"an empty text", "", "English", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<dfLocalizationTable::StringTable> table = managed::New<dfLocalizationTable::StringTable>();
        const Ref<String> language = String::FromUtf8(c.language);
        // The parser takes the column title and fills the table passed to it, so these cases need
        // neither a component nor an asset.
        dfLocalizationTable::ParseTable(String::FromUtf8(c.text), language->GetChars(), *table);
        // Catches entries that should not exist, such as one for a skipped empty line, which Read
        // cannot see.
        EXPECT_EQ(table->GetCount(), static_cast<int32_t>(c.texts.size()));
        EXPECT_EQ(Read(*table, c.texts), c.texts);
    }
}

TEST_F(LocalizationTest, SystemLanguagesMapToTheirIdsAndAnUnknownValueRaises)
{
    struct Case
    {
        int32_t system;
        dfLanguageId id;
    };
    // Covers both ends of the accepted range, 0 and 40. English is reached twice, from its own
    // number 10 and from 40, the unknown language.
    const Case cases[] = {
        {0, dfLanguageId::Afrikaans}, {10, dfLanguageId::English},    {11, dfLanguageId::Estonian},
        {12, dfLanguageId::Faroese},  {31, dfLanguageId::SerboCroatian}, {34, dfLanguageId::Spanish},
        {39, dfLanguageId::Vietnamese}, {40, dfLanguageId::English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfLocalizationTable::FromSystemLanguage(c.system), c.id) << c.system;
    // The ids are numbered differently from the device languages, 34 becoming 139 and 40 becoming
    // 37, so a plain cast could not replace the mapping.
    EXPECT_EQ(static_cast<int32_t>(dfLocalizationTable::FromSystemLanguage(34)), 139);
    EXPECT_EQ(static_cast<int32_t>(dfLocalizationTable::FromSystemLanguage(40)), 37);
    // The first values outside the range on either side. They must raise an exception and not fall
    // back to English as 40 does.
    for (int32_t outside : {41, -1})
    {
        try
        {
            dfLocalizationTable::FromSystemLanguage(outside);
            // Reached only when the call returns; without it a missing exception would let the
            // test pass.
            ADD_FAILURE() << outside << " gave a language";
        }
        catch (const managed::ThrownException& e)
        {
            // ThrownException carries the managed exception, so the type is checked by its managed
            // class name. The message ends with the rejected number.
            EXPECT_EQ(e.GetException()->GetClass()->GetFullName(), "System.ArgumentException");
            EXPECT_EQ(e.GetException()->GetMessageUtf8(),
                      std::string(GuiKit::KitTexts::kUnknownSystemLanguage) + std::to_string(outside));
        }
    }
}

TEST_F(LocalizationTest, StartUpLoadsTheChosenLanguageElseTheDevicesColumn)
{
    Ref<VelmoEngine::TextAsset> file = MakeAsset("Key,English,Spanish,German\ntitle,Towers,Torres,Turme\n");
    struct Case
    {
        const char* what;
        int32_t device;
        dfLanguageId chosen;
        dfLanguageId loaded;
        const char* title;
    };
    // The device counts only while the chosen language is Unset. French has no column in this
    // file: the table keeps French as its language but holds no texts, so the lookup of "title"
    // returns the key itself and does not turn to the English column.
    const Case cases[] = {
        {"a Spanish device", 34, dfLanguageId::Unset, dfLanguageId::Spanish, "Torres"},
        {"an unknown device language", 40, dfLanguageId::Unset, dfLanguageId::English, "Towers"},
        {"a chosen language over the device's", 34, dfLanguageId::German, dfLanguageId::German, "Turme"},
        {"a language without a column", 10, dfLanguageId::French, dfLanguageId::French, "title"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must be set before StartTable, which switches the object on and so makes the table read
        // the device language.
        s_SystemLanguage = c.device;
        Ref<dfLocalizationTable> table = StartTable(file, c.chosen);
        EXPECT_EQ(table->get_CurrentLanguage(), c.loaded);
        EXPECT_EQ(table->GetValue(String::FromUtf8("title"))->ToUtf8(), c.title);
    }
    // Without a data file the table is empty: every key answers itself.
    Ref<dfLocalizationTable> bare = StartTable(nullptr, dfLanguageId::Unset);
    EXPECT_EQ(bare->strings->GetCount(), 0);
    EXPECT_EQ(bare->GetValue(String::FromUtf8("title"))->ToUtf8(), "title");
}

TEST_F(LocalizationTest, ANewDataFileReloadsAndLocalizesTheActiveControls)
{
    Ref<dfLocalizationTable> table = AddLanguageTable();
    // The files below have only an English column, so with another language the later checks would
    // fail for the wrong reason; the test stops here instead.
    ASSERT_EQ(table->get_CurrentLanguage(), dfLanguageId::English);  // an unknown device language
    Ref<GuiKit::dfLabel> shown = AddControl<GuiKit::dfLabel>(nullptr, "shown");
    Ref<GuiKit::dfLabel> hidden = AddControl<GuiKit::dfLabel>(nullptr, "hidden");
    for (const Ref<GuiKit::dfLabel>& label : {shown, hidden})
    {
        label->set_IsLocalized(true);
        label->set_Text(String::FromUtf8("title"));
    }
    // Switched off only after it was set up like the other label, so being inactive is the one
    // difference between them when the file arrives.
    hidden->get_gameObject()->SetActive(false);

    Ref<VelmoEngine::TextAsset> file = MakeAsset("Key,English\ntitle,Towers");
    // One call does both jobs: it reads the file, then has the active controls look up their text
    // again, so the label showing the key "title" changes to "Towers".
    table->set_DataFile(file);
    EXPECT_EQ(table->GetValue(String::FromUtf8("title"))->ToUtf8(), "Towers");
    EXPECT_EQ(shown->get_Text()->ToUtf8(), "Towers");
    EXPECT_EQ(hidden->get_Text()->ToUtf8(), "title");  // an inactive control is not asked

    // The same asset again reads nothing: a text put in by hand stays.
    table->strings->Set(String::FromUtf8("extra"), String::FromUtf8("kept"));
    // The entry added by hand serves as a marker: it is not in the file, so reading the file again
    // would lose it.
    table->set_DataFile(file);
    EXPECT_EQ(table->GetValue(String::FromUtf8("extra"))->ToUtf8(), "kept");

    // Another asset, or none, replaces the table.
    table->set_DataFile(MakeAsset("Key,English\nother,Text"));
    // The marker now answers with its own key, which shows that the old entries were dropped and
    // not merged with the new ones.
    EXPECT_EQ(table->GetValue(String::FromUtf8("extra"))->ToUtf8(), "extra");
    EXPECT_EQ(table->GetValue(String::FromUtf8("other"))->ToUtf8(), "Text");
    table->set_DataFile(nullptr);
    EXPECT_EQ(table->strings->GetCount(), 0);
}

} // namespace localizationtests
