/*
 * Finds switches and their values by scanning the kept argument list anew on each query. Only the
 * two mode switches are searched once, when the list is set, and their results kept for the
 * interactive-mode check.
 */
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
int s_Argc = 0;
const char* const* s_Argv = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;

bool IsSwitch(const char* argument, const char* name)
{
    // Only one dash is skipped, so "--batchmode" does not match "batchmode".
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

// Index of the first argument that is "-" + name, or -1.
int FindSwitch(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < s_Argc; ++i)
        if (IsSwitch(s_Argv[i], name))
            return i;
    return -1;
}
} // namespace

void SetCommandLineArguments(int argc, const char* const* argv)
{
    // A null list or a negative count is taken as no arguments.
    s_Argc = argv != nullptr && argc > 0 ? argc : 0;
    s_Argv = argv;
    // These search the list just stored, so they must follow both assignments above.
    s_BatchMode = HasCommandLineSwitch("batchmode");
    s_Automated = HasCommandLineSwitch("automated");
}

bool HasCommandLineSwitch(const char* name) { return FindSwitch(name) >= 0; }

bool IsInteractiveMode() { return !s_BatchMode && !s_Automated; }

std::vector<EngineString> GetCommandLineValues(const char* name)
{
    std::vector<EngineString> values;
    const int at = FindSwitch(name);
    if (at < 0)
        return values;
    for (int i = at + 1; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        // For "-level a b -x c", asking for "level" gives a and b. A negative number such as "-5"
        // also ends the list.
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

EngineString GetFirstCommandLineValue(const char* name)
{
    std::vector<EngineString> values = GetCommandLineValues(name);
    return values.empty() ? EngineString() : values[0];
}
