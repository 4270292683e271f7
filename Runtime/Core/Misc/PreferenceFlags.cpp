/*
 * Holds the key and read rules for preference stores, an in-memory store built on them, and text
 * and flag helpers that go through the one installed store. In the memory store a write tags the
 * value with its kind and encoding under a rewritten key; a read looks up the same rewritten key
 * and hands the value, or null when missing, to the rule for the wanted type. Flags are kept as
 * the texts "yes" and "no", so they pass through the text functions.
 */
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include <cstring>

namespace
{
PreferenceStore* s_Store = nullptr;
}

PreferenceValue PreferenceValue::Integer(const char* typeEncoding, SInt64 value)
{
    PreferenceValue result;
    result.kind = kNumber;
    // Only the pointer is kept, so the encoding text must outlive the value; the memory store
    // passes literals.
    result.typeEncoding = typeEncoding;
    result.integer = value;
    return result;
}

PreferenceValue PreferenceValue::Real(const char* typeEncoding, double value)
{
    PreferenceValue result;
    result.kind = kNumber;
    result.typeEncoding = typeEncoding;
    result.real = value;
    return result;
}

PreferenceValue PreferenceValue::Text(const EngineString& text)
{
    // The kind stays kText, its default.
    PreferenceValue result;
    result.text = text;
    return result;
}

EngineString PreferenceStore::MakeKey(const char* key)
{
    // A null key becomes the empty key.
    EngineString result(key != nullptr ? key : "");
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '@')
            result[i] = '_';
    return result;
}

SInt32 PreferenceStore::ReadInt(const PreferenceValue* value, SInt32 defaultValue)
{
    // The empty encoding is refused separately, because strchr also finds the terminating null
    // character and would accept it.
    if (value == nullptr || value->kind != PreferenceValue::kNumber || value->typeEncoding[0] == '\0' ||
        std::strchr("cCiIsSlLqQ", value->typeEncoding[0]) == nullptr)
        return defaultValue;
    // Keeps the low 32 bits: 4294967297 reads as 1, and 2147483648 as -2147483648.
    return static_cast<SInt32>(static_cast<UInt32>(static_cast<UInt64>(value->integer)));
}

float PreferenceStore::ReadFloat(const PreferenceValue* value, float defaultValue)
{
    // The whole encoding must match here, while ReadInt looks only at the first character.
    if (value == nullptr || value->kind != PreferenceValue::kNumber ||
        (std::strcmp(value->typeEncoding, "f") != 0 && std::strcmp(value->typeEncoding, "d") != 0))
        return defaultValue;
    return static_cast<float>(value->real);
}

EngineString PreferenceStore::ReadString(const PreferenceValue* value, const EngineString& defaultValue)
{
    return value != nullptr && value->kind == PreferenceValue::kText ? value->text : defaultValue;
}

bool MemoryPreferenceStore::SetInt(const char* key, SInt32 value)
{
    // Assignment replaces a value of any kind; "a@b" and "a_b" share this entry.
    m_Values[MakeKey(key)] = PreferenceValue::Integer("i", value);
    return true;
}

bool MemoryPreferenceStore::SetFloat(const char* key, float value)
{
    m_Values[MakeKey(key)] = PreferenceValue::Real("f", value);
    return true;
}

bool MemoryPreferenceStore::SetString(const char* key, const EngineString& value)
{
    m_Values[MakeKey(key)] = PreferenceValue::Text(value);
    return true;
}

// The stored value of a key, or null.
static const PreferenceValue* FindStored(const std::map<EngineString, PreferenceValue>& values, const char* key)
{
    auto it = values.find(PreferenceStore::MakeKey(key));
    return it != values.end() ? &it->second : nullptr;
}

SInt32 MemoryPreferenceStore::GetInt(const char* key, SInt32 defaultValue)
{
    return ReadInt(FindStored(m_Values, key), defaultValue);
}

float MemoryPreferenceStore::GetFloat(const char* key, float defaultValue)
{
    return ReadFloat(FindStored(m_Values, key), defaultValue);
}

EngineString MemoryPreferenceStore::GetString(const char* key, const EngineString& defaultValue)
{
    return ReadString(FindStored(m_Values, key), defaultValue);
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
    // With no store or a null key the text is empty, matches neither word and gives the default.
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
