/*
 * Routes effect requests, made by kind number and instance index, to the pool registered for that
 * kind. Awake fills the map from the tagged scene templates through AddPool, and the calls for one
 * kind then go through Find, which answers none for an unknown kind and warns when the caller
 * passes a text. Play returns the index that later calls need to reach the instance. OnEnable and
 * OnDisable tie the manager to the game's pause, whose two handlers share a pair of parallel
 * lists.
 */
#include "Game/Combat/Effects/SFXManager.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"

#include <string>
#include <utility>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
namespace CS = CombatStrings;

SFXManager::SFXManager()
{
    // Made here as well as in Awake, so that the pause handlers, which use the map and both lists
    // without a null check, have something to walk.
    pools = managed::New<PoolMap>();
    gamePausedKinds = managed::New<IntList>();
    gamePausedIndices = managed::New<IntList>();
}

void SFXManager::OnEnable()
{
    const Ref<SFXManager> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
    {
        game->add_Paused(Handler::Bind<&SFXManager::OnGamePaused>(self));
        game->add_Resumed(Handler::Bind<&SFXManager::OnGameResumed>(self));
    }
}

void SFXManager::OnDisable()
{
    const Ref<SFXManager> self(this);
    if (GameManager::get_Exists())
        if (const Ref<GameManager> game = GameManager::get_Instance(); VelmoEngine::IsSome(game))
        {
            // The handlers are bound anew and not kept from OnEnable, so the removal relies on two
            // handlers for the same object and method comparing equal.
            game->remove_Paused(Handler::Bind<&SFXManager::OnGamePaused>(self));
            game->remove_Resumed(Handler::Bind<&SFXManager::OnGameResumed>(self));
        }
    Singleton<SFXManager>::OnDisable();
}

void SFXManager::OnGamePaused()
{
    for (const auto& entry : *pools)
        for (int32_t i = 0; entry.value && i < entry.value->get_Count(); ++i)
            if (entry.value->IsPlaying(i))
            {
                entry.value->Pause(i, true);
                // Kind and index go in at the same position: instance 2 of kind 7 adds 7 to one
                // list and 2 to the other. An instance that was already paused does not count as
                // playing, so it is not listed.
                gamePausedKinds->Add(entry.key);
                gamePausedIndices->Add(i);
            }
}

void SFXManager::OnGameResumed()
{
    // Only what the pause stopped: an instance its owner paused stays paused.
    for (int32_t i = 0; i < gamePausedKinds->GetCount(); ++i)
        if (IsPaused((*gamePausedKinds)[i], (*gamePausedIndices)[i]))
            Resume((*gamePausedKinds)[i], (*gamePausedIndices)[i]);
    gamePausedKinds->Clear();
    gamePausedIndices->Clear();
}

void SFXManager::Awake()
{
    if (pools)
        pools->Clear();
    // The fresh map comes before the tag lookup, so a failed lookup leaves an empty registry and
    // not an old one.
    pools = managed::New<PoolMap>();
    Ref<ObjectArray> templates;
    try
    {
        templates = managed::As<ObjectArray>(
            GameObject::FindGameObjectsWithTag(managed::String::FromUtf8(CS::kSfxPoolTag)));
    }
    catch (const managed::ThrownException&)
    {
        // A scene without the tag has no templates: every kind is then unknown.
        return;
    }
    for (int32_t i = 0; templates && i < templates->GetLength(); ++i)
    {
        const Ref<GameObject>& object = (*templates)[i];
        if (!VelmoEngine::IsSome(object))
            continue;
        const Ref<SFXEffectInstance> instance = object->GetComponent<SFXEffectInstance>();
        if (!VelmoEngine::IsSome(instance))
        {
            VelmoEngine::Debug::LogWarning(std::string(CS::kSfxNoInstance) + object->get_name()->ToUtf8());
            continue;
        }
        AddPool(object, instance->get_Kind(), instance->get_PoolSize());
    }
}

void SFXManager::AddPool(Ref<GameObject> prefab, int32_t kind, int32_t size)
{
    // Callers hold indices into the registered pool; replacing it would turn them into indices of
    // other instances.
    if (pools->ContainsKey(kind))
    {
        VelmoEngine::Debug::LogWarning(std::string(CS::kSfxDuplicateKind) + std::to_string(kind));
        return;
    }
    pools->Set(kind, managed::New<SFXPool>(std::move(prefab), size, false));
}

Ref<SFXPool> SFXManager::Find(int32_t kind, std::string_view warning) const
{
    Ref<SFXPool> pool;
    if (pools && pools->TryGetValue(kind, pool) && pool)
        return pool;
    // The state queries pass no text and so stay silent, an unknown kind being a plain false or 0
    // to them.
    if (!warning.empty())
        VelmoEngine::Debug::LogWarning(std::string(warning) + std::to_string(kind));
    return nullptr;
}

int32_t SFXManager::Play(int32_t kind, VelmoEngine::Vector3 position, Ref<VelmoEngine::Transform> parent,
                         Ref<managed::Hashtable> table, bool loop)
{
    const Ref<SFXPool> pool = Find(kind, CS::kSfxPlayUnknown);
    if (!pool)
        return -1;
    // A template with a pool size of 0 is registered but has no instances, so its kind is known
    // and gets a warning of its own.
    if (pool->get_Count() <= 0)
    {
        VelmoEngine::Debug::LogWarning(std::string(CS::kSfxEmptyPool) + std::to_string(kind));
        return -1;
    }
    // The index names an instance, not this one play: in a pool of three, the fourth play takes up
    // the first one's instance again, and an index kept from the first play then acts on the newer
    // effect.
    return pool->Play(position, std::move(parent), std::move(table), loop);
}

int32_t SFXManager::PlayAtManager(int32_t kind, bool loop)
{
    return PlayAt(kind, get_transform()->get_position(), loop);
}

bool SFXManager::IsPlaying(int32_t kind, int32_t index) const
{
    const Ref<SFXPool> pool = Find(kind, {});
    return pool && pool->IsPlaying(index);
}

bool SFXManager::IsAlive(int32_t kind, int32_t index) const
{
    const Ref<SFXPool> pool = Find(kind, {});
    return pool && pool->IsAlive(index);
}

bool SFXManager::IsPaused(int32_t kind, int32_t index) const
{
    const Ref<SFXPool> pool = Find(kind, {});
    // The particle systems are read directly below, so these checks come first: an emitter pool
    // has no such array, and the index must lie between 0 and count - 1.
    if (!pool || pool->usesEmitters || index < 0 || index >= pool->get_Count())
        return false;
    const Ref<VelmoEngine::ParticleSystem>& system = (*pool->particleSystems)[index];
    const Ref<GameObject> object = pool->GetInstanceObject(index);
    return VelmoEngine::IsSome(system) && VelmoEngine::IsSome(object) && object->get_activeInHierarchy() &&
           system->get_isPaused();
}

bool SFXManager::IsReleased(int32_t kind, int32_t index) const
{
    const Ref<SFXPool> pool = Find(kind, {});
    const Ref<GameObject> object = pool ? pool->GetInstanceObject(index) : nullptr;
    // Asks the object's own switch and not the hierarchy, so an instance under an inactive parent
    // still counts as in use.
    return VelmoEngine::IsSome(object) && !object->get_activeSelf();
}

int32_t SFXManager::GetInstanceCount(int32_t kind) const
{
    const Ref<SFXPool> pool = Find(kind, {});
    return pool ? pool->get_Count() : 0;
}

void SFXManager::Stop(int32_t kind, int32_t index, bool immediate)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxStopUnknown))
        pool->Stop(index, immediate);
}

void SFXManager::Pause(int32_t kind, int32_t index)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxStopUnknown))
        pool->Pause(index, true);
}

void SFXManager::Resume(int32_t kind, int32_t index)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxResumeUnknown))
        pool->Resume(index, true);
}

void SFXManager::PauseAll(int32_t kind, bool withChildren)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxPauseAllUnknown))
        pool->PauseAll(withChildren);
}

void SFXManager::ResumeAll(int32_t kind, bool withChildren)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxResumeUnknown))
        pool->ResumeAll(withChildren);
}

void SFXManager::StopAll(int32_t kind, bool immediate)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxStopUnknown))
        pool->StopAll(immediate);
}

void SFXManager::FinishInstance(int32_t kind, int32_t index)
{
    const Ref<SFXPool> pool = Find(kind, CS::kSfxStopUnknown);
    const Ref<SFXEffectInstance> instance = pool ? pool->GetInstance(index) : nullptr;
    // An idle instance is left alone, so its subscribers are not told of a second release.
    if (!instance || !instance->get_gameObject()->get_activeSelf())
        return;
    // Release does not stop the particles itself, so the system and its children are stopped
    // before it runs.
    if (!pool->usesEmitters)
        if (const Ref<VelmoEngine::ParticleSystem>& system = (*pool->particleSystems)[index]; VelmoEngine::IsSome(system))
            system->Stop(true);
    instance->Release();
}

void SFXManager::AddFinishedHandler(int32_t kind, int32_t index, Ref<Handler> handler)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxAddHandlerUnknown))
        pool->AddFinishedHandler(kind, index, std::move(handler));
}

void SFXManager::RemoveFinishedHandler(int32_t kind, int32_t index, Ref<Handler> handler)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxRemoveHandlerUnknown))
        pool->RemoveFinishedHandler(kind, index, std::move(handler));
}

void SFXManager::AddReleasedHandler(int32_t kind, int32_t& slot, Ref<SFXReleasedHandler> handler,
                                    Ref<managed::Object> owner)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxAddHandlerUnknown))
        pool->AddReleasedHandler(kind, slot, std::move(owner), std::move(handler));
}

void SFXManager::RemoveReleasedHandler(int32_t kind, int32_t& slot, Ref<SFXReleasedHandler> handler)
{
    if (const Ref<SFXPool> pool = Find(kind, CS::kSfxRemoveHandlerUnknown))
        pool->RemoveReleasedHandler(kind, slot, std::move(handler));
}

Ref<SFXManager::ObjectArray> SFXManager::GetInstanceObjects(int32_t kind) const
{
    const Ref<SFXPool> pool = Find(kind, CS::kSfxObjectsUnknown);
    return pool ? pool->GetInstanceObjects() : nullptr;
}

Ref<GameObject> SFXManager::GetInstanceObject(int32_t kind, int32_t index) const
{
    const Ref<SFXPool> pool = Find(kind, CS::kSfxObjectUnknown);
    return pool ? pool->GetInstanceObject(index) : nullptr;
}

Ref<managed::Hashtable> SFXManager::Hash(Ref<ValueArray> values)
{
    const int32_t count = values ? values->GetLength() : 0;
    // A play given the null returned here runs without parameters, so an odd list costs the
    // settings and not the effect.
    if (count % 2 != 0)
    {
        VelmoEngine::Debug::LogError(std::string(CS::kSfxHashOdd) + std::to_string(count));
        return nullptr;
    }
    // Four values give two entries, from positions 0 and 1, then 2 and 3. A null array counts as 0
    // values and gives an empty table. That is still a table to a pool of particle systems:
    // playing with it undoes a mirrored offset, playing with null does not.
    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    // A key given twice raises, as the table's Add does.
    for (int32_t i = 0; i + 1 < count; i += 2)
        table->Add((*values)[i], (*values)[i + 1]);
    return table;
}

Ref<managed::Hashtable> SFXManager::Hash(std::initializer_list<Ref<managed::Object>> values)
{
    // Copied into an array so that the odd-count check and the raise on a repeated key hold here
    // too.
    Ref<ValueArray> array = ValueArray::Create(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const Ref<managed::Object>& value : values)
        (*array)[i++] = value;
    return Hash(array);
}

} // namespace Game
