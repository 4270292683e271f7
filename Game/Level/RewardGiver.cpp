/*
 * Turns the rewards JSON text into coins for a won level. Start loads the text, ParseRewards fills
 * three fresh tables through the shared ReadRewardTable, and GrantRewards asks each table for its
 * amount, stores the amounts and pays their sum to the shop screen. Each table is searched by
 * level or combo kind and falls back to its default. Lives, held coins and combo counts are read
 * from their managers when a reward is computed, so the moment of the call matters. Before a
 * successful load the tables are empty with zero defaults, and a grant pays nothing.
 */
#include "Game/Level/RewardGiver.h"

#include "Game/Board/ComboManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"

#include "Platform/Managed/Cast.h"

#include <cmath>
#include <limits>

namespace Game {

using managed::Ref;
using JsonNumbers::Field;
using JsonNumbers::Item;
namespace Keys = GameStrings;

namespace {

int32_t RewardLevel()
{
    // Without a levels manager the level counts as 0, so lookups use the entry for level 0 or the
    // default.
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    return levels ? levels->get_LevelIndex() : 0;
}

// Products of data and counts stay within int32 instead of wrapping.
int32_t SaturatedReward(int64_t value)
{
    // A product such as 3,000,000,000 becomes 2,147,483,647 here; a plain cast would change its
    // value.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// TruncatedReward toward zero; a product beyond int32 (or NaN) is pinned rather than converted.
int32_t TruncatedReward(float value)
{
    // This test has to come first: comparisons with NaN are false, so it would slip past both
    // range checks and into the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The bound is 2^31 with >= because a float cannot hold 2,147,483,647 exactly. The next
    // smaller float is 2,147,483,520, which still fits the cast.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The entries list of a table: absent, the table keeps its default only.
bool RewardEntries(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& table, const std::string& path,
             Ref<managed::ArrayList>& list)
{
    // A null list together with a true result means "no entries"; ReadRewardTable skips its loop
    // on it.
    list = nullptr;
    if (!JsonNumbers::Reader::Has(table, Keys::kRewardsKeyEntries))
        return true;
    // Once the key is present it has to read as a list: a refusal fails the whole table instead of
    // falling back to the default.
    return reader.List(table, Keys::kRewardsKeyEntries, path, list);
}

// One table of the rewards: its defaults (readDefaults), then each entry of its optional list (readEntry, given the
// entry's table and path). False at the first refusal, which the reader has logged.
template <class ReadDefaults, class ReadEntry>
bool ReadRewardTable(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& rewards, std::string_view key,
                     const std::string& rootPath, ReadDefaults readDefaults, ReadEntry readEntry)
{
    Ref<managed::Hashtable> table;
    // No Has check comes before this read, unlike for the entries list, so whatever the reader
    // refuses here ends the whole read.
    if (!reader.Table(rewards, key, rootPath, table))
        return false;
    const std::string path = Field(rootPath, key);
    Ref<managed::ArrayList> list;
    // Defaults may already be written to the output when a later step fails, so callers pass a
    // table they can throw away.
    if (!readDefaults(table, path) || !RewardEntries(reader, table, path, list))
        return false;
    const std::string entriesPath = Field(path, Keys::kRewardsKeyEntries);
    // The null test sits in the loop condition, so an absent list and an empty list both end as
    // success with no entries.
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
    {
        // The index goes into the path, so an error can point at the one entry that failed.
        const std::string entryPath = Item(entriesPath, i);
        Ref<managed::Hashtable> entry;
        if (!reader.Table(list->GetItem(i), entryPath, entry) || !readEntry(entry, entryPath))
            return false;
    }
    return true;
}

bool ReadLevelRewards(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& rewards, const std::string& rootPath,
                      RewardCalculator& out)
{
    return ReadRewardTable(
        reader, rewards, Keys::kRewardsKeyLevelTable, rootPath,
        [&](const Ref<managed::Hashtable>& table, const std::string& path) {
            return reader.Int(table, Keys::kRewardsKeyDefault, path, out.defaultValue);
        },
        [&](const Ref<managed::Hashtable>& entry, const std::string& path) {
            int32_t level = 0;
            int32_t value = 0;
            // Both numbers are read before Add, so a half-read entry never reaches the table.
            if (!reader.Int(entry, Keys::kRewardsKeyLevel, path, level) ||
                !reader.Int(entry, Keys::kRewardsKeyValue, path, value))
                return false;
            out.Add(level, value);
            return true;
        });
}

bool ReadSavingsRewards(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& rewards,
                        const std::string& rootPath, CoinsReward& out)
{
    return ReadRewardTable(
        reader, rewards, Keys::kRewardsKeySavingsTable, rootPath,
        [&](const Ref<managed::Hashtable>& table, const std::string& path) {
            // The cap and the multiplier are both needed as defaults, since GetCap and
            // GetMultiplier fall back separately.
            return reader.Int(table, Keys::kRewardsKeyDefaultCap, path, out.defaultCap) &&
                   reader.Float(table, Keys::kRewardsKeyMult, path, out.defaultMultiplier);
        },
        [&](const Ref<managed::Hashtable>& entry, const std::string& path) {
            int32_t level = 0;
            int32_t cap = 0;
            float multiplier = 0.0f;
            // The three reads stop at the first refusal, and AddLevel runs only when all of them
            // succeeded.
            if (!reader.Int(entry, Keys::kRewardsKeyLevel, path, level) ||
                !reader.Int(entry, Keys::kRewardsKeyCap, path, cap) ||
                !reader.Float(entry, Keys::kRewardsKeyMult, path, multiplier))
                return false;
            out.AddLevel(level, cap, multiplier);
            return true;
        });
}

bool ReadComboRewards(JsonNumbers::Reader& reader, const Ref<managed::Hashtable>& rewards, const std::string& rootPath,
                      ComboReward& out)
{
    return ReadRewardTable(
        reader, rewards, Keys::kRewardsKeyComboTable, rootPath,
        [&](const Ref<managed::Hashtable>& table, const std::string& path) {
            return reader.Int(table, Keys::kRewardsKeyDefault, path, out.defaultValue);
        },
        [&](const Ref<managed::Hashtable>& entry, const std::string& path) {
            int32_t kind = 0;
            int32_t value = 0;
            // Same rule as for the level table: an entry is added whole or the read fails.
            if (!reader.Int(entry, Keys::kRewardsKeyKind, path, kind) ||
                !reader.Int(entry, Keys::kRewardsKeyValue, path, value))
                return false;
            out.AddType(kind, value);
            return true;
        });
}

} // namespace

// ---- Level reward table ----

RewardCalculator::RewardCalculator()
{
    // The lookups dereference the list without a null test, so it has to exist from construction
    // on.
    entries = managed::New<EntryList>();
}

// Duplicates are not rejected here. GetValue stops at the first match, so after adding (3, 10) and
// then (3, 20), level 3 still gives 10.
void RewardCalculator::Add(int32_t level, int32_t value)
{
    const Ref<LevelReward> entry = managed::New<LevelReward>();
    entry->level = level;
    entry->value = value;
    entries->Add(entry);
}

// A linear search in the order of adding, which passes over null entries.
int32_t RewardCalculator::GetValue(int32_t level) const
{
    for (const Ref<LevelReward>& entry : *entries)
        if (entry && entry->level == level)
            return entry->value;
    return defaultValue;
}

int32_t RewardCalculator::GetValueForCurrentLevel() const
{
    return GetValue(RewardLevel());
}

// With a value of 50 for the level and 3 lives left this gives 150. Without a lives controller the
// lives count as 0, and so does the reward. The product is formed in 64 bits and then clamped.
int32_t RewardCalculator::ComputeLevelReward() const
{
    const Ref<LivesController> lives = LivesController::get_Instance();
    const int32_t left = lives ? lives->get_Lives() : 0;
    return SaturatedReward(static_cast<int64_t>(GetValueForCurrentLevel()) * left);
}

// ---- Savings reward table ----

CoinsReward::CoinsReward()
{
    entries = managed::New<EntryList>();
}

void CoinsReward::AddLevel(int32_t level, int32_t cap, float multiplier)
{
    const Ref<CoinsRewardOnLevel> entry = managed::New<CoinsRewardOnLevel>();
    entry->level = level;
    entry->cap = cap;
    entry->multiplier = multiplier;
    entries->Add(entry);
}

// The cap of the current level; Compute uses this form.
int32_t CoinsReward::GetCap() const
{
    return GetCap(RewardLevel());
}

// The first entry of the level decides, else the default cap.
int32_t CoinsReward::GetCap(int32_t level) const
{
    for (const Ref<CoinsRewardOnLevel>& entry : *entries)
        if (entry && entry->level == level)
            return entry->cap;
    return defaultCap;
}

// Searches the same entries as GetCap, so for one level the cap and the multiplier come from the
// same first match.
float CoinsReward::GetMultiplier() const
{
    const int32_t level = RewardLevel();
    for (const Ref<CoinsRewardOnLevel>& entry : *entries)
        if (entry && entry->level == level)
            return entry->multiplier;
    return defaultMultiplier;
}

// With 250 coins held, a multiplier of 0.5 and a cap of 100, the share is 125 and the result 100;
// with a cap of 200 it is 125. The product is a float, so held amounts above 16,777,216 may be
// rounded before the multiplication.
int32_t CoinsReward::Compute() const
{
    // A local reference, as the method is const: a counter found through the HUD is not kept, and
    // the next call looks it up again. Without any counter the coins held count as 0.
    Ref<CoinsCounter> counter = coinsCounter;
    if (!counter)
        if (const Ref<HudReferences> hud = HudReferences::get_Instance())
            counter = hud->GetCoinsCounter();
    const int32_t held = counter ? counter->GetCoins() : 0;
    const int32_t share = TruncatedReward(static_cast<float>(held) * GetMultiplier());
    const int32_t cap = GetCap();
    return share < cap ? share : cap;
}

// ---- Combo reward table ----

ComboReward::ComboReward()
{
    entries = managed::New<EntryList>();
}

// As in the other tables a repeated kind is stored but has no effect, because the search ends at
// the first match.
void ComboReward::AddType(int32_t kind, int32_t value)
{
    const Ref<ComboType> entry = managed::New<ComboType>();
    entry->kind = kind;
    entry->value = value;
    entries->Add(entry);
}

// A kind without an entry is still paid, at the default value.
int32_t ComboReward::GetValue(int32_t kind) const
{
    for (const Ref<ComboType>& entry : *entries)
        if (entry && entry->kind == kind)
            return entry->value;
    return defaultValue;
}

// With 4 combos of a kind worth 5 and 1 combo of a kind left to a default of 2, the sum is 4 * 5 +
// 1 * 2 = 22.
int32_t ComboReward::Compute() const
{
    const Ref<ComboManager> combos = ComboManager::get_Instance();
    // The counts live in the manager, so without one there is nothing to pay.
    if (!combos)
        return 0;
    int64_t sum = 0;
    for (const auto& entry : *combos->GetComboCounts())
    {
        int32_t kind = 0;
        // A key that is no decimal kind names no combo of the table.
        if (!JsonNumbers::ToInt(entry.key, kind))
            continue;
        // Each product is formed in 64 bits, and the clamp comes once, after the loop, on the
        // whole sum.
        sum += static_cast<int64_t>(entry.value) * GetValue(kind);
    }
    return SaturatedReward(sum);
}

// ---- Reward giver ----

RewardGiver::RewardGiver()
{
    // The tables exist from construction, because GrantRewards and the two lookups dereference
    // them without a test.
    levelRewards = managed::New<RewardCalculator>();
    coinsRewards = managed::New<CoinsReward>();
    comboRewards = managed::New<ComboReward>();
}

void RewardGiver::Start()
{
    LoadRewards();
    // Without a HUD at this point shopScreen stays as it was, and GrantRewards looks again.
    if (const Ref<HudReferences> hud = HudReferences::get_Instance())
        shopScreen = hud->GetShopScreen();
}

void RewardGiver::LoadRewards()
{
    const std::string assetName(GameStrings::kRewardsResource);
    Ref<VelmoEngine::TextAsset> asset = rewardsText;
    // The resource is loaded only when no text was assigned in the scene. A resource of another
    // type ends as null through the cast and is reported below as having no text.
    if (!asset)
        asset = managed::As<VelmoEngine::TextAsset>(
            VelmoEngine::Resources::Load(managed::String::FromUtf8(GameStrings::kRewardsResource)));
    const Ref<managed::String> text = asset ? asset->get_text() : nullptr;
    // A missing text is logged and leaves the current tables in use.
    if (!text)
    {
        std::string message = assetName;
        message += ": ";
        message += GameStrings::kRewardsNoText;
        VelmoEngine::Debug::LogError(message);
        return;
    }
    ParseRewards(text->ToUtf8(), assetName);
}

bool RewardGiver::ParseRewards(const std::string& text, const std::string& assetName)
{
    std::string error;
    JsonNumbers::Reader reader(assetName, error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> rootTable;
    Ref<managed::Hashtable> rewards;
    const std::string rootPath(GameStrings::kRewardsKeyRoot);
    // Fresh tables, kept only when the whole text has been read: bad input leaves the previous ones.
    const Ref<RewardCalculator> level = managed::New<RewardCalculator>();
    const Ref<CoinsReward> savings = managed::New<CoinsReward>();
    // The counter belongs to the table object that is about to replace the old one, so it has to
    // be set on each fresh table.
    if (const Ref<HudReferences> hud = HudReferences::get_Instance())
        savings->coinsCounter = hud->GetCoinsCounter();
    const Ref<ComboReward> combo = managed::New<ComboReward>();
    // The chain stops at the first failure, and each step needs what the one before it produced:
    // the root object, its table, the rewards table, then the three reward tables.
    const bool read = reader.Parse(text, root) && reader.Table(root, {}, rootTable) &&
                      reader.Table(rootTable, GameStrings::kRewardsKeyRoot, {}, rewards) &&
                      ReadLevelRewards(reader, rewards, rootPath, *level) &&
                      ReadSavingsRewards(reader, rewards, rootPath, *savings) &&
                      ReadComboRewards(reader, rewards, rootPath, *combo);
    if (!read)
    {
        VelmoEngine::Debug::LogError(error);
        return false;
    }
    // The three tables change together, so a grant never mixes values from two texts.
    levelRewards = level;
    coinsRewards = savings;
    comboRewards = combo;
    return true;
}

// Computes and pays in one go, so every call pays again: call it once per won level, while the
// lives, coins and combo counts are still those of that level. The parts stay in their fields for
// the getters. Parts of 150, 100 and 22 pay 272.
void RewardGiver::GrantRewards()
{
    levelReward = levelRewards->ComputeLevelReward();
    coinsReward = coinsRewards->Compute();
    comboReward = comboRewards->Compute();
    // The cast on the first term makes the whole left-to-right sum 64-bit; three large int32 parts
    // could otherwise overflow before the clamp.
    totalReward = SaturatedReward(static_cast<int64_t>(comboReward) + levelReward + coinsReward);
    if (!shopScreen)
        if (const Ref<HudReferences> hud = HudReferences::get_Instance())
            shopScreen = hud->GetShopScreen();
    // Comes before the shop test, so a reward of nothing gives no warning about a missing shop.
    if (totalReward == 0)
        return;
    // The coins are not paid in this case, but the computed fields keep their values and the
    // warning carries the total.
    if (!shopScreen)
    {
        std::string message(GameStrings::kRewardsResource);
        message += ": ";
        message += GameStrings::kRewardsNoShop;
        message += std::to_string(totalReward);
        VelmoEngine::Debug::LogWarning(message);
        return;
    }
    shopScreen->AddCoins(totalReward);
}

int32_t RewardGiver::GetLevelReward(int32_t level) const
{
    return levelRewards->GetValue(level);
}

int32_t RewardGiver::GetComboCoins(int32_t kind) const
{
    return comboRewards->GetValue(kind);
}

} // namespace Game
