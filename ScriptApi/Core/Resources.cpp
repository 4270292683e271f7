/*
 * Passes resource requests to the engine with borrowed pointers and type-tests the answers.
 */
#include "ScriptApi/Core/Resources.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ResourcesCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;
using managed::Type;
namespace ec = EngineCall;

Ref<VelmoEngine::Object> Resources::Load(Ref<String> path)
{
    // Asking for Object's own type accepts any engine object, so both overloads share one engine
    // call.
    return Load(std::move(path), TypeOf<VelmoEngine::Object>());
}

Ref<VelmoEngine::Object> Resources::Load(Ref<String> path, Ref<Type> systemTypeInstance)
{
    // An answer that is not an engine object becomes null here, whereas the typed Load<T> throws
    // InvalidCastException when the object found is not a T.
    return As<VelmoEngine::Object>(ec::Resources_Load(path.Get(), systemTypeInstance.Get()));
}

Ref<ObjectArray> Resources::FindObjectsOfTypeAll(Ref<Type> type)
{
    return As<ObjectArray>(ec::Resources_FindObjectsOfTypeAll(type.Get()));
}

void Resources::UnloadAsset(Ref<VelmoEngine::Object> assetToUnload)
{
    ec::Resources_UnloadAsset(assetToUnload.Get());
}

Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    return As<AsyncOperation>(ec::Resources_UnloadUnusedAssets());
}

void DeclareResources(managed::Image& image)
{
    using R = Resources;
    managed::ClassBuilder<R>(image, kNs, "Resources", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
