#pragma once
// The process's command line: switches are arguments "-name", compared
// without regard to ASCII letter case; a switch's values are the arguments
// that follow it up to the next one starting with '-'. Main thread.
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"

// Called once by the process start-up, before the engine starts. The caller
// keeps argv alive for the whole run (the texts are not copied). Also reads
// the "batchmode" and "automated" switches.
void SetCommandLineArguments(int argc, const char* const* argv);

// True when any argument, the program path included, is "-" + name.
bool HasCommandLineSwitch(const char* name);
// Neither "-batchmode" nor "-automated" was given.
bool IsInteractiveMode();
// The values after the first occurrence of "-" + name; empty when there is none.
std::vector<EngineString> GetCommandLineValues(const char* name);
// The first of those values, or an empty text.
EngineString GetFirstCommandLineValue(const char* name);
