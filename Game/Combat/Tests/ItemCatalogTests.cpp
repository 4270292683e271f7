// The item catalogue: its JSON read (numbers as strings, defaults, a bad item ending the read, a second read
// appending), unlock states in the preferences, the localised texts' bounds, the download on a file answer, and
// the bundle's own catalogue.

#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/Device/PlayerPrefs.h"
#include "Platform/Managed/Routine.h"

#include "Game/Tests/FileDownloadFake.h"
#include "Runtime/Player/WWW.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using managed::Ref;
using Game::ItemCatalog;
using VelmoEngine::PlayerPrefs;
namespace CS = Game::CombatStrings;

// Adds the quotes only and escapes nothing, so a key must not contain a quote or a backslash.
std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// One item's JSON: the required values, then the given extra pairs (already JSON) and the levels.
std::string ItemJson(int id, const std::string& unlock, const std::string& extra = "",
                     const std::string& levels = "")
{
    // The level used when the caller gives none: price 5, range 2, damage factor 1.5. The tests
    // that check level values rely on these numbers.
    const std::string level = "{" + Quoted(CS::kItemPrice) + ":\"5\"," + Quoted(CS::kItemRange) + ":\"2\"," +
                              Quoted(CS::kLevelDamageFactor) + ":\"1.5\"}";
    // Values are written as strings because the reader takes a bare number as missing. The id also
    // serves as slot and name, so ItemJson(1, "5") gives id 1, slot 1, name "Name1" and unlock
    // price 5. The damage is 10 under kind -1.
    return "{" + Quoted(CS::kItemId) + ":\"" + std::to_string(id) + "\"," + Quoted(CS::kItemPrice) + ":\"10\"," +
           Quoted(CS::kItemUnlockPrice) + ":\"" + unlock + "\"," + Quoted(CS::kItemCatalogueSlot) + ":\"" +
           std::to_string(id) + "\"," + Quoted(CS::kItemNameKey) + ":\"Name" + std::to_string(id) + "\"," +
           Quoted(CS::kItemRange) + ":\"2.5\"," + Quoted(CS::kItemFireRate) + ":\"1\"," + Quoted(CS::kItemDamage) +
           ":{" + Quoted(CS::kItemDamageKind) + ":\"-1\"," + Quoted(CS::kItemDamageAmount) + ":\"10\"}," +
           Quoted(CS::kItemLevels) + ":[" + (levels.empty() ? level : levels) + "]" + (extra.empty() ? "" : "," + extra) +
           "}";
}

// Wraps the items in the root object and its list, in the order given. That order becomes the
// entries' order, which tests rely on when they fetch an entry by index.
std::string CatalogueJson(const std::vector<std::string>& items)
{
    std::string list;
    for (const std::string& item : items)
        list += (list.empty() ? "" : ",") + item;
    return "{" + Quoted(CS::kCatalogueRoot) + ":{" + Quoted(CS::kCatalogueList) + ":[" + list + "]}}";
}

Ref<managed::String> Text(const std::string& text) { return managed::String::FromUtf8(text); }

std::string PreferenceKey(int id) { return std::string(CS::kUnlockPrefix) + std::string(ItemCatalog::ItemIdName(id)); }
// Asks with a fallback of -7, which no test stores as a state, so getting it back means the key is
// absent. A stored state of 0 or -1 would still count as stored.
bool Stored(int id) { return PlayerPrefs::GetInt(Text(PreferenceKey(id)), -7) != -7; }

class ItemCatalogTest : public Game::Tests::GameLevelTest
{
protected:
    // A catalogue that woke on the given text (as its resource).
    Ref<ItemCatalog> Catalogue(const std::string& json)
    {
        // The resource has to be in place before the component is made, because the catalogue
        // reads it as it wakes.
        SetResource(std::string(CS::kCatalogueResource), MakeTextAsset(json, std::string(CS::kCatalogueResource)));
        return Make<ItemCatalog>("ItemCatalog");
    }
};

TEST_F(ItemCatalogTest, OptionalValuesTakeTheirDefaults)
{
    // Item 0 gives a duration without its factor, which must be ignored. Item 1 gives both, plus
    // the special factor, so each default is set against a value that was read.
    const Ref<ItemCatalog> catalog = Catalogue(CatalogueJson({
        ItemJson(0, "0", Quoted(CS::kItemStatusDuration) + ":\"4\""),
        ItemJson(1, "0", Quoted(CS::kItemStatusFactor) + ":\"0.5\"," + Quoted(CS::kItemStatusDuration) + ":\"3\"," +
                             Quoted(CS::kItemSpecialKindFactor) + ":\"2\""),
    }));
    ASSERT_TRUE(catalog->IsLoaded());
    ASSERT_EQ(catalog->GetEntryCount(), 2);
    const Ref<Game::ItemCatalogEntry> plain = catalog->GetEntry(0);
    EXPECT_FLOAT_EQ(plain->statusFactor, 1.0f);
    EXPECT_FLOAT_EQ(plain->statusDuration, 0.0f) << "the duration is read only with the factor";
    EXPECT_FLOAT_EQ(plain->specialKindFactor, 1.0f);
    EXPECT_FLOAT_EQ((*plain->levels)[0]->specialKindFactor, 0.0f) << "a level's absent value is 0";
    EXPECT_FLOAT_EQ((*plain->levels)[0]->damageFactor, 1.5f);
    float damage = 0.0f;
    EXPECT_TRUE(plain->damage->TryGetValue(-1, damage));
    EXPECT_FLOAT_EQ(damage, 10.0f);
    const Ref<Game::ItemCatalogEntry> status = catalog->GetEntry(1);
    EXPECT_FLOAT_EQ(status->statusFactor, 0.5f);
    EXPECT_FLOAT_EQ(status->statusDuration, 3.0f);
    EXPECT_FLOAT_EQ(status->specialKindFactor, 2.0f);
}

TEST_F(ItemCatalogTest, ABadItemEndsTheReadKeepingTheItemsBefore)
{
    struct Case
    {
        const char* what;
        std::string bad;
    };
    // This id is itself a bare number, and the other required values are absent too.
    const std::string bareId = "{" + Quoted(CS::kItemId) + ":1}";
    // An optional value falls back to its default only when it is absent. Present but unreadable,
    // as a bare 3 or "wide", it ends the read just as a missing required value does.
    const std::vector<Case> cases = {
        {"a bare number counts as missing", ItemJson(1, "0", Quoted(CS::kItemChainCount) + ":3")},
        {"a required value missing", bareId},
        {"an optional value not a number", ItemJson(1, "0", Quoted(CS::kItemChainRadius) + ":\"wide\"")},
        {"a factor without its duration", ItemJson(1, "0", Quoted(CS::kItemStatusFactor) + ":\"0.5\"")},
        {"a level without its damage factor",
         ItemJson(1, "0", "", "{" + Quoted(CS::kItemPrice) + ":\"5\"," + Quoted(CS::kItemRange) + ":\"2\"}")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rebuilds the level for each case, so entries, resources and preferences of one do not
        // reach the next. Tearing down first keeps the calls paired with the framework's own
        // set-up before the test and tear-down after it.
        Game::Tests::GameLevelTest::TearDown();
        Game::Tests::GameLevelTest::SetUp();
        log.Clear();
        // The bad item stands between two good ones so that the count tells the outcomes apart: 1
        // means the read stopped there, 2 would mean it was skipped, and 0 that everything was
        // dropped.
        const Ref<ItemCatalog> catalog = Catalogue(CatalogueJson({ItemJson(0, "0"), c.bad, ItemJson(2, "0")}));
        EXPECT_FALSE(catalog->IsLoaded());
        EXPECT_EQ(catalog->GetEntryCount(), 1) << "the first item stays, the third is not read";
        // The number after the prefix points to the bad item, whose index and id are both 1 here.
        // Exactly one such line shows that the read gave up at the first error.
        EXPECT_EQ(log.Occurrences(std::string(CS::kCatalogueBadItem) + "1: "), 1u);
        EXPECT_TRUE(log.Contains(std::string(CS::kCatalogueResource) + ": ")) << "the error names the asset";
    }
}

TEST_F(ItemCatalogTest, NoTextOrNoJsonLeavesTheCatalogueEmptyAndItsQueriesNeutral)
{
    const Ref<ItemCatalog> missing = Make<ItemCatalog>("ItemCatalog");
    EXPECT_TRUE(log.Contains(std::string(CS::kCatalogueNoResource)));
    EXPECT_FALSE(missing->IsLoaded());
    // First a text that breaks off and is not JSON, then valid JSON without the catalogue's root.
    // Both are refused and add no entry.
    EXPECT_FALSE(missing->ReadCatalogue(Text("[1, 2")));
    EXPECT_FALSE(missing->ReadCatalogue(Text("{\"other\": {}}")));
    EXPECT_EQ(missing->GetEntryCount(), 0);
    EXPECT_EQ(missing->GetItemName(0)->ToUtf8(), "");
    EXPECT_EQ(missing->GetItemState(0), 0);
    EXPECT_EQ(missing->GetCatalogueSlot(-1), 0);
    EXPECT_FLOAT_EQ(missing->GetUnlockPrice(3), 0.0f);
}

TEST_F(ItemCatalogTest, ASecondReadAppendsASecondSet)
{
    const std::string json = CatalogueJson({ItemJson(0, "0"), ItemJson(1, "0")});
    const Ref<ItemCatalog> catalog = Catalogue(json);
    ASSERT_EQ(catalog->GetEntryCount(), 2);
    EXPECT_TRUE(catalog->ReadCatalogue(Text(json)));
    EXPECT_EQ(catalog->GetEntryCount(), 4);
    // The second set starts at index 2 with id 0, so after a second read an entry's index no
    // longer equals its id.
    EXPECT_EQ(catalog->GetEntry(2)->id, 0);
}

TEST_F(ItemCatalogTest, AFreshInstallationResolvesAndStoresTheFirstItemAndTheLockedOnes)
{
    const Ref<ItemCatalog> catalog =
        Catalogue(CatalogueJson({ItemJson(0, "0"), ItemJson(1, "5"), ItemJson(2, "0")}));
    // Items 0 and 2 both cost nothing, yet only the first comes out unlocked. Item 2 stays without
    // a state and nothing is stored for it, while item 1 is locked because its price is 5.
    EXPECT_EQ(catalog->GetItemState(0), ItemCatalog::kUnlocked);
    EXPECT_EQ(catalog->GetItemState(1), ItemCatalog::kLocked);
    EXPECT_EQ(catalog->GetItemState(2), ItemCatalog::kNoState);
    EXPECT_TRUE(Stored(0)) << "also while the first read had not added the entry yet";
    EXPECT_TRUE(Stored(1));
    EXPECT_FALSE(Stored(2));
    EXPECT_FLOAT_EQ(catalog->GetUnlockPrice(1), 5.0f);
    EXPECT_EQ(catalog->GetCatalogueSlot(2), 2);

    // A level load resolves again, with the entries' own prices.
    catalog->RefreshUnlockStates();
    EXPECT_EQ(catalog->GetItemState(1), ItemCatalog::kLocked);
    EXPECT_EQ(catalog->ResolveUnlockState(7, 0.0f), ItemCatalog::kNoState) << "an id past the entries has no price";
    EXPECT_FALSE(Stored(7));
}

TEST_F(ItemCatalogTest, AStoredStateWinsAndSetStateIgnoresIdsPastTheEntries)
{
    // Written before the catalogue is made, since states are resolved while it wakes. With a price
    // of 5 the item would otherwise come out locked.
    PlayerPrefs::SetInt(Text(PreferenceKey(1)), ItemCatalog::kUnlocked);
    const Ref<ItemCatalog> catalog = Catalogue(CatalogueJson({ItemJson(0, "0"), ItemJson(1, "5")}));
    EXPECT_EQ(catalog->GetItemState(1), ItemCatalog::kUnlocked) << "stored 1 stays 1 whatever its price";

    // A change must reach both the entry and the preferences. Id 2 below is the first one past the
    // two entries and must change neither.
    catalog->SetUnlockState(0, ItemCatalog::kLocked);
    EXPECT_EQ(catalog->GetItemState(0), ItemCatalog::kLocked);
    EXPECT_EQ(PlayerPrefs::GetInt(Text(PreferenceKey(0)), -1), ItemCatalog::kLocked);
    catalog->SetUnlockState(2, ItemCatalog::kUnlocked);
    EXPECT_FALSE(Stored(2));
    EXPECT_EQ(catalog->GetEntryCount(), 2);
}

TEST_F(ItemCatalogTest, TextsPastTheEndAreEmpty)
{
    const Ref<ItemCatalog> catalog = Catalogue(CatalogueJson({ItemJson(0, "0")}));
    // With one entry the count is 1, the first index out of range, so this catches a bound that is
    // off by one. The next two try an index far past the end and a negative one.
    EXPECT_EQ(catalog->GetItemName(catalog->GetEntryCount())->ToUtf8(), "");
    EXPECT_EQ(catalog->GetItemTip(5)->ToUtf8(), "");
    EXPECT_EQ(catalog->GetItemDescription(-1)->ToUtf8(), "");
    // The id names do not depend on the entries: id 1 has one although this catalogue holds only
    // item 0.
    EXPECT_EQ(ItemCatalog::GetItemIdName(1)->ToUtf8(), "Frost");
    EXPECT_EQ(ItemCatalog::GetItemIdName(99)->ToUtf8(), "");
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path);
    // Not fatal, as the function returns a value: a file that cannot be opened fails the test but
    // still yields an empty text.
    EXPECT_TRUE(file) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST_F(ItemCatalogTest, ACatalogueOfBareNumbersReadsNoItem)
{
    const Ref<ItemCatalog> catalog = Catalogue(ReadWhole(std::string(VELMO_TEST_FIXTURES) + "/ItemCatalogBareNumbers.json"));
    EXPECT_FALSE(catalog->IsLoaded());
    // The very first item already lacks a readable id, so unlike the bad second item above,
    // nothing is kept.
    EXPECT_EQ(catalog->GetEntryCount(), 0);
    EXPECT_TRUE(log.Contains(std::string(CS::kItemId) + ": missing"));
}

TEST_F(ItemCatalogTest, TheBundlesCatalogueReadsWhole)
{
    const Ref<ItemCatalog> catalog =
        Catalogue(ReadWhole(std::string(VELMO_TEST_FIXTURES) + "/../../../../Content/Game/ItemCatalog.json"));
    ASSERT_TRUE(catalog->IsLoaded());
    ASSERT_EQ(catalog->GetEntryCount(), 9);
    for (int32_t kind = 0; kind < 9; ++kind)
    {
        // The shipped catalogue must list its nine items in id order, so that index and id agree,
        // with two levels for each.
        EXPECT_EQ(catalog->GetEntry(kind)->id, kind);
        EXPECT_EQ(catalog->GetEntry(kind)->levels->GetCount(), 2) << kind;
    }
    EXPECT_EQ(catalog->GetItemState(0), ItemCatalog::kUnlocked);
}

class ItemCatalogDownloadTest : public ItemCatalogTest
{
protected:
    // Sends downloads to local files before the catalogue exists. The services text gives a prefix
    // and a suffix around the requested name, so "items" leads to items.txt in this test's
    // directory. The catalogue starts with one local item, the base for the counts in the test.
    void SetUp() override
    {
        ItemCatalogTest::SetUp();
        SetWWWFactory(&Game::Tests::FileDownloadFactory, nullptr);
        // The fixture's address is part of the name, so fixtures alive together in one process do
        // not share a directory.
        dir = std::filesystem::temp_directory_path() /
              ("velmo-items-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir);
        const std::string services = "{" + Quoted(CS::kCatalogueServiceKey) + ":{" +
                                     Quoted(Game::GameStrings::kServicesKeyPrefix) + ":\"file://" + dir.string() +
                                     "/\"," + Quoted(Game::GameStrings::kServicesKeySuffix) + ":\".txt\"}}";
        SetResource(std::string(Game::GameStrings::kServicesResource), MakeTextAsset(services, "services"));
        catalog = Catalogue(CatalogueJson({ItemJson(0, "0")}));
    }
    void TearDown() override
    {
        // The factory is taken out again so that later tests do not get the file-backed one.
        // Removing the directory reports through an error code, so a failure there does not throw
        // and the base tear-down still runs.
        SetWWWFactory(nullptr, nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        ItemCatalogTest::TearDown();
    }
    void RunToEnd(Ref<managed::IEnumerator> routine)
    {
        catalog->StartCoroutine(routine);
        // At most 60 frames are given; a routine that is still waiting then fails the check below
        // instead of hanging the test.
        for (int i = 0; i < 60 && !managed::As<managed::Routine>(routine)->IsFinished(); ++i)
            Step();
        EXPECT_TRUE(managed::As<managed::Routine>(routine)->IsFinished());
    }

    std::filesystem::path dir;
    Ref<ItemCatalog> catalog;
};

TEST_F(ItemCatalogDownloadTest, TheAnswerIsReadAndAFailedOneFallsBackToTheLocalText)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // download starts. Its three items join the local one, giving 4, and the failed download then
    // adds the local item again for 5.
    std::ofstream(dir / "items.txt") << CatalogueJson({ItemJson(0, "0"), ItemJson(1, "0"), ItemJson(2, "0")});
    RunToEnd(catalog->DownloadCatalogue(Text("items")));
    EXPECT_EQ(catalog->GetEntryCount(), 4) << "appended after the local read";
    RunToEnd(catalog->DownloadCatalogue(Text("absent")));
    EXPECT_EQ(catalog->GetEntryCount(), 5) << "the local text again";

    catalog->UseLocalCatalogue();
    EXPECT_TRUE(catalog->downloadAbandoned);
    EXPECT_EQ(catalog->GetEntryCount(), 6);
    // The file is still there and would bring the count to 9, and a fallback to the local text
    // would make it 7. Staying at 6 shows that neither was read.
    RunToEnd(catalog->DownloadCatalogue(Text("items")));
    EXPECT_EQ(catalog->GetEntryCount(), 6) << "an abandoned download reads nothing";
}

} // namespace
