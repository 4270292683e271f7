#pragma once
// Up to ten arguments of a call into managed code, kept on the caller's
// stack (no allocation per call). Each argument has a kind and is handed to
// the runtime as one managed::Value. The list does not check its capacity:
// callers add at most kMaxArguments.
#include <span>
#include "Platform/Managed/Value.h"
#include "Runtime/Mono/ScriptingTypes.h"

class ScriptingArguments
{
public:
    enum Kind : int
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kArray = 6,
    };
    static constexpr int kMaxArguments = 10;

    ScriptingArguments() = default;
    ScriptingArguments(const ScriptingArguments&) = delete;
    ScriptingArguments& operator=(const ScriptingArguments&) = delete;

    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    // UTF-8 text; text that is not valid UTF-8 (or null) passes the empty managed string.
    void AddString(const char* text);
    // The list holds a reference on the object / array until it is destroyed.
    void AddObject(ScriptingObjectPtr object);
    void AddArray(ScriptingObjectPtr array);

    // Drops the arguments beyond the method's parameter count.
    void AdjustArgumentsToMatchMethod(const ScriptingMethod& method);

    int GetCount() const { return m_Count; }
    int GetKind(int index) const { return m_Kinds[index]; }
    const managed::Value& GetValue(int index) const { return m_Values[index]; }
    // What the runtime's invoke receives.
    std::span<const managed::Value> GetValues() const { return std::span<const managed::Value>(m_Values, m_Count); }

private:
    managed::Value m_Values[kMaxArguments];
    int m_Kinds[kMaxArguments] = {};
    int m_Count = 0;
};
