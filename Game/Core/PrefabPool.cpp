/*
 * Keeps ready-made instances per prefab and hands them out in rotation. Awake registers the
 * component as the class-wide instance, Start fills the pools from the prefabs and counts arrays,
 * and the static calls reach the private Fill, Next and Drop through Current. Two maps under the
 * same key, the prefab's instance id, hold each pool's list and its rotation index; Fill adds a
 * key to both and Drop removes it from both.
 */
#include "Game/Core/PrefabPool.h"

#include "Game/Core/EffectBehaviours.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::Debug;
using VelmoEngine::GameObject;

namespace {

// The prefab as the pool's messages name it: its name and its instance id.
std::string Named(std::string_view head, const PrefabPool::Prefab& prefab)
{
    return std::string(head) + prefab->get_name()->ToUtf8() + std::string(GameStrings::kPrefabPoolIdMiddle) +
           std::to_string(prefab->GetInstanceID());
}

// Every component of type T in the instance and below it, inactive ones included.
template <class T, class Apply>
void ForEachBelow(const Ref<GameObject>& root, Apply apply)
{
    // A null result counts as nothing found, and elements that fail the cast are passed over.
    const Ref<VelmoEngine::ObjectArray> found = root->GetComponentsInChildren<T>(true);
    const int32_t count = found ? found->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (const Ref<T> component = managed::As<T>(found->GetObjectAt(i)); IsSome(component))
            apply(*component);
}

} // namespace

// The maps exist from construction on, since Fill, Next and Drop use them without a null check.
PrefabPool::PrefabPool()
    : prefabs(PrefabArray::Create(0)), counts(CountArray::Create(0)), pools(managed::New<PoolMap>()),
      nextIndex(managed::New<IndexMap>())
{
}

void PrefabPool::Awake()
{
    if (IsSome(instance) && instance.Get() != this)
        Debug::LogWarning(GameStrings::kPrefabPoolSecondInstance);
    // The earlier component keeps its own maps, but the static calls no longer reach them.
    instance = Ref<PrefabPool>(this);
}

void PrefabPool::Start()
{
    ready = false;
    // The arrays are paired by index and a null one counts as empty. Three prefabs with two counts
    // fill two pools and log an error for index 2; surplus counts are ignored.
    const int32_t prefabCount = prefabs ? prefabs->GetLength() : 0;
    const int32_t countCount = counts ? counts->GetLength() : 0;
    for (int32_t i = 0; i < prefabCount; ++i)
    {
        if (i >= countCount)
        {
            Debug::LogError(std::string(GameStrings::kPrefabPoolNoCount) + std::to_string(i));
            continue;
        }
        Fill((*prefabs)[i], (*counts)[i]);
    }
    // Set even when entries were skipped with an error: it tells that the pass is over, not that
    // each prefab has a pool.
    ready = true;
}

void PrefabPool::OnDestroy()
{
    // An older component destroyed after a newer one took over must not clear the newer one's
    // registration.
    if (instance.Get() == this)
        instance.Reset();
}

PrefabPool* PrefabPool::Current()
{
    if (IsNone(instance))
    {
        Debug::LogError(GameStrings::kPrefabPoolNoInstance);
        return nullptr;
    }
    return instance.Get();
}

void PrefabPool::CreatePool(Prefab prefab, int32_t count)
{
    if (PrefabPool* pool = Current())
        pool->Fill(prefab, count);
}

PrefabPool::Prefab PrefabPool::Spawn(Prefab prefab, bool activate)
{
    PrefabPool* pool = Current();
    return pool != nullptr ? pool->Next(prefab, activate) : Prefab();
}

void PrefabPool::DestroyPool(Prefab prefab)
{
    if (PrefabPool* pool = Current())
        pool->Drop(prefab);
}

bool PrefabPool::IsReady()
{
    // Tests the instance directly instead of through Current, so asking before a pool exists logs
    // nothing.
    return IsSome(instance) && instance->ready;
}

void PrefabPool::Fill(const Prefab& prefab, int32_t count)
{
    if (IsNone(prefab))
    {
        Debug::LogError(GameStrings::kPrefabPoolNoPrefab);
        return;
    }
    const int32_t key = prefab->GetInstanceID();
    Ref<InstanceList> list;
    // An existing pool is extended and keeps its place in the rotation. A new one is registered
    // before the loop, so a count of 0 or less still leaves an empty pool, which Next reports
    // differently from a missing one.
    if (!pools->TryGetValue(key, list))
    {
        list = managed::New<InstanceList>();
        pools->Set(key, list);
        nextIndex->Set(key, 0);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<GameObject> made =
            managed::As<GameObject>(VelmoEngine::Object::Instantiate(Ref<VelmoEngine::Object>(prefab)));
        if (IsNone(made))
            continue;
        made->SetActive(false);
        // The instance was just deactivated, so the search has to include inactive objects. Both
        // changes touch the instance alone and keep its effects from destroying an object that the
        // list still holds.
        ForEachBelow<ParticleAutoDestroy>(made, [](ParticleAutoDestroy& watch) { watch.deactivateOnly = true; });
        ForEachBelow<LightFade>(made, [](LightFade& fade) { fade.destroyWhenDone = false; });
        list->Add(made);
        if (hideInstances)
            made->set_hideFlags(VelmoEngine::HideFlags::HideInHierarchy);
    }
}

PrefabPool::Prefab PrefabPool::Next(const Prefab& prefab, bool activate)
{
    if (IsNone(prefab))
    {
        Debug::LogError(GameStrings::kPrefabPoolNoPrefab);
        return {};
    }
    const int32_t key = prefab->GetInstanceID();
    Ref<InstanceList> list;
    if (!pools->TryGetValue(key, list))
    {
        Debug::LogError(Named(GameStrings::kPrefabPoolNoPoolHead, prefab));
        return {};
    }
    // A pool made with no instances has nothing to hand out (the index would run past its end).
    const int32_t size = list->GetCount();
    if (size == 0)
    {
        Debug::LogError(Named(GameStrings::kPrefabPoolEmptyHead, prefab));
        return {};
    }
    // Advances first, then hands out: with three instances and a stored 0, the calls give 1, 2, 0.
    // A single instance goes from 0 to 1, reaches the size and wraps to 0.
    int32_t index = nextIndex->Get(key) + 1;
    if (index >= size)
        index = 0;
    nextIndex->Set(key, index);
    const Ref<GameObject> handed = (*list)[index];
    // An instance destroyed elsewhere keeps its slot and is returned without being activated, so a
    // caller must be ready for an empty result even from a filled pool.
    if (activate && IsSome(handed))
        handed->SetActive(true);
    return handed;
}

void PrefabPool::Drop(const Prefab& prefab)
{
    if (IsNone(prefab))
    {
        Debug::LogWarning(GameStrings::kPrefabPoolNoPrefab);
        return;
    }
    const int32_t key = prefab->GetInstanceID();
    Ref<InstanceList> list;
    if (!pools->TryGetValue(key, list))
    {
        Debug::LogWarning(Named(GameStrings::kPrefabPoolNoPoolHead, prefab));
        return;
    }
    // Going backwards means RemoveAt never shifts an element that is still to be visited. The
    // prefab is not in the list, so it survives.
    for (int32_t i = list->GetCount() - 1; i >= 0; --i)
    {
        const Ref<GameObject> made = (*list)[i];
        list->RemoveAt(i);
        if (IsSome(made))
            VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(made));
    }
    // Both entries go together, because Next reads nextIndex without a check once pools has the
    // key. A later CreatePool for this prefab starts afresh at index 0.
    pools->Remove(key);
    nextIndex->Remove(key);
}

void DeclarePrefabPool(managed::Image& image)
{
    managed::DeclareScriptClasses<PrefabPool>(image);
}

} // namespace Game
