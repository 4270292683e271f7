/*
 * Describes the engine functions behind WWW as one macro table, a row per function with class,
 * name and signature. The declaration macro at the end expands the table, and WWW's methods then
 * call the results as EngineCall::WWW_ plus the function name.
 */
#pragma once

// Engine calls of VelmoEngine.WWW (rows: EngineCallTable.h). The player's bindings (Runtime/Player/Bindings)
// register them, hence LATER.

#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/Array.h"

// Body, headers, texture and asset bundle travel as plain Obj, so the receiving side has to cast
// them to the type it expects.
#define VELMO_WWW_CALLS(CALL, LATER)                                                                                \
    LATER(WWW, InitWWW, void(Obj* self, const String* url, Obj* postData, Obj* headers))                          \
    LATER(WWW, DestroyWWW, void(Obj* self, bool cancel))                                                            \
    LATER(WWW, get_isDone, bool(Obj* self))                                                                         \
    LATER(WWW, get_error, Ref<String>(Obj* self))                                                                   \
    LATER(WWW, get_responseHeadersString, Ref<String>(Obj* self))                                                   \
    LATER(WWW, get_bytes, Ref<managed::Array<uint8_t>>(Obj* self))                                                  \
    LATER(WWW, GetTexture, Ref<Obj>(Obj* self, bool markNonReadable))                                               \
    LATER(WWW, get_assetBundle, Ref<Obj>(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_WWW_CALLS, kWWWCalls)
