/*
 * Gives the engine's preferences a home in the platform's user defaults. Every access by key first
 * turns the caller's key into a defaults key. The setters report a refusal through one shared
 * helper, while the typed getters fetch through FindValue and leave conversion and the fallback
 * value to the read rules of PreferenceStore. The engine reaches the store after
 * InstallPlayerPrefsStore has registered it, and Sync asks the defaults to save.
 */
#include "Classes/Velmo/PlayerPrefs.h"
#include <memory>
#include <string>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

static std::string ToDefaultsKey(const char* key) { return PreferenceStore::MakeKey(key); }

// The platform refuses keys and texts that are not UTF-8.
static bool Stored(bool stored, const char* key)
{
    // The message shows the key as the caller wrote it, not the one MakeKey made from it.
    if (!stored)
        ErrorString(FormatString("PlayerPrefs: the key or value of \"%s\" is not UTF-8 text; nothing was stored", key).c_str());
    return stored;
}

bool PlayerPrefsStore::SetInt(const char* key, SInt32 value)
{
    return Stored(m_Defaults.SetInteger(ToDefaultsKey(key), value), key);
}

bool PlayerPrefsStore::SetFloat(const char* key, float value)
{
    return Stored(m_Defaults.SetFloat(ToDefaultsKey(key), value), key);
}

bool PlayerPrefsStore::SetString(const char* key, const EngineString& value)
{
    return Stored(m_Defaults.SetText(ToDefaultsKey(key), value), key);
}

bool PlayerPrefsStore::FindValue(const char* key, PreferenceValue& out) const
{
    apple::PropertyValue value;
    if (!m_Defaults.CopyValue(ToDefaultsKey(key), value))
        return false;
    // Integers are tested before numbers in general so that they travel as long long: a double
    // holds every whole number exactly only up to 2^53. A value of any other kind counts as
    // absent, so the getter falls back as for a missing key.
    if (value.IsText())
        out = PreferenceValue::Text(value.GetText());
    else if (value.IsIntegerNumber())
        out = PreferenceValue::Integer(value.GetObjCType(), value.GetLongLongValue());
    else if (value.IsNumber())
        out = PreferenceValue::Real(value.GetObjCType(), value.GetDoubleValue());
    else
        return false;
    return true;
}

SInt32 PlayerPrefsStore::GetInt(const char* key, SInt32 defaultValue)
{
    PreferenceValue value;
    return ReadInt(FindValue(key, value) ? &value : nullptr, defaultValue);
}

float PlayerPrefsStore::GetFloat(const char* key, float defaultValue)
{
    PreferenceValue value;
    return ReadFloat(FindValue(key, value) ? &value : nullptr, defaultValue);
}

EngineString PlayerPrefsStore::GetString(const char* key, const EngineString& defaultValue)
{
    PreferenceValue value;
    return ReadString(FindValue(key, value) ? &value : nullptr, defaultValue);
}

void PlayerPrefsStore::DeleteKey(const char* key) { m_Defaults.RemoveValue(ToDefaultsKey(key)); }

void PlayerPrefsStore::Sync()
{
    std::string error;
    if (!m_Defaults.Synchronize(&error))
        ErrorString(FormatString("PlayerPrefs: could not save %s: %s", m_Defaults.GetPath().c_str(), error.c_str()).c_str());
}

PlayerPrefsStore& InstallPlayerPrefsStore()
{
    apple::UserDefaults& defaults = apple::UserDefaults::Standard();
    if (!defaults.GetLoadError().empty())
        ErrorString(FormatString("PlayerPrefs: %s", defaults.GetLoadError().c_str()).c_str());
    // A new store when the standard defaults were made again (a new home).
    static std::unique_ptr<PlayerPrefsStore> s_Store;
    // A store is bound to one defaults object for life, so other defaults need a new store. The
    // static owns it: a reference answered earlier must not be used after a later call has
    // replaced the store.
    if (!s_Store || &s_Store->GetDefaults() != &defaults)
        s_Store = std::make_unique<PlayerPrefsStore>(defaults);
    SetPreferenceStore(s_Store.get());
    return *s_Store;
}
