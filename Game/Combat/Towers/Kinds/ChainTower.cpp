/*
 * Strikes a chain of enemies in one shot and draws it with stretched link objects. UpdateTargeting
 * collects the enemies in struck, sorts them by distance from the tower, calls Shoot to start the
 * countdown and draw, and then deals the damage. The struck list is the shared state: Update
 * redraws while it holds anything, UpdateChainVisuals drops the dead from it, and ClearChain
 * empties it when the countdown ends or the tower is frozen or removed. Links leave the tower's
 * transform while they are drawn and return to it through ParkSegments.
 */
#include "Game/Combat/Towers/Kinds/ChainTower.h"

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Towers/TowerLookUps.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;

using namespace tower_look_ups;

bool ChainTower::TakesSpecialFactor(int32_t enemyKind)
{
    return enemyKind == 6 || enemyKind == 7 || enemyKind == 18 || enemyKind == 19 || enemyKind == 22;
}

// A missing segments array counts as zero links, so the loops over the links and the clamp of the
// chain length need no null check.
int32_t ChainTower::SegmentCount() const
{
    return segments ? segments->GetLength() : 0;
}

void ChainTower::EnsureStruck()
{
    if (!struck)
        struck = managed::New<EnemyList>();
}

void ChainTower::Start()
{
    BaseTower::Start();
    EnsureStruck();
    if (IsNone(chainTimer))
        chainTimer = get_gameObject()->AddComponent<CountdownTimer>();
    const int32_t count = SegmentCount();
    // Runs parallel to segments: entry i stays null when link i is none or has no
    // EffectController, and HoldLinkClips skips it.
    segmentEffects = EffectArray::Create(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<GameObject>& link = (*segments)[i];
        if (IsNone(link))
            continue;
        if (const Ref<EffectController> clip = link->GetComponent<EffectController>(); IsSome(clip))
            (*segmentEffects)[i] = clip;
        link->SetActive(false);
    }
}

void ChainTower::Update()
{
    BaseTower::Update();
    // Redrawn each frame because the struck enemies move and die. An empty list needs no redraw:
    // the pass that dropped the last enemy has already hidden the links.
    if (struck && struck->GetCount() > 0)
        UpdateChainVisuals();
}

void ChainTower::Build(Ref<TextureArray> bodies, Ref<TextureArray> markers)
{
    BaseTower::Build(std::move(bodies), std::move(markers));
    EnsureStruck();
    struck->Clear();
}

// ---- Striking ----

void ChainTower::UpdateTargeting()
{
    if (!TargetingDue())
        return;
    // Dropped before the search, so the early returns below leave no old target behind.
    target = nullptr;
    const Ref<EnemyList> found = EnemiesInRange();
    if (!found || found->GetCount() == 0)
    {
        searchEveryFrame = true;
        fireTimer = 0.0f;
        return;
    }
    searchEveryFrame = false;
    const Ref<BaseEnemy> first = ChooseNearestToGoal(found);
    target = first;
    EnsureStruck();
    struck->Clear();
    if (!first)
    {
        fireTimer = 0.0f;
        return;
    }
    // Added before the limit is worked out, so one enemy is struck even when maxChainLinks comes
    // to 0.
    struck->Add(first);
    const Ref<TowerManager> towers = Towers();
    // No chain longer than the links that draw it.
    const int32_t count = towers ? towers->GetChainCount(kind, level) : 0;
    // A chain count of 5 with 3 links gives min(4, 3) = 3: the first enemy and two jumps, since
    // the loop compares the limit with the whole of struck. A count of 0 or 1 gives 0.
    maxChainLinks = std::clamp(count - 1, 0, SegmentCount());
    const float radius = towers ? towers->GetChainRadius(kind, level) : 0.0f;
    const Ref<EnemyManager> enemies = Enemies();
    // The first jump reaches as far as the tower's range, the later ones the chain radius.
    Ref<BaseEnemy> next = enemies ? enemies->GetNearestEnemy(first->GetPosition(), range, struck) : nullptr;
    // next can be set only when enemies is, so the call inside needs no check. Each jump starts
    // from the enemy just added, and the chain ends early when the search returns none.
    while (next && struck->GetCount() < maxChainLinks)
    {
        struck->Add(next);
        next = enemies->GetNearestEnemy(next->GetPosition(), radius, struck);
    }
    // Nearest to the tower first; equal distances keep their order in the chain.
    const Vector3 from = get_transform()->get_position();
    // The order of picking is given up here: enemies picked as A, B, C at distances 4, 2, 3 are
    // drawn and damaged as B, C, A.
    std::vector<std::pair<float, Ref<BaseEnemy>>> byDistance;
    for (int32_t i = 0; i < struck->GetCount(); ++i)
        byDistance.emplace_back(Vector3::Distance((*struck)[i]->GetPosition(), from), (*struck)[i]);
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    struck->Clear();
    for (const auto& entry : byDistance)
        struck->Add(entry.second);
    // Runs before the damage, so enemies killed by this shot are still drawn until a later redraw
    // drops them.
    Shoot();
    const Ref<SFXManager> sfx = SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
    // A copy: a death may clear the chain from an effect or clip handler.
    const std::vector<Ref<BaseEnemy>> hit = [this] {
        std::vector<Ref<BaseEnemy>> all;
        for (int32_t i = 0; i < struck->GetCount(); ++i)
            all.push_back((*struck)[i]);
        return all;
    }();
    for (const Ref<BaseEnemy>& enemy : hit)
    {
        if (IsNone(enemy))
            continue;
        // Looked up for each enemy, as it depends on the enemy's kind: a base of 10 with a special
        // factor of 1.5 deals 15. Without a tower manager the damage is 0.
        float damage = towers ? towers->GetDamage(kind, enemy->enemyType, level) : 0.0f;
        if (TakesSpecialFactor(enemy->enemyType) && towers)
            damage *= towers->GetSpecialKindFactor(kind, level);
        // Read before the damage, so the effect gets the place where the enemy was struck,
        // whatever its death changes.
        const Vector3 at = enemy->GetPosition();
        enemy->TakeDamage(damage, false, false, kind);
        if (sfx)
            sfx->PlayAttached(kStrikeEffectKind, at, enemy->get_transform(), false);
    }
    fireTimer = 0.0f;
}

void ChainTower::Shoot()
{
    searchEveryFrame = false;
    PlayLevelEffect();
    // Always the first clip, and no limiter.
    if (shotSounds && shotSounds->GetLength() > 0 && SoundManager::get_IsAvailable())
        if (const Ref<SoundManager> sounds = SoundManager::get_Instance())
            sounds->Play(get_TowerAudio(), (*shotSounds)[0]);
    // A countdown still running from an earlier shot is kept: the chain ends with it.
    if (IsSome(chainTimer))
        chainTimer->StartCountdown(chainDisplayTime,
                                   CountdownTimer::Callback::Bind<&ChainTower::ClearChain>(Ref<ChainTower>(this)));
    UpdateChainVisuals();
}

// ---- Drawing ----

void ChainTower::ParkSegments(bool hide)
{
    // Drawn links have no parent; this puts them back under the tower. With hide false they keep
    // their active state, so a redraw does not switch them off and on again.
    const Ref<VelmoEngine::Transform> self = get_transform();
    for (int32_t i = 0; i < SegmentCount(); ++i)
    {
        const Ref<GameObject>& link = (*segments)[i];
        if (IsNone(link))
            continue;
        link->get_transform()->set_parent(self);
        if (hide)
            link->SetActive(false);
    }
}

void ChainTower::UpdateChainVisuals()
{
    EnsureStruck();
    // Goes backwards because RemoveAt shifts later entries down; a forward pass would skip the
    // entry after each removal.
    for (int32_t i = struck->GetCount() - 1; i >= 0; --i)
        if (IsNone((*struck)[i]) || (*struck)[i]->get_IsDead())
            struck->RemoveAt(i);
    ParkSegments(false);
    // There is no return here: drawn becomes 0 below, and the next loop hides all the links.
    if (struck->GetCount() == 0)
    {
        if (IsSome(effects))
            effects->StopCurrent();
    }
    const int32_t drawn = std::min(struck->GetCount(), SegmentCount());
    // Links past the chain (their enemies died) go at once.
    for (int32_t i = drawn; i < SegmentCount(); ++i)
        if (IsSome((*segments)[i]))
            (*segments)[i]->SetActive(false);
    for (int32_t i = 0; i < drawn; ++i)
    {
        const Ref<GameObject>& link = (*segments)[i];
        if (IsNone(link))
            continue;
        link->SetActive(true);
        const Ref<VelmoEngine::Transform> shape = link->get_transform();
        // Without a parent the local scale is the world scale, so the length written below is not
        // multiplied by the tower's own scale.
        shape->set_parent(nullptr);
        Vector3 p;
        if (i == 0)
        {
            // The index is level + 1, so level -1 takes entry 0. An index out of range or an empty
            // entry falls back to the tower's own position.
            const Ref<GameObject> muzzle =
                muzzles && level + 1 >= 0 && level + 1 < muzzles->GetLength() ? (*muzzles)[level + 1] : nullptr;
            p = IsSome(muzzle) ? muzzle->get_transform()->get_position() : get_transform()->get_position();
        }
        else
            p = (*struck)[i - 1]->GetTargetPosition();
        const Vector3 end = (*struck)[i]->GetTargetPosition();
        shape->set_position(p);
        const Vector3 along = Vector3::op_Subtraction(end, p);
        // From (0, 0) to (3, 4) the length is 5, the right axis (0.6, 0.8) and the x scale 5. When
        // both ends coincide the division by zero is skipped and the old direction stays.
        const float length = along.get_magnitude();
        if (length > 0.0f)
            shape->set_right(Vector3::op_Division(along, length));
        const Vector3 scale = shape->get_localScale();
        shape->set_localScale(Vector3(length, scale.y, scale.z));
    }
}

// Runs as the countdown's callback and directly from Freeze and Remove. It does not stop the
// countdown itself, so a caller that ends the chain early has to do that first.
void ChainTower::ClearChain()
{
    EnsureStruck();
    struck->Clear();
    ParkSegments(true);
    if (effectPrefix && effectPrefix->GetLength() > 0 && IsSome(effects))
        effects->ShowStaticFrame(LevelEffectName(effectPrefix, level));
}

// ---- Pause, freeze, removal ----

void ChainTower::HoldLinkClips(bool hold)
{
    // The array is made in Start, so the loop condition also covers a tower paused before then.
    for (int32_t i = 0; segmentEffects && i < segmentEffects->GetLength(); ++i)
        if (const Ref<EffectController>& clip = (*segmentEffects)[i]; IsSome(clip))
        {
            if (hold)
                clip->PauseCurrent();
            else
                clip->ResumeCurrent();
        }
}

void ChainTower::Pause()
{
    BaseTower::Pause();
    if (IsSome(chainTimer))
        chainTimer->Pause();
    HoldLinkClips(true);
}

void ChainTower::Resume()
{
    BaseTower::Resume();
    if (IsSome(chainTimer))
        chainTimer->Resume();
    HoldLinkClips(false);
}

void ChainTower::Freeze()
{
    BaseTower::Freeze();
    // The chain is gone: its countdown would otherwise cut the first chain after the freeze short.
    if (IsSome(chainTimer))
        chainTimer->Stop();
    ClearChain();
}

void ChainTower::Remove(bool returnProjectiles)
{
    // Stopped first, so the callback does not clear the chain again on a tower already removed.
    if (IsSome(chainTimer))
        chainTimer->Stop();
    ClearChain();
    BaseTower::Remove(returnProjectiles);
}

void ChainTower::RemoveNow()
{
    Remove(true);
}

} // namespace Game
