/*
 * Turns a comma-separated text asset into a key-to-text table for one language and answers lookups
 * from it. LoadLanguage is the centre: Awake and set_DataFile lead to it, and it refills the table
 * through ParseTable before telling the child controls to localize, so they can read the new
 * texts. One language is held at a time, so a switch parses the file again. A lookup that finds
 * nothing gives the key back.
 */
#include "GuiKit/Render/dfLocalizationTable.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"

#include <iterator>
#include <string>
#include <vector>

namespace GuiKit {

using managed::Ref;
using managed::String;

namespace localizationfile {

// The engine's system languages, 0 to 40, in their order; the last (unknown) reads as English.
constexpr dfLanguageId kSystemLanguages[] = {
    dfLanguageId::Afrikaans,  dfLanguageId::Arabic,     dfLanguageId::Basque,       dfLanguageId::Belarusian,
    dfLanguageId::Bulgarian,  dfLanguageId::Catalan,    dfLanguageId::Chinese,      dfLanguageId::Czech,
    dfLanguageId::Danish,     dfLanguageId::Dutch,      dfLanguageId::English,      dfLanguageId::Estonian,
    dfLanguageId::Faroese,    dfLanguageId::Finnish,    dfLanguageId::French,       dfLanguageId::German,
    dfLanguageId::Greek,      dfLanguageId::Hebrew,     dfLanguageId::Hungarian,    dfLanguageId::Icelandic,
    dfLanguageId::Indonesian, dfLanguageId::Italian,    dfLanguageId::Japanese,     dfLanguageId::Korean,
    dfLanguageId::Latvian,    dfLanguageId::Lithuanian, dfLanguageId::Norwegian,    dfLanguageId::Polish,
    dfLanguageId::Portuguese, dfLanguageId::Romanian,   dfLanguageId::Russian,      dfLanguageId::SerboCroatian,
    dfLanguageId::Slovak,     dfLanguageId::Slovenian,  dfLanguageId::Spanish,      dfLanguageId::Swedish,
    dfLanguageId::Thai,       dfLanguageId::Turkish,    dfLanguageId::Ukrainian,    dfLanguageId::Vietnamese,
    dfLanguageId::English,
};
// FromSystemLanguage indexes this table directly, so a dropped entry would shift the languages
// after it. The count catches that, but not two entries swapped.
static_assert(std::size(kSystemLanguages) == 41);

// The language's text form, the column title: its member name, a value without one as its number.
std::u16string LanguageTitle(dfLanguageId language)
{
    const int64_t value = static_cast<int32_t>(language);
    if (const managed::Class* klass = managed::ClassOf<dfLanguageId>())
        for (const managed::EnumValue& member : klass->GetEnumValues())
            if (member.value == value)
                return String::FromUtf8(member.name)->GetChars();
    return String::FromUtf8(std::to_string(value))->GetChars();
}

// One record from offset into cells; answers the offset after its line feed (or the text's end). A quote turns
// quoting on; while on, a doubled quote is one quote and a single one turns it off.
size_t ReadRecord(std::u16string_view text, size_t offset, std::vector<std::u16string>& cells)
{
    cells.clear();
    bool quoting = false;
    std::u16string cell;
    cell.reserve(256);
    size_t i = offset;
    for (; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        // The record a,"x, ""y""",b gives the three cells a, then x, "y" and then b. Commas and
        // line feeds inside quotes fall through to the last branch and stay in the cell.
        if (c == u'"')
        {
            if (!quoting)
                quoting = true;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
            {
                cell += u'"';
                ++i;
            }
            else
                quoting = false;
        }
        else if (c == u',' && !quoting)
        {
            cells.push_back(cell);
            cell.clear();
        }
        else if (c == u'\n' && !quoting)
        {
            // The break skips the loop's own increment. Without this step the next call would
            // start on the same line feed and ParseTable would not get past it.
            ++i;
            break;
        }
        else
            cell += c;
    }
    // A record's empty last cell is not counted.
    if (!cell.empty())
        cells.push_back(cell);
    return i;
}

} // namespace localizationfile

using namespace localizationfile;

dfLocalizationTable::dfLocalizationTable() : strings(managed::New<StringTable>()) {}

void dfLocalizationTable::Awake()
{
    // A language already set wins; the system's is asked for just when it is Unset.
    dfLanguageId language = CurrentLanguage;
    if (language == dfLanguageId::Unset)
        language = FromSystemLanguage(VelmoEngine::Application::get_systemLanguage());
    LoadLanguage(language);
}

Ref<String> dfLocalizationTable::GetValue(Ref<String> key)
{
    // A null key is no key of the table (its keys are never null).
    Ref<String> text;
    // A key whose cell was empty or missing is in the table with an empty text, so the answer is
    // then that empty text and not the key.
    if (key && strings && strings->TryGetValue(key, text))
        return text;
    return key;
}

void dfLocalizationTable::LoadLanguage(dfLanguageId language)
{
    CurrentLanguage = language;
    if (!strings)
        strings = managed::New<StringTable>();
    // Emptied even when there is no DataFile; lookups then answer their keys instead of the former
    // language's texts.
    strings->Clear();
    if (DataFile)
        ParseTable(DataFile->get_text(), LanguageTitle(language), *strings);
    const Ref<VelmoEngine::ObjectArray> controls =
        get_gameObject()->GetComponentsInChildren(managed::TypeOf<dfControl>(), false);
    if (!controls)
        return;
    for (int32_t i = 0; i < controls->GetLength(); ++i)
        if (Ref<dfControl> control = managed::As<dfControl>(controls->GetItemObject(i)))
            control->Localize();
}

dfLanguageId dfLocalizationTable::FromSystemLanguage(int32_t systemLanguage)
{
    // Checked before the table is indexed: -1 and 41 throw, 40 is the last value that passes.
    if (systemLanguage < 0 || systemLanguage >= static_cast<int32_t>(std::size(kSystemLanguages)))
        managed::Throw(managed::New<managed::ArgumentException>(std::string(KitTexts::kUnknownSystemLanguage) +
                                                                std::to_string(systemLanguage)));
    return kSystemLanguages[systemLanguage];
}

void dfLocalizationTable::ParseTable(Ref<String> text, std::u16string_view language, StringTable& table)
{
    if (!text)
        return;
    // Line breaks as line feeds, then no white space at either end.
    const Ref<String> prepared = text->Replace(std::u16string_view(u"\r\n"), std::u16string_view(u"\n"))->Trim();
    const std::u16string_view chars = prepared->GetChars();
    std::vector<std::u16string> cells;
    size_t offset = ReadRecord(chars, 0, cells);
    // cells.size() stands for not found and also ends the loop at the first match: for the header
    // KEY,EN,DE and the title EN, column becomes 1.
    size_t column = cells.size();
    for (size_t i = 0; i < cells.size() && column == cells.size(); ++i)
        if (cells[i] == language)
            column = i;
    // Without a column for the language nothing is added, so after LoadLanguage's clearing the
    // table stays empty.
    if (column == cells.size())
        return;
    while (offset < chars.size())
    {
        offset = ReadRecord(chars, offset, cells);
        // A blank line between records yields no cells, and cells[0] below needs at least one.
        if (cells.empty())
            continue;
        // A record may be shorter than the header: ok,Yes read for column 2 stores an empty text
        // under ok.
        table.Set(String::FromUtf16(cells[0]),
                  String::FromUtf16(column < cells.size() ? std::u16string_view(cells[column]) : std::u16string_view()));
    }
}

void dfLocalizationTable::set_DataFile(Ref<VelmoEngine::TextAsset> value)
{
    // Setting the same asset again returns here, which spares a parse and a round of Localize
    // calls.
    if (!VelmoEngine::Object::op_Inequality(value.Get(), DataFile.Get()))
        return;
    DataFile = value;
    LoadLanguage(CurrentLanguage);
}

} // namespace GuiKit
