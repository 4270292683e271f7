#pragma once

// The scripts' persistent preferences: integers, floats and texts under text keys, kept by the engine's
// preference store. A setter the store refuses throws PlayerPrefsException.

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

class PlayerPrefsException : public managed::Exception
{
public:
    using managed::Exception::Exception;
};

// The one message of every refused setter.
inline constexpr const char* kPlayerPrefsRefusedMessage = "Could not store preference value";

class PlayerPrefs : public managed::Object
{
    VELMO_MEMBERS(PlayerPrefs)
    VELMO_METHODS(SetInt, SetFloat, SetString)
    VELMO_OVERLOADS(GetInt, int32_t(managed::Ref<managed::String>), int32_t(managed::Ref<managed::String>, int32_t))
    VELMO_METHODS(GetFloat, GetString, DeleteKey, Save)

public:
    static void SetInt(managed::Ref<managed::String> key, int32_t value);
    static void SetFloat(managed::Ref<managed::String> key, float value);
    static void SetString(managed::Ref<managed::String> key, managed::Ref<managed::String> value);
    static int32_t GetInt(managed::Ref<managed::String> key);
    static int32_t GetInt(managed::Ref<managed::String> key, int32_t defaultValue);
    static float GetFloat(managed::Ref<managed::String> key, float defaultValue);
    static managed::Ref<managed::String> GetString(managed::Ref<managed::String> key,
                                                   managed::Ref<managed::String> defaultValue);
    static void DeleteKey(managed::Ref<managed::String> key);
    static void Save();
};

} // namespace VelmoEngine
