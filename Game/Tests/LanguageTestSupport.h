#pragma once
// Localisation fixtures on the game's real-engine fixture: a LocalizationSettings asset and XML section files as
// the resources Language loads ("Languages/LocalizationSettings", "Languages/EN_Main"), Language reset around
// every test, and fakes of the device's language and of the debugger break.
//
//   class MyTest : public Game::Tests::LanguageTest {};
//   TEST_F(MyTest, Greets)
//   {
//       SetTexts("Main", {{"hello", "Hello"}});          // EN, default section "Main"
//       EXPECT_EQ(Utf8(Game::Language::GetText(Str("hello"))), "Hello");
//   }
//
// Lower level: InstallSettings(sections, default, useSystemLanguage) and InstallSection(code, section, xml);
// Language reads them at its first use after each (they reset it). The device's language is
// languageFakes.systemLanguage (40, unknown, by default); the locale variables are unset during a test (the
// invariant culture) unless SetLocale sets LANG; Debug.Break calls count in languageFakes.breaks.

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Core/LocalizationSettings.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/ScriptableObject.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Game::Tests {

struct LanguageFakes
{
    int32_t systemLanguage = 40;
    int breaks = 0;

    static LanguageFakes*& Current()
    {
        static LanguageFakes* s_Fakes = nullptr;
        return s_Fakes;
    }
};

namespace fake {
inline int32_t SystemLanguage()
{
    LanguageFakes* fakes = LanguageFakes::Current();
    return fakes != nullptr ? fakes->systemLanguage : 40;
}
inline void DebugBreak()
{
    if (LanguageFakes* fakes = LanguageFakes::Current())
        ++fakes->breaks;
}
} // namespace fake

// Text as XML character data (the reader decodes it back).
inline std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    return out;
}

// A section file of plain entries, key attribute only.
inline std::string EntriesXml(const std::vector<std::pair<std::string, std::string>>& texts)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<texts>\n";
    for (const auto& [key, text] : texts)
        xml += "  <entry key=\"" + XmlEscaped(key) + "\">" + XmlEscaped(text) + "</entry>\n";
    return xml + "</texts>\n";
}

class LanguageTest : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        Game::Language::ResetForTests();
        LanguageFakes::Current() = &languageFakes;
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Application_get_systemLanguage, &fake::SystemLanguage);
        ec::RegisterEngineCall(ec::Debug_Break, &fake::DebugBreak);
        for (const char* name : kLocaleVariables)
        {
            const char* value = std::getenv(name);
            m_Locale.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        Game::Language::ResetForTests();
        for (const auto& [name, value] : m_Locale)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        m_Locale.clear();
        if (m_Settings)
            VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(m_Settings));
        m_Settings = nullptr;
        LanguageFakes::Current() = nullptr;
        GameLevelTest::TearDown();
    }

    static Ref<managed::String> Str(std::string_view text) { return managed::String::FromUtf8(text); }
    static std::string Utf8(const Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string("<null>"); }

    static std::string SettingsPath()
    {
        return std::string(GameStrings::kLangRoot) + std::string(GameStrings::kLangSettingsName);
    }
    static std::string SectionPath(const std::string& language, const std::string& section)
    {
        return std::string(GameStrings::kLangRoot) + language + std::string(GameStrings::kLangSeparator) + section;
    }

    // The settings asset (replacing an earlier one); Language starts again at its next use.
    Ref<Game::LocalizationSettings> InstallSettings(const std::vector<std::string>& sections,
                                                    const char* defaultLanguage = "EN", bool useSystemLanguage = false)
    {
        if (!m_Settings)
            m_Settings = VelmoEngine::ScriptableObject::CreateInstance<Game::LocalizationSettings>();
        EXPECT_TRUE(m_Settings) << "no LocalizationSettings made";
        if (!m_Settings)
            return nullptr;
        m_Settings->sectionNames = Game::LocalizationSettings::NameArray::Create(static_cast<int32_t>(sections.size()));
        for (size_t i = 0; i < sections.size(); ++i)
            (*m_Settings->sectionNames)[static_cast<int32_t>(i)] = Str(sections[i]);
        m_Settings->defaultLanguage = defaultLanguage ? Str(defaultLanguage) : nullptr;
        m_Settings->useSystemLanguage = useSystemLanguage;
        SetResource(SettingsPath(), m_Settings);
        Game::Language::ResetForTests();
        return m_Settings;
    }
    // A section file of a language ("EN", "Main"); Language starts again at its next use.
    void InstallSection(const std::string& language, const std::string& section, const std::string& xml)
    {
        SetResource(SectionPath(language, section), MakeTextAsset(xml, language + "_" + section));
        Game::Language::ResetForTests();
    }
    // Plain texts of EN: the section (added to the settings' sections in the order first used) gets these
    // entries besides those it has.
    void SetTexts(const std::string& section, const std::vector<std::pair<std::string, std::string>>& texts)
    {
        if (std::find(m_Sections.begin(), m_Sections.end(), section) == m_Sections.end())
            m_Sections.push_back(section);
        std::vector<std::pair<std::string, std::string>>& entries = m_Texts[section];
        entries.insert(entries.end(), texts.begin(), texts.end());
        InstallSettings(m_Sections);
        InstallSection("EN", section, EntriesXml(entries));
    }
    void SetTexts(const Ref<managed::String>& section, const std::vector<std::pair<std::string, std::string>>& texts)
    {
        SetTexts(Utf8(section), texts);
    }
    // The locale Language's culture fallback reads ("de_DE.UTF-8"); unset again after the test.
    static void SetLocale(const char* lang) { setenv("LANG", lang, 1); }

    // The log's lines of that type containing the text, since the last log.Clear().
    size_t Lines(LogType type, std::string_view text = {})
    {
        size_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.type == type && entry.message.find(text) != std::string::npos)
                ++count;
        return count;
    }
    size_t Errors(std::string_view text = {}) { return Lines(kLogTypeError, text); }

    LanguageFakes languageFakes;

private:
    static constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Locale;
    Ref<Game::LocalizationSettings> m_Settings;
    std::vector<std::string> m_Sections;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_Texts;
};

} // namespace Game::Tests
