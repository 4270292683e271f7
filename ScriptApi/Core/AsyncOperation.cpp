/*
 * Forwards the members of asynchronous operations and asset bundles to the engine and declares
 * their classes to the managed image. The wrappers keep no state of their own; they pass the
 * managed object along, and the engine finds its native side from there.
 */
#include "ScriptApi/Core/AsyncOperation.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ApplicationCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

bool AsyncOperation::get_isDone()
{
    return ec::AsyncOperation_get_isDone(this);
}

float AsyncOperation::get_progress()
{
    return ec::AsyncOperation_get_progress(this);
}

// The request classes inherit this finalizer, so the one reference a handle holds is released the
// same way for each of them.
void AsyncOperation::Finalize()
{
    // A handle the engine never filled holds no reference.
    detail::FinalizeNativeHandle(this, m_Ptr, ec::AsyncOperation_InternalDestroy, "AsyncOperation");
}

// The engine call is typed as a plain object reference, hence the narrowing to Object.
Ref<Object> AssetBundle::get_mainAsset()
{
    return As<Object>(ec::AssetBundle_get_mainAsset(this));
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    ec::AssetBundle_Unload(this, unloadAllLoadedObjects);
}

Ref<AssetBundle> AssetBundleCreateRequest::get_assetBundle()
{
    return As<AssetBundle>(ec::AssetBundleCreateRequest_get_assetBundle(this));
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    ec::AssetBundleCreateRequest_DisableCompatibilityChecks(this);
}

void DeclareAsyncOperation(managed::Image& image)
{
    ClassBuilder<AsyncOperation>(image, kNs, "AsyncOperation")
        .Parent<YieldInstruction>().Members();
    ClassBuilder<AssetBundleCreateRequest>(image, kNs, "AssetBundleCreateRequest")
        .Parent<AsyncOperation>().Members();
    ClassBuilder<AssetBundleRequest>(image, kNs, "AssetBundleRequest")
        .Parent<AsyncOperation>().Members();
    // No Members() call, because ResourceRequest has no member list to bind.
    ClassBuilder<ResourceRequest>(image, kNs, "ResourceRequest").Parent<AsyncOperation>();
    ClassBuilder<AssetBundle>(image, kNs, "AssetBundle")
        .Parent<VelmoEngine::Object>().Members();
}

} // namespace VelmoEngine
