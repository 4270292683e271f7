#pragma once

// Engine calls of VelmoEngine.Application and VelmoEngine.AsyncOperation (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_APPLICATION_CALLS(CALL, LATER) CALL(Application, SetLogCallbackDefined, void(bool defined, bool threaded))

#define VELMO_ASYNCOPERATION_CALLS(CALL, LATER)                                                                     \
    CALL(AsyncOperation, InternalDestroy, void(Obj* self))                                                          \
    CALL(AsyncOperation, get_isDone, bool(Obj* self))                                                               \
    CALL(AsyncOperation, get_progress, float(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_APPLICATION_CALLS, kApplicationCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_ASYNCOPERATION_CALLS, kAsyncOperationCalls)
