// "VelmoEngine.PlayerPrefs::..." bindings: Core's preference store (the
// platform's, installed by the shell). Keys and values convert as strings
// (null is ""); the store rewrites the keys and keeps the typing rules.
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Device/PlayerPrefsCalls.h"

namespace
{
// Null, with an error, when no store is installed: setters then answer false.
PreferenceStore* Store(const char* what)
{
    // Looked up on each call and not cached, so a store installed later is picked up by the next
    // call. The argument what only names the operation in the error.
    PreferenceStore* store = GetPreferenceStore();
    if (!store)
        ErrorString(FormatString("PlayerPrefs.%s: no preference store", what).c_str());
    return store;
}

// The && stops at a missing store, so the key is not converted then and the script gets false.
// With a store, its own answer is passed back.
bool PlayerPrefs_TrySetInt(const managed::String* key, int32_t value)
{
    PreferenceStore* store = Store("SetInt");
    return store && store->SetInt(BindingStringArgument(key).c_str(), value);
}

// Fails in the same two ways as TrySetInt: no store, or a store that refuses the value.
bool PlayerPrefs_TrySetFloat(const managed::String* key, float value)
{
    PreferenceStore* store = Store("SetFloat");
    return store && store->SetFloat(BindingStringArgument(key).c_str(), value);
}

bool PlayerPrefs_TrySetSetString(const managed::String* key, const managed::String* value)
{
    PreferenceStore* store = Store("SetString");
    // The key goes over as a C string and so ends at its first zero character; the value is passed
    // as the EngineString itself.
    return store && store->SetString(BindingStringArgument(key).c_str(), BindingStringArgument(value));
}

// The default travels to the store, which picks between it and the saved value. Without a store it
// is returned here, after the error is logged.
int32_t PlayerPrefs_GetInt(const managed::String* key, int32_t defaultValue)
{
    PreferenceStore* store = Store("GetInt");
    return store ? store->GetInt(BindingStringArgument(key).c_str(), defaultValue) : defaultValue;
}

// Takes the same two paths to the default as GetInt.
float PlayerPrefs_GetFloat(const managed::String* key, float defaultValue)
{
    PreferenceStore* store = Store("GetFloat");
    return store ? store->GetFloat(BindingStringArgument(key).c_str(), defaultValue) : defaultValue;
}

managed::Ref<managed::String> PlayerPrefs_GetString(const managed::String* key, const managed::String* defaultValue)
{
    // Converted first because both outcomes need it: as the store's default, or as the result when
    // there is no store. A null default therefore comes back as an empty string, not null.
    const EngineString fallback = BindingStringArgument(defaultValue);
    PreferenceStore* store = Store("GetString");
    return ScriptingStringNew(store ? store->GetString(BindingStringArgument(key).c_str(), fallback) : fallback);
}

// Has no result, so a missing store shows only as the logged error.
void PlayerPrefs_DeleteKey(const managed::String* key)
{
    if (PreferenceStore* store = Store("DeleteKey"))
        store->DeleteKey(BindingStringArgument(key).c_str());
}

// Maps to the store's Sync; the setters above do not call it themselves.
void PlayerPrefs_Save()
{
    if (PreferenceStore* store = Store("Save"))
        store->Sync();
}
} // namespace

// The setters are bound under TrySet names, while the errors logged by Store use the shorter
// SetInt, SetFloat and SetString.
void RegisterPlayerPrefsBindings()
{
    VELMO_BIND(PlayerPrefs, TrySetInt, &PlayerPrefs_TrySetInt);
    VELMO_BIND(PlayerPrefs, TrySetFloat, &PlayerPrefs_TrySetFloat);
    VELMO_BIND(PlayerPrefs, TrySetSetString, &PlayerPrefs_TrySetSetString);
    VELMO_BIND(PlayerPrefs, GetInt, &PlayerPrefs_GetInt);
    VELMO_BIND(PlayerPrefs, GetFloat, &PlayerPrefs_GetFloat);
    VELMO_BIND(PlayerPrefs, GetString, &PlayerPrefs_GetString);
    VELMO_BIND(PlayerPrefs, DeleteKey, &PlayerPrefs_DeleteKey);
    VELMO_BIND(PlayerPrefs, Save, &PlayerPrefs_Save);
}
