#include "Runtime/Core/Misc/PreferenceFlags.h"

namespace
{
PreferenceStore* s_Store = nullptr;
}

EngineString PreferenceStore::MakeKey(const char* key)
{
    EngineString result(key != nullptr ? key : "");
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '@')
            result[i] = '_';
    return result;
}

bool MemoryPreferenceStore::SetInt(const char* key, SInt32 value)
{
    Value& stored = m_Values[MakeKey(key)];
    stored = Value{Value::kInt};
    stored.intValue = value;
    return true;
}

bool MemoryPreferenceStore::SetFloat(const char* key, float value)
{
    Value& stored = m_Values[MakeKey(key)];
    stored = Value{Value::kFloat};
    stored.floatValue = value;
    return true;
}

bool MemoryPreferenceStore::SetString(const char* key, const EngineString& value)
{
    Value& stored = m_Values[MakeKey(key)];
    stored = Value{Value::kString};
    stored.text = value;
    return true;
}

SInt32 MemoryPreferenceStore::GetInt(const char* key, SInt32 defaultValue)
{
    auto it = m_Values.find(MakeKey(key));
    return it != m_Values.end() && it->second.kind == Value::kInt ? it->second.intValue : defaultValue;
}

float MemoryPreferenceStore::GetFloat(const char* key, float defaultValue)
{
    auto it = m_Values.find(MakeKey(key));
    return it != m_Values.end() && it->second.kind == Value::kFloat ? it->second.floatValue : defaultValue;
}

EngineString MemoryPreferenceStore::GetString(const char* key, const EngineString& defaultValue)
{
    auto it = m_Values.find(MakeKey(key));
    return it != m_Values.end() && it->second.kind == Value::kString ? it->second.text : defaultValue;
}

void MemoryPreferenceStore::DeleteKey(const char* key) { m_Values.erase(MakeKey(key)); }

void SetPreferenceStore(PreferenceStore* store) { s_Store = store; }
PreferenceStore* GetPreferenceStore() { return s_Store; }

EngineString GetPreferenceString(const char* key)
{
    if (s_Store == nullptr || key == nullptr)
        return EngineString();
    return s_Store->GetString(key, EngineString());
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
        s_Store->SetString(key, value);
}

void SetPreferenceBool(const char* key, bool flag) { SetPreferenceString(key, flag ? "yes" : "no"); }

void SyncPreferences()
{
    if (s_Store != nullptr)
        s_Store->Sync();
}
