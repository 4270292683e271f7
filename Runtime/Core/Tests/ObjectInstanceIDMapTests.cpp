#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"

namespace
{
Object* Fake(uintptr_t value) { return reinterpret_cast<Object*>(value * 16); }
}

TEST(ObjectInstanceIDMap, JenkinsHash)
{
    EXPECT_EQ(InstanceIDMap::Hash(0), 0x6b4ed927u);
    EXPECT_EQ(InstanceIDMap::Hash(1), 0xb48681b6u);
    EXPECT_EQ(InstanceIDMap::Hash(-12), 0x8a5e3b9bu);
    EXPECT_EQ(InstanceIDMap::Hash(10000), 0xf4d2674du);
}

TEST(ObjectInstanceIDMap, InsertFindEraseAndReservedKeys)
{
    InstanceIDMap map;
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_TRUE(map.Insert(-12, Fake(1)));
    EXPECT_TRUE(map.Insert(10000, Fake(2)));
    EXPECT_FALSE(map.Insert(-12, Fake(3))); // present: kept
    EXPECT_EQ(map.Find(-12), Fake(1));
    EXPECT_EQ(map.Find(10000), Fake(2));
    EXPECT_EQ(map.Find(-14), nullptr);
    EXPECT_FALSE(map.Insert(InstanceIDMap::kEmptyKey, Fake(4)));
    EXPECT_FALSE(map.Insert(InstanceIDMap::kDeletedKey, Fake(4)));
    EXPECT_EQ(map.Find(InstanceIDMap::kEmptyKey), nullptr);
    EXPECT_EQ(map.Find(InstanceIDMap::kDeletedKey), nullptr);
    EXPECT_EQ(map.Size(), 2u);

    EXPECT_TRUE(map.Erase(-12));
    EXPECT_FALSE(map.Erase(-12));
    EXPECT_FALSE(map.Erase(InstanceIDMap::kDeletedKey));
    // The erased bucket still holds the old value beside the deleted key.
    EXPECT_EQ(map.Find(InstanceIDMap::kDeletedKey), nullptr);
    EXPECT_FALSE(map.Contains(InstanceIDMap::kDeletedKey));
    EXPECT_EQ(map.Find(-12), nullptr);
    EXPECT_EQ(map.Find(10000), Fake(2));
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_TRUE(map.Insert(-12, Fake(5))); // an erased key can come back
    EXPECT_EQ(map.Find(-12), Fake(5));
}

TEST(ObjectInstanceIDMap, EraseIfValueRemovesOnlyThatValuesEntry)
{
    InstanceIDMap map;
    ASSERT_TRUE(map.Insert(2, Fake(1)));
    ASSERT_TRUE(map.Insert(4, Fake(2)));
    EXPECT_FALSE(map.EraseIfValue(2, Fake(2)));  // another object's entry stays
    EXPECT_FALSE(map.EraseIfValue(6, Fake(1)));  // absent
    EXPECT_FALSE(map.EraseIfValue(InstanceIDMap::kEmptyKey, nullptr));
    EXPECT_FALSE(map.EraseIfValue(InstanceIDMap::kDeletedKey, nullptr));
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_TRUE(map.EraseIfValue(2, Fake(1)));
    EXPECT_FALSE(map.EraseIfValue(2, Fake(1)));
    EXPECT_FALSE(map.EraseIfValue(InstanceIDMap::kDeletedKey, Fake(1))); // the bucket's old value
    EXPECT_EQ(map.Find(2), nullptr);
    EXPECT_EQ(map.Find(4), Fake(2));
    EXPECT_EQ(map.Size(), 1u);
}

TEST(ObjectInstanceIDMap, BucketCountIsAPowerOfTwoOfAtLeast32)
{
    EXPECT_EQ(InstanceIDMap(0).BucketCount(), 32u);
    EXPECT_EQ(InstanceIDMap(33).BucketCount(), 64u);
    EXPECT_EQ(InstanceIDMap(1000).BucketCount(), 1024u);
    EXPECT_EQ(InstanceIDMap(0x20000).BucketCount(), 0x20000u); // the start-up size
    EXPECT_EQ(InstanceIDMap(size_t(1) << 40).BucketCount(), 32u); // absurd: the minimum
}

TEST(ObjectInstanceIDMap, GrowsBeforeMoreThanHalfIsFilled)
{
    InstanceIDMap map(20); // rounded up to 32
    EXPECT_EQ(map.BucketCount(), 32u);
    for (SInt32 i = 1; i <= 16; ++i)
        map.Insert(i * 2, Fake(i));
    EXPECT_EQ(map.BucketCount(), 32u); // 16 of 32: not more than half
    map.Insert(34, Fake(17));
    EXPECT_EQ(map.BucketCount(), 64u); // smallest power of two whose half exceeds 17
    for (SInt32 i = 1; i <= 17; ++i)
        EXPECT_EQ(map.Find(i * 2), Fake(i));

    // Deleted entries count as filled and are dropped by the rebuild.
    InstanceIDMap churn;
    for (SInt32 i = 1; i <= 16; ++i)
        churn.Insert(i * 2, Fake(i));
    for (SInt32 i = 1; i <= 15; ++i)
        churn.Erase(i * 2);
    // The shrink check (live 1 < 32 / 5) cannot go below 32; the growth check
    // (16 filled + 1 > 16) then rebuilds at 32 without the deleted entries.
    churn.Insert(100, Fake(50));
    EXPECT_EQ(churn.BucketCount(), 32u);
    EXPECT_EQ(churn.Size(), 2u);
    EXPECT_EQ(churn.Find(32), Fake(16));
    EXPECT_EQ(churn.Find(100), Fake(50));
    // With the deleted entries gone, 14 more fill exactly half.
    for (SInt32 i = 1; i <= 14; ++i)
        churn.Insert(200 + i * 2, Fake(i));
    EXPECT_EQ(churn.BucketCount(), 32u);
    EXPECT_EQ(churn.Size(), 16u);
}

TEST(ObjectInstanceIDMap, ShrinksOnlyOnTheInsertionAfterARemoval)
{
    InstanceIDMap map(1024);
    for (SInt32 i = 1; i <= 10; ++i)
        ASSERT_TRUE(map.Insert(-10 - i * 2, Fake(i)));
    EXPECT_EQ(map.BucketCount(), 1024u); // no removal yet: the start-up size holds
    map.Erase(-12);
    EXPECT_EQ(map.BucketCount(), 1024u); // removal alone changes nothing
    map.Insert(-100, Fake(100));
    // Halved while 9 live < buckets / 5: 1024 -> 512 -> ... -> 32 (the minimum)
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_EQ(map.Size(), 10u);
    for (SInt32 i = 2; i <= 10; ++i)
        EXPECT_EQ(map.Find(-10 - i * 2), Fake(i));

    InstanceIDMap wide(1024);
    for (SInt32 i = 1; i <= 100; ++i)
        wide.Insert(i * 2, Fake(i));
    wide.Erase(2);
    wide.Insert(1000, Fake(500));
    // 99 live: 1024 (99 < 204.8) -> 512 (99 < 102.4) -> 256 (99 >= 51.2): stop.
    EXPECT_EQ(wide.BucketCount(), 256u);

    // The shrink check runs before the insertion looks for the key, so a
    // refused insertion of a present key shrinks too.
    InstanceIDMap refused(1024);
    for (SInt32 i = 1; i <= 10; ++i)
        refused.Insert(i * 2, Fake(i));
    refused.Erase(2);
    EXPECT_FALSE(refused.Insert(4, Fake(99)));
    EXPECT_EQ(refused.BucketCount(), 32u);
    EXPECT_EQ(refused.Find(4), Fake(2));
}

TEST(ObjectInstanceIDMap, ReserveShrinksThenGrowsOnceForTheBatch)
{
    InstanceIDMap map(1024);
    for (SInt32 i = 1; i <= 10; ++i)
        map.Insert(i * 2, Fake(i));
    map.Erase(2);
    map.Reserve(1000); // the pending shrink, then room for 1000 below half load
    EXPECT_EQ(map.BucketCount(), 2048u);
    for (SInt32 i = 100; i < 1091; ++i)
        ASSERT_TRUE(map.Insert(i * 2, Fake(i)));
    EXPECT_EQ(map.BucketCount(), 2048u);
    EXPECT_EQ(map.Size(), 1000u);
    EXPECT_EQ(map.Find(4), Fake(2));

    map.Reserve(10); // never below the live entries
    EXPECT_EQ(map.BucketCount(), 2048u);
    EXPECT_EQ(map.Size(), 1000u);
}

TEST(ObjectInstanceIDMap, IterationVisitsEachLiveEntryOnce)
{
    InstanceIDMap map;
    std::map<SInt32, Object*> expected;
    for (SInt32 i = 1; i <= 12; ++i)
    {
        SInt32 key = (i % 2 == 0) ? i * 2 : -10 - i * 2;
        map.Insert(key, Fake(i));
        expected[key] = Fake(i);
    }
    map.Erase(4);
    expected.erase(4);
    std::map<SInt32, Object*> seen;
    for (const InstanceIDMap::Entry& entry : map)
        EXPECT_TRUE(seen.emplace(entry.key, entry.value).second) << entry.key;
    EXPECT_EQ(seen, expected);
    InstanceIDMap empty;
    EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(ObjectInstanceIDMap, ManyKeysWithChurn)
{
    InstanceIDMap map;
    std::set<SInt32> live;
    for (SInt32 i = 1; i <= 20000; ++i)
    {
        SInt32 key = (i % 3 == 0) ? -10 - 2 * i : 2 * i;
        ASSERT_TRUE(map.Insert(key, Fake(i)));
        live.insert(key);
        if (i % 4 == 0)
        {
            SInt32 victim = *live.begin();
            ASSERT_TRUE(map.Erase(victim));
            live.erase(victim);
        }
    }
    EXPECT_EQ(map.Size(), live.size());
    for (SInt32 key : live)
        ASSERT_NE(map.Find(key), nullptr) << key;
    EXPECT_EQ(map.Find(1), nullptr);
    size_t visited = 0;
    for (const auto& entry : map)
    {
        (void)entry;
        ++visited;
    }
    EXPECT_EQ(visited, live.size());
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(2), nullptr);
}

// Checks the map against a reference map through growth, shrinking, deleted
// buckets and keys whose probes wrap past the end of the table.
TEST(ObjectInstanceIDMap, AgreesWithAReferenceMapUnderRandomOperations)
{
    // Keys whose home bucket is among the last 16 of any table of 32 to 1024
    // buckets: they collide and their probes wrap.
    std::vector<SInt32> pool;
    for (SInt32 key = 2; pool.size() < 48; key += 2)
        if ((InstanceIDMap::Hash(key) & 0x3F0u) == 0x3F0u)
            pool.push_back(key);
    for (SInt32 i = 0; i < 200; ++i)
        pool.push_back(i % 2 == 0 ? 2 * i + 1000 : -12 - 2 * i);

    std::mt19937 random(7);
    InstanceIDMap map;
    std::map<SInt32, Object*> reference;
    for (int step = 0; step < 20000; ++step)
    {
        SInt32 key = pool[random() % pool.size()];
        Object* value = Fake(static_cast<uintptr_t>(step + 1));
        // Phases that favour insertion and removal walk the table up and down.
        bool inserting = (step / 2000) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
        if (inserting)
            ASSERT_EQ(map.Insert(key, value), reference.emplace(key, value).second) << key;
        else
            ASSERT_EQ(map.Erase(key), reference.erase(key) == 1) << key;
        SInt32 probe = pool[random() % pool.size()];
        auto it = reference.find(probe);
        ASSERT_EQ(map.Find(probe), it != reference.end() ? it->second : nullptr) << probe;
        ASSERT_EQ(map.Contains(probe), it != reference.end()) << probe;
        ASSERT_EQ(map.Size(), reference.size());
    }
    for (SInt32 key : pool)
    {
        auto it = reference.find(key);
        ASSERT_EQ(map.Find(key), it != reference.end() ? it->second : nullptr) << key;
    }
    // The reserved keys are never found, whatever the buckets hold.
    EXPECT_EQ(map.Find(InstanceIDMap::kEmptyKey), nullptr);
    EXPECT_EQ(map.Find(InstanceIDMap::kDeletedKey), nullptr);
    EXPECT_FALSE(map.Contains(InstanceIDMap::kEmptyKey));
    EXPECT_FALSE(map.Contains(InstanceIDMap::kDeletedKey));
}
