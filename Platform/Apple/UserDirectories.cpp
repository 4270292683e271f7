#include "Platform/Apple/UserDirectories.h"
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace apple
{
static const char* GetSetVariable(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

static std::string GetHomeFolder()
{
    if (const char* home = GetSetVariable("HOME"))
        return home;
    if (passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir != nullptr)
            return entry->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path (relative
// values are to be ignored), else the folder below home.
static std::string GetXdgFolder(const char* variable, const char* belowHome)
{
    const char* value = GetSetVariable(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    std::string home = GetHomeFolder();
    if (home.empty())
        return std::string();
    if (home.back() != '/')
        home += '/';
    return home + belowHome;
}

std::string GetUserDomainDirectory(int kind)
{
    const char* overrideName;
    const char* xdgVariable;
    const char* belowHome;
    const char* leaf;
    if (kind == kDocumentDirectory)
    {
        overrideName = "VELMO_DOCUMENTS_PATH";
        xdgVariable = "XDG_DATA_HOME";
        belowHome = ".local/share";
        leaf = "/Velmo/Documents";
    }
    else if (kind == kCachesDirectory)
    {
        overrideName = "VELMO_CACHES_PATH";
        xdgVariable = "XDG_CACHE_HOME";
        belowHome = ".cache";
        leaf = "/Velmo";
    }
    else
        return std::string();

    if (const char* overridePath = GetSetVariable(overrideName))
        return overridePath;
    std::string base = GetXdgFolder(xdgVariable, belowHome);
    if (base.empty())
        return std::string();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + leaf;
}
}
