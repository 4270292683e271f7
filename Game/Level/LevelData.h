#pragma once
// The level's data records, read from the level's JSON text: waves of spawn entries, the starting values, the slot
// schedules and the items on offer. One LevelData per levels manager, its lists cleared and refilled per level.

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string>

namespace Game {

class SpawnEntry final : public managed::Object
{
    VELMO_MEMBERS(SpawnEntry)
    VELMO_FIELDS(managed::kFieldPublic, tag, gate, enemyKind, delay)

public:
    managed::Ref<managed::String> tag;  // the stat key passed with the spawn: the kind's tuning
    int32_t gate = 0;                   // spawn gate index, 0 to 9
    int32_t enemyKind = 0;              // the kind identifier of the enemy data
    float delay = 0.0f;                 // seconds before this spawn
};

class WaveData final : public managed::Object
{
    VELMO_MEMBERS(WaveData)
    VELMO_FIELDS(managed::kFieldPublic, spawns, delay, startTime)

public:
    using SpawnList = managed::List<managed::Ref<SpawnEntry>>;

    managed::Ref<SpawnList> spawns;
    float delay = 0.0f;      // seconds from the previous wave's start
    float startTime = 0.0f;  // delay plus the previous wave's spawn delays
};

// Slot name (prefix and id) to the wave number from which the slot is open.
class SlotSchedule final : public managed::Object
{
    VELMO_MEMBERS(SlotSchedule)
    VELMO_FIELDS(managed::kFieldPublic, slots)

public:
    using SlotMap = managed::Dictionary<managed::Ref<managed::String>, int32_t>;

    managed::Ref<SlotMap> slots;
};

class LevelData final : public managed::Object
{
    VELMO_MEMBERS(LevelData)
    VELMO_FIELDS(managed::kFieldPublic, waves, availableItems, slotSchedules, startingLives, tileSetting,
                 startingCoins, earlyCallBonus, extraItemSlots)

public:
    using WaveList = managed::List<managed::Ref<WaveData>>;
    using IntList = managed::List<int32_t>;
    using ScheduleList = managed::List<managed::Ref<SlotSchedule>>;

    managed::Ref<WaveList> waves;
    managed::Ref<IntList> availableItems;
    managed::Ref<ScheduleList> slotSchedules;
    int32_t startingLives = 0;
    int32_t tileSetting = 0;
    int32_t startingCoins = 0;
    int32_t earlyCallBonus = 0;
    int32_t extraItemSlots = 0;
};

// Reading the level JSON. Each reader decodes into a fresh record and copies it over the target only when the
// whole text read: bad input gives false and one reason naming the asset and the path, and the target keeps its
// previous data.
namespace LevelJson {

// The level body of text into data (lists cleared and refilled on success).
bool ReadLevel(const std::string& text, const std::string& assetName, LevelData& data, std::string& error);
// The item ids of a level text's items array (the next level's unlocks), appended to items on success.
bool ReadItemIds(const std::string& text, const std::string& assetName, LevelData::IntList& items, std::string& error);

} // namespace LevelJson

} // namespace Game
