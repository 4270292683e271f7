#pragma once

// Engine calls of VelmoEngine.Application (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_APPLICATION_CALLS(CALL, LATER) CALL(Application, SetLogCallbackDefined, void(bool defined, bool threaded))

VELMO_DECLARE_ENGINE_CALLS(VELMO_APPLICATION_CALLS, kApplicationCalls)
