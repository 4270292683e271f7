#pragma once
// A weapon stretched between two linked towers: a flat beam mesh, midway between them, turned along the line and
// scaled to its length. Taken from the prefab spawner's pool by a link tower, it runs by itself while both towers
// stay built and takes itself down as soon as either is not. It acts on the enemies crossing the line every
// unpaused frame, also while the game is frozen.

#include "Game/Combat/Towers/BaseTower.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class BaseEnemy;

class TowerWeaponBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TowerWeaponBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, kind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, savedParent, source, partner, active, paused,
                 restScale, restLocalPosition, restRotation, meshLength, lineEnemies, subscribed,
                 factorReported)
    VELMO_METHODS(Awake, OnEnable, OnDisable, Update, Mount, Dismount, UpdateLink, OnMounted, Pause, Resume,
                  OnFreezeStarted, OnFreezeEnded, IsActive, Kind, QueryLine)

public:
    using EnemyList = managed::List<managed::Ref<BaseEnemy>>;

    // The weapon kinds of the two link towers' prefabs (what the pool matches).
    static constexpr int32_t kHoldKind = 0;
    static constexpr int32_t kDamageKind = 1;

    TowerWeaponBase();
    virtual ~TowerWeaponBase() = default;

    // ---- Engine messages ----
    // Records the rest transform and the mesh's length (vertices 0 to 1, through the weapon's transform).
    virtual void Awake();
    // Subscribes Pause/Resume/OnFreezeStarted/OnFreezeEnded to the game manager's events (once each).
    void OnEnable();
    void OnDisable();
    // While mounted and unpaused: UpdateLink while both towers are built, else Dismount.
    void Update();

    // ---- The pool and the link towers ----
    // Activates the weapon between the two towers (midway, turned, scaled, under the source's parent).
    void Mount(managed::Ref<BaseTower> first, managed::Ref<BaseTower> second);
    // Back to the rest transform under the pool's object, inactive. The kinds also undo the link on both towers.
    virtual void Dismount();
    // Mounted between two towers (the pool hands out only weapons that are not).
    bool IsActive() const { return active; }
    int32_t Kind() const { return kind; }

    // The effect on the enemies of one frame (nothing in the base).
    virtual void UpdateLink() {}
    virtual void OnMounted() {}

    // ---- Game manager events ----
    virtual void Resume() { paused = false; }
    virtual void Pause() { paused = true; }
    // A freeze leaves the links working.
    virtual void OnFreezeEnded() {}
    virtual void OnFreezeStarted() {}

    // The alive enemies within width of the segment between the two towers (x-y plane), in the enemy manager's
    // order. The list is the weapon's own, refilled by every call: once grown to the crowd, nothing is allocated.
    // Empty when not mounted or without an enemy manager.
    const managed::Ref<EnemyList>& QueryLine(float width);

    const managed::Ref<BaseTower>& GetSource() const { return source; }
    const managed::Ref<BaseTower>& GetPartner() const { return partner; }
    bool IsPaused() const { return paused; }
    float GetMeshLength() const { return meshLength; }

    int32_t kind = 0;

    managed::Ref<VelmoEngine::Transform> savedParent;
    managed::Ref<BaseTower> source;
    managed::Ref<BaseTower> partner;
    bool active = false;
    bool paused = false;
    VelmoEngine::Vector3 restScale;
    VelmoEngine::Vector3 restLocalPosition;
    VelmoEngine::Quaternion restRotation = VelmoEngine::Quaternion::get_identity();
    float meshLength = 0.0f;
    managed::Ref<EnemyList> lineEnemies;
    bool subscribed = false;
    // A missing factor entry was logged since the mount.
    bool factorReported = false;

protected:
    // The beam mesh's vertex at index through the weapon's transform; false (logged) when the mesh lacks it.
    bool MeshPoint(int32_t index, VelmoEngine::Vector3& point);
    // The lower level of the two towers (-1 for two fresh towers).
    int32_t LowerLevel() const;
    // The factor at index; false (logged once a mount) past the array or without one.
    bool FactorAt(const managed::Ref<managed::Array<float>>& factors, int32_t index, float& factor);
    // RemoveLink on both towers, each for the other.
    void Unlink();

private:
    void Subscribe(bool add);
};

} // namespace Game
