#pragma once
// The single-instance base of the game's managers: T derives from Singleton<T>. The instance is found by its
// object's name (the class name) on first use, or made when the scene has none; a shut-down flag tells the
// components tearing down with a scene not to reach for it again.
//
// Engine messages: disable releases the instance, destroy and application quit destroy it, a level load resets it.
// A manager that handles disable or destroy itself calls the base's handler at the end of its own.

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// What every Singleton<T> shares: the names never made on demand and the error when one is missing.
class SingletonSupport final : public managed::Object
{
    VELMO_MEMBERS(SingletonSupport)
    VELMO_STATIC_FIELDS(0, NoAutoCreateList)
    VELMO_METHODS(IsNoAutoCreate)

public:
    using NameList = managed::List<managed::Ref<managed::String>>;

    // Holds GameStrings::kSfxManagerName; made by the class's initialisation (or the first use), never released.
    static const managed::Ref<NameList>& GetNoAutoCreateList();
    static bool IsNoAutoCreate(managed::Ref<managed::String> name);
    // The error for name: prefix, name, suffix.
    static void LogNotMade(const managed::Ref<managed::String>& name);

    // Each Singleton<T> in use adds its reset once; ResetAll forgets every instance and clears every shut-down
    // flag, as a fresh start would (the test fixture calls it between tests).
    using ResetFunction = void (*)();
    static void AddReset(ResetFunction reset);
    static void ResetAll();

    static inline managed::Ref<NameList> NoAutoCreateList;
};

template <class T>
class Singleton : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", Singleton, VelmoEngine::MonoBehaviour)
    VELMO_STATIC_FIELDS(0, instance, holder, shutDown)
    VELMO_GETTERS(Instance, Holder, IsAvailable)
    VELMO_METHODS(EnsureInstance, ReleaseInstance, DestroyInstance, ResetForLevel)

    static managed::Ref<T> get_Instance()
    {
        EnsureInstance();
        return instance;
    }
    static managed::Ref<VelmoEngine::GameObject> get_Holder()
    {
        EnsureInstance();
        return holder;
    }
    // False once the instance was released or destroyed, until the next level load.
    static bool get_IsAvailable() { return !shutDown; }

    // A live holder stands (no lookup); else the object named after the class, else a new one carrying a new T,
    // unless the class may not be made: then one error and no instance.
    static void EnsureInstance()
    {
        TrackStatics();
        if (holder)
            return;
        const managed::Ref<managed::String> name = managed::String::FromUtf8(managed::ClassOf<T>()->GetName());
        holder = VelmoEngine::GameObject::Find(name);
        if (!holder)
        {
            if (SingletonSupport::IsNoAutoCreate(name))
            {
                holder = nullptr;
                instance = nullptr;
                SingletonSupport::LogNotMade(name);
                return;
            }
            // Recorded before the component wakes, so its own start-up reaching Instance makes no second one.
            holder = VelmoEngine::GameObject::Create(name);
            holder->AddComponent<T>();
        }
        instance = holder->GetComponent<T>();
    }

    void ReleaseInstance()
    {
        TrackStatics();
        holder = nullptr;
        instance = nullptr;
        shutDown = true;
    }
    void DestroyInstance()
    {
        TrackStatics();
        if (holder && VelmoEngine::Object::op_Equality(holder.Get(), get_gameObject().Get()))
            VelmoEngine::Object::Destroy(holder);
        holder = nullptr;
        instance = nullptr;
        shutDown = true;
    }
    // The level index is not used.
    void ResetForLevel(int32_t)
    {
        TrackStatics();
        holder = nullptr;
        instance = nullptr;
        shutDown = false;
        VelmoEngine::Resources::UnloadUnusedAssets();
        managed::GC::Collect();
    }

    void OnDisable() { ReleaseInstance(); }
    void OnDestroy() { DestroyInstance(); }
    void OnApplicationQuit() { DestroyInstance(); }
    void OnLevelWasLoaded(int32_t level) { ResetForLevel(level); }

    static void ForgetStatics()
    {
        holder = nullptr;
        instance = nullptr;
        shutDown = false;
    }
    static void TrackStatics()
    {
        static const bool tracked = (SingletonSupport::AddReset(&ForgetStatics), true);
        (void)tracked;
    }

    static inline managed::Ref<T> instance;
    static inline managed::Ref<VelmoEngine::GameObject> holder;
    static inline bool shutDown = false;
};

} // namespace Game
