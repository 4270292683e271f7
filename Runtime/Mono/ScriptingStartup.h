#pragma once
// Engine start with scripting but without a main data file: for the main
// program's demo, benchmarks and tools. The player starts from its data files
// instead, where the MonoManager is read from the main data file.
#include <string>
#include <vector>

class MonoManager;

// The MonoManager as the main data file gives it: made, reset, given the
// assembly names (index 0 the engine API, index 1 unused, then the scripts),
// loaded through its PostLoad, named and placed in its manager slot.
// Null when the class cannot be produced.
MonoManager* CreateMonoManagerFromCode(const std::vector<std::string>& assemblyNames);

// Under dataFolder (made when missing, and the engine's base directory from
// now on): writes "Managed/<image>.dll" for the engine API and for each named
// script image (registered by the caller before), starts the scripting
// runtime with that folder, turns direct native entries on, runs the class
// phases with the bridge's classes, makes the MonoManager naming the images
// and the missing global managers. False when the runtime does not start or
// the assemblies do not load.
bool StartScriptingFromCode(const std::string& dataFolder, const std::vector<std::string>& scriptImages);
