#include "ScriptApi/ScriptableObject.h"

#include "ScriptApi/EngineCalls.h"

#include "Platform/Managed/InternalCall.h"

namespace VelmoEngine {

namespace ec = EngineCall;

void ScriptableObject::Ctor()
{
    static managed::InternalCall<ec::ScriptableObject_Internal_CreateScriptableObject> s_Call(
        "VelmoEngine.ScriptableObject::Internal_CreateScriptableObject");
    s_Call(this);
}

managed::Ref<ScriptableObject> ScriptableObject::CreateInstance(managed::Ref<managed::Type> type)
{
    static managed::InternalCall<ec::ScriptableObject_CreateInstanceFromType> s_Call(
        "VelmoEngine.ScriptableObject::CreateInstanceFromType");
    return Cast<ScriptableObject>(s_Call(type.Get()));
}

} // namespace VelmoEngine
