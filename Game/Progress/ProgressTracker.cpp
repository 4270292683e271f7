/*
 * Turns gameplay events into achievement unlocks. Load fills the counters and dates from the
 * preferences, the handlers added by SubscribeOrUnsubscribe raise them during play, and
 * OnLevelEnded writes most of them back. Some goals are tested on the event itself, others in
 * RunWinChecks after a won level, which has to follow the recording steps because it reads what
 * they have just updated. Per-level state is reset when a level begins. A goal may be unlocked
 * again and again, since AchievementManager returns early once its flag is stored.
 */
#include "Game/Progress/ProgressTracker.h"

#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Board/SceneObjectManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Progress/AchievementManager.h"

#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::DateTime;
using managed::TimeSpan;
using VelmoEngine::PlayerPrefs;
namespace GS = GameStrings;

namespace {

using Handler = managed::Func<void()>;
using KindHandler = managed::Func<void(int32_t)>;

// Achievements with a fixed meaning.
constexpr int32_t kStarAchievement = 0;       // 0, 1, 2: targets A, B, C
constexpr int32_t kSprintAchievement = 3;     // 3, 4, 5: level groups 0, 1, 2
constexpr int32_t kSprintGroups = 3;
// Levels are grouped by index: 0 to 3 form group 0, 4 to 7 group 1 and 8 to 11 group 2.
constexpr int32_t kLevelsPerGroup = 4;
constexpr int32_t kWeeksAchievement = 6;
constexpr int32_t kLongLevelAchievement = 7;
constexpr int32_t kEarlyKillAchievement = 27;
constexpr int32_t kNoTowerAchievement = 33;
constexpr int32_t kFlyerAchievement = 34;
constexpr int32_t kTapAchievement = 35;
constexpr int32_t kCombosAchievement = 36;
constexpr int32_t kComboSizeAchievement = 37;
constexpr int32_t kRewardAchievement = 38;
constexpr int32_t kPowerUpKillsAAchievement = 39;
constexpr int32_t kPowerUpKillsBAchievement = 68;
constexpr int32_t kEarlyCallsAchievement = 69;
constexpr int32_t kTiers = 3;
// Between these writes the stored count lags behind: after 7 taps the preferences hold 6, unless
// the tap target has been reached.
constexpr int32_t kTapStoreEvery = 3;
// The category whose absence alone counts, and the one that never counts as the only one used.
constexpr int32_t kAbsentCategory = 3;
constexpr int32_t kNeverAloneCategory = 0;
// The power-up kinds whose finishes count into counters 0 to 4.
constexpr int32_t kCountedKinds[ProgressTracker::kCountedPowerUps] = {0, 1, 5, 3, 4};

// A prefix without an index is a key of its own: the star total lies under the bare star prefix,
// the stars of level 4 under the same prefix followed by 4.
Ref<String> Key(std::string_view prefix)
{
    return Str(prefix);
}
Ref<String> Key(std::string_view prefix, int32_t index)
{
    return Str(prefix) + index;
}

// Counters are stored as the preference's int32: the same 32 bits both ways.
uint32_t ReadCount(const Ref<String>& key)
{
    return static_cast<uint32_t>(PlayerPrefs::GetInt(key, 0));
}
void StoreCount(const Ref<String>& key, uint32_t value)
{
    // Counts above 2147483647 go in as negative numbers and come back intact through the cast in
    // ReadCount: 3000000000 is stored as -1294967296.
    PlayerPrefs::SetInt(key, static_cast<int32_t>(value));
}

// A stored date: the decimal text of its universal ticks; missing or "0" is none. Anything else that is no tick
// count of a representable date reads as none, with an error.
int64_t ReadDate(const Ref<String>& key)
{
    const std::string text = Utf8(PlayerPrefs::GetString(key, Str(GS::kProgressEmptyDate)));
    int64_t ticks = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, ticks);
    // Comparing ptr with end rejects text with a tail, such as "12x", which from_chars alone would
    // accept as 12. The range test keeps UtcTicks from being handed ticks that DateTime cannot
    // represent.
    if (ec != std::errc() || ptr != end || ticks < 0 || ticks > DateTime::kMaxTicks)
    {
        Debug::LogError(Str(std::string(GS::kProgressBadDateHead) + Utf8(key) + std::string(GS::kProgressBadDateTail)));
        return 0;
    }
    return ticks;
}
void StoreDate(const Ref<String>& key, int64_t ticks)
{
    PlayerPrefs::SetString(key, Str(std::to_string(ticks)));
}

// Stored ticks are universal time, as is get_UtcNow, so subtracting one from the other gives the
// real time elapsed, whatever the device's time zone.
DateTime UtcTicks(int64_t ticks)
{
    return DateTime(ticks, managed::DateTimeKind::Utc);
}

// Entry i of a configured table; a missing entry is a target never reached.
template <class T>
int64_t Target(const Ref<managed::Array<T>>& table, int32_t i)
{
    // Counters are 32 bits wide and are widened to int64 for the comparison, so none can reach the
    // int64 maximum and a missing counter target stays out of reach.
    return table && i >= 0 && i < table->GetLength() ? static_cast<int64_t>((*table)[i])
                                                      : std::numeric_limits<int64_t>::max();
}
template <class T>
T Entry(const Ref<managed::Array<T>>& table, int32_t i, T fallback)
{
    return table && i >= 0 && i < table->GetLength() ? (*table)[i] : fallback;
}
template <class T>
Ref<managed::Array<T>> Filled(int32_t length, T value)
{
    // A negative length gives an empty array.
    Ref<managed::Array<T>> array = managed::Array<T>::Create(std::max(length, 0));
    for (T& item : *array)
        item = value;
    return array;
}

// Minutes as int32 seconds (clamped where the product would overflow), then float.
float MinutesToSeconds(int32_t minutes)
{
    // The product is formed in 64 bits first: 35791395 minutes are 2147483700 seconds, just above
    // the int32 maximum, and are clamped to 2147483647.
    const int64_t seconds = int64_t(minutes) * 60;
    return static_cast<float>(std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX));
}

// Takes 64 bits so that uint32 table entries arrive unchanged. A missing entry comes in as
// UINT32_MAX, 4294967295, which is outside int32 and becomes -1 below instead of wrapping by
// accident.
void Unlock(int64_t achievement)
{
    if (achievement < INT32_MIN || achievement > INT32_MAX)
        achievement = -1;  // refused by the manager with its error
    AchievementManager::Unlock(static_cast<int32_t>(achievement));
}

// The slot controller of a tile: on its object, else on a child.
Ref<TileSlotController> SlotControllerOf(const Ref<RotatingTile>& tile)
{
    if (IsNone(tile))
        return nullptr;
    const Ref<GameObject> go = tile->get_gameObject();
    Ref<TileSlotController> slots = go->GetComponent<TileSlotController>();
    if (IsNone(slots))
        slots = managed::As<TileSlotController>(go->GetComponentInChildren(managed::TypeOf<TileSlotController>()));
    // Whatever IsSome turns down is returned as a plain null, so callers can test the result with
    // a bare if.
    return IsSome(slots) ? slots : nullptr;
}

// Adds or removes one handler through a matching pair of member functions. The source must not be
// null. Handlers are bound afresh for removal, so one bound to the same method and object has to
// count as equal to the one added earlier.
template <class S, class H>
void Hook(bool subscribe, const Ref<S>& source, void (S::*add)(Ref<H>), void (S::*remove)(Ref<H>),
          const Ref<H>& handler)
{
    (source.Get()->*(subscribe ? add : remove))(handler);
}

} // namespace

ProgressTracker::ProgressTracker()
{
    // Game data: the star totals (the first match of A, B, C unlocks), the hours within which a group's four
    // levels must be first won, kills per family by tier, wins per category and uses per power-up.
    starTargets = IntArray::Create({60, 30, 10});
    // One limit per level group: 24 hours for levels 0 to 3, 48 for levels 4 to 7, 72 for levels 8
    // to 11.
    groupHourLimits = IntArray::Create({24, 48, 72});
    killFamilyTargets = UIntArray::Create(kKillSlotCount);
    // Slots are laid out tier by tier, with all families side by side in each tier. Family 2 owns
    // slots 2, 16 and 30, with targets of 25, 100 and 500 kills. OnEnemyTypeKilled computes its
    // slots from the same layout, so the two must change together.
    for (int32_t slot = 0; slot < kKillSlotCount; ++slot)
        (*killFamilyTargets)[slot] = slot < kFamilyCount ? 25u : (slot < 2 * kFamilyCount ? 100u : 500u);
    categoryWinTargets = Filled<uint32_t>(kCategoryCount, 3u);
    powerUpUseTargets = Filled<uint32_t>(kCountedPowerUps, 10u);

    // The kill slots take the achievements left between the fixed ones: 8 to 26, then 40 to 62.
    killSlotAchievement = UIntArray::Create(kKillSlotCount);
    // The gap falls inside the second tier: slot 18 takes achievement 26, slot 19 (family 5,
    // second tier) takes 40, and the last slot, 41, takes 62.
    for (int32_t slot = 0; slot < kKillSlotCount; ++slot)
        (*killSlotAchievement)[slot] = static_cast<uint32_t>(slot < 19 ? 8 + slot : 40 + (slot - 19));
    // The 26 enemy types in 14 families (a type and its stronger variant 14 types on); the rest of the table
    // belongs to no family.
    enemyTypeFamily = Filled<int32_t>(kEnemyTypeCount, -1);
    // Types 2 and 16 both land in family 2. Types 12 and 13 are alone in their families, because
    // 26 and 27 lie beyond the last type assigned here.
    for (int32_t type = 0; type < 26; ++type)
        (*enemyTypeFamily)[type] = type % kFamilyCount;
    categoryAchievement = UIntArray::Create({28, 29, 30, 31, 32});
    // Indexed by tower kind: kinds 5 and 6 belong to category 3, the one whose absence counts, and
    // kind 4 is the sole member of category 2.
    towerKindCategory = IntArray::Create({0, 0, 1, 1, 2, 3, 3, 4, 4});
    powerUpUseAchievement = UIntArray::Create({63, 64, 65, 66, 67});

    // The two date tables stay empty until Load gives them their real lengths.
    levelFirstWin = TickArray::Create(0);
    weekSlots = TickArray::Create(0);
    killProgress = Filled<uint32_t>(kKillSlotCount, 0u);
    killUnlocked = Filled<bool>(kKillSlotCount, false);
    categoryWins = Filled<uint32_t>(kCategoryCount, 0u);
    powerUpUses = Filled<uint32_t>(kCountedPowerUps, 0u);
    towersPerCategory = Filled<uint32_t>(kCategoryCount, 0u);
    followedSlots = New<SlotList>();
}

void ProgressTracker::Awake()
{
    // The two countdowns run at the same time with different lengths, so each needs a component of
    // its own.
    longLevelTimer = get_gameObject()->AddComponent<CountdownTimer>();
    earlyWindowTimer = get_gameObject()->AddComponent<CountdownTimer>();
    // Scene data with a short table: said once; its missing targets are never reached.
    const auto check = [](bool shortTable, std::string_view name) {
        // A short table is reported but does not stop the tracker: the lookups through Target and
        // Entry check the length again and use their fallback.
        if (shortTable)
            Debug::LogError(Str(std::string(GS::kProgressShortTable) + std::string(name)));
    };
    check(!starTargets || starTargets->GetLength() < 3, "starTargets");
    check(!groupHourLimits || groupHourLimits->GetLength() < 3, "groupHourLimits");
    check(!killFamilyTargets || killFamilyTargets->GetLength() < kKillSlotCount, "killFamilyTargets");
    check(!categoryWinTargets || categoryWinTargets->GetLength() < kCategoryCount, "categoryWinTargets");
    check(!powerUpUseTargets || powerUpUseTargets->GetLength() < kCountedPowerUps, "powerUpUseTargets");
    Load();
}

// Rebuilds the saved state in memory from the preferences. The date tables are replaced rather
// than refilled, because their lengths depend on the level count and on trackedWeeks.
void ProgressTracker::Load()
{
    totalStars = ReadCount(Key(GS::kProgressStarPrefix));

    // Without a tile manager the level count is 0 and the first-win table is empty, in which case
    // RecordFirstWin reports an error for any level.
    const int32_t levels = RotatingTileManager::get_IsAvailable() && RotatingTileManager::get_Instance()
                               ? RotatingTileManager::get_Instance()->GetLevelCount()
                               : 0;
    levelFirstWin = TickArray::Create(levels);
    for (int32_t level = 0; level < levels; ++level)
        (*levelFirstWin)[level] = ReadDate(Key(GS::kProgressFirstWinPrefix, level));

    // A negative setting is treated as 0, which leaves no week slots and so turns the weeks goal
    // off in RecordWeek and RunWinChecks.
    const int32_t weeks = std::max(trackedWeeks, 0);
    weekSlots = Filled<int64_t>(weeks, 0);
    // A date is placed by its age, not by the number of its key: one read from key 0 that is a
    // week old goes into slot 1. When two dates fall into the same week, the one under the higher
    // key wins.
    for (int32_t i = 0; i < weeks; ++i)
    {
        const Ref<String> key = Key(GS::kProgressWeekPrefix, i);
        const int64_t date = ReadDate(key);
        if (date == 0)
            continue;
        const int32_t week = WeekIndex(UtcTicks(date));
        // Too old to matter: with 4 tracked weeks the slots are 0 to 3, so index 4 or more has no
        // place, and its stored date is reset so that it is not examined again at the next load.
        if (week >= weeks)
        {
            PlayerPrefs::SetString(key, Str(GS::kProgressEmptyDate));
            PlayerPrefs::Save();
        }
        else
            (*weekSlots)[week] = date;
    }

    // The manager's flag decides whether a slot is finished. A finished slot is skipped by
    // OnEnemyTypeKilled and its count no longer grows.
    for (int32_t slot = 0; slot < kKillSlotCount; ++slot)
    {
        (*killUnlocked)[slot] = AchievementManager::IsUnlocked(static_cast<int32_t>(Entry<uint32_t>(killSlotAchievement, slot, 0)));
        (*killProgress)[slot] = ReadCount(Key(GS::kProgressKillPrefix, slot));
    }
    for (int32_t c = 0; c < kCategoryCount; ++c)
        (*categoryWins)[c] = ReadCount(Key(GS::kProgressCategoryPrefix, c));
    for (int32_t k = 0; k < kCountedPowerUps; ++k)
        (*powerUpUses)[k] = ReadCount(Key(GS::kProgressPowerUpPrefix, k));
    noTowerWins = ReadCount(Key(GS::kProgressNoTowerWinsKey));
    flyersCollected = ReadCount(Key(GS::kProgressFlyersKey));
    sceneTaps = ReadCount(Key(GS::kProgressTapsKey));
}

// Gives the age of a date in weeks that start on Sunday, 0 being the current one. On a Wednesday
// sinceSunday is 3 days: a date 2 days old gives 0, one 5 days old leaves 2 days and gives 1, one
// 10 days old leaves exactly 7 and still gives 1, one 11 days old gives 2.
int32_t ProgressTracker::WeekIndex(DateTime date) const
{
    const DateTime now = DateTime::get_UtcNow();
    const TimeSpan sinceSunday = TimeSpan::FromDays(static_cast<int32_t>(now.get_DayOfWeek()));
    const TimeSpan diff = now - date;
    // Also catches dates in the future, whose difference is negative. That matters below, where a
    // negative day count must not be cast to an unsigned type.
    if (diff.get_Ticks() == 0 || diff.get_Ticks() < sinceSunday.get_Ticks())
        return 0;
    const uint64_t days = static_cast<uint64_t>((diff - sinceSunday).get_TotalDays());
    // Division rounded up: a started week counts as a whole one, so 7 days make 1 and 8 days make
    // 2.
    const uint64_t weeks = days / 7 + (days % 7 != 0 ? 1 : 0);
    return static_cast<int32_t>(std::min<uint64_t>(weeks, INT32_MAX));
}

// ---- Subscriptions ----

void ProgressTracker::OnEnable()
{
    SubscribeOrUnsubscribe(true);
}

void ProgressTracker::OnDisable()
{
    SubscribeOrUnsubscribe(false);
}

// Adds and removes through the same list of events, so that what OnEnable attaches OnDisable
// detaches. An event added here needs both directions, or its handler would remain attached, or be
// attached twice after the next enable.
void ProgressTracker::SubscribeOrUnsubscribe(bool on)
{
    const Ref<ProgressTracker> self(this);
    // When detaching, the manager is asked for only if it still exists, since this can run while
    // the scene is being taken down.
    const Ref<GameManager> game = on ? GameManager::get_Instance()
                                     : (GameManager::get_Exists() ? GameManager::get_Instance() : nullptr);
    if (IsSome(game))
    {
        using G = GameManager;
        // Two handlers share this event. They reset different fields, so neither depends on the
        // other having run first.
        Hook(on, game, &G::add_LevelBegun, &G::remove_LevelBegun, Handler::Bind<&ProgressTracker::OnLevelBegunTimers>(self));
        Hook(on, game, &G::add_LevelBegun, &G::remove_LevelBegun, Handler::Bind<&ProgressTracker::OnLevelBegunReset>(self));
        Hook(on, game, &G::add_LevelCompleted, &G::remove_LevelCompleted, Handler::Bind<&ProgressTracker::OnLevelEnded>(self));
        // An open overlay stops the clocks just as a pause does, so time spent there counts
        // neither towards the long level nor against the early window.
        Hook(on, game, &G::add_Paused, &G::remove_Paused, Handler::Bind<&ProgressTracker::PauseTimers>(self));
        Hook(on, game, &G::add_OverlayOpened, &G::remove_OverlayOpened, Handler::Bind<&ProgressTracker::PauseTimers>(self));
        Hook(on, game, &G::add_Resumed, &G::remove_Resumed, Handler::Bind<&ProgressTracker::ResumeTimers>(self));
        Hook(on, game, &G::add_OverlayClosed, &G::remove_OverlayClosed, Handler::Bind<&ProgressTracker::ResumeTimers>(self));
    }
    if (EnemyManager::get_IsAvailable())
        if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance())
            Hook(on, enemies, &EnemyManager::add_EnemyTypeKilled, &EnemyManager::remove_EnemyTypeKilled,
                 KindHandler::Bind<&ProgressTracker::OnEnemyTypeKilled>(self));
    if (LevelContentLoader::get_IsAvailable())
        if (const Ref<LevelContentLoader> flyers = LevelContentLoader::get_Instance())
            Hook(on, flyers, &LevelContentLoader::add_FlyerCollected, &LevelContentLoader::remove_FlyerCollected,
                 Handler::Bind<&ProgressTracker::OnFlyerCollected>(self));
    if (SceneObjectManager::get_IsAvailable())
        if (const Ref<SceneObjectManager> objects = SceneObjectManager::get_Instance())
            Hook(on, objects, &SceneObjectManager::add_Collected, &SceneObjectManager::remove_Collected,
                 Handler::Bind<&ProgressTracker::OnSceneObjectTapped>(self));
    if (LevelController::get_IsAvailable())
        if (const Ref<LevelController> waves = LevelController::get_Instance())
            Hook(on, waves, &LevelController::add_NextWaveCalled, &LevelController::remove_NextWaveCalled,
                 Handler::Bind<&ProgressTracker::OnNextWaveCalled>(self));
    if (ComboManager::get_IsAvailable())
        if (const Ref<ComboManager> combos = ComboManager::get_Instance())
        {
            Hook(on, combos, &ComboManager::add_ComboAchieved, &ComboManager::remove_ComboAchieved,
                 Handler::Bind<&ProgressTracker::OnComboMade>(self));
            Hook(on, combos, &ComboManager::add_ComboCompleted, &ComboManager::remove_ComboCompleted,
                 KindHandler::Bind<&ProgressTracker::OnComboSize>(self));
        }
    if (PowerUpManager::get_IsAvailable())
        if (const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance())
        {
            using P = PowerUpManager;
            const auto activated = on ? &P::AddActivatedHandler : &P::RemoveActivatedHandler;
            const auto finished = on ? &P::AddFinishedHandler : &P::RemoveFinishedHandler;
            // One handler serves both the start and the finish of this power-up, since
            // OnPowerUpToggled flips its state on each call.
            const Ref<Handler> toggle = Handler::Bind<&ProgressTracker::OnPowerUpToggled>(self);
            (powerUps.Get()->*activated)(kKillCountingPowerUp, toggle);
            (powerUps.Get()->*finished)(kKillCountingPowerUp, toggle);
            // The order must match kCountedKinds: position 2, for example, pairs CountBoostUse
            // with power-up kind 5.
            const Ref<Handler> counters[kCountedPowerUps] = {
                Handler::Bind<&ProgressTracker::CountRewindUse>(self),
                Handler::Bind<&ProgressTracker::CountPowerUp1Use>(self),
                Handler::Bind<&ProgressTracker::CountBoostUse>(self),
                Handler::Bind<&ProgressTracker::CountPowerUp3Use>(self),
                Handler::Bind<&ProgressTracker::CountPowerUp4Use>(self)};
            for (int32_t k = 0; k < kCountedPowerUps; ++k)
                (powerUps.Get()->*finished)(kCountedKinds[k], counters[k]);
        }
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            Hook(on, levels, &LevelsManager::add_LevelLeft, &LevelsManager::remove_LevelLeft,
                 Handler::Bind<&ProgressTracker::OnLevelLeft>(self));
    if (!on)
    {
        // The controllers the first LevelLeft took: a destroyed one has no handlers left to remove.
        for (int32_t i = 0; i < followedSlots->GetCount(); ++i)
            if (const Ref<TileSlotController>& slots = (*followedSlots)[i]; IsSome(slots))
                slots->remove_TowerBuiltOfKind(KindHandler::Bind<&ProgressTracker::OnTowerBuiltOfKind>(self));
    }
    else if (tilesSubscribed)
    {
        // Enabled again after a pause in listening: OnLevelLeft will not collect the controllers a
        // second time, so the remembered ones get their handlers back here.
        for (int32_t i = 0; i < followedSlots->GetCount(); ++i)
            if (const Ref<TileSlotController>& slots = (*followedSlots)[i]; IsSome(slots))
                slots->add_TowerBuiltOfKind(KindHandler::Bind<&ProgressTracker::OnTowerBuiltOfKind>(self));
    }
}

// Collects the slot controllers of the current level's tiles and listens for towers built on them.
// This happens once: the flag is set before the lookups, so later calls return at once, whatever
// the first one found.
void ProgressTracker::OnLevelLeft()
{
    if (tilesSubscribed)
        return;
    tilesSubscribed = true;
    if (!RotatingTileManager::get_IsAvailable() || !LevelsManager::get_IsAvailable())
        return;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    if (!tiles || !levels)
        return;
    const Ref<TileLayout::TileArray> layout = tiles->GetLevelTiles(levels->get_LevelIndex());
    if (!layout)
        return;
    const Ref<ProgressTracker> self(this);
    for (const Ref<RotatingTile>& tile : *layout)
        if (const Ref<TileSlotController> slots = SlotControllerOf(tile))
        {
            // A controller is both hooked and remembered, because followedSlots is what
            // SubscribeOrUnsubscribe walks through to detach and reattach.
            slots->add_TowerBuiltOfKind(KindHandler::Bind<&ProgressTracker::OnTowerBuiltOfKind>(self));
            followedSlots->Add(slots);
        }
}

// ---- Level begins ----

void ProgressTracker::OnLevelBegunTimers()
{
    // Restarts both clocks and clears what depends on them, so a result from the previous level
    // cannot carry over into this one.
    const Ref<ProgressTracker> self(this);
    longLevelReached = false;
    if (longLevelTimer)
        longLevelTimer->StartCountdown(MinutesToSeconds(longLevelMinutes),
                                       Handler::Bind<&ProgressTracker::OnLongLevelReached>(self));
    earlyKills = 0;
    earlyWindowOver = false;
    earlyKillDone = false;
    if (earlyWindowTimer)
        earlyWindowTimer->StartCountdown(MinutesToSeconds(earlyWindowMinutes),
                                         Handler::Bind<&ProgressTracker::OnEarlyWindowOver>(self));
}

void ProgressTracker::OnLevelBegunReset()
{
    towersBuilt = 0;
    for (uint32_t& count : *towersPerCategory)
        count = 0;
    // The done flags spare repeated Unlock calls within one level. Clearing them lets a goal be
    // asked for again in the next, where the manager's stored flag stops it.
    tapDone = combosDone = comboSizeDone = earlyCallsDone = powerUpActive = false;
    powerUpKillsADone = powerUpKillsBDone = false;
    combosThisLevel = 0;
    earlyWaveCalls = 0;
}

// ---- During play ----

void ProgressTracker::PauseTimers()
{
    if (longLevelTimer)
        longLevelTimer->Pause();
    if (earlyWindowTimer)
        earlyWindowTimer->Pause();
}

void ProgressTracker::ResumeTimers()
{
    if (longLevelTimer)
        longLevelTimer->Resume();
    if (earlyWindowTimer)
        earlyWindowTimer->Resume();
}

// Feeds one kill to three separate goals. The power-up and early-window counts come before the
// type check, so a kill with an unknown type still counts for them and is left out of the family
// counts alone.
void ProgressTracker::OnEnemyTypeKilled(int32_t enemyType)
{
    if (powerUpActive)
    {
        ++powerUpKills;
        if (int64_t(powerUpKills) >= powerUpKillTargetA && !powerUpKillsADone)
        {
            Unlock(kPowerUpKillsAAchievement);
            powerUpKillsADone = true;
        }
        if (int64_t(powerUpKills) >= powerUpKillTargetB && !powerUpKillsBDone)
        {
            Unlock(kPowerUpKillsBAchievement);
            powerUpKillsBDone = true;
        }
    }
    if (!earlyWindowOver)
    {
        ++earlyKills;
        CheckEarlyKills();
    }
    if (enemyType < 0 || enemyType >= kEnemyTypeCount || enemyType >= enemyTypeFamily->GetLength())
    {
        Debug::LogError(Str(std::string(GS::kProgressBadEnemyType) + std::to_string(enemyType)));
        return;
    }
    const int32_t family = (*enemyTypeFamily)[enemyType];
    // Types without a family, marked -1, have no kill slots.
    if (family == -1)
        return;
    // The tiers count side by side, not one after another. Type 16 is family 2 and raises slots 2,
    // 16 and 30 together. With the default targets, the 25th kill completes slot 2 while slot 16
    // also stands at 25 and needs 75 more.
    for (int32_t tier = 0; tier < kTiers; ++tier)
    {
        const int32_t slot = family + kFamilyCount * tier;
        if (slot < 0 || slot >= kKillSlotCount || (*killUnlocked)[slot])
            continue;
        // Kept in memory for now; OnLevelEnded writes the kill counts to the preferences.
        ++(*killProgress)[slot];
        if (int64_t((*killProgress)[slot]) >= Target(killFamilyTargets, slot))
        {
            Unlock(Entry<uint32_t>(killSlotAchievement, slot, UINT32_MAX));
            (*killUnlocked)[slot] = true;
        }
    }
}

// Called for each kill inside the early window and once more from RunWinChecks when a win comes
// before the window closes. The done flag keeps further kills from asking again.
void ProgressTracker::CheckEarlyKills()
{
    if (!earlyWindowOver && int64_t(earlyKills) >= earlyKillTarget && !earlyKillDone)
    {
        earlyKillDone = true;
        Unlock(kEarlyKillAchievement);
    }
}

void ProgressTracker::OnFlyerCollected()
{
    ++flyersCollected;
    // Written at every flyer rather than at the level's end. Once the target is passed, each
    // further flyer asks for the unlock again and the manager declines it.
    StoreCount(Key(GS::kProgressFlyersKey), flyersCollected);
    if (int64_t(flyersCollected) >= flyerTarget)
        Unlock(kFlyerAchievement);
}

void ProgressTracker::OnSceneObjectTapped()
{
    ++sceneTaps;
    if (sceneTaps % kTapStoreEvery == 0)
        StoreCount(Key(GS::kProgressTapsKey), sceneTaps);
    if (int64_t(sceneTaps) >= tapTarget && !tapDone)
    {
        // The target need not be a multiple of three: with a target of 50, the write above last
        // happened at 48, so the exact count is stored here before the unlock.
        StoreCount(Key(GS::kProgressTapsKey), sceneTaps);
        tapDone = true;
        Unlock(kTapAchievement);
    }
}

void ProgressTracker::OnNextWaveCalled()
{
    // Compared with the level's wave count in RunWinChecks, so the calls matter only if the level
    // is won.
    ++earlyWaveCalls;
}

void ProgressTracker::OnComboMade()
{
    ++combosThisLevel;
}

void ProgressTracker::OnComboSize(int32_t size)
{
    if (size >= comboSizeTarget && !comboSizeDone)
    {
        comboSizeDone = true;
        Unlock(kComboSizeAchievement);
    }
}

// Relies on starts and finishes alternating: the first call opens the count and the next closes
// it. Clearing powerUpKills on closing means that the kill targets have to be met within a single
// activation.
void ProgressTracker::OnPowerUpToggled()
{
    powerUpActive = !powerUpActive;
    if (!powerUpActive)
        powerUpKills = 0;
}

// Takes the position in kCountedKinds, not the power-up kind itself: kind 5 belongs to counter 2.
// The new count is stored at the level's end.
void ProgressTracker::CountPowerUpUse(int32_t counter)
{
    ++(*powerUpUses)[counter];
}

void ProgressTracker::OnTowerBuiltOfKind(int32_t kind)
{
    // Counted before the kind is checked, so even a tower of unknown kind rules out a win without
    // towers.
    ++towersBuilt;
    if (kind < 0 || kind >= kTowerKindCount || kind >= towerKindCategory->GetLength())
    {
        Debug::LogError(Str(std::string(GS::kProgressBadTowerKind) + std::to_string(kind)));
        return;
    }
    const int32_t category = (*towerKindCategory)[kind];
    if (category >= 0 && category < kCategoryCount)
        ++(*towersPerCategory)[category];
}

// ---- Level ends ----

void ProgressTracker::OnLevelEnded()
{
    // Missing managers give a neutral result: no level becomes index -1, which the recording steps
    // test for, and no lives controller means 0 lives, which counts as a loss.
    const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
    const int32_t levelIndex = levels ? levels->get_LevelIndex() : -1;
    const Ref<LivesController> lives = LivesController::get_IsAvailable() ? LivesController::get_Instance() : nullptr;
    const int32_t livesLeft = lives ? lives->get_Lives() : 0;
    const bool won = livesLeft > 0;

    if (won)
    {
        RecordStars(levelIndex, livesLeft);
        RecordFirstWin(levelIndex);
    }
    // Not tied to winning: a lost level also marks the current week as played.
    RecordWeek();
    // Stopped before the win checks, which read longLevelReached as it stood when the level ended.
    if (longLevelTimer)
        longLevelTimer->Stop();
    for (int32_t slot = 0; slot < kKillSlotCount; ++slot)
        StoreCount(Key(GS::kProgressKillPrefix, slot), (*killProgress)[slot]);
    RecordCategories(levelIndex);
    for (int32_t k = 0; k < kCountedPowerUps; ++k)
        StoreCount(Key(GS::kProgressPowerUpPrefix, k), (*powerUpUses)[k]);
    if (won && towersBuilt == 0)
    {
        ++noTowerWins;
        StoreCount(Key(GS::kProgressNoTowerWinsKey), noTowerWins);
    }
    // Saved before the win checks, so the recorded progress is on disk before any unlock is passed
    // to outside services.
    PlayerPrefs::Save();
    if (won)
        RunWinChecks(levelIndex);
}

void ProgressTracker::RecordStars(int32_t levelIndex, int32_t livesLeft)
{
    if (levelIndex < 0)
        return;  // no level: the first win says so
    // A level index of 0 or more came from the levels manager in OnLevelEnded, so its instance can
    // be used here without another test.
    const int32_t starting = LevelsManager::get_Instance()->GetStartingLives();
    // Also guards the division below against a zero divisor.
    if (starting <= 0)
    {
        Debug::LogError(Str(std::string(GS::kProgressNoStartingLives) + std::to_string(starting)));
        return;
    }
    const float ratio = static_cast<float>(livesLeft) / static_cast<float>(starting);
    // With 20 starting lives, 20 left give 3 stars, 10 to 19 give 2 and 1 to 9 give 1. Comparing
    // with 1.0f is exact here, because dividing a number by itself yields exactly 1.
    const int32_t stars = ratio == 1.0f ? 3 : (ratio < 0.5f ? 1 : 2);
    const Ref<String> key = Key(GS::kProgressStarPrefix, levelIndex);
    const int32_t previous = PlayerPrefs::GetInt(key, 0);
    if (stars <= previous)
        return;
    // Only the improvement is added: going from 1 star to 3 on a level raises the total by 2, so
    // replays cannot count the same stars twice.
    totalStars += static_cast<uint32_t>(stars - previous);
    PlayerPrefs::SetInt(key, stars);
    StoreCount(Key(GS::kProgressStarPrefix), totalStars);
    PlayerPrefs::Save();
}

void ProgressTracker::RecordFirstWin(int32_t levelIndex)
{
    if (levelIndex < 0 || levelIndex >= levelFirstWin->GetLength())
    {
        Debug::LogError(Str(std::string(GS::kProgressNoLevelEntry) + std::to_string(levelIndex)));
        return;
    }
    // A reference into the table, so the assignment below also updates the copy in memory that
    // CheckGroupSprint reads later in the same level end. A date already present is kept, and
    // replays store the same value again.
    int64_t& date = (*levelFirstWin)[levelIndex];
    if (date == 0)
        date = DateTime::get_UtcNow().get_Ticks();
    StoreDate(Key(GS::kProgressFirstWinPrefix, levelIndex), date);
}

void ProgressTracker::RecordWeek()
{
    // The first level finished in a week sets its date; later ones leave it alone.
    if (weekSlots->GetLength() == 0 || (*weekSlots)[0] != 0)
        return;
    (*weekSlots)[0] = DateTime::get_UtcNow().get_Ticks();
    StoreDate(Key(GS::kProgressWeekPrefix, 0), (*weekSlots)[0]);
}

// Counts two kinds of restricted building, told apart by how many categories have no towers. With
// five categories, {2, 1, 3, 0, 1} on level 4 raises category 3, the single absent one, and {0, 4,
// 0, 0, 0} on level 0 raises category 1, the single one used. A level without any towers matches
// neither case.
void ProgressTracker::RecordCategories(int32_t levelIndex)
{
    int32_t unused = 0;
    for (const uint32_t count : *towersPerCategory)
        unused += count == 0 ? 1 : 0;
    if (unused == 1)
    {
        if ((*towersPerCategory)[kAbsentCategory] == 0 && levelIndex != 0)
            ++(*categoryWins)[kAbsentCategory];
    }
    else if (unused == kCategoryCount - 1)
    {
        for (int32_t c = 0; c < kCategoryCount; ++c)
            if ((*towersPerCategory)[c] != 0 && levelIndex == 0 && c != kNeverAloneCategory)
                ++(*categoryWins)[c];
    }
    for (int32_t c = 0; c < kCategoryCount; ++c)
        StoreCount(Key(GS::kProgressCategoryPrefix, c), (*categoryWins)[c]);
}

void ProgressTracker::RunWinChecks(int32_t levelIndex)
{
    // Only the first star target reached, in the order A, B, C.
    for (int32_t i = 0; i < 3; ++i)
        if (int64_t(totalStars) >= Target(starTargets, i))
        {
            // Because the search stops at the first match, the targets have to run from high to
            // low. With 60, 30 and 10 and a total of 35 stars, A fails and B matches, so
            // achievement 1 is unlocked.
            Unlock(kStarAchievement + i);
            break;
        }
    CheckGroupSprint(levelIndex);
    // The length test is needed because all_of is true for an empty range, which would hand out
    // the achievement when no weeks are tracked.
    if (weekSlots->GetLength() > 0 && std::all_of(weekSlots->begin(), weekSlots->end(), [](int64_t d) { return d != 0; }))
        Unlock(kWeeksAchievement);
    if (longLevelReached)
        Unlock(kLongLevelAchievement);
    // The fallback UINT32_MAX makes a missing achievement entry end in the manager's error instead
    // of unlocking a wrong achievement.
    for (int32_t c = 0; c < kCategoryCount; ++c)
        if (int64_t((*categoryWins)[c]) >= Target(categoryWinTargets, c))
            Unlock(Entry<uint32_t>(categoryAchievement, c, UINT32_MAX));
    for (int32_t k = 0; k < kCountedPowerUps; ++k)
        if (int64_t((*powerUpUses)[k]) >= Target(powerUpUseTargets, k))
            Unlock(Entry<uint32_t>(powerUpUseAchievement, k, UINT32_MAX));
    if (int64_t(noTowerWins) >= noTowerWinTarget)
        Unlock(kNoTowerAchievement);
    const Ref<GameManager> game = GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
    const Ref<RewardGiver> rewards = game ? game->GetRewardGiver() : nullptr;
    if (IsSome(rewards) && rewards->TotalReward() >= levelRewardTarget)
        Unlock(kRewardAchievement);
    // Combos are counted as they happen but judged here, so reaching the target in a lost level
    // brings nothing.
    if (int64_t(combosThisLevel) >= combosPerLevelTarget && !combosDone)
    {
        combosDone = true;
        Unlock(kCombosAchievement);
    }
    const Ref<LevelController> waves = LevelController::get_IsAvailable() ? LevelController::get_Instance() : nullptr;
    // The player must have called at least as many waves early as the level has: with 10 waves, 9
    // calls are not enough.
    if (waves && int64_t(earlyWaveCalls) >= waves->WaveCount() && !earlyCallsDone)
    {
        earlyCallsDone = true;
        Unlock(kEarlyCallsAchievement);
    }
    if (!earlyWindowOver)
    {
        if (earlyWindowTimer)
            earlyWindowTimer->Stop();
        CheckEarlyKills();
    }
}

// Unlocks a group's achievement when all four of its levels were first won within the hour limit,
// counted back from now. Level 5 belongs to group 1, so levels 4 to 7 are examined and achievement
// 4 is the prize. It has to run after RecordFirstWin, or the level just won could still lack its
// date.
void ProgressTracker::CheckGroupSprint(int32_t levelIndex)
{
    if (levelIndex < 0)
        return;
    const int32_t group = levelIndex / kLevelsPerGroup;
    // With three groups of four levels, level 12 and beyond end here.
    if (group >= kSprintGroups)
        return;
    // The three limits belong to groups 0, 1 and 2; the later groups have no challenge.
    const int64_t limit = Target(groupHourLimits, group);
    // Read once, so all four levels are measured against the same moment.
    const DateTime now = DateTime::get_UtcNow();
    int32_t inTime = 0;
    for (int32_t level = group * kLevelsPerGroup; level < (group + 1) * kLevelsPerGroup; ++level)
    {
        const int64_t date = Entry<int64_t>(levelFirstWin, level, 0);
        // The age is compared with its fraction: under a limit of 24, a first win 24.5 hours ago
        // is too old. A date of 0 means not yet won and must be tested separately.
        if (date != 0 && (now - UtcTicks(date)).get_TotalHours() <= static_cast<double>(limit))
            ++inTime;
    }
    if (inTime == kLevelsPerGroup)
        Unlock(kSprintAchievement + group);
}

} // namespace Game
