#pragma once
// Creates a folder with all its missing parents.
#include "Runtime/Core/Containers/EngineString.h"

// True when path is, or becomes, a directory. A file on the way gives false;
// a path without '/' gives false. Relative paths resolve against the base
// directory.
bool CreateDirectoryRecursive(const EngineString& path);
