/*
 * Lists the engine calls behind TextAsset as macro rows of class, name and signature, from which
 * one declaration macro makes the callable entries and their table.
 */
#pragma once

// Engine calls of VelmoEngine.TextAsset (rows: EngineCallTable.h).

#include "ScriptApi/EngineCallTable.h"

#include "Platform/Managed/Array.h"

#define VELMO_TEXTASSET_CALLS(CALL, LATER)                                                                          \
    CALL(TextAsset, get_text, Ref<String>(Obj* self))                                                               \
    CALL(TextAsset, get_bytes, Ref<managed::Array<uint8_t>>(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_TEXTASSET_CALLS, kTextAssetCalls)
