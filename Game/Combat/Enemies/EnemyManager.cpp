/*
 * Keeps the enemies in pools by kind: reads their tuning from the enemy data, hands out pooled
 * members, tracks the live ones and answers range, beam and segment queries about them. LoadData
 * must run before PrepareLevel, which fills the pools of the kinds the level needs and consults
 * the summon groups from that data. A spawn takes an inactive member, adds it to liveEnemies and
 * starts it on a route; ClearLevel deactivates the members again. Pausing and resuming work on the
 * pools, and the freeze calls share the frozen flag with the game's resume event.
 */
#include "Game/Combat/Enemies/EnemyManager.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/MathUtil.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/PanelController.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Device/PlayerPrefs.h"

#include <cmath>
#include <string>
#include <string_view>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace EnemyManagerLocal {

namespace S = CombatStrings;

Ref<managed::String> EmText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

std::string EmUtf8(const Ref<managed::String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

// Reads one kind entry of the enemy data. Every number must be a decimal text: a bare JSON number counts as
// missing. The first refusal keeps its reason (the entry is then skipped whole).
class EnemyEntryReader
{
public:
    explicit EnemyEntryReader(std::string& reason) : m_Reason(reason) {}

    static Ref<managed::Object> Get(const Ref<managed::Hashtable>& table, std::string_view key)
    {
        return table ? JsonNumbers::Reader::Get(table, key) : nullptr;
    }
    // Tells an absent key from one whose value has the wrong type; after Get and a cast both would
    // be null.
    static bool Has(const Ref<managed::Hashtable>& table, std::string_view key)
    {
        return table && JsonNumbers::Reader::Has(table, key);
    }
    // Gives false in all cases so that a failed read can be returned in one expression. The log
    // thus names the first field that failed, not a consequence of it.
    bool Fail(const std::string& path, std::string_view why)
    {
        if (m_Reason.empty())
            m_Reason = path + ": " + std::string(why);
        return false;
    }
    bool Text(const Ref<managed::Hashtable>& table, std::string_view key, const std::string& path,
              Ref<managed::String>& out)
    {
        out = VelmoEngine::As<managed::String>(Get(table, key));
        return out ? true : Fail(JsonNumbers::Field(path, key), "missing or not a text");
    }
    bool Int(const Ref<managed::Hashtable>& table, std::string_view key, const std::string& path, int32_t& out)
    {
        // The cast gives null for a missing key and for a bare number alike: the number 12 is
        // refused, the text "12" reads as 12.
        const Ref<managed::String> text = VelmoEngine::As<managed::String>(Get(table, key));
        if (!text || !JsonNumbers::ToInt(text, out))
            return Fail(JsonNumbers::Field(path, key), "missing, or not a decimal integer text");
        return true;
    }
    bool Float(const Ref<managed::Hashtable>& table, std::string_view key, const std::string& path, float& out)
    {
        const Ref<managed::String> text = VelmoEngine::As<managed::String>(Get(table, key));
        if (!text || !JsonNumbers::ToFloat(text, out))
            return Fail(JsonNumbers::Field(path, key), "missing, or not a decimal number text");
        return true;
    }
    // An optional float: absent leaves out as it is; present must be a decimal text.
    bool OptionalFloat(const Ref<managed::Hashtable>& table, std::string_view key, const std::string& path,
                       float& out)
    {
        // Absent succeeds, so the default the caller put in out stands; a present but malformed
        // value still fails.
        return !Has(table, key) || Float(table, key, path, out);
    }
    bool Table(const Ref<managed::Object>& value, const std::string& path, Ref<managed::Hashtable>& out)
    {
        out = VelmoEngine::As<managed::Hashtable>(value);
        return out ? true : Fail(path, "not an object");
    }
    bool List(const Ref<managed::Hashtable>& table, std::string_view key, const std::string& path,
              Ref<managed::ArrayList>& out)
    {
        out = VelmoEngine::As<managed::ArrayList>(Get(table, key));
        return out ? true : Fail(JsonNumbers::Field(path, key), "missing or not a list");
    }
    // An optional list: absent gives none and true.
    bool OptionalList(const Ref<managed::Hashtable>& table, std::string_view key, const std::string& path,
                      Ref<managed::ArrayList>& out)
    {
        // Cleared first because EmReadLists reuses one variable for all its lists; an absent key
        // would otherwise leave the previous list in it.
        out = nullptr;
        return !Has(table, key) || List(table, key, path, out);
    }

private:
    std::string& m_Reason;
};

// What one entry gives, applied to its kind only when the whole entry reads.
struct EnemyParsedEntry
{
    Ref<EnemyKindEntry::TuningMap> tuning;
    // Null from here down means that the entry gave no such list, and the kind then keeps what it
    // had.
    Ref<EnemyKindEntry::SpawnRefList> spawnRefs;
    Ref<EnemyKindEntry::StepList> timedSteps;
    Ref<EnemyManager::IntList> shared;
    Ref<EnemyKindEntry::GroupList> summonGroups;
    Ref<EnemyKindEntry::FloatList> values;
};

// Fills out.tuning from the required tuning list, one record per stat key. A false return can
// leave out partly filled, so the caller must then drop it, as ReadEnemyData does.
bool EmReadTuning(EnemyEntryReader& in, const Ref<managed::Hashtable>& entry, const std::string& path,
                  EnemyParsedEntry& out)
{
    Ref<managed::ArrayList> list;
    if (!in.List(entry, S::kEnemyKeyTuning, path, list))
        return false;
    out.tuning = managed::New<EnemyKindEntry::TuningMap>();
    const std::string listPath = JsonNumbers::Field(path, S::kEnemyKeyTuning);
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        const std::string item = JsonNumbers::Item(listPath, i);
        Ref<managed::Hashtable> table;
        Ref<managed::String> key;
        const Ref<EnemyTuning> t = managed::New<EnemyTuning>();
        // The key, health, speed, reward, growth and damage are required; armour and the four
        // ability fields stay 0 when absent. The chain stops at the first failure.
        if (!in.Table(list->GetItem(i), item, table) || !in.Text(table, S::kEnemyKeyId, item, key) ||
            !in.Float(table, S::kEnemyKeyHealth, item, t->health) ||
            !in.Float(table, S::kEnemyKeySpeed, item, t->speed) ||
            !in.Int(table, S::kEnemyKeyReward, item, t->reward) ||
            !in.Float(table, S::kEnemyKeyGrowth, item, t->healthGrowth) ||
            !in.Int(table, S::kEnemyKeyDamage, item, t->damage) ||
            !in.OptionalFloat(table, S::kEnemyKeyArmour, item, t->armour) ||
            !in.OptionalFloat(table, S::kEnemyKeyAbilityC, item, t->abilityValueC) ||
            !in.OptionalFloat(table, S::kEnemyKeyAbilityB, item, t->abilityValueB) ||
            !in.OptionalFloat(table, S::kEnemyKeyAbilityA, item, t->abilityValueA) ||
            !in.OptionalFloat(table, S::kEnemyKeyAbilityRate, item, t->abilityRate))
            return false;
        out.tuning->Set(key, t);
    }
    return true;
}

// Reads five optional lists in turn: spawn references, timed steps, shared integers, summon groups
// and floats. An absent list leaves its field null and is no error, but one bad item in a present
// list refuses the whole entry.
bool EmReadLists(EnemyEntryReader& in, const Ref<managed::Hashtable>& entry, const std::string& path,
                 EnemyParsedEntry& out)
{
    Ref<managed::ArrayList> list;
    if (!in.OptionalList(entry, S::kEnemyKeySpawnRefs, path, list))
        return false;
    if (list)
    {
        out.spawnRefs = managed::New<EnemyKindEntry::SpawnRefList>();
        const std::string listPath = JsonNumbers::Field(path, S::kEnemyKeySpawnRefs);
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            const std::string item = JsonNumbers::Item(listPath, i);
            Ref<managed::Hashtable> table;
            const Ref<EnemySpawnRef> ref = managed::New<EnemySpawnRef>();
            if (!in.Table(list->GetItem(i), item, table) || !in.Int(table, S::kEnemyKeyId, item, ref->id) ||
                !in.Text(table, S::kEnemyKeyStatKey, item, ref->statKey))
                return false;
            out.spawnRefs->Add(ref);
        }
    }
    if (!in.OptionalList(entry, S::kEnemyKeyTimedSteps, path, list))
        return false;
    if (list)
    {
        out.timedSteps = managed::New<EnemyKindEntry::StepList>();
        const std::string listPath = JsonNumbers::Field(path, S::kEnemyKeyTimedSteps);
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            const std::string item = JsonNumbers::Item(listPath, i);
            Ref<managed::Hashtable> table;
            const Ref<EnemyTimedStep> step = managed::New<EnemyTimedStep>();
            if (!in.Table(list->GetItem(i), item, table) || !in.Int(table, S::kEnemyKeyGate, item, step->gate) ||
                !in.Float(table, S::kEnemyKeyDelay, item, step->delay))
                return false;
            out.timedSteps->Add(step);
        }
    }
    if (!in.OptionalList(entry, S::kEnemyKeyShared, path, list))
        return false;
    // Unlike the other lists, an empty one counts as absent here, so it can't wipe the integers
    // taken from an earlier entry.
    if (list && list->GetCount() > 0)
    {
        out.shared = managed::New<EnemyManager::IntList>();
        const std::string listPath = JsonNumbers::Field(path, S::kEnemyKeyShared);
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            const std::string item = JsonNumbers::Item(listPath, i);
            Ref<managed::Hashtable> table;
            int32_t value = 0;
            float unused = 0.0f;
            if (!in.Table(list->GetItem(i), item, table) || !in.Int(table, S::kEnemyKeyHealth, item, value) ||
                !in.OptionalFloat(table, S::kEnemyKeySharedFloat, item, unused))
                return false;
            out.shared->Add(value);
        }
    }
    if (!in.OptionalList(entry, S::kEnemyKeySummons, path, list))
        return false;
    if (list)
    {
        out.summonGroups = managed::New<EnemyKindEntry::GroupList>();
        const std::string listPath = JsonNumbers::Field(path, S::kEnemyKeySummons);
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            const std::string item = JsonNumbers::Item(listPath, i);
            Ref<managed::Hashtable> table;
            Ref<managed::ArrayList> options;
            float unused = 0.0f;
            // The options may be absent: the group is then added with none, which keeps the groups
            // after it at their positions in the data.
            if (!in.Table(list->GetItem(i), item, table) ||
                !in.OptionalFloat(table, S::kEnemyKeyGroupValue, item, unused) ||
                !in.OptionalList(table, S::kEnemyKeyOptions, item, options))
                return false;
            const Ref<SummonGroup> group = managed::New<SummonGroup>();
            const std::string optionsPath = JsonNumbers::Field(item, S::kEnemyKeyOptions);
            for (int32_t k = 0; options && k < options->GetCount(); ++k)
            {
                const std::string optionPath = JsonNumbers::Item(optionsPath, k);
                Ref<managed::Hashtable> optionTable;
                const Ref<SummonOption> option = managed::New<SummonOption>();
                if (!in.Table(options->GetItem(k), optionPath, optionTable) ||
                    !in.Int(optionTable, S::kEnemyKeyId, optionPath, option->id) ||
                    !in.Text(optionTable, S::kEnemyKeyStatKey, optionPath, option->statKey) ||
                    !in.Int(optionTable, S::kEnemyKeyMaxCount, optionPath, option->maxCount))
                    return false;
                group->options->Add(option);
            }
            out.summonGroups->Add(group);
        }
    }
    if (!in.OptionalList(entry, S::kEnemyKeyFloats, path, list))
        return false;
    if (list)
    {
        out.values = managed::New<EnemyKindEntry::FloatList>();
        const std::string listPath = JsonNumbers::Field(path, S::kEnemyKeyFloats);
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            const std::string item = JsonNumbers::Item(listPath, i);
            Ref<managed::Hashtable> table;
            float value = 0.0f;
            if (!in.Table(list->GetItem(i), item, table) || !in.Float(table, S::kEnemyKeyFloatValue, item, value))
                return false;
            out.values->Add(value);
        }
    }
    return true;
}

bool EmInList(const Ref<EnemyManager::EnemyList>& list, const Ref<BaseEnemy>& enemy)
{
    return list && list->Contains(enemy);
}

} // namespace EnemyManagerLocal

using namespace EnemyManagerLocal;

// The containers are made here so that loops over them need no null check; pools are made later by
// PrepareLevel, hence the checks on kind->pool. Range, beam and segment queries have a result list
// each, so one sort of query doesn't disturb the results of another.
EnemyManager::EnemyManager()
    : kinds(managed::New<KindList>()), kindsById(managed::New<KindMap>()), kindsByType(managed::New<KindMap>()),
      liveEnemies(managed::New<EnemyList>()), sharedIntegers(managed::New<IntList>()),
      seenFlags(managed::New<FlagMap>()), rangeResults(managed::New<EnemyList>()),
      beamResults(managed::New<EnemyList>()), segmentResults(managed::New<EnemyList>())
{
}

// ---- Engine messages ----

void EnemyManager::Awake()
{
    LoadData();
}

// Pausing and an opening overlay share one handler, as do resuming and a closing overlay. Each
// subscription made here needs its counterpart in OnDisable, or the game manager would go on
// calling this object after it is disabled.
void EnemyManager::OnEnable()
{
    const Ref<EnemyManager> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        game->add_LevelCompleted(Handler::Bind<&EnemyManager::OnLevelCompleted>(self));
        game->add_LevelQuit(Handler::Bind<&EnemyManager::OnLevelQuit>(self));
        game->add_Paused(Handler::Bind<&EnemyManager::OnGamePaused>(self));
        game->add_OverlayOpened(Handler::Bind<&EnemyManager::OnGamePaused>(self));
        game->add_Resumed(Handler::Bind<&EnemyManager::OnGameResumed>(self));
        game->add_OverlayClosed(Handler::Bind<&EnemyManager::OnGameResumed>(self));
    }
}

void EnemyManager::OnDisable()
{
    const Ref<EnemyManager> self(this);
    if (GameManager::get_Exists())
    {
        const Ref<GameManager> game = GameManager::get_Instance();
        // The handlers are built anew here, so removal depends on two bindings of the same method
        // and object comparing equal.
        game->remove_LevelCompleted(Handler::Bind<&EnemyManager::OnLevelCompleted>(self));
        game->remove_LevelQuit(Handler::Bind<&EnemyManager::OnLevelQuit>(self));
        game->remove_Paused(Handler::Bind<&EnemyManager::OnGamePaused>(self));
        game->remove_OverlayOpened(Handler::Bind<&EnemyManager::OnGamePaused>(self));
        game->remove_Resumed(Handler::Bind<&EnemyManager::OnGameResumed>(self));
        game->remove_OverlayClosed(Handler::Bind<&EnemyManager::OnGameResumed>(self));
    }
    for (int32_t k = 0; k < kinds->GetCount(); ++k)
    {
        const Ref<EnemyKindEntry>& kind = (*kinds)[k];
        if (!kind)
            continue;
        for (int32_t i = 0; kind->pool && i < kind->pool->GetCount(); ++i)
            if (VelmoEngine::IsSome((*kind->pool)[i]))
                VelmoEngine::Object::Destroy((*kind->pool)[i]);
        kind->ResetCounters();
    }
    kinds->Clear();
    liveEnemies->Clear();
    Singleton<EnemyManager>::OnDisable();
}

// ---- Data ----

void EnemyManager::LoadData()
{
    enemyData = VelmoEngine::As<VelmoEngine::TextAsset>(
        VelmoEngine::Resources::Load(EmText(CombatStrings::kEnemyDataResource)));
    const Ref<managed::String> text = VelmoEngine::IsSome(enemyData) ? enemyData->get_text() : nullptr;
    if (!text)
    {
        // Only kinds need their data: a scene without any reads nothing.
        if (kinds->GetCount() > 0)
            VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyDataResource) + ": not found");
        // The seen flags come from the player preferences and need just the kinds, so they are
        // loaded even without the data.
        LoadSeenFlags();
        return;
    }
    ParseData(text);
}

void EnemyManager::ParseData(Ref<managed::String> json)
{
    ReadEnemyData(json, kinds, kindsById, kindsByType, sharedIntegers);
    LoadSeenFlags();
}

// Parses the enemy data and hands its entries to the kinds, using nothing but its parameters. It
// gives false when the outline can't be read (no text, bad JSON, no section or entry list); a bad
// entry is logged and skipped, and the result is still true. A kind without a readable entry isn't
// added to the two lookup maps.
bool EnemyManager::ReadEnemyData(const Ref<managed::String>& json, const Ref<KindList>& kinds,
                                 const Ref<KindMap>& kindsById, const Ref<KindMap>& kindsByType,
                                 const Ref<IntList>& sharedIntegers)
{
    const std::string asset(CombatStrings::kEnemyDataResource);
    std::string error;
    JsonNumbers::Reader reader(asset, error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> rootTable;
    Ref<managed::Hashtable> section;
    Ref<managed::ArrayList> entries;
    const std::string sectionPath(CombatStrings::kEnemyKeySection);
    if (!json || !reader.Parse(json->ToUtf8(), root) || !reader.Table(root, {}, rootTable) ||
        !reader.Table(rootTable, CombatStrings::kEnemyKeySection, {}, section) ||
        !reader.List(section, CombatStrings::kEnemyKeyEntries, sectionPath, entries))
    {
        VelmoEngine::Debug::LogError(error.empty() ? asset + ": no text" : error);
        return false;
    }
    if (entries->GetCount() != kinds->GetCount())
        VelmoEngine::Debug::LogError(CombatStrings::kEnemyCountMismatch);
    const std::string entriesPath = JsonNumbers::Field(sectionPath, CombatStrings::kEnemyKeyEntries);
    // A count mismatch is logged but not fatal: the loop ends at the shorter of the two. With 5
    // entries and 3 kinds, entries 0 to 2 are read.
    for (int32_t i = 0; i < entries->GetCount() && i < kinds->GetCount(); ++i)
    {
        const std::string path = JsonNumbers::Item(entriesPath, i);
        std::string reason;
        EnemyEntryReader in(reason);
        Ref<managed::Hashtable> entry;
        int32_t id = 0;
        // The entry is read into this first, so a failure halfway through leaves the kind as it
        // was.
        EnemyParsedEntry parsed;
        if (!in.Table(entries->GetItem(i), path, entry) || !in.Int(entry, CombatStrings::kEnemyKeyId, path, id) ||
            !EmReadTuning(in, entry, path, parsed) || !EmReadLists(in, entry, path, parsed))
        {
            VelmoEngine::Debug::LogError(asset + std::string(CombatStrings::kEnemyBadEntry) + reason);
            continue;
        }
        Ref<EnemyKindEntry> kind;
        // Entries are matched by id, not by position, so the data's order may differ from the
        // scene's. If two kinds share an id, the first wins; an id the scene doesn't have is
        // passed over silently.
        for (int32_t k = 0; k < kinds->GetCount() && !kind; ++k)
            if ((*kinds)[k] && (*kinds)[k]->id == id)
                kind = (*kinds)[k];
        if (!kind)
            continue;
        kind->tuning = parsed.tuning;
        if (parsed.spawnRefs)
            kind->spawnRefs = parsed.spawnRefs;
        if (parsed.timedSteps)
            kind->timedSteps = parsed.timedSteps;
        // These integers belong to no single kind: an entry that brings some replaces the whole
        // list, so the last such entry wins. The list is refilled in place because the caller
        // holds on to the same object.
        if (parsed.shared)
        {
            sharedIntegers->Clear();
            for (int32_t s = 0; s < parsed.shared->GetCount(); ++s)
                sharedIntegers->Add((*parsed.shared)[s]);
        }
        if (parsed.summonGroups)
            kind->summonGroups = parsed.summonGroups;
        if (parsed.values)
            kind->values = parsed.values;
        kind->ResetCounters();
        kindsById->Set(kind->id, kind);
        kindsByType->Set(kind->type, kind);
    }
    return true;
}

// The level needs a kind that it lists itself, one with an id from kGroupKind to kGroupLastKind
// while kGroupKind is listed, or one the summoner can call while the summoner is listed. Without a
// list nothing is needed.
bool EnemyManager::IsNeeded(const EnemyKindEntry& kind, const Ref<IntList>& used) const
{
    if (!used)
        return false;
    if (used->Contains(kind.id))
        return true;
    if (used->Contains(kGroupKind) && kind.id >= kGroupKind && kind.id <= kGroupLastKind)
        return true;
    return used->Contains(kSummonerKind) && CanSummonerCall(kind.id);
}

// Makes one inactive member under this object, or logs why not and gives null. FillPool stops at
// that null, so a missing prefab is reported once instead of for each place in the pool.
Ref<BaseEnemy> EnemyManager::MakeMember(EnemyKindEntry& kind)
{
    const std::string path = std::string(CombatStrings::kEnemyPrefabFolder) + EmUtf8(kind.prefabName);
    const Ref<VelmoEngine::Object> prefab =
        VelmoEngine::As<VelmoEngine::Object>(VelmoEngine::Resources::Load(EmText(path)));
    const Ref<VelmoEngine::GameObject> made =
        VelmoEngine::IsSome(prefab) ? VelmoEngine::As<VelmoEngine::GameObject>(VelmoEngine::Object::Instantiate(prefab))
                                    : nullptr;
    if (!VelmoEngine::IsSome(made))
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyPrefabMissing) + path);
        return nullptr;
    }
    made->get_transform()->set_parent(get_transform());
    const Ref<BaseEnemy> enemy = made->GetComponent<BaseEnemy>();
    // GetPooledEnemy takes an inactive member as free, so a new one must not stay active.
    made->SetActive(false);
    if (!VelmoEngine::IsSome(enemy))
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyPrefabMissing) + path);
        // Without a BaseEnemy the object can't be pooled and would stay behind as a child of the
        // manager.
        VelmoEngine::Object::Destroy(made);
        return nullptr;
    }
    return enemy;
}

// Expects an empty pool, as it adds up to poolSize members whatever is there. A failing prefab
// ends the loop early; if no member came out, the clip bags stay unset, which the sound code
// checks for.
void EnemyManager::FillPool(EnemyKindEntry& kind)
{
    if (!kind.prefabName || kind.prefabName->GetLength() == 0)
    {
        VelmoEngine::Debug::LogError(CombatStrings::kEnemyNoPrefab);
        return;
    }
    for (int32_t i = 0; i < kind.poolSize; ++i)
    {
        const Ref<BaseEnemy> member = MakeMember(kind);
        if (!member)
            break;
        kind.pool->Add(member);
    }
    if (kind.pool->GetCount() == 0)
        return;
    // The members come from one prefab, so the first one's sound arrays stand for the whole kind.
    // The bags hand out indexes into those arrays, and a missing array gives a bag of size 0.
    const Ref<BaseEnemy>& first = (*kind.pool)[0];
    kind.spawnClipBag = managed::New<RandomIndexBag>();
    kind.spawnClipBag->Init(first->spawnSounds ? first->spawnSounds->GetLength() : 0);
    kind.deathClipBag = managed::New<RandomIndexBag>();
    kind.deathClipBag->Init(first->deathSounds ? first->deathSounds->GetLength() : 0);
}

// Readies the pools for the current level. Members from earlier levels are kept, so a pool that
// has some isn't filled again. Without a levels manager the used list is null and no pool is
// filled.
void EnemyManager::PrepareLevel()
{
    const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
    const Ref<IntList> used = levels ? levels->GetEnemyKindsUsed() : nullptr;
    for (int32_t k = 0; k < kinds->GetCount(); ++k)
    {
        const Ref<EnemyKindEntry>& kind = (*kinds)[k];
        if (!kind)
            continue;
        // A pool left empty by an earlier level is filled when this one needs the kind.
        if (!kind->pool)
            kind->pool = managed::New<EnemyKindEntry::Pool>();
        if (kind->pool->GetCount() == 0 && IsNeeded(*kind, used))
            FillPool(*kind);
        kind->poolCursor = 0;
    }
}

// ---- Spawning ----

void EnemyManager::PlaySpawnSound(EnemyKindEntry& kind)
{
    // The count falls with each spawn, and a clip plays once it is 0 or below. After ResetCounters
    // it goes from 0 to -1, so the first spawn sounds; were the interval 3, the next to sound
    // would be the 4th and the 7th.
    kind.spawnSoundCountdown -= 1;
    if (kind.spawnSoundCountdown > 0)
        return;
    const Ref<BaseEnemy> first = kind.pool && kind.pool->GetCount() > 0 ? (*kind.pool)[0] : nullptr;
    if (!first || !first->spawnSounds || first->spawnSounds->GetLength() == 0 || !kind.spawnClipBag)
        return;
    const int32_t index = kind.spawnClipBag->Next();
    if (index >= 0 && index < first->spawnSounds->GetLength() && SoundManager::get_IsAvailable())
        SoundManager::get_Instance()->PlayOneShotDefault((*first->spawnSounds)[index]);
    kind.spawnSoundCountdown = kSpawnSoundInterval;
}

// Gives an activated member already entered in liveEnemies, or null for an unknown kind, an empty
// pool or a failed growth. The caller still has to start it with Spawn or SpawnPlaced.
// NextFromPool counts the wave's appearance here, so this must run before GetEnemyHealth is asked
// for the spawn.
Ref<BaseEnemy> EnemyManager::GetPooledEnemy(int32_t id, Ref<managed::String> key, int32_t waveTag)
{
    (void)key;
    const Ref<EnemyKindEntry> kind = KindOfId(id);
    if (!kind)
        return nullptr;
    if (!kind->pool || kind->pool->GetCount() == 0)
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyEmptyPool) + std::to_string(id));
        return nullptr;
    }
    Ref<BaseEnemy> candidate = kind->NextFromPool(waveTag);
    int32_t tries = 1;
    // An active member is in use, so the cursor moves on until a free one turns up. With 3
    // members, all active, the third try reaches the pool size, a fourth is added with the cursor
    // set to it, and the next turn of the loop takes that one.
    while (candidate && candidate->get_gameObject()->get_activeInHierarchy())
    {
        candidate = kind->NextFromPool(waveTag);
        tries += 1;
        if (tries >= kind->pool->GetCount())
        {
            const Ref<BaseEnemy> added = MakeMember(*kind);
            if (!added)
                return nullptr;
            kind->pool->Add(added);
            // The cursor must point at the new member, or the next call would go round the busy
            // ones again.
            kind->poolCursor = kind->pool->GetCount() - 1;
            tries = 1;
            VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyPoolGrewStart) + "type " +
                                         std::to_string(kind->type) + std::string(CombatStrings::kEnemyPoolGrewEnd));
        }
    }
    if (!candidate)
        return nullptr;
    candidate->get_gameObject()->SetActive(true);
    candidate->TakeTransforms();
    liveEnemies->Add(candidate);
    PlaySpawnSound(*kind);
    return candidate;
}

// Types 12, 15 and 22 walk from markers of their own and ignore the gate; the rest take the gate's
// route. If the marker or the gate's route is missing, Spawn is handed a null route.
Ref<VelmoEngine::GameObject> EnemyManager::SpawnEnemy(Ref<SpawnGate> gate, int32_t id, Ref<managed::String> key,
                                                      int32_t waveTag)
{
    const Ref<BaseEnemy> enemy = GetPooledEnemy(id, key, waveTag);
    if (!enemy)
        return nullptr;
    const Ref<EnemyKindEntry> kind = KindOfId(id);
    Ref<PathMarker> start;
    // For type 15 the cursor is read but not moved; NextType15Marker advances it. A bad index for
    // type 12 is logged, a bad type 15 cursor isn't.
    if (kind->type == 12)
        start = GetType12Marker(type12MarkerIndex);
    else if (kind->type == 15 && type15Markers && type15Cursor >= 0 && type15Cursor < type15Markers->GetLength())
        start = (*type15Markers)[type15Cursor];
    else if (kind->type == 22)
        start = type22Marker;
    Ref<Waypoints> route;
    if (kind->type == 12 || kind->type == 15 || kind->type == 22)
        route = VelmoEngine::IsSome(start) ? start->branchA : nullptr;
    else if (VelmoEngine::IsSome(gate) && gate->Route())
        route = gate->Route()->ToArray();
    enemy->Spawn(route, key, waveTag);
    return enemy->get_gameObject();
}

// The state carries position, parent, waypoint index, source and waypoints, so the new enemy goes
// on from that point instead of walking a route from its start.
Ref<VelmoEngine::GameObject> EnemyManager::SpawnEnemyAt(Ref<MovementState> state, int32_t id,
                                                        Ref<managed::String> key, int32_t waveTag)
{
    const Ref<BaseEnemy> enemy = GetPooledEnemy(id, key, waveTag);
    if (!enemy)
        return nullptr;
    if (state)
        enemy->SpawnPlaced(state->position, state->parent, state->waypointIndex, state->source, state->waypoints, key,
                           waveTag);
    return enemy->get_gameObject();
}

void EnemyManager::RemoveLiveEnemy(Ref<BaseEnemy> enemy)
{
    // An enemy that isn't listed ends the call here, so a second call for the same one can't
    // report the enemies as cleared again.
    if (!liveEnemies->Remove(enemy))
        return;
    if (liveEnemies->GetCount() == 0 && LevelController::get_IsAvailable())
        if (const Ref<LevelController> level = LevelController::get_Instance())
            level->OnEnemiesCleared();
}

// Raises the three kill events, then plays a death clip of the kind. It leaves liveEnemies alone;
// RemoveLiveEnemy sees to that. There is no countdown as with the spawn sounds, so each kill with
// a usable clip sounds.
void EnemyManager::NotifyEnemyKilled(int32_t enemyType, Ref<VelmoEngine::GameObject> enemyObject)
{
    EnemyKilled.Raise();
    EnemyTypeKilled.Raise(enemyType);
    // The reference is moved away here, so enemyObject must not be used below.
    EnemyObjectKilled.Raise(std::move(enemyObject));
    const Ref<EnemyKindEntry> kind = enemyType >= 0 && enemyType < kTypeCount ? KindOfType(enemyType) : nullptr;
    const Ref<BaseEnemy> first = kind && kind->pool && kind->pool->GetCount() > 0 ? (*kind->pool)[0] : nullptr;
    if (!first || !first->deathSounds || first->deathSounds->GetLength() == 0 || !kind->deathClipBag)
        return;
    const int32_t index = kind->deathClipBag->Next();
    if (index >= 0 && index < first->deathSounds->GetLength() && SoundManager::get_IsAvailable())
        SoundManager::get_Instance()->PlayOneShotDefault((*first->deathSounds)[index]);
}

void EnemyManager::ClearLevel()
{
    // Emptied before the members are deactivated: a RemoveLiveEnemy call during that finds nothing
    // to remove and doesn't report the enemies as cleared.
    liveEnemies->Clear();
    for (int32_t k = 0; k < kinds->GetCount(); ++k)
    {
        const Ref<EnemyKindEntry> kind = (*kinds)[k];
        if (!kind)
            continue;
        for (int32_t i = 0; kind->pool && i < kind->pool->GetCount(); ++i)
        {
            const Ref<BaseEnemy> member = (*kind->pool)[i];
            if (VelmoEngine::IsSome(member) && member->alive)
                member->Deactivate();
        }
        kind->ResetCounters();
    }
}

// ---- Tuning ----

Ref<EnemyKindEntry> EnemyManager::KindOfType(int32_t type) const
{
    // A miss is silent here, unlike in KindOfId: FindTuning logs it itself, and the list getters
    // treat it as an ordinary answer.
    Ref<EnemyKindEntry> kind;
    if (!kindsByType->TryGetValue(type, kind))
        return nullptr;
    return kind;
}

Ref<EnemyKindEntry> EnemyManager::KindOfId(int32_t id) const
{
    Ref<EnemyKindEntry> kind;
    if (!kindsById->TryGetValue(id, kind))
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyUnknownKind) + std::to_string(id));
        return nullptr;
    }
    return kind;
}

// Finds the record behind the stat getters below. A type outside 0 to kTypeCount - 1 gives null
// silently; an unknown type or key gives null and a log line. The pointer is borrowed from the
// kind's tuning map, which a new reading of the data replaces, so it shouldn't be stored.
const EnemyTuning* EnemyManager::FindTuning(int32_t type, const Ref<managed::String>& key) const
{
    if (type < 0 || type >= kTypeCount)
        return nullptr;
    const Ref<EnemyKindEntry> kind = KindOfType(type);
    if (!kind)
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyUnknownType) + std::to_string(type));
        return nullptr;
    }
    Ref<EnemyTuning> tuning;
    if (!key || !kind->tuning || !kind->tuning->TryGetValue(key, tuning) || !tuning)
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyUnknownStat) + EmUtf8(key));
        return nullptr;
    }
    return tuning.Get();
}

// Like the stat getters after it, this gives 0 when there is no record, which a caller can't tell
// from a stat that is 0.
float EnemyManager::GetEnemySpeed(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->speed : 0.0f;
}

// Health grows in a straight line with the kind's appearances, not compounded: health 100, growth
// 1.1 and 2 appearances give 100 + 100 * (0.1 * 2) = 120, not 121. A growth of 1 keeps it level,
// and one below 1 lowers it.
float EnemyManager::GetEnemyHealth(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    if (!t)
        return 0.0f;
    // KindOfType can't give null here, as FindTuning has just found the type's record.
    const int32_t appearances = KindOfType(type)->appearances;
    if (appearances < 1)
        return t->health;
    const double health = static_cast<double>(t->health);
    return static_cast<float>(health + health * ((static_cast<double>(t->healthGrowth) - 1.0) * appearances));
}

float EnemyManager::GetEnemyArmour(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->armour : 0.0f;
}

int32_t EnemyManager::GetEnemyReward(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->reward : 0;
}

int32_t EnemyManager::GetEnemyDamage(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->damage : 0;
}

float EnemyManager::GetAbilityValueA(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->abilityValueA : 0.0f;
}

float EnemyManager::GetAbilityValueB(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->abilityValueB : 0.0f;
}

float EnemyManager::GetAbilityValueC(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->abilityValueC : 0.0f;
}

float EnemyManager::GetAbilityRate(int32_t type, Ref<managed::String> key) const
{
    const EnemyTuning* t = FindTuning(type, key);
    return t ? t->abilityRate : 0.0f;
}

// ---- Kind lists ----

int32_t EnemyManager::GetKindId(int32_t type) const
{
    const Ref<EnemyKindEntry> kind = type >= 0 && type < kTypeCount ? KindOfType(type) : nullptr;
    return kind ? kind->id : -1;
}

Ref<EnemyKindEntry::SpawnRefList> EnemyManager::GetSpawnRefs(int32_t type) const
{
    const Ref<EnemyKindEntry> kind = type >= 0 && type < kTypeCount ? KindOfType(type) : nullptr;
    return kind ? kind->spawnRefs : nullptr;
}

Ref<EnemyKindEntry::GroupList> EnemyManager::GetSummonGroups(int32_t type) const
{
    // The groups carry their usedCount with them, so callers share one set of counts until
    // ResetCounts.
    const Ref<EnemyKindEntry> kind = type >= 0 && type < kTypeCount ? KindOfType(type) : nullptr;
    return kind ? kind->summonGroups : nullptr;
}

Ref<EnemyKindEntry::StepList> EnemyManager::GetTimedSteps(int32_t type) const
{
    const Ref<EnemyKindEntry> kind = type >= 0 && type < kTypeCount ? KindOfType(type) : nullptr;
    return kind ? kind->timedSteps : nullptr;
}

Ref<EnemyKindEntry::FloatList> EnemyManager::GetType22Floats() const
{
    const Ref<EnemyKindEntry> kind = KindOfType(22);
    return kind ? kind->values : nullptr;
}

bool EnemyManager::CanSummonerCall(int32_t id) const
{
    // Looked up directly rather than through KindOfId, so that a scene without a summoner logs no
    // error. An option counts by its id alone, whatever its maxCount or usedCount.
    Ref<EnemyKindEntry> summoner;
    if (!kindsById->TryGetValue(kSummonerKind, summoner) || !summoner || !summoner->summonGroups)
        return false;
    for (int32_t g = 0; g < summoner->summonGroups->GetCount(); ++g)
    {
        const Ref<SummonGroup>& group = (*summoner->summonGroups)[g];
        for (int32_t o = 0; group && o < group->options->GetCount(); ++o)
            if ((*group->options)[o] && (*group->options)[o]->id == id)
                return true;
    }
    return false;
}

// ---- Paths and lanes ----

float EnemyManager::GetLevelLaneSpread() const
{
    const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
    // The -1 used without a levels manager fails the range check below and gives 0, as does a
    // level beyond the array.
    const int32_t level = levels ? levels->get_LevelIndex() : -1;
    if (!levelLaneSpreads || level < 0 || level >= levelLaneSpreads->GetLength())
        return 0.0f;
    return (*levelLaneSpreads)[level];
}

Ref<PathMarker> EnemyManager::GetType12Marker(int32_t index) const
{
    if (type12Markers && index >= 0 && index < type12Markers->GetLength())
        return (*type12Markers)[index];
    VelmoEngine::Debug::LogError(std::string(CombatStrings::kEnemyBadMarker) + std::to_string(index));
    return nullptr;
}

// Steps the cursor that SpawnEnemy reads. Stepping wraps to 1, not 0, so marker 0 serves just
// while the cursor is still at its start: with 3 markers the calls give 1, 2, 1, 2. A single
// marker is returned without moving the cursor, and none gives null.
Ref<PathMarker> EnemyManager::NextType15Marker()
{
    if (!type15Markers || type15Markers->GetLength() < 2)
        return type15Markers && type15Markers->GetLength() == 1 ? (*type15Markers)[0] : nullptr;
    type15Cursor += 1;
    if (type15Cursor >= type15Markers->GetLength())
        type15Cursor = 1;
    return (*type15Markers)[type15Cursor];
}

// ---- Queries ----

void EnemyManager::GetEnemiesInRangeInto(const Ref<EnemyList>& results, const Ref<EnemyList>& exclude,
                                         Vector3 position, float range) const
{
    // Cleared before exclude is consulted, so the two must be different lists. For the public
    // overloads this rules out passing a list that an earlier range query returned.
    results->Clear();
    for (int32_t i = 0; i < liveEnemies->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*liveEnemies)[i];
        if (!enemy || !enemy->alive || EmInList(exclude, enemy))
            continue;
        // An enemy exactly at range is left out, and a difference in z counts towards the
        // distance.
        if (Vector3::Distance(position, enemy->GetPosition()) < range)
            results->Add(enemy);
    }
}

// Both overloads return the one rangeResults list, which the next range query overwrites; a caller
// that needs the result for longer has to copy it.
Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesInRange(Vector3 position, float range)
{
    GetEnemiesInRangeInto(rangeResults, nullptr, position, range);
    return rangeResults;
}

Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesInRange(Ref<EnemyList> exclude, Vector3 position, float range)
{
    GetEnemiesInRangeInto(rangeResults, exclude, position, range);
    return rangeResults;
}

Ref<BaseEnemy> EnemyManager::GetNearestEnemy(Vector3 position, float range, Ref<EnemyList> exclude)
{
    Ref<BaseEnemy> result;
    // Starting at range puts the first hit under the same limit. With range 5 and distances 4, 3
    // and 3 the second enemy is returned, as a tie doesn't displace the earlier one.
    float best = range;
    for (int32_t i = 0; i < liveEnemies->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*liveEnemies)[i];
        if (!enemy)
            continue;
        const float d = Vector3::Distance(position, enemy->GetPosition());
        // The exclusion test comes last because it searches a list, which is worth doing just for
        // an enemy that would win.
        if (d < best && d < range && !EmInList(exclude, enemy))
        {
            result = enemy;
            best = d;
        }
    }
    return result;
}

void EnemyManager::GetEnemiesOnSegmentInto(const Ref<EnemyList>& results, Vector2 from, Vector2 to,
                                           float width) const
{
    results->Clear();
    for (int32_t i = 0; i < liveEnemies->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*liveEnemies)[i];
        if (!enemy || !enemy->alive)
            continue;
        const Vector3 at = enemy->GetPosition();
        Vector2 off;
        // The two parts of off are compared with width one by one, not as a length: with width 1,
        // an offset of 0.9 in both is accepted though it is about 1.27 long. An enemy whose
        // projection fails is left out.
        if (MathUtil::ProjectOntoSegment(from, to, Vector2(at.x, at.y), off) && off.x < width && off.y < width)
            results->Add(enemy);
    }
}

Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesInBeam(Vector2 origin, Vector2 direction, float width)
{
    // The beam is a segment of 100 times direction, so a unit vector reaches 100 units and one of
    // length 0.5 reaches 50.
    GetEnemiesOnSegmentInto(beamResults, origin,
                            Vector2(origin.x + direction.x * 100.0f, origin.y + direction.y * 100.0f), width);
    return beamResults;
}

Ref<EnemyManager::EnemyList> EnemyManager::GetEnemiesOnSegment(Vector2 from, Vector2 to, float width)
{
    GetEnemiesOnSegmentInto(segmentResults, from, to, width);
    return segmentResults;
}

// ---- Seen flags ----

bool EnemyManager::IsEnemySeen(int32_t id) const
{
    bool seen = false;
    return seenFlags->TryGetValue(id, seen) && seen;
}

void EnemyManager::MarkEnemySeen(int32_t id)
{
    // Held in memory until SaveSeenFlags writes it to the preferences.
    seenFlags->Set(id, true);
}

// Sets the flags of the listed kinds from the player preferences, one key per id; a missing key
// reads as unseen. Marks made since the last save are overwritten, and OnLevelQuit uses this to
// drop those of the abandoned level.
void EnemyManager::LoadSeenFlags()
{
    for (int32_t k = 0; k < kinds->GetCount(); ++k)
        if (const Ref<EnemyKindEntry>& kind = (*kinds)[k])
        {
            const Ref<managed::String> key =
                EmText(std::string(CombatStrings::kEnemySeenPrefix) + std::to_string(kind->id));
            seenFlags->Set(kind->id, VelmoEngine::PlayerPrefs::GetInt(key, 0) == 1);
        }
}

void EnemyManager::SaveSeenFlags()
{
    for (int32_t k = 0; k < kinds->GetCount(); ++k)
        if (const Ref<EnemyKindEntry>& kind = (*kinds)[k])
        {
            // The key must be built just as in LoadSeenFlags, or the saved flag wouldn't be found
            // again.
            const Ref<managed::String> key =
                EmText(std::string(CombatStrings::kEnemySeenPrefix) + std::to_string(kind->id));
            VelmoEngine::PlayerPrefs::SetInt(key, IsEnemySeen(kind->id) ? 1 : 0);
        }
    VelmoEngine::PlayerPrefs::Save();
}

// ---- Pause and freeze ----

template <class F>
void EnemyManager::ForEachAlivePoolMember(F&& f)
{
    // Goes through the pools rather than liveEnemies, so a callback that changes the live list
    // can't upset the loop.
    for (int32_t k = 0; k < kinds->GetCount(); ++k)
    {
        const Ref<EnemyKindEntry> kind = (*kinds)[k];
        for (int32_t i = 0; kind && kind->pool && i < kind->pool->GetCount(); ++i)
        {
            const Ref<BaseEnemy> member = (*kind->pool)[i];
            if (VelmoEngine::IsSome(member) && member->alive)
                f(*member);
        }
    }
}

// Reaches the enemies alive at this moment; one spawned later isn't paused by this call, though
// frozen is set.
void EnemyManager::PauseEnemies()
{
    ForEachAlivePoolMember([](BaseEnemy& enemy) { enemy.PauseForFreeze(); });
    frozen = true;
}

// With keepPaused the freeze ends but the enemies stay paused, and frozen stays set so that a
// later call without keepPaused still resumes them. With neither a freeze nor the hint panel the
// call does nothing.
void EnemyManager::ResumeEnemies(bool keepPaused)
{
    if (keepPaused)
    {
        if (frozen)
            ForEachAlivePoolMember([](BaseEnemy& enemy) { enemy.EndFreezeStayPaused(); });
        return;
    }
    const Ref<PanelController> panel = PanelController::get_IsAvailable() ? PanelController::get_Instance() : nullptr;
    const bool hintShowing = panel && panel->get_CurrentPanel() == kHintPanel;
    if (frozen && !hintShowing)
    {
        ForEachAlivePoolMember([](BaseEnemy& enemy) { enemy.ResumeAfterFreeze(); });
        frozen = false;
        return;
    }
    // While the hint panel shows, just the walk animation is restored, whether or not the enemies
    // were frozen. Clearing frozen means that a call after the panel has closed resumes nothing
    // until the next freeze.
    if (hintShowing)
    {
        ForEachAlivePoolMember([](BaseEnemy& enemy) { enemy.RestoreWalkAnimation(); });
        frozen = false;
    }
}

void EnemyManager::OnLevelCompleted()
{
    ClearLevel();
    // The flags are saved just when lives are left, so a lost level doesn't store what was seen in
    // it.
    if (LivesController::get_IsAvailable())
        if (const Ref<LivesController> lives = LivesController::get_Instance(); lives && lives->get_Lives() > 0)
            SaveSeenFlags();
}

void EnemyManager::OnLevelQuit()
{
    ClearLevel();
    LoadSeenFlags();
    // SpawnEnemy reads this cursor, so type 15 enemies start from marker 0 again after a quit.
    type15Cursor = 0;
}

void EnemyManager::OnGamePaused()
{
    // Serves both Paused and OverlayOpened; while the game manager reports an overlay as open,
    // tweens and effects are left as they are.
    if (GameManager::get_Exists() && GameManager::get_Instance()->IsOverlayOpen())
        return;
    ForEachAlivePoolMember([](BaseEnemy& enemy) { enemy.PauseTweensAndEffects(false); });
}

void EnemyManager::OnGameResumed()
{
    // A resume that comes while an overlay is open is ignored, and frozen keeps its value.
    // Otherwise frozen is cleared below, so a later ResumeEnemies call finds no freeze left to
    // end.
    if (GameManager::get_Exists() && GameManager::get_Instance()->IsOverlayOpen())
        return;
    ForEachAlivePoolMember([](BaseEnemy& enemy) { enemy.ResumeTweensAndEffects(false); });
    frozen = false;
}

} // namespace Game
