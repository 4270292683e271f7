/*
 * Registers the level code's managed classes with an image. Plain data types are built one by one
 * through ClassBuilder with a namespace, a name and flags, while script types go in groups through
 * DeclareScriptClasses. The two kinds of call are interleaved, and their order matters where one
 * class holds another. One entry point adds the path, spawn and wave data, the other the flyers,
 * slots, rewards and managers; both only write to the image they are given.
 */
#include "Game/Level/GameImage.h"

#include "Game/Level/BonusFlyer.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/EnemyTileRegistry.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/PathMarker.h"
#include "Game/Level/PlayWaveStatistics.h"
#include "Game/Level/PrefabSpawner.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Level/SpawnGate.h"
#include "Game/Level/StartSceneLoader.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Level/TouchBlocker.h"

#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

namespace {

// Shorthand for a type that is sealed and nothing more. FlyerKind and EnemyTileAssignment also
// carry the serializable flag, so they call ClassBuilder themselves.
template <class T>
void DeclareRecord(managed::Image& image, const char* name)
{
    managed::ClassBuilder<T>(image, "Game", name, managed::kClassSealed).Members();
}

} // namespace

void DeclareLevelRecords(managed::Image& image)
{
    DeclareRecord<SpawnEntry>(image, "SpawnEntry");
    DeclareRecord<WaveData>(image, "WaveData");
    DeclareRecord<SlotSchedule>(image, "SlotSchedule");
    DeclareRecord<LevelData>(image, "LevelData");
    // Script classes are passed as template arguments alone; no name or flags are given here,
    // unlike for the records above.
    managed::DeclareScriptClasses<PathMarker, SpawnGate, PrefabSpawner>(image);
}

void DeclareLevelClasses(managed::Image& image)
{
    // The flyers, their kinds and schedule entries before the loader that holds them.
    managed::DeclareScriptClasses<BonusFlyer>(image);
    managed::ClassBuilder<FlyerKind>(image, "Game", "FlyerKind", managed::kClassSerializable | managed::kClassSealed).Members();
    DeclareRecord<FlyerWave>(image, "FlyerWave");
    managed::DeclareScriptClasses<BuildSlot, TileSlotController, LevelContentLoader>(image);
    DeclareRecord<TowerSlot>(image, "TowerSlot");
    DeclareRecord<PlayWaveStatistics>(image, "PlayWaveStatistics");
    DeclareRecord<LevelReward>(image, "LevelReward");
    DeclareRecord<RewardCalculator>(image, "RewardCalculator");
    DeclareRecord<CoinsRewardOnLevel>(image, "CoinsRewardOnLevel");
    DeclareRecord<CoinsReward>(image, "CoinsReward");
    DeclareRecord<ComboType>(image, "ComboType");
    DeclareRecord<ComboReward>(image, "ComboReward");
    managed::DeclareScriptClasses<RewardGiver, LevelLoader, StartSceneLoader>(image);
    managed::ClassBuilder<TouchBlocker>(image, "Game", "TouchBlocker", managed::kClassSealed).Members();
    managed::ClassBuilder<EnemyTileAssignment>(image, "Game", "EnemyTileAssignment",
                                               managed::kClassSerializable | managed::kClassSealed)
        .Members();
    managed::DeclareScriptClasses<EnemyTileRegistry>(image);
    DeclareRecord<WaveRun>(image, "WaveRun");
    // Runs before the line that declares GameManager; keep the two in this order.
    GameManager::InitialiseSections();
    managed::DeclareScriptClasses<LevelsManager, LevelController, GameManager>(image);
}

} // namespace Game
