/*
 * Puts the level back to the stored statistics of an earlier wave and starts the waves again from
 * there once the countdown ends. Activate looks up the record first, then winds down the running
 * level, clears the enemies, has Restore write the record's values back and enters the base
 * activation last. The record member carries the chosen wave from Activate through Restore to
 * OnCountdownFinished. effectIndex is the handle of the playing effect, with -1 for none, and
 * Pause, Resume, OnCountdownFinished and Cancel act on the effect through it.
 */
#include "Game/Combat/PowerUps/RewindPowerUp.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/PlayWaveStatistics.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"

#include <string>

namespace Game {

using managed::Ref;
namespace RwStr = CombatStrings;

int32_t RewindPowerUp::TargetWave() const
{
    // The comparison keeps the result from going negative: with rewindWaves 3, wave 5 gives 2 and
    // wave 2 gives 0. The initial currentWave of -1 also gives 0 with the default of 1.
    return currentWave < rewindWaves ? 0 : currentWave - rewindWaves;
}

void RewindPowerUp::Activate()
{
    // A second activation would overwrite effectIndex and lose the handle of the effect already
    // playing.
    if (active)
        return;
    // The record first: without one nothing is stopped, and the unit of stock goes back.
    const Ref<GameManager> game = GameManager::get_Instance();
    const int32_t target = TargetWave();
    const Ref<PlayWaveStatistics> found = game ? game->GetWaveStatistics(target) : nullptr;
    if (!found)
    {
        VelmoEngine::Debug::LogWarning(std::string(RwStr::kRewindNoRecord) + std::to_string(target));
        if (PowerUpManager::get_IsAvailable())
            if (const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance())
                powerUps->AddStock(kind, 1);
        return;
    }
    // Must be set before Restore, which reads it without a null check; OnCountdownFinished takes
    // the starting wave from it later.
    record = found;
    if (const Ref<LevelController> level = LevelController::get_Instance())
    {
        // The wind-down and the clearing of enemies come before Restore, so the record's values
        // are written last and stay in place.
        level->OnLevelEnded();
        level->OnLevelLeft();
    }
    if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance())
        enemies->ClearLevel();
    Restore();
    if (effectAnchor)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effectIndex = effects->PlayAt(kEffectKind, effectAnchor->get_transform()->get_position(), true);
    if (handA)
        handA->SetActive(true);
    if (handB)
        handB->SetActive(true);
    if (const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance())
        tiles->RotateQueuedTiles();
    // Reached only with a record in hand: the failing path above returns before the base class
    // hears of the activation.
    BasePowerUp::Activate();
}

// Each manager is looked up and skipped on its own, so a missing one leaves out its part and the
// rest is still restored.
void RewindPowerUp::Restore()
{
    // A copy: the record stays as it was for a later rewind to the same wave.
    if (record->comboCounts)
        if (const Ref<ComboManager> combos = ComboManager::get_Instance())
        {
            const Ref<ComboManager::CountMap> counts = managed::New<ComboManager::CountMap>();
            for (const auto& entry : *record->comboCounts)
                counts->Set(entry.key, entry.value);
            combos->SetComboCounts(counts);
        }
    if (const Ref<LivesController> lives = LivesController::get_Instance())
        lives->SetLives(record->lives);
    if (HudReferences::get_IsAvailable())
        if (const Ref<HudReferences> hud = HudReferences::get_Instance(); hud && hud->coinsCounter)
            hud->coinsCounter->SetCoins(record->coins);
    if (waveDisplay)
        waveDisplay->OnWaveStarted(record->wave);

    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    const Ref<TileLayout::TileArray> layout = tiles && levels ? tiles->GetLevelTiles(levels->get_LevelIndex()) : nullptr;
    const Ref<TowerManager> towers = TowerManager::get_Instance();
    // The tile's index in the layout and the slot's index on that tile are together the key for
    // GetTowerSlot, so neither loop may filter or reorder before counting.
    for (int32_t i = 0; layout && i < layout->GetLength(); ++i)
    {
        const Ref<RotatingTile>& tile = (*layout)[i];
        const Ref<TileSlotController> controller = tile ? tile->buildSlot : nullptr;
        if (!controller)
            continue;
        // Comes before GetSlots, so the slots read below are those of the recorded wave.
        controller->UpdateSlotsForWave(record->wave);
        const Ref<TileSlotController::SlotArray> slots = controller->GetSlots();
        for (int32_t j = 0; slots && j < slots->GetLength(); ++j)
        {
            const Ref<BuildSlot>& slot = (*slots)[j];
            const Ref<BaseTower> tower = slot ? slot->GetTower() : nullptr;
            if (!tower)
                continue;
            const Ref<TowerSlot> recorded = record->GetTowerSlot(i, j);
            // A tower of the recorded kind is kept and only its level is corrected: recorded at 1
            // and now at 3, it is set to 1, while at equal levels it is not touched.
            if (recorded && recorded->towerKind == tower->get_Kind())
            {
                if (recorded->towerLevel != tower->get_Level())
                    tower->SetLevel(recorded->towerLevel);
                continue;
            }
            // The tower is of another kind or was not there at the time. The slot is emptied in
            // both cases, and only a recorded tower is then built anew in it.
            tower->RemoveNow();
            slot->Clear();
            slot->Show();
            if (!recorded || !towers)
                continue;
            if (const Ref<BaseTower> rebuilt = towers->CreateTower(recorded->towerKind))
            {
                slot->PlaceTower(rebuilt);
                rebuilt->SetLevel(recorded->towerLevel);
            }
        }
    }
}

void RewindPowerUp::Update()
{
    if (!active || paused)
        return;
    // One full turn per second: after a quarter of a second the angle is 90, which turns handB to
    // 90 and handA to -90.
    spinAngle += VelmoEngine::Time::get_deltaTime() * 360.0f;
    if (handB)
        handB->get_transform()->set_rotation(VelmoEngine::Quaternion::Euler(0.0f, 0.0f, spinAngle));
    if (handA)
        handA->get_transform()->set_rotation(VelmoEngine::Quaternion::Euler(0.0f, 0.0f, -spinAngle));
}

void RewindPowerUp::Pause()
{
    // The paused flag keeps a repeated call from reaching the base class and the effect a second
    // time; Resume has the mirrored check.
    if (!active || paused)
        return;
    BasePowerUp::Pause();
    paused = true;
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->PauseInstance(kEffectKind, effectIndex);
}

void RewindPowerUp::Resume()
{
    if (!active || !paused)
        return;
    BasePowerUp::Resume();
    paused = false;
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->ResumeInstance(kEffectKind, effectIndex);
}

void RewindPowerUp::OnCountdownFinished()
{
    if (!active)
        return;
    // The wave comes from the record and not from TargetWave(), whose result changes whenever
    // SetCurrentWave is called.
    if (const Ref<LevelController> level = LevelController::get_Instance(); level && record)
        level->StartWaves(record->wave);
    // With false the effect is left to run out by itself, while Cancel passes true to free it at
    // once.
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->Stop(kEffectKind, effectIndex, false);
    HideHands();
    BasePowerUp::OnCountdownFinished();
}

// There is no check of active here, so it can be called in any state; with effectIndex at -1 the
// effect is left alone.
void RewindPowerUp::Cancel()
{
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->Stop(kEffectKind, effectIndex, true);
    effectIndex = -1;
    HideHands();
    paused = false;
    BasePowerUp::Cancel();
}

void RewindPowerUp::HideHands()
{
    if (handA)
        handA->SetActive(false);
    if (handB)
        handB->SetActive(false);
    // The next rewind starts turning from 0; the hands' own rotation is overwritten by the first
    // Update after that.
    spinAngle = 0.0f;
}

} // namespace Game
