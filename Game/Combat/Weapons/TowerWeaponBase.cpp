/*
 * Stretches a pooled beam between two towers and runs it until one of them is no longer built.
 * Awake records the rest pose and length, Mount derives the beam's pose from them, Update calls
 * the derived class's UpdateLink each unpaused frame, and Dismount restores the rest pose. Derived
 * classes find enemies through QueryLine and pick their strength with LowerLevel and FactorAt.
 * They must call Unlink before the base's Dismount, which clears both towers.
 */
#include "Game/Combat/Weapons/TowerWeaponBase.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/VectorUtil.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Quaternion;
using VelmoEngine::Transform;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace S = CombatStrings;

TowerWeaponBase::TowerWeaponBase()
{
    lineEnemies = managed::New<EnemyList>();
}

// ---- Engine messages ----

void TowerWeaponBase::Awake()
{
    const Ref<Transform> self = get_transform();
    restScale = self->get_localScale();
    restRotation = self->get_rotation();
    restLocalPosition = self->get_localPosition();
    Vector3 first;
    Vector3 second;
    // Both points are in world space, so this length already includes the rest scale; Mount relies
    // on that when it works out the stretch.
    meshLength = MeshPoint(0, first) && MeshPoint(1, second) ? Vector3::Distance(first, second) : 0.0f;
}

void TowerWeaponBase::OnEnable()
{
    Subscribe(true);
}

void TowerWeaponBase::OnDisable()
{
    Subscribe(false);
}

void TowerWeaponBase::Subscribe(bool add)
{
    // Makes repeated calls harmless: no handler is added twice or removed without having been
    // added.
    if (add == subscribed)
        return;
    // At scene teardown the manager may be gone first: nothing to leave then, and nothing is looked up again.
    if (!add && !GameManager::get_Exists())
    {
        subscribed = false;
        return;
    }
    const Ref<GameManager> game = GameManager::get_Instance();
    // subscribed stays false here, so the next OnEnable tries again.
    if (IsNone(game))
        return;
    const Ref<TowerWeaponBase> self(this);
    using H = GameManager::Handler;
    // The handlers are bound anew on every call, so removal relies on them matching by target and
    // method, not by being the same object.
    const Ref<H> pause = H::Bind<&TowerWeaponBase::Pause>(self);
    const Ref<H> resume = H::Bind<&TowerWeaponBase::Resume>(self);
    const Ref<H> freeze = H::Bind<&TowerWeaponBase::OnFreezeStarted>(self);
    const Ref<H> unfreeze = H::Bind<&TowerWeaponBase::OnFreezeEnded>(self);
    if (add)
    {
        // Pause and overlay share the one paused flag without counting, so the end of either
        // clears it.
        game->add_Paused(pause);
        game->add_OverlayOpened(pause);
        game->add_Resumed(resume);
        game->add_OverlayClosed(resume);
        game->add_FreezeStarted(freeze);
        game->add_FreezeEnded(unfreeze);
    }
    else
    {
        game->remove_Paused(pause);
        game->remove_OverlayOpened(pause);
        game->remove_Resumed(resume);
        game->remove_OverlayClosed(resume);
        game->remove_FreezeStarted(freeze);
        game->remove_FreezeEnded(unfreeze);
    }
    subscribed = add;
}

void TowerWeaponBase::Update()
{
    // While paused the towers are not checked either; a weapon whose tower has gone is taken down
    // on the first unpaused frame.
    if (!active || paused)
        return;
    if (IsSome(source) && IsSome(partner) && source->get_IsBuilt() && partner->get_IsBuilt())
        UpdateLink();
    else
        Dismount();
}

// ---- Mounting ----

void TowerWeaponBase::Mount(Ref<BaseTower> first, Ref<BaseTower> second)
{
    if (IsNone(first) || IsNone(second))
    {
        VelmoEngine::Debug::LogError(S::kWeaponMountNoTower);
        return;
    }
    // A second mount would take the first one's parent for the pool's.
    if (active)
    {
        VelmoEngine::Debug::LogError(std::string(S::kWeaponMountedTwice) + get_gameObject()->get_name()->ToUtf8());
        return;
    }
    // Activated before the transform is touched, so that an Awake run by this still records the
    // untouched rest pose.
    get_gameObject()->SetActive(true);
    source = std::move(first);
    partner = std::move(second);
    factorReported = false;
    const Ref<Transform> self = get_transform();
    // Remembered before detaching, as Dismount hands the weapon back to this parent.
    savedParent = self->get_parent();
    self->set_parent(nullptr);

    const Vector3 from = source->get_transform()->get_position();
    const Vector3 to = partner->get_transform()->get_position();
    Vector3 middle((from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f, (from.z + to.z) / 2.0f);
    // The rest offset keeps the beam at its own depth: towers at z 0 and a rest z of -0.5 put it
    // at -0.5.
    middle.z += restLocalPosition.z;
    self->set_position(middle);
    // Runs with the position set but before the turn, the stretch and active, so QueryLine would
    // still give an empty list in an override.
    OnMounted();

    const Vector3 along = Vector3::Normalize(Vector3::op_Subtraction(from, to));
    // Perpendicular to the line within the x-y plane: for a line along (1, 0, 0) this is (0, 1,
    // 0). Turning the weapon's up onto it lays its x axis along the line.
    const Vector3 across = Vector3::Cross(Vector3::get_forward(), along);
    const float angle = VectorUtil::SignedAngle(self->get_up(), Vector3::get_forward(), across);
    self->set_rotation(Quaternion::Euler(0.0f, 0.0f, angle));

    Vector3 scale = restScale;
    // A mesh without its two end vertices (logged at Awake) keeps its rest length.
    if (meshLength > 0.0f)
        scale.x = restScale.x * Vector3::Distance(from, to) / meshLength;
    self->set_localScale(scale);
    self->set_parent(source->get_transform()->get_parent());
    // Set last, so Update and QueryLine see the weapon as mounted only once its pose is complete.
    active = true;
    paused = false;
}

void TowerWeaponBase::Dismount()
{
    // Not mounted: the transform is the pool's already, and savedParent may be none.
    if (!active)
        return;
    active = false;
    source = nullptr;
    partner = nullptr;
    const Ref<Transform> self = get_transform();
    // The parent goes first, because restLocalPosition is relative to it.
    self->set_parent(IsSome(savedParent) ? savedParent : nullptr);
    self->set_rotation(restRotation);
    self->set_localScale(restScale);
    self->set_localPosition(restLocalPosition);
    get_gameObject()->SetActive(false);
}

// ---- Helpers of the kinds ----

const Ref<TowerWeaponBase::EnemyList>& TowerWeaponBase::QueryLine(float width)
{
    // Every failure gives the emptied list, not none, so callers can loop over the result without
    // a check.
    if (!active || IsNone(source) || IsNone(partner) || !EnemyManager::get_IsAvailable())
    {
        lineEnemies->Clear();
        return lineEnemies;
    }
    const Ref<EnemyManager> enemies = EnemyManager::get_Instance();
    if (IsNone(enemies))
    {
        lineEnemies->Clear();
        return lineEnemies;
    }
    const Vector3 from = source->get_transform()->get_position();
    const Vector3 to = partner->get_transform()->get_position();
    // Depth is dropped, so a difference in z between towers and enemies does not matter.
    enemies->GetEnemiesOnSegmentInto(lineEnemies, Vector2(from.x, from.y), Vector2(to.x, to.y), width);
    return lineEnemies;
}

bool TowerWeaponBase::MeshPoint(int32_t index, Vector3& point)
{
    const Ref<VelmoEngine::MeshFilter> filter = get_gameObject()->GetComponent<VelmoEngine::MeshFilter>();
    const Ref<VelmoEngine::Mesh> mesh = IsSome(filter) ? filter->get_sharedMesh() : nullptr;
    const VelmoEngine::Mesh::ArrayRef<Vector3> vertices = IsSome(mesh) ? mesh->get_vertices() : nullptr;
    // On failure point is left unset, so callers must test the result first. The index must not be
    // negative, as only the upper end is checked.
    if (!vertices || index >= vertices->GetLength())
    {
        VelmoEngine::Debug::LogError(std::string(S::kWeaponNoVertex) + std::to_string(index) + " (" +
                                     get_gameObject()->get_name()->ToUtf8() + ")");
        return false;
    }
    point = get_transform()->TransformPoint((*vertices)[index]);
    return true;
}

int32_t TowerWeaponBase::LowerLevel() const
{
    if (IsNone(source) || IsNone(partner))
        return -1;
    // The weaker tower decides: levels 2 and 0 give 0, which the derived classes turn into entry 1
    // of their factors.
    return std::min(source->get_Level(), partner->get_Level());
}

bool TowerWeaponBase::FactorAt(const Ref<managed::Array<float>>& factors, int32_t index, float& factor)
{
    if (factors && index >= 0 && index < factors->GetLength())
    {
        factor = (*factors)[index];
        return true;
    }
    // Once a mount: the pass runs every frame.
    if (!factorReported)
        VelmoEngine::Debug::LogError(std::string(S::kWeaponNoFactor) + std::to_string(index) + " (" +
                                     get_gameObject()->get_name()->ToUtf8() + ")");
    // Mount clears this again, so a weapon taken from the pool anew reports once more.
    factorReported = true;
    return false;
}

void TowerWeaponBase::Unlink()
{
    if (IsNone(source) || IsNone(partner))
        return;
    // Undone on both sides, so neither tower keeps a link to the other.
    source->RemoveLink(partner);
    partner->RemoveLink(source);
}

} // namespace Game
