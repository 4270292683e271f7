#pragma once
// The player preferences store of the shell: the engine's PreferenceStore
// over the platform's user defaults. Integers are stored as long long
// numbers, floats as float numbers, texts as texts; reads follow the rules
// every store shares (PreferenceStore::ReadInt and the others).
#include "Platform/Apple/UserDefaults.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"

class PlayerPrefsStore final : public PreferenceStore
{
public:
    explicit PlayerPrefsStore(apple::UserDefaults& defaults) : m_Defaults(defaults) {}

    // False, with a logged error, for a key or text that is not UTF-8.
    bool SetInt(const char* key, SInt32 value) override;
    bool SetFloat(const char* key, float value) override;
    bool SetString(const char* key, const EngineString& value) override;
    SInt32 GetInt(const char* key, SInt32 defaultValue) override;
    float GetFloat(const char* key, float defaultValue) override;
    EngineString GetString(const char* key, const EngineString& defaultValue) override;
    void DeleteKey(const char* key) override;
    // Writes the defaults; a failed write is logged.
    void Sync() override;

    apple::UserDefaults& GetDefaults() { return m_Defaults; }

private:
    // The stored value as the read rules see it; false when there is none or
    // it is neither a number nor a text.
    bool FindValue(const char* key, PreferenceValue& out) const;

    apple::UserDefaults& m_Defaults;
};

// Installs the store over the standard user defaults as the engine's
// preference store, logging a damaged preferences file (the run then starts
// with none). Answers the installed store.
PlayerPrefsStore& InstallPlayerPrefsStore();
