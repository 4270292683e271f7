/*
 * Decodes a level's JSON text in two stages: the text is read in full into fresh records, and the
 * caller's data is touched only after the last check has passed. ReadLevel and ReadItemIds both
 * enter through LevelJsonBody, which finds the table that holds everything else, and then hand
 * that table to one helper per list. The helpers share one reader and extend a path as they
 * descend, so that a refusal can name the exact place. Each returns false at the first failure,
 * and that false goes straight up to the caller.
 */
#include "Game/Level/LevelData.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/JsonNumbers.h"

#include "Platform/Managed/Cast.h"

#include <vector>

namespace Game {

using managed::Ref;
namespace LvKeys = GameStrings;

namespace {

// Root to the level body: "level.body".
bool LevelJsonBody(JsonNumbers::Reader& reader, const std::string& text, Ref<managed::Hashtable>& body, std::string& path)
{
    Ref<managed::Object> root;
    Ref<managed::Hashtable> rootTable;
    Ref<managed::Hashtable> level;
    if (!reader.Parse(text, root) || !reader.Table(root, {}, rootTable) ||
        !reader.Table(rootTable, LvKeys::kLevelKeyLevel, {}, level))
        return false;
    // The path grows only as each table is reached: it first names the level table, so that a
    // missing body is reported under it, and then the body itself, which is where the callers
    // continue.
    path = std::string(LvKeys::kLevelKeyLevel);
    if (!reader.Table(level, LvKeys::kLevelKeyBody, path, body))
        return false;
    path = JsonNumbers::Field(path, LvKeys::kLevelKeyBody);
    return true;
}

// Ids go into the vector as they are read, so after a failure it can hold the first few; both
// callers then drop it. An items list with no entries is accepted and gives no ids.
bool LevelJsonItems(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& body, const std::string& bodyPath,
               std::vector<int32_t>& ids)
{
    Ref<managed::ArrayList> items;
    if (!reader.List(body, LvKeys::kLevelKeyItems, bodyPath, items))
        return false;
    const std::string itemsPath = JsonNumbers::Field(bodyPath, LvKeys::kLevelKeyItems);
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        const std::string itemPath = JsonNumbers::Item(itemsPath, i);
        Ref<managed::Hashtable> item;
        int32_t id = 0;
        if (!reader.Table(items->GetItem(i), itemPath, item) || !reader.Int(item, LvKeys::kLevelKeyItemId, itemPath, id))
            return false;
        ids.push_back(id);
    }
    return true;
}

bool LevelJsonDelay(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& table, std::string_view key,
               const std::string& path, float& out)
{
    if (!reader.Float(table, key, path, out))
        return false;
    // The test is written as >= so that a NaN, for which it is false, is refused together with the
    // negative numbers. A delay of 0 passes.
    return out >= 0.0f ? true : reader.Fail(JsonNumbers::Field(path, key), LvKeys::kJsonNegative);
}

// Fills spawn field by field, so a failure can leave it half written. LevelJsonWaves adds the
// entry to its wave only after a true result.
bool LevelJsonSpawn(JsonNumbers::Reader& reader, const Ref<managed::Object>& value, const std::string& path,
               SpawnEntry& spawn)
{
    Ref<managed::Hashtable> table;
    if (!reader.Table(value, path, table) || !LevelJsonDelay(reader, table, LvKeys::kLevelKeySpawnDelay, path, spawn.delay) ||
        !reader.Int(table, LvKeys::kLevelKeyGate, path, spawn.gate) ||
        !reader.Int(table, LvKeys::kLevelKeyEnemyKind, path, spawn.enemyKind) ||
        !reader.Text(table, LvKeys::kLevelKeyTag, path, spawn.tag))
        return false;
    // The range is checked here, after the plain read of the int: 0 and 9 pass, while -1 and 10
    // are refused under the gate's own path.
    if (spawn.gate < 0 || spawn.gate > 9)
        return reader.Fail(JsonNumbers::Field(path, LvKeys::kLevelKeyGate), LvKeys::kLevelGateOutside);
    return true;
}

// Waves are added in the order of the list, because each start time is worked out from the wave
// added just before it.
bool LevelJsonWaves(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& body, const std::string& bodyPath,
               LevelData::WaveList& waves)
{
    Ref<managed::ArrayList> list;
    if (!reader.List(body, LvKeys::kLevelKeyWaves, bodyPath, list))
        return false;
    const std::string wavesPath = JsonNumbers::Field(bodyPath, LvKeys::kLevelKeyWaves);
    // A list that is there but has nothing in it is refused under its own path. The same rule
    // holds for the spawns of each wave below.
    if (list->GetCount() == 0)
        return reader.Fail(wavesPath, LvKeys::kJsonEmptyList);
    for (int32_t w = 0; w < list->GetCount(); ++w)
    {
        const std::string wavePath = JsonNumbers::Item(wavesPath, w);
        Ref<managed::Hashtable> table;
        Ref<WaveData> wave = managed::New<WaveData>();
        // The field starts as a null handle, so the list has to be made before the first Add.
        wave->spawns = managed::New<WaveData::SpawnList>();
        Ref<managed::ArrayList> spawns;
        if (!reader.Table(list->GetItem(w), wavePath, table) ||
            !LevelJsonDelay(reader, table, LvKeys::kLevelKeyWaveDelay, wavePath, wave->delay) ||
            !reader.List(table, LvKeys::kLevelKeySpawns, wavePath, spawns))
            return false;
        const std::string spawnsPath = JsonNumbers::Field(wavePath, LvKeys::kLevelKeySpawns);
        if (spawns->GetCount() == 0)
            return reader.Fail(spawnsPath, LvKeys::kJsonEmptyList);
        for (int32_t s = 0; s < spawns->GetCount(); ++s)
        {
            Ref<SpawnEntry> spawn = managed::New<SpawnEntry>();
            if (!LevelJsonSpawn(reader, spawns->GetItem(s), JsonNumbers::Item(spawnsPath, s), *spawn))
                return false;
            wave->spawns->Add(spawn);
        }
        // A wave starts once the previous wave's spawns are out, then waits its own delay.
        wave->startTime = wave->delay;
        // Only the spawn delays of the wave directly before are added, not its start time, so the
        // result does not accumulate over the level. With a delay of 4 after a wave whose spawns
        // have the delays 1, 0.5 and 0.5, startTime becomes 6. The first wave has just its own
        // delay.
        if (waves.GetCount() > 0)
        {
            const Ref<WaveData>& previous = waves[waves.GetCount() - 1];
            for (int32_t s = 0; s < previous->spawns->GetCount(); ++s)
                wave->startTime += (*previous->spawns)[s]->delay;
        }
        waves.Add(wave);
    }
    return true;
}

// Builds the slot's name from an id written either as a text or as a number, so the number 7 and
// the text "7" give the same name: the prefix followed by 7.
bool LevelJsonSlotId(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& slot, const std::string& path,
                Ref<managed::String>& name)
{
    const Ref<managed::Object> value = JsonNumbers::Reader::Get(slot, LvKeys::kLevelKeySlotId);
    std::string id;
    int32_t number = 0;
    // A text is tried first and taken as it stands, with no check of its content; the number is
    // tried only when the value is not a text.
    if (const managed::String* text = managed::AsPointer<managed::String>(value.Get()))
        id = text->ToUtf8();
    else if (JsonNumbers::Reader::Has(slot, LvKeys::kLevelKeySlotId) && JsonNumbers::ToInt(value, number))
        id = std::to_string(number);
    else
    {
        Ref<managed::String> unused;
        return reader.Text(slot, LvKeys::kLevelKeySlotId, path, unused);  // the refusal: missing or not a text
    }
    name = managed::String::FromUtf8(std::string(LvKeys::kLevelSlotPrefix) + id);
    return true;
}

// Makes one SlotSchedule per tile. The records carry no tile id, so their order in the list is all
// that ties them to the tiles. Empty lists are accepted at both levels and give no schedules, or a
// schedule without slots.
bool LevelJsonSchedules(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& body, const std::string& bodyPath,
                   LevelData::ScheduleList& schedules)
{
    Ref<managed::ArrayList> tiles;
    if (!reader.List(body, LvKeys::kLevelKeySchedules, bodyPath, tiles))
        return false;
    const std::string tilesPath = JsonNumbers::Field(bodyPath, LvKeys::kLevelKeySchedules);
    for (int32_t t = 0; t < tiles->GetCount(); ++t)
    {
        const std::string tilePath = JsonNumbers::Item(tilesPath, t);
        Ref<managed::Hashtable> tile;
        Ref<managed::ArrayList> slots;
        if (!reader.Table(tiles->GetItem(t), tilePath, tile) ||
            !reader.List(tile, LvKeys::kLevelKeyScheduleSlots, tilePath, slots))
            return false;
        const std::string slotsPath = JsonNumbers::Field(tilePath, LvKeys::kLevelKeyScheduleSlots);
        Ref<SlotSchedule> schedule = managed::New<SlotSchedule>();
        schedule->slots = managed::New<SlotSchedule::SlotMap>();
        for (int32_t s = 0; s < slots->GetCount(); ++s)
        {
            const std::string slotPath = JsonNumbers::Item(slotsPath, s);
            Ref<managed::Hashtable> slot;
            Ref<managed::String> name;
            int32_t wave = 0;
            if (!reader.Table(slots->GetItem(s), slotPath, slot) || !LevelJsonSlotId(reader, slot, slotPath, name) ||
                !reader.Int(slot, LvKeys::kLevelKeySlotWave, slotPath, wave))
                return false;
            // The map is keyed by the built name, so two entries of one tile with the same id
            // share a single key.
            schedule->slots->Set(name, wave);
        }
        schedules.Add(schedule);
    }
    return true;
}

// Keeps the list object when there is one, so that whoever holds the handle sees the new contents.
// A null handle gets a new list, as on the first read into a new LevelData.
template <class L>
Ref<L> LevelJsonEmptied(Ref<L>& list)
{
    if (!list)
        list = managed::New<L>();
    else
        list->Clear();
    return list;
}

} // namespace

bool LevelJson::ReadLevel(const std::string& text, const std::string& assetName, LevelData& data, std::string& error)
{
    JsonNumbers::Reader reader(assetName, error);
    Ref<managed::Hashtable> body;
    std::string path;
    if (!LevelJsonBody(reader, text, body, path))
        return false;
    Ref<LevelData> read = managed::New<LevelData>();
    // The helpers take these lists by reference, so both must exist before the first helper runs.
    read->waves = managed::New<LevelData::WaveList>();
    read->slotSchedules = managed::New<LevelData::ScheduleList>();
    std::vector<int32_t> items;
    if (!reader.Int(body, LvKeys::kLevelKeyLives, path, read->startingLives) ||
        !reader.Int(body, LvKeys::kLevelKeyTileSetting, path, read->tileSetting) ||
        !reader.Int(body, LvKeys::kLevelKeyCoins, path, read->startingCoins) ||
        !reader.Int(body, LvKeys::kLevelKeyEarlyBonus, path, read->earlyCallBonus))
        return false;
    // The extra slots are optional. With the key absent, the fresh record's 0 stands and is copied
    // over data below, so the previous level's value does not carry over. A key that is present
    // must still hold an int.
    if (JsonNumbers::Reader::Has(body, LvKeys::kLevelKeyExtraSlots) &&
        !reader.Int(body, LvKeys::kLevelKeyExtraSlots, path, read->extraItemSlots))
        return false;
    if (!LevelJsonWaves(reader, body, path, *read->waves) || !LevelJsonItems(reader, body, path, items) ||
        !LevelJsonSchedules(reader, body, path, *read->slotSchedules))
        return false;

    // All read: the target's lists are cleared and refilled, never replaced.
    LevelJsonEmptied(data.waves);
    // The handles are copied, not the records: the WaveData objects made while reading live on in
    // data after read is gone.
    for (int32_t i = 0; i < read->waves->GetCount(); ++i)
        data.waves->Add((*read->waves)[i]);
    LevelJsonEmptied(data.availableItems);
    for (int32_t id : items)
        data.availableItems->Add(id);
    LevelJsonEmptied(data.slotSchedules);
    for (int32_t i = 0; i < read->slotSchedules->GetCount(); ++i)
        data.slotSchedules->Add((*read->slotSchedules)[i]);
    data.startingLives = read->startingLives;
    data.tileSetting = read->tileSetting;
    data.startingCoins = read->startingCoins;
    data.earlyCallBonus = read->earlyCallBonus;
    data.extraItemSlots = read->extraItemSlots;
    // Removes a reason left in the same string by an earlier call, so that a true result comes
    // with no text.
    error.clear();
    return true;
}

// Checks only the way to the body and the items array, so a text whose waves ReadLevel would
// refuse can still give its ids. Ids already in items stay, and repeated ones are added again.
bool LevelJson::ReadItemIds(const std::string& text, const std::string& assetName, LevelData::IntList& items,
                            std::string& error)
{
    JsonNumbers::Reader reader(assetName, error);
    Ref<managed::Hashtable> body;
    std::string path;
    std::vector<int32_t> ids;
    if (!LevelJsonBody(reader, text, body, path) || !LevelJsonItems(reader, body, path, ids))
        return false;
    for (int32_t id : ids)
        items.Add(id);
    error.clear();
    return true;
}

} // namespace Game
