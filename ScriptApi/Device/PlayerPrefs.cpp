/*
 * Passes preference reads and writes to the engine's store and turns a refused write into a
 * managed exception. The three setters share one check of the returned bool; the getters,
 * DeleteKey and Save have no such check and throw nothing themselves.
 */
#include "ScriptApi/Device/PlayerPrefs.h"

#include "ScriptApi/Device/PlayerPrefsCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {
// Takes the result of a TrySet call, so the store has already answered when this runs; false
// becomes the exception and true returns quietly.
void ThrowWhenRefused(bool stored)
{
    if (!stored)
        detail::ThrowNew<PlayerPrefsException>(kPlayerPrefsRefusedMessage);
}
} // namespace

void PlayerPrefs::SetInt(Ref<String> key, int32_t value) { ThrowWhenRefused(ec::PlayerPrefs_TrySetInt(key.Get(), value)); }
void PlayerPrefs::SetFloat(Ref<String> key, float value) { ThrowWhenRefused(ec::PlayerPrefs_TrySetFloat(key.Get(), value)); }
void PlayerPrefs::SetString(Ref<String> key, Ref<String> value)
{
    ThrowWhenRefused(ec::PlayerPrefs_TrySetSetString(key.Get(), value.Get()));
}
// Without a default from the script, 0 is handed to the store as the fallback.
int32_t PlayerPrefs::GetInt(Ref<String> key) { return ec::PlayerPrefs_GetInt(key.Get(), 0); }
int32_t PlayerPrefs::GetInt(Ref<String> key, int32_t defaultValue) { return ec::PlayerPrefs_GetInt(key.Get(), defaultValue); }
float PlayerPrefs::GetFloat(Ref<String> key, float defaultValue) { return ec::PlayerPrefs_GetFloat(key.Get(), defaultValue); }
Ref<String> PlayerPrefs::GetString(Ref<String> key, Ref<String> defaultValue)
{
    return ec::PlayerPrefs_GetString(key.Get(), defaultValue.Get());
}
void PlayerPrefs::DeleteKey(Ref<String> key) { ec::PlayerPrefs_DeleteKey(key.Get()); }
void PlayerPrefs::Save() { ec::PlayerPrefs_Save(); }

void DeclarePlayerPrefs(managed::Image& image)
{
    // The managed parent is named explicitly, matching the C++ base, so the image knows the type
    // as an exception.
    managed::ClassBuilder<PlayerPrefsException>(image, kNs, "PlayerPrefsException")
        .Parent<managed::Exception>();
    using P = PlayerPrefs;
    managed::ClassBuilder<P>(image, kNs, "PlayerPrefs", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
