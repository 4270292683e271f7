#pragma once
// The user's preferred languages, the list "AppleLanguages" of the global
// user defaults: on Linux from the locale in LANG.
#include <string>
#include <vector>

namespace apple
{
// Language codes with a region when the locale names one ("pt_BR.UTF-8" ->
// "pt-BR", "de" -> "de"); "en" for an unset, empty, "C" or "POSIX" locale.
std::vector<std::string> GetPreferredLanguages(const char* locale);
// The list for the process's LANG.
std::vector<std::string> GetPreferredLanguages();
}
