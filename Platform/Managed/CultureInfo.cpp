/*
 * Turns the process's locale variables into a culture name and answers that name, or its language
 * part, as managed strings. Asking for the current culture reads the environment, converts the
 * locale found and wraps the name in a new object, so nothing is cached between calls. An empty
 * name stands for the invariant culture throughout.
 */
#include "Platform/Managed/CultureInfo.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

#include <cstdlib>

namespace managed {

CultureInfo::CultureInfo(std::string_view name) : m_Name(name)
{
}

std::string CultureInfo::EnvironmentLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

std::string CultureInfo::NameFromLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    std::string_view language = base.substr(0, base.find('_'));
    // "C", "POSIX" and anything that names no ISO 639 language (two or three letters) are the invariant culture.
    if (language.size() < 2 || language.size() > 3 || language == "C" || language == "POSIX")
        return {};
    std::string name;
    for (char c : language)
    {
        // Folded by hand for ASCII only, so the C library's own locale has no influence. The
        // territory below is copied unchanged: "DE_de" gives "de-de".
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return {};
        name += c;
    }
    // A shorter language means base has an underscore right after it, which the + 1 skips.
    if (language.size() < base.size())
    {
        name += '-';
        name += base.substr(language.size() + 1);
    }
    return name;
}

Ref<CultureInfo> CultureInfo::get_CurrentCulture()
{
    return New<CultureInfo>(NameFromLocale(EnvironmentLocale()));
}

Ref<CultureInfo> CultureInfo::get_InvariantCulture()
{
    return New<CultureInfo>();
}

Ref<String> CultureInfo::get_Name() const
{
    return String::FromUtf8(m_Name);
}

Ref<String> CultureInfo::get_TwoLetterISOLanguageName() const
{
    // A three-letter language comes back whole: "fil-PH" gives "fil".
    std::string_view language = std::string_view(m_Name).substr(0, m_Name.find('-'));
    if (language.empty())
        return String::FromUtf8("iv");
    return String::FromUtf8(language);
}

namespace detail {

Class* DeclareCultureInfoClass()
{
    if (ClassSlot<CultureInfo>::value)
        return ClassSlot<CultureInfo>::value;
    return ClassBuilder<CultureInfo>(GetCollectionsImage(), "System.Globalization", "CultureInfo").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
