/*
 * Joins, splits and resolves '/'-separated paths as plain text, and derives the application's
 * folders from platform calls. The folder getters build on one another: the bundle path gives the
 * data path, which gives the streaming assets path, through the same join that resolves relative
 * paths. The mutable shared state is the base directory string; while it is empty, a relative path
 * resolves to itself.
 */
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Platform/Apple/Bundle.h"
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"

EngineString AppendPathName(const EngineString& a, const EngineString& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // Both strings are non-empty here, which back() and front() need.
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    // "a/" and "/b" give "a/b": b's own slash is dropped.
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + '/' + b;
}

EngineString AppendPathNameExtension(const EngineString& path, const EngineString& extension)
{
    if (extension.empty())
        return path;
    return path + '.' + extension;
}

// Position of the last '.' of the last component, or npos.
static size_t FindExtensionDot(const EngineString& path)
{
    size_t dot = path.rfind('.');
    if (dot == EngineString::npos)
        return dot;
    // A dot before the last slash belongs to a folder name: in "a.b/c" the dot is at 1 and the
    // slash at 3, so there is no extension.
    size_t slash = path.rfind('/');
    if (slash != EngineString::npos && slash > dot)
        return EngineString::npos;
    return dot;
}

EngineString GetPathNameExtension(const EngineString& path)
{
    size_t dot = FindExtensionDot(path);
    return dot == EngineString::npos ? EngineString() : path.substr(dot + 1);
}

EngineString DeletePathNameExtension(const EngineString& path)
{
    size_t dot = FindExtensionDot(path);
    // A leading dot counts as well: ".cfg" has its dot at 0 and becomes an empty path.
    return dot == EngineString::npos ? path : path.substr(0, dot);
}

EngineString GetLastPathNameComponent(const EngineString& path)
{
    size_t slash = path.rfind('/');
    return slash == EngineString::npos ? path : path.substr(slash + 1);
}

EngineString DeleteLastPathNameComponent(const EngineString& path)
{
    size_t slash = path.rfind('/');
    // For "/a" the slash is at 0, so the result is empty and not "/"; "a/b/" loses just its
    // trailing slash.
    return slash == EngineString::npos ? EngineString() : path.substr(0, slash);
}

std::vector<EngineString> FindSeparatedPathComponents(const char* text, size_t length, char separator)
{
    std::vector<EngineString> pieces;
    if (text == nullptr)
        return pieces;
    size_t start = 0;
    // i runs up to length itself, so that a last piece with no separator behind it is closed too.
    // The length test comes first in the condition below, so text[length] is not read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

EngineString NormalizePathForPlatform(const EngineString& path) { return path; }

static EngineString s_BaseDirectory;

EngineString PathToAbsolutePath(const EngineString& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return AppendPathName(s_BaseDirectory, path);
}

// The reference is to the static itself, so a later set or clear changes what its holder sees.
const EngineString& GetBaseDirectory() { return s_BaseDirectory; }
void SetBaseDirectory(const EngineString& path) { s_BaseDirectory = path; }
void ClearBaseDirectory() { s_BaseDirectory.clear(); }

const EngineString& GetApplicationBundlePath()
{
    static const EngineString s_BundlePath = apple::GetMainBundlePath();
    return s_BundlePath;
}

EngineString GetUserDirectoryPath(int kind) { return apple::GetUserDomainDirectory(kind); }

EngineString GetApplicationDataPath() { return AppendPathName(GetApplicationBundlePath(), "Data"); }
EngineString GetStreamingAssetsPath() { return AppendPathName(GetApplicationDataPath(), "Raw"); }

static EngineString GetCreatedUserFolder(int kind)
{
    EngineString folder = GetUserDirectoryPath(kind);
    // The empty test comes first, so no directory creation is tried for a kind without a folder.
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return EngineString();
    return folder;
}

EngineString GetPersistentDataPath() { return GetCreatedUserFolder(apple::kDocumentDirectory); }
EngineString GetTemporaryCachePath() { return GetCreatedUserFolder(apple::kCachesDirectory); }
