/*
 * Creates native data assets either for an existing managed handle or from a script type.
 */
#include "ScriptApi/Core/ScriptableObject.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ScriptableObjectCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::Type;
namespace ec = EngineCall;

void ScriptableObject::Ctor()
{
    // The C++ default constructor makes no native object; that happens only when this body runs.
    ec::ScriptableObject_Internal_CreateScriptableObject(this);
}

managed::Ref<ScriptableObject> ScriptableObject::CreateInstance(managed::Ref<managed::Type> type)
{
    // Cast lets a null answer through but throws when the object is not a ScriptableObject.
    return Cast<ScriptableObject>(ec::ScriptableObject_CreateInstanceFromType(type.Get()));
}

void DeclareScriptableObject(managed::Image& image)
{
    using O = VelmoEngine::Object;
    ClassBuilder<ScriptableObject>(image, kNs, "ScriptableObject")
        .Parent<O>().Members();
}

} // namespace VelmoEngine
