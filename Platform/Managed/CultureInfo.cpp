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
    size_t end = locale.find_first_of(".@");
    std::string_view base = locale.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX")
        return {};
    std::string name;
    for (char c : base)
    {
        if (c == '_')
            name += '-';
        else if (name.find('-') == std::string::npos && c >= 'A' && c <= 'Z')
            name += static_cast<char>(c - 'A' + 'a');  // the language part is lower case, the territory kept
        else
            name += c;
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
