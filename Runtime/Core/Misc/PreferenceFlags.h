#pragma once
// The player preferences: typed values under text keys that survive between
// runs, kept by the platform's store (installed by the application shell),
// and text and yes/no flags over them. Without an installed store every key
// reads as its default and nothing is stored. Main thread.
#include <map>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// A stored value as the read rules see it: a number with its type encoding
// (the platform's type text: "i", "q", "f"...) or a text.
struct PreferenceValue
{
    enum Kind { kNumber, kText } kind = kText;
    const char* typeEncoding = "";
    SInt64 integer = 0; // integer encodings
    double real = 0.0;  // floating encodings
    EngineString text;

    static PreferenceValue Integer(const char* typeEncoding, SInt64 value);
    static PreferenceValue Real(const char* typeEncoding, double value);
    static PreferenceValue Text(const EngineString& text);
};

// A key holds one value of one type (integer, float or text); storing
// another type replaces it, and a read of another type answers the default:
// nothing converts between the three. Keys are rewritten first (MakeKey).
class PreferenceStore
{
public:
    virtual ~PreferenceStore() {}
    // The setters answer true when the value was stored.
    virtual bool SetInt(const char* key, SInt32 value) = 0;
    virtual bool SetFloat(const char* key, float value) = 0;
    virtual bool SetString(const char* key, const EngineString& value) = 0;
    virtual SInt32 GetInt(const char* key, SInt32 defaultValue) = 0;
    virtual float GetFloat(const char* key, float defaultValue) = 0;
    virtual EngineString GetString(const char* key, const EngineString& defaultValue) = 0;
    // Removes the key's value of any type; a missing key is no error.
    virtual void DeleteKey(const char* key) = 0;
    // Writes the values to storage now.
    virtual void Sync() = 0;

    // The stored key: every '@' becomes '_', so both name one preference.
    static EngineString MakeKey(const char* key);

    // The read rules of every store, on the stored value (null: none).
    // ReadInt: a number whose encoding starts with one of "cCiIsSlLqQ", cut to
    // 32 bits; ReadFloat: a number encoded exactly "f" or "d"; ReadString: a
    // text. Anything else answers the default.
    static SInt32 ReadInt(const PreferenceValue* value, SInt32 defaultValue);
    static float ReadFloat(const PreferenceValue* value, float defaultValue);
    static EngineString ReadString(const PreferenceValue* value, const EngineString& defaultValue);
};

// A store in memory with the same rules, for a platform without one and
// for tests. Sync counts its calls.
class MemoryPreferenceStore : public PreferenceStore
{
public:
    bool SetInt(const char* key, SInt32 value) override;
    bool SetFloat(const char* key, float value) override;
    bool SetString(const char* key, const EngineString& value) override;
    SInt32 GetInt(const char* key, SInt32 defaultValue) override;
    float GetFloat(const char* key, float defaultValue) override;
    EngineString GetString(const char* key, const EngineString& defaultValue) override;
    void DeleteKey(const char* key) override;
    void Sync() override { ++m_SyncCount; }

    int GetSyncCount() const { return m_SyncCount; }
    bool IsEmpty() const { return m_Values.empty(); }

private:
    std::map<EngineString, PreferenceValue> m_Values;
    int m_SyncCount = 0;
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
// Writes the installed store's values to storage (pause, resume, quit).
void SyncPreferences();
