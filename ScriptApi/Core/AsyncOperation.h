#pragma once

// Handles of deferred engine work (level loads, bundle creation, unloading unused assets, authorization requests)
// that a coroutine can wait on, and the managed faces of asset bundles (their members are bound with bundles).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstddef>

namespace VelmoEngine {

// Made by the engine without running a constructor body, never by scripts. Layout the engine relies on: m_Ptr,
// a pointer-sized native pointer to the engine's reference-counted AsyncOperation, is the first member; the
// engine reads it from a managed object it has type-tested (dynamic_cast to this class, then m_Ptr). The handle
// holds one reference of the operation, released by its finalizer ("InternalDestroy"); the field is then left.
class AsyncOperation : public YieldInstruction
{
    VELMO_MEMBERS(AsyncOperation)
    VELMO_GETTERS(isDone, progress)

public:
    AsyncOperation() { RegisterForFinalization(); }

    // NullReferenceException "GetRef" (from the engine) when the handle holds no operation.
    bool get_isDone();
    float get_progress();

    void* m_Ptr = nullptr;

protected:
    void Finalize() override;
};
static_assert(sizeof(AsyncOperation::m_Ptr) == sizeof(void*), "the engine stores a full native pointer");

class AssetBundle : public Object
{
    VELMO_MEMBERS(AssetBundle)
    VELMO_GETTERS(mainAsset)
    VELMO_METHODS(Unload)

public:
    managed::Ref<Object> get_mainAsset();
    void Unload(bool unloadAllLoadedObjects);
};

class AssetBundleCreateRequest : public AsyncOperation
{
    VELMO_MEMBERS(AssetBundleCreateRequest)
    VELMO_GETTERS(assetBundle)
    VELMO_METHODS(DisableCompatibilityChecks)

public:
    managed::Ref<AssetBundle> get_assetBundle();
    void DisableCompatibilityChecks();
};

// The three references only the engine reads and writes.
class AssetBundleRequest : public AsyncOperation
{
    VELMO_MEMBERS(AssetBundleRequest)
    VELMO_FIELDS(0, m_AssetBundle, m_Path, m_Type)

public:
    managed::Ref<managed::Object> m_AssetBundle;
    managed::Ref<managed::Object> m_Path;
    managed::Ref<managed::Object> m_Type;
};

class ResourceRequest : public AsyncOperation
{
};

} // namespace VelmoEngine
