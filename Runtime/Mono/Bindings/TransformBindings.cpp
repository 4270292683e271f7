// The "VelmoEngine.Transform::..." bindings the component searches of the
// managed API walk the hierarchy with (parent, child count, child). The rest
// of the transform family comes with the managed transform.
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Component.h"
#include "ScriptApi/EngineCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
Ref<managed::Object> Transform_get_parent(managed::Object* self)
{
    return TwinResult<VelmoEngine::Transform>(ScriptingObjectToObjectChecked<Transform>(self).GetParent());
}

int32_t Transform_get_childCount(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Transform>(self).GetChildrenCount();
}

Ref<managed::Object> Transform_GetChild(managed::Object* self, int32_t index)
{
    Transform& transform = ScriptingObjectToObjectChecked<Transform>(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return TwinResult<VelmoEngine::Transform>(transform.GetChild(index));
}
} // namespace

void RegisterTransformBindings()
{
    RegisterBinding<EC::Transform_get_parent>("VelmoEngine.Transform::get_parent", &Transform_get_parent);
    RegisterBinding<EC::Transform_get_childCount>("VelmoEngine.Transform::get_childCount", &Transform_get_childCount);
    RegisterBinding<EC::Transform_GetChild>("VelmoEngine.Transform::GetChild", &Transform_GetChild);
}
