/*
 * Declares the stubs and rows for the preference store that PlayerPrefs.cpp calls. Setters report
 * success as a bool instead of throwing, which leaves raising the exception to the API side.
 */
#pragma once

// Engine calls of VelmoEngine.PlayerPrefs (rows: EngineCallTable.h): the platform's preference store.

#include "ScriptApi/EngineCallTable.h"

// The getters take the default as an argument, so the fallback is chosen in the same call as the
// lookup. GetInt has one row for both script overloads.
#define VELMO_PLAYERPREFS_CALLS(CALL, LATER)                                                                        \
    CALL(PlayerPrefs, TrySetInt, bool(const String* key, int32_t value))                                            \
    CALL(PlayerPrefs, TrySetFloat, bool(const String* key, float value))                                            \
    CALL(PlayerPrefs, TrySetSetString, bool(const String* key, const String* value))                                \
    CALL(PlayerPrefs, GetInt, int32_t(const String* key, int32_t defaultValue))                                     \
    CALL(PlayerPrefs, GetFloat, float(const String* key, float defaultValue))                                       \
    CALL(PlayerPrefs, GetString, Ref<String>(const String* key, const String* defaultValue))                        \
    CALL(PlayerPrefs, DeleteKey, void(const String* key))                                                           \
    CALL(PlayerPrefs, Save, void())

VELMO_DECLARE_ENGINE_CALLS(VELMO_PLAYERPREFS_CALLS, kPlayerPrefsCalls)
