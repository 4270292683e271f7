/*
 * Works out per-user folders from environment variables, with the password database as the last
 * source for the home folder. Base paths lose their trailing slashes before a leaf is appended,
 * and an empty string passes through the steps to mean that no folder is known. A home set by the
 * caller lives in one static string that replaces the XDG lookups, while the VELMO_ variables are
 * consulted before it.
 */
#include "Platform/Apple/UserDirectories.h"
#include <sys/xattr.h>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace apple
{
// A variable set to an empty string counts as unset, so callers go on to their fallback.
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

static std::string s_GivenHome;

static std::string WithoutTrailingSlashes(std::string path)
{
    // Stopping at one character keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder below a base one, or empty without a base.
static std::string Below(const std::string& base, const char* leaf)
{
    if (base.empty())
        return std::string();
    // The leaf brings its own slash, so a root base is dropped: "/" with "/Velmo" gives "/Velmo",
    // not "//Velmo".
    return (base == "/" ? std::string() : base) + leaf;
}

std::string GetHomeDirectory()
{
    if (!s_GivenHome.empty())
        return s_GivenHome;
    return Below(WithoutTrailingSlashes(GetXdgFolder("XDG_DATA_HOME", ".local/share")), "/Velmo");
}

void SetHomeDirectory(const std::string& home) { s_GivenHome = WithoutTrailingSlashes(home); }

std::string GetUserDomainDirectory(int kind)
{
    if (kind == kDocumentDirectory)
    {
        if (const char* overridePath = GetSetVariable("VELMO_DOCUMENTS_PATH"))
            return overridePath;
        return Below(GetHomeDirectory(), "/Documents");
    }
    if (kind == kLibraryDirectory)
    {
        if (const char* overridePath = GetSetVariable("VELMO_LIBRARY_PATH"))
            return overridePath;
        return Below(GetHomeDirectory(), "/Library");
    }
    if (kind == kCachesDirectory)
    {
        if (const char* overridePath = GetSetVariable("VELMO_CACHES_PATH"))
            return overridePath;
        // A given home holds its caches inside itself; the default caches lie in a separate XDG
        // tree.
        if (!s_GivenHome.empty())
            return Below(s_GivenHome, "/Library/Caches");
        return Below(WithoutTrailingSlashes(GetXdgFolder("XDG_CACHE_HOME", ".cache")), "/Velmo");
    }
    return std::string();
}

std::string GetPreferencesDirectory()
{
    // An overridden library path comes back as written, so its trailing slashes are trimmed here:
    // "/x/" gives "/x/Preferences".
    return Below(WithoutTrailingSlashes(GetUserDomainDirectory(kLibraryDirectory)), "/Preferences");
}

const char* const kExcludeFromBackupAttribute = "user.com.apple.MobileBackup";

int ExcludeFromBackup(const char* path)
{
    const unsigned char value = 1;
    // Flags of 0 create the attribute or replace one already there, so marking a file twice is no
    // error.
    return setxattr(path, kExcludeFromBackupAttribute, &value, 1, 0);
}
}
