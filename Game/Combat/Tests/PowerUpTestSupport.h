#pragma once
// The power-up fixture: the combat scene with an enabled power-up manager and the effect pools the power-ups
// play. MakePowerUp adds a kind's power-up (its object carries the countdown timer and the audio source the base
// takes) as an entry of the manager; Use grants a unit when asked and uses the kind as the bar would.
//
//   class MyTest : public Game::Tests::PowerUpTest {};
//   TEST_F(MyTest, Runs)
//   {
//       Ref<Game::FreezeAllPowerUp> freeze = MakePowerUp<Game::FreezeAllPowerUp>(1, 3.0f);
//       StartManager();            // the manager's Start: entries loaded, kinds counted
//       Use(1);                    // one unit granted, then used
//       Play(3.1);                 // game seconds
//   }

#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/EngineCallTable.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Game::Tests {

class PowerUpTest : public CombatTest
{
protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        // The level scene by its name, so the manager follows the game manager's events.
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Application_get_loadedLevelName,
                               [] { return managed::String::FromUtf8(ScreenTexts::kGameSceneName); });
        powerUps = PowerUpManager::get_Instance();
        powerUps->entries = PowerUpManager::EntryArray::Create(0);
        powerUps->set_enabled(true);
        for (int32_t kind : {4, 5, 7, 8, 9, 10, 11, 33})
            AddEffectPool(effects, kind, 8);
        log.Clear();
    }

    // A power-up of kind on its own object (timer, audio source), entered in the manager; set runs on it before
    // it wakes.
    template <class T, class Set>
    Ref<T> MakePowerUp(int32_t kind, float duration, Set set)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("PowerUp" + std::to_string(kind));
        go->SetActive(false);
        Add<CountdownTimer>(go);
        Add<VelmoEngine::AudioSource>(go);
        Ref<T> powerUp = Add<T>(go);
        powerUp->kind = kind;
        powerUp->duration = duration;
        set(powerUp);
        go->SetActive(true);
        Ref<PowerUpEntry> entry = powerUps->AddEntry(powerUp);
        entry->nameKey = managed::String::FromUtf8("PowerUpName" + std::to_string(kind));
        entry->descriptionKey = managed::String::FromUtf8("PowerUpText" + std::to_string(kind));
        entry->unlockLevel = kind + 1;
        return powerUp;
    }
    template <class T>
    Ref<T> MakePowerUp(int32_t kind, float duration)
    {
        return MakePowerUp<T>(kind, duration, [](const Ref<T>&) {});
    }

    // Frames for that much game time (the scene runs at half speed: 1/60 s a frame).
    void Play(double seconds) { StepSeconds(seconds / static_cast<double>(GetTimeManager().GetTimeScale())); }

    // The manager's Start, as the scene's first frame runs it.
    void StartManager() { powerUps->Start(); }

    // Grants a unit when grant is set, then uses kind as the bar's use button would with its button selected.
    void Use(int32_t kind, bool grant = true)
    {
        if (grant)
            powerUps->AddStock(kind, 1);
        powerUps->UsePowerUp(kind);
    }

    // A tile of the level's layout (tile number) whose slot controller holds one slot per entry: a tower of that
    // kind and level standing on it (parked inactive, as a pool keeps it), or none for -1.
    struct SlotTower
    {
        int32_t kind = -1;
        int32_t level = 0;
    };
    Ref<TileSlotController> MakeSlotTile(int32_t number, std::initializer_list<SlotTower> towers)
    {
        Ref<TileSlotController> controller;
        MakeTile(number, 90.0f, 0.0f, [&](const Ref<RotatingTile>& made) {
            controller = Add<TileSlotController>(made->get_gameObject());
        });
        controller->slots = TileSlotController::SlotArray::Create(static_cast<int32_t>(towers.size()));
        int32_t i = 0;
        for (const SlotTower& setting : towers)
        {
            Ref<VelmoEngine::GameObject> slotObject = Child(controller->get_gameObject(), "Slot" + std::to_string(i));
            Ref<BuildSlot> slot = Add<BuildSlot>(slotObject);
            (*controller->slots)[i++] = slot;
            if (setting.kind < 0)
                continue;
            Ref<VelmoEngine::GameObject> towerObject = Child(controller->get_gameObject(), "Tower" + std::to_string(i));
            towerObject->SetActive(false);
            Ref<BaseTower> tower = Add<BaseTower>(towerObject);
            tower->kind = setting.kind;
            tower->level = setting.level;
            slot->SetTower(tower);
        }
        return controller;
    }
    static Ref<BaseTower> TowerOn(const Ref<TileSlotController>& controller, int32_t slot)
    {
        return controller->GetSlot(slot) ? controller->GetSlot(slot)->GetTower() : nullptr;
    }

    Ref<PowerUpManager> powerUps;
};

} // namespace Game::Tests
