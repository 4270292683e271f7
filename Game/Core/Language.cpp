#include "Game/Core/Language.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <charconv>
#include <string>
#include <string_view>

namespace Game {

using namespace VelmoEngine::prelude;

namespace {
std::string LanguageQuoted(const managed::Ref<managed::String>& text)
{
    return text ? "\"" + text->ToUtf8() + "\"" : std::string("null");
}

// The entry, or null with one warning naming what is missing.
managed::Ref<managed::String> LanguageFind(const managed::Ref<Language::Sections>& sections,
                                           const managed::Ref<managed::String>& key,
                                           const managed::Ref<managed::String>& section, const char* caller)
{
    managed::Ref<Language::Entries> entries;
    managed::Ref<managed::String> text;
    if (!key || !section)
    {
        VelmoEngine::Debug::LogWarning(std::string(caller) + ": no key " + LanguageQuoted(key) + " in section " +
                                       LanguageQuoted(section));
        return nullptr;
    }
    if (!sections->TryGetValue(section, entries))
    {
        VelmoEngine::Debug::LogWarning(std::string(caller) + ": no section " + LanguageQuoted(section) +
                                       " (key " + LanguageQuoted(key) + ")");
        return nullptr;
    }
    if (!entries->TryGetValue(key, text))
    {
        VelmoEngine::Debug::LogWarning(std::string(caller) + ": no key " + LanguageQuoted(key) + " in section " +
                                       LanguageQuoted(section));
        return nullptr;
    }
    return text;
}

bool LanguageIsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Parses the whole text (white space around it allowed, a leading '+' too) as a T; false for anything else,
// out-of-range numbers included.
template <class T>
bool LanguageParse(const managed::String& text, T& out)
{
    const std::string utf8 = text.ToUtf8();
    std::string_view view = utf8;
    while (!view.empty() && LanguageIsSpace(view.front()))
        view.remove_prefix(1);
    while (!view.empty() && LanguageIsSpace(view.back()))
        view.remove_suffix(1);
    if (view.size() > 1 && view.front() == '+' && view[1] != '-')
        view.remove_prefix(1);
    if (view.empty())
        return false;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), out);
    return error == std::errc() && end == view.data() + view.size();
}

template <class T>
T LanguageNumber(const managed::Ref<Language::Sections>& sections, const managed::Ref<managed::String>& key,
                 const managed::Ref<managed::String>& section, const char* caller)
{
    const managed::Ref<managed::String> text = LanguageFind(sections, key, section, caller);
    if (!text)
        return T();
    T value{};
    if (!LanguageParse(*text, value))
    {
        VelmoEngine::Debug::LogWarning(std::string(caller) + ": key " + LanguageQuoted(key) + " in section " +
                                       LanguageQuoted(section) + " is no number: " + LanguageQuoted(text));
        return T();
    }
    return value;
}
} // namespace

const managed::Ref<Language::Sections>& Language::GetSections()
{
    if (!sections)
    {
        sections = managed::New<Sections>();
        static managed::Ref<Sections>* const s_KeptSections = new managed::Ref<Sections>(sections);
        (void)s_KeptSections;
    }
    return sections;
}

managed::Ref<managed::String> Language::GetText(managed::Ref<managed::String> key,
                                              managed::Ref<managed::String> section)
{
    managed::Ref<managed::String> text = LanguageFind(GetSections(), key, section, "Language.GetText");
    return text ? text : ""_s;
}

float Language::GetFloat(managed::Ref<managed::String> key, managed::Ref<managed::String> section)
{
    return LanguageNumber<float>(GetSections(), key, section, "Language.GetFloat");
}

int32_t Language::GetInt(managed::Ref<managed::String> key, managed::Ref<managed::String> section)
{
    return LanguageNumber<int32_t>(GetSections(), key, section, "Language.GetInt");
}

void Language::SetText(managed::Ref<managed::String> key, managed::Ref<managed::String> section,
                       managed::Ref<managed::String> text)
{
    if (!key || !section)
    {
        VelmoEngine::Debug::LogError("Language.SetText: the key and the section must not be null");
        return;
    }
    const managed::Ref<Sections>& all = GetSections();
    managed::Ref<Entries> entries;
    if (!all->TryGetValue(section, entries))
    {
        entries = managed::New<Entries>();
        all->Set(section, entries);
    }
    entries->Set(std::move(key), text ? std::move(text) : ""_s);
}

void Language::Clear()
{
    GetSections()->Clear();
}

} // namespace Game
