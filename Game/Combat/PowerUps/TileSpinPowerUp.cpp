#include "Game/Combat/PowerUps/TileSpinPowerUp.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Prelude.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <string>
#include <vector>

namespace Game {

using managed::Ref;
using VelmoEngine::IsSome;

namespace {

constexpr int32_t kSpinEffect = 11;
// Tile number 2 sits at index 1 of the active layout.
constexpr int32_t kSpunTileIndex = 1;
constexpr int32_t kSpunTileNumber = 2;

Ref<SFXManager> SpinEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

Ref<EnemyRefList> SpinLiveEnemies()
{
    if (!EnemyManager::get_IsAvailable())
        return nullptr;
    const Ref<EnemyManager> enemies = EnemyManager::get_Instance();
    return enemies ? enemies->get_LiveEnemies() : nullptr;
}

// The live list may change under a strike or a wait (a death takes the enemy out): walk a copy.
std::vector<Ref<BaseEnemy>> SpinSnapshot()
{
    std::vector<Ref<BaseEnemy>> copy;
    if (const Ref<EnemyRefList> live = SpinLiveEnemies())
        copy.assign(live->begin(), live->end());
    return copy;
}

bool SpinIsOnSpunTile(const Ref<BaseEnemy>& enemy)
{
    if (!IsSome(enemy))
        return false;
    const Ref<RotatingTile> tile = BaseEnemyMovement::FindTile(enemy->get_gameObject());
    return IsSome(tile) && tile->tileNumber == kSpunTileNumber;
}

void SpinStrike(const Ref<BaseEnemy>& enemy)
{
    enemy->ApplyDamage(1000.0f, true, true, 0, true);
}

} // namespace

TileSpinPowerUp::TileSpinPowerUp()
{
    victims = managed::New<EnemyList>();
}

void TileSpinPowerUp::Activate()
{
    if (active)
        return;
    const Ref<RotatingTileManager> tiles =
        RotatingTileManager::get_IsAvailable() ? RotatingTileManager::get_Instance() : nullptr;
    spunTile = tiles ? tiles->GetTile(kSpunTileIndex) : nullptr;
    float a0 = 0.0f;
    if (IsSome(spunTile))
    {
        restRotation = spunTile->get_transform()->get_rotation();
        a0 = restRotation.get_eulerAngles().x;
    }
    else
        VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kSpinNoTile));
    startAngle = a0;

    // The spin runs without a tile too, so the power-up keeps its whole duration.
    using namespace Tween::Params;
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, a0);
    Tween::Table::Write(table, kToward, a0 + spinAngle);
    Tween::Table::Write(table, kDuration, duration);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::QuadInOut);
    Tween::Table::Set(table, kOnStep, managed::String::FromUtf8(std::string(CombatStrings::kSpinOnStep)));
    Tween::Table::Set(table, kOnStepHost, Ref<managed::Object>(self));
    Tween::Tweener::ValueTo(self, table);

    elapsed = -edgeTime;
    victims->Clear();
    const std::vector<Ref<BaseEnemy>> live = SpinSnapshot();
    for (const Ref<BaseEnemy>& enemy : live)
        if (SpinIsOnSpunTile(enemy))
            victims->Add(enemy);
    for (const Ref<BaseEnemy>& enemy : live)
        if (IsSome(enemy))
            enemy->StartTileWait();

    // Without victims the span keeps its whole length: later arrivals are struck at that spacing, and nothing
    // divides by zero.
    float span = duration - 2.0f * edgeTime;
    if (2.0f * edgeTime >= duration)
    {
        VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kSpinShortDuration));
        span = duration;
        elapsed = 0.0f;
    }
    const int32_t count = victims->GetCount();
    strikeInterval = count > 0 ? span / static_cast<float>(count) : span;

    if (const Ref<SFXManager> fx = SpinEffects())
        effectIndex = fx->PlayAt(kSpinEffect, tiles ? tiles->get_transform()->get_position() : VelmoEngine::Vector3(),
                                 false);
    if (tiles)
        tiles->RotateQueuedTiles();
    BasePowerUp::Activate();
}

void TileSpinPowerUp::Update()
{
    if (!active)
        return;
    for (const Ref<BaseEnemy>& enemy : SpinSnapshot())
    {
        if (!IsSome(enemy) || !enemy->get_IsAlive() || enemy->get_IsWaiting() || !SpinIsOnSpunTile(enemy))
            continue;
        enemy->StartTileWait();
        victims->Add(enemy);
    }
}

void TileSpinPowerUp::SpinTile(float angle)
{
    // About the axis the board's tiles turn on (x turned a quarter about y), from the rotation the tile had: a tile
    // at Euler (a0, 90, -90) goes through (angle, 90, -90), and any other rest pose comes back to itself instead of
    // ending turned, its routes with it.
    if (IsSome(spunTile))
    {
        using VelmoEngine::Quaternion;
        const VelmoEngine::Vector3 axis = Quaternion::op_Multiply(Quaternion::Euler(0.0f, 90.0f, 0.0f),
                                                                  VelmoEngine::Vector3(1.0f, 0.0f, 0.0f));
        spunTile->get_transform()->set_rotation(
            Quaternion::op_Multiply(Quaternion::AngleAxis(angle - startAngle, axis), restRotation));
    }
    if (victims->GetCount() == 0)
        return;
    elapsed += VelmoEngine::Time::get_deltaTime();
    if (elapsed < strikeInterval)
        return;
    const Ref<BaseEnemy> victim = (*victims)[0];
    victims->RemoveAt(0);
    if (IsSome(victim))
        SpinStrike(victim);
    elapsed = 0.0f;
}

void TileSpinPowerUp::Pause()
{
    if (!active)
        return;
    BasePowerUp::Pause();
    Tween::Tweener::Pause(get_gameObject());
    if (effectIndex != -1)
        if (const Ref<SFXManager> fx = SpinEffects())
            fx->PauseInstance(kSpinEffect, effectIndex);
}

void TileSpinPowerUp::Resume()
{
    if (!active)
        return;
    BasePowerUp::Resume();
    Tween::Tweener::Resume(get_gameObject());
    if (effectIndex != -1)
        if (const Ref<SFXManager> fx = SpinEffects())
            fx->ResumeInstance(kSpinEffect, effectIndex);
}

void TileSpinPowerUp::OnCountdownFinished()
{
    if (!active)
        return;
    if (effectIndex != -1)
        if (const Ref<SFXManager> fx = SpinEffects())
            fx->Stop(kSpinEffect, effectIndex, false);
    // The instance ends by itself and may serve another player afterwards: a later Cancel must not release it.
    effectIndex = -1;
    for (const Ref<BaseEnemy>& enemy : SpinSnapshot())
        if (IsSome(enemy))
            enemy->EndTileWait();
    victims->Clear();
    BasePowerUp::OnCountdownFinished();
}

void TileSpinPowerUp::Cancel()
{
    Tween::Tweener::Stop(get_gameObject());
    if (effectIndex != -1)
    {
        if (const Ref<SFXManager> fx = SpinEffects())
            fx->Stop(kSpinEffect, effectIndex, true);
        effectIndex = -1;
    }
    victims->Clear();
    BasePowerUp::Cancel();
}

} // namespace Game
