// The "VelmoEngine.Transform::..." bindings the component searches of the
// managed API walk the hierarchy with (parent, child count, child). The rest
// of the transform family comes with the managed transform.
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Component.h"
#include "ScriptApi/ComponentCalls.h"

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
    VELMO_BIND(Transform, get_parent, &Transform_get_parent);
    VELMO_BIND(Transform, get_childCount, &Transform_get_childCount);
    VELMO_BIND(Transform, GetChild, &Transform_GetChild);
}
