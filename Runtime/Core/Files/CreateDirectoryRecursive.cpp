#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include <vector>
#include "Runtime/Core/Files/File.h"

bool CreateDirectoryRecursive(const EngineString& path)
{
    // Walk up to the first ancestor that is a directory, then create downward.
    // A loop rather than recursion: the depth follows the caller's text.
    std::vector<EngineString> missing;
    EngineString current = path;
    for (;;)
    {
        size_t slash = current.rfind('/');
        if (slash == EngineString::npos)
            return false;
        EngineString parent = current.substr(0, slash);
        missing.push_back(current);
        // The parent of "/x" is the root.
        if (parent.empty() ? IsDirectoryCreated("/") : IsDirectoryCreated(parent))
            break;
        current = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        if (IsDirectoryCreated(*it))
            continue;
        if (IsFileCreated(*it) || !CreateDirectoryAtPath(*it))
            return false;
    }
    return true;
}
