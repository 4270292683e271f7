/*
 * Fills the argument slots of a managed call. The adding methods write a value and its kind at
 * index m_Count and then advance it, which keeps the two arrays parallel; trimming takes arguments
 * off the end.
 */
#include "Runtime/Mono/ScriptingArguments.h"

#include "Platform/Managed/String.h"

void ScriptingArguments::AddBoolean(bool value)
{
    m_Values[m_Count] = managed::Value::Boolean(value);
    m_Kinds[m_Count++] = kBoolean;
}

void ScriptingArguments::AddInt(int value)
{
    m_Values[m_Count] = managed::Value::Int32(value);
    m_Kinds[m_Count++] = kInt;
}

void ScriptingArguments::AddFloat(float value)
{
    m_Values[m_Count] = managed::Value::Float(value);
    m_Kinds[m_Count++] = kFloat;
}

void ScriptingArguments::AddString(const char* text)
{
    // FromUtf8 already gives the empty string for text that is not valid UTF-8.
    managed::Ref<managed::String> string = managed::String::FromUtf8(text != nullptr ? text : "");
    m_Values[m_Count] = managed::Value::FromObject(std::move(string));
    m_Kinds[m_Count++] = kString;
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    m_Values[m_Count] = managed::Value::FromObject(managed::Ref<managed::Object>(object));
    m_Kinds[m_Count++] = kObject;
}

void ScriptingArguments::AddArray(ScriptingObjectPtr array)
{
    m_Values[m_Count] = managed::Value::FromObject(managed::Ref<managed::Object>(array));
    m_Kinds[m_Count++] = kArray;
}

void ScriptingArguments::AdjustArgumentsToMatchMethod(const ScriptingMethod& method)
{
    if (method.method == nullptr)
        return;
    // Only a surplus is cut: three arguments for a method with one parameter leave the first,
    // while too few are left as they are.
    const int parameterCount = method.method->GetParameterCount();
    while (m_Count > parameterCount)
    {
        --m_Count;
        // Overwriting the slot drops its reference now, not when the list is destroyed.
        m_Values[m_Count] = managed::Value();
    }
}
