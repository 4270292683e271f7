/*
 * Makes ScriptableObjects through two engine calls: construction passes the new object itself,
 * while CreateInstance passes a type and casts the answer.
 */
#include "ScriptApi/ScriptableObject.h"

#include "ScriptApi/ScriptableObjectCalls.h"

namespace VelmoEngine {

namespace ec = EngineCall;

void ScriptableObject::Ctor()
{
    ec::ScriptableObject_Internal_CreateScriptableObject(this);
}

managed::Ref<ScriptableObject> ScriptableObject::CreateInstance(managed::Ref<managed::Type> type)
{
    return Cast<ScriptableObject>(ec::ScriptableObject_CreateInstanceFromType(type.Get()));
}

} // namespace VelmoEngine
