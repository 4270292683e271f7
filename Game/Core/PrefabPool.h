#pragma once
// The scene's pool of effect instances: each prefab gets its instances made once, inactive, and handed out in turn.
// The pool never grows, so an instance still in use comes round again. Pools are keyed by the prefab's instance id:
// two prefabs of one name get two pools. Pooled instances must outlive their effect, so their ParticleAutoDestroy
// only deactivates and their LightFade never destroys.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

class PrefabPool : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PrefabPool, VelmoEngine::MonoBehaviour)
    VELMO_STATIC_FIELDS(0, instance)
    VELMO_FIELDS(managed::kFieldPublic, prefabs, counts)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pools, nextIndex)
    VELMO_FIELDS(managed::kFieldPublic, hideInstances)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ready)
    VELMO_METHODS(CreatePool, Spawn, DestroyPool, IsReady)

public:
    using Prefab = managed::Ref<VelmoEngine::GameObject>;
    using PrefabArray = managed::Array<Prefab>;
    using CountArray = managed::Array<int32_t>;
    using InstanceList = managed::List<Prefab>;
    using PoolMap = managed::Dictionary<int32_t, managed::Ref<InstanceList>>;
    using IndexMap = managed::Dictionary<int32_t, int32_t>;

    PrefabPool();

    // A pool made while another is the class-wide instance warns; the newest is the one used.
    void Awake();
    // Fills a pool per prefab, in order; ready once all are made.
    void Start();
    void OnDestroy();

    // The rest act on the class-wide instance; without one they log an error and do nothing (none, false).
    // Adds count inactive instances to the prefab's pool (made when missing).
    static void CreatePool(Prefab prefab, int32_t count);
    // The next instance of the prefab's pool (the first call hands out the second), activated when asked; none,
    // with an error, for a prefab without a pool or with an empty one.
    static Prefab Spawn(Prefab prefab, bool activate);
    // Destroys the pool's instances, last first, and forgets the pool; a warning when there is none.
    static void DestroyPool(Prefab prefab);
    static bool IsReady();

    static inline managed::Ref<PrefabPool> instance;

    managed::Ref<PrefabArray> prefabs;
    managed::Ref<CountArray> counts;
    managed::Ref<PoolMap> pools;
    managed::Ref<IndexMap> nextIndex;
    bool hideInstances = false;
    bool ready = false;

private:
    static PrefabPool* Current();
    void Fill(const Prefab& prefab, int32_t count);
    Prefab Next(const Prefab& prefab, bool activate);
    void Drop(const Prefab& prefab);
};

void DeclarePrefabPool(managed::Image& image);

} // namespace Game
