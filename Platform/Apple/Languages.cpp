/*
 * Turns a locale string into a list of one language code.
 */
#include "Platform/Apple/Languages.h"
#include <cstdlib>
#include <cstring>

namespace apple
{
std::vector<std::string> GetPreferredLanguages(const char* locale)
{
    // language[_territory][.codeset][@modifier]
    std::string text = locale != nullptr ? locale : "";
    // The cut comes before the comparisons, so "C.UTF-8" counts as "C" and gives "en";
    // "sr_RS@latin" becomes "sr-RS".
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return {"en"};
    const size_t underscore = text.find('_');
    if (underscore != std::string::npos)
        text[underscore] = '-';
    return {text};
}

std::vector<std::string> GetPreferredLanguages() { return GetPreferredLanguages(std::getenv("LANG")); }
}
