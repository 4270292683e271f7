/*
 * Defines the one global hook record, constant-initialised with each hook null.
 */
#include "Runtime/Scene/ModuleHookTable.h"

namespace
{
constinit ModuleHookTable g_ModuleHookTable;
}

ModuleHookTable& GetModuleHookTable() { return g_ModuleHookTable; }
