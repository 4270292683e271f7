#pragma once
// System.Globalization.CultureInfo: only what the game asks of it, the current culture's two-letter language.
// The current culture comes from the POSIX locale variables (LC_ALL, then LC_MESSAGES, then LANG: the first one
// set and non-empty); no locale, "C" or "POSIX" is the invariant culture ("iv").

#include <string>
#include <string_view>

#include "Platform/Managed/Class.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

namespace managed {

class CultureInfo final : public Object
{
    VELMO_MEMBERS(CultureInfo)
    VELMO_GETTERS(CurrentCulture, InvariantCulture, Name, TwoLetterISOLanguageName)

public:
    CultureInfo() = default;
    explicit CultureInfo(std::string_view name);

    // Read from the environment on each call, so a changed variable is seen.
    static Ref<CultureInfo> get_CurrentCulture();
    static Ref<CultureInfo> get_InvariantCulture();

    // "de-DE" style; "" for the invariant culture.
    Ref<String> get_Name() const;
    // Lower case; "iv" for the invariant culture.
    Ref<String> get_TwoLetterISOLanguageName() const;

    // The culture name of a POSIX locale ("de_DE.UTF-8@euro" gives "de-DE"; "", "C", "POSIX", "C.UTF-8" and a
    // locale whose language is not two or three letters give "").
    static std::string NameFromLocale(std::string_view locale);
    // The locale the environment names: LC_ALL, LC_MESSAGES, LANG, the first set and non-empty; "" for none.
    static std::string EnvironmentLocale();

private:
    std::string m_Name;  // "" is invariant
};

namespace detail {
Class* DeclareCultureInfoClass();
template <>
struct ClassSlot<CultureInfo>
{
    static inline Class* value = DeclareCultureInfoClass();
};
} // namespace detail

} // namespace managed
