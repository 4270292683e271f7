#pragma once
// Text and yes/no preferences over the platform preference store (the
// shell's user defaults). Without an installed store every key reads as
// empty and nothing is stored. Main thread.
#include "Runtime/Core/Containers/EngineString.h"

// Maps keys to texts; installed by the application shell, owned by it.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() {}
    // The text stored under key, or defaultValue when the key holds no text.
    virtual EngineString GetText(const char* key, const EngineString& defaultValue) = 0;
    virtual void SetText(const char* key, const EngineString& value) = 0;
};

// Null uninstalls. The store is not taken over.
void SetPreferenceStore(PreferenceStore* store);
PreferenceStore* GetPreferenceStore();

// The stored text, or an empty text.
EngineString GetPreferenceString(const char* key);
// True for exactly "yes", false for exactly "no", otherwise defaultValue.
bool GetPreferenceBool(const char* key, bool defaultValue);
void SetPreferenceString(const char* key, const EngineString& value);
// Stores "yes" or "no".
void SetPreferenceBool(const char* key, bool flag);
