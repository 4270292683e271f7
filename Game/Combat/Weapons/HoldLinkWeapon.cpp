/*
 * Keeps the enemies on the line between two towers held, and plays a looping effect while mounted.
 * Every pass queries the line, holds those not yet held and notes them in heldEnemies, then ends
 * the hold of each noted enemy that the same query no longer found. The effect's index is kept
 * from mounting to dismounting, with -1 standing for none.
 */
#include "Game/Combat/Weapons/HoldLinkWeapon.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector3;

namespace hold_link_detail {

Ref<SFXManager> HlEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

} // namespace hold_link_detail

HoldLinkWeapon::HoldLinkWeapon()
{
    heldEnemies = managed::New<EnemyList>();
    leftLine = managed::New<EnemyList>();
}

void HoldLinkWeapon::Awake()
{
    TowerWeaponBase::Awake();
    Vector3 first;
    Vector3 third;
    // Measured once, in the rest pose, since mounting stretches the mesh along x. Vertices 0.4
    // apart give 0.2; without either vertex the width is 0.
    halfWidth = MeshPoint(0, first) && MeshPoint(2, third) ? Vector3::Distance(first, third) / 2.0f : 0.0f;
}

void HoldLinkWeapon::OnMounted()
{
    const Ref<SFXManager> effects = hold_link_detail::HlEffects();
    // Mount has already moved the weapon to the middle of the line, so the effect starts there.
    effectIndex = IsSome(effects) ? effects->Play(kBeamEffectKind, get_transform()->get_position(), get_transform(), true)
                                  : -1;
}

void HoldLinkWeapon::Pause()
{
    paused = true;
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = hold_link_detail::HlEffects(); IsSome(effects))
            effects->PauseInstance(kBeamEffectKind, effectIndex);
}

void HoldLinkWeapon::Resume()
{
    paused = false;
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = hold_link_detail::HlEffects(); IsSome(effects))
            effects->ResumeInstance(kBeamEffectKind, effectIndex);
}

void HoldLinkWeapon::Dismount()
{
    if (!active)
        return;
    if (effectIndex != -1)
    {
        if (const Ref<SFXManager> effects = hold_link_detail::HlEffects(); IsSome(effects))
            effects->Stop(kBeamEffectKind, effectIndex, true);
        // Forgotten even when the manager is gone, so a later Pause or Resume cannot address an
        // old instance.
        effectIndex = -1;
    }
    // heldEnemies is left as it is: the next mount's first pass ends the holds of those not on its line.
    Unlink();
    // Comes after Unlink because it clears source and partner.
    TowerWeaponBase::Dismount();
}

void HoldLinkWeapon::UpdateLink()
{
    const Ref<EnemyList>& onLine = QueryLine(halfWidth);
    const int32_t index = LowerLevel() + 1;
    float factor = 0.0f;
    // Without a factor no new holds begin, but the release pass below still runs, so enemies
    // leaving the line are freed.
    const bool hasFactor = FactorAt(holdFactorByLevel, index, factor);
    for (int32_t i = 0; hasFactor && i < onLine->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*onLine)[i];
        // Held already, by this weapon or by something else: neither held again nor taken over.
        if (IsNone(enemy) || enemy->get_IsHeld())
            continue;
        enemy->Hold(factor);
        // An enemy whose hold ended elsewhere while it stayed on the line is held again but is
        // listed already; a second entry would survive the single Remove below.
        if (!heldEnemies->Contains(enemy))
        {
            VelmoEngine::Debug::Log(std::string(CombatStrings::kHoldLinkHolds) + enemy->get_gameObject()->get_name()->ToUtf8());
            heldEnemies->Add(enemy);
        }
    }
    // Those gone are collected first, because removing from heldEnemies while walking it would
    // shift the entries and skip some.
    leftLine->Clear();
    for (int32_t i = 0; i < heldEnemies->GetCount(); ++i)
        if (const Ref<BaseEnemy>& held = (*heldEnemies)[i]; !onLine->Contains(held))
            leftLine->Add(held);
    for (int32_t i = 0; i < leftLine->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& gone = (*leftLine)[i];
        // An enemy destroyed with its scene is only forgotten.
        if (IsSome(gone))
            gone->EndHold();
        heldEnemies->Remove(gone);
    }
    leftLine->Clear();
}

} // namespace Game
