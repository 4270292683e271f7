#pragma once
// Text operations on '/'-separated UTF-8 path names, the base directory that
// relative paths resolve against, and the application folders.
#include <cstddef>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"

// a and b joined by exactly one '/'; a when b is empty, b when a is empty.
EngineString AppendPathName(const EngineString& a, const EngineString& b);
// path + "." + extension; path alone for an empty extension.
EngineString AppendPathNameExtension(const EngineString& path, const EngineString& extension);
// The text after the last '.' of the last component; empty when it has none.
EngineString GetPathNameExtension(const EngineString& path);
// The path up to its last '.', unless there is none in the last component.
EngineString DeletePathNameExtension(const EngineString& path);
// The text after the last '/'; the whole path when it has none.
EngineString GetLastPathNameComponent(const EngineString& path);
// The text before the last '/'; empty when it has none.
EngineString DeleteLastPathNameComponent(const EngineString& path);
// The non-empty pieces of text[0, length) between separator characters.
std::vector<EngineString> FindSeparatedPathComponents(const char* text, size_t length, char separator);
// Paths need no change on this platform.
EngineString NormalizePathForPlatform(const EngineString& path);

// A non-empty path starting with '/' as it is; any other path appended to the
// base directory.
EngineString PathToAbsolutePath(const EngineString& path);
// The process-wide base directory: empty until the start-up sets it to the data
// folder, cleared at runtime clean-up. Read without a lock.
const EngineString& GetBaseDirectory();
void SetBaseDirectory(const EngineString& path);
void ClearBaseDirectory();

// The application bundle's folder, read once from the platform and cached.
const EngineString& GetApplicationBundlePath();
// The platform's user-domain folder of a kind (9 documents, 13 caches); empty
// for other kinds. Not created.
EngineString GetUserDirectoryPath(int kind);

// <bundle>/Data and <bundle>/Data/Raw.
EngineString GetApplicationDataPath();
EngineString GetStreamingAssetsPath();
// The documents / caches folder, created with its missing parents; empty when
// the platform has none or it cannot be created.
EngineString GetPersistentDataPath();
EngineString GetTemporaryCachePath();
