#pragma once

// Engine calls of VelmoEngine.Debug, VelmoEngine.VelmoLogWriter and VelmoEngine.UnhandledExceptionHandler (rows:
// EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#define VELMO_DEBUG_CALLS(CALL, LATER)                                                                              \
    CALL(Debug, Internal_Log, void(int32_t level, const String* msg, Obj* context))                                 \
    CALL(Debug, Break, void())                                                                                      \
    CALL(Debug, get_isDebugBuild, bool())

// The log writer has no managed caller yet (the runtime has no console writer).
#define VELMO_VELMOLOGWRITER_CALLS(CALL, LATER) CALL(VelmoLogWriter, WriteStringToVelmoLog, void(const String* text))

#define VELMO_UNHANDLEDEXCEPTIONHANDLER_CALLS(CALL, LATER)                                                          \
    CALL(UnhandledExceptionHandler, NativeUnhandledExceptionHandler, void())

VELMO_DECLARE_ENGINE_CALLS(VELMO_DEBUG_CALLS, kDebugCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_VELMOLOGWRITER_CALLS, kVelmoLogWriterCalls)
VELMO_DECLARE_ENGINE_CALLS(VELMO_UNHANDLEDEXCEPTIONHANDLER_CALLS, kUnhandledExceptionHandlerCalls)
