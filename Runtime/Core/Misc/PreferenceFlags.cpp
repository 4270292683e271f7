#include "Runtime/Core/Misc/PreferenceFlags.h"

namespace
{
PreferenceStore* s_Store = nullptr;
}

void SetPreferenceStore(PreferenceStore* store) { s_Store = store; }
PreferenceStore* GetPreferenceStore() { return s_Store; }

EngineString GetPreferenceString(const char* key)
{
    if (s_Store == nullptr || key == nullptr)
        return EngineString();
    return s_Store->GetText(key, EngineString());
}

bool GetPreferenceBool(const char* key, bool defaultValue)
{
    const EngineString text = GetPreferenceString(key);
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

void SetPreferenceString(const char* key, const EngineString& value)
{
    if (s_Store != nullptr && key != nullptr)
        s_Store->SetText(key, value);
}

void SetPreferenceBool(const char* key, bool flag) { SetPreferenceString(key, flag ? "yes" : "no"); }
