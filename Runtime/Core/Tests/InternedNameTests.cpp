/*
 * Pins how interned names get, share and give up their text. A name points either at a string of
 * the global registry, which is not counted, or at a block with a reference count and a memory
 * label in front of the characters. Copies share a block, and a share scope lets equal names made
 * on its thread share one as well. The tests compare character addresses to tell shared text from
 * equal text, and read the header directly to check that count and label stay apart.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/InternedName.h"

class InternedNameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test runner's start-up normally has run the runtime
        // initialisation already; the pass runs only once either way.
        if (GetInternedNameRegistry() == nullptr)
            RuntimeInitializeAndCleanup::ExecuteInitializations();
        // Fatal in SetUp, so a test body that uses the registry does not run without one.
        ASSERT_NE(nullptr, GetInternedNameRegistry());
    }
};

TEST_F(InternedNameTest, RegistryHoldsTheSharedStrings)
{
    InternedNameRegistry* registry = GetInternedNameRegistry();
    ASSERT_EQ(2u, registry->GetCount());
    EXPECT_STREQ("", registry->GetString(0));
    EXPECT_STREQ("TextMesh", registry->GetString(1));
    // Find returns the registry's own pointer, which lets names be compared by address. The lookup
    // is case-sensitive.
    EXPECT_EQ(registry->GetString(1), registry->Find("TextMesh"));
    EXPECT_EQ(nullptr, registry->Find("textmesh"));
}

TEST_F(InternedNameTest, RegistryNamesAllocateNothing)
{
    InternedNameRegistry* registry = GetInternedNameRegistry();
    InternedName fresh;
    EXPECT_FALSE(fresh.IsOwnBlock());
    EXPECT_EQ(registry->GetString(0), fresh.c_str()); // new names are empty, not null

    InternedName textMesh("TextMesh", kMemBaseObject);
    EXPECT_FALSE(textMesh.IsOwnBlock());
    EXPECT_EQ(registry->GetString(1), textMesh.c_str());
    // A count of 0 means that the text is not counted at all, not that it is about to be freed.
    EXPECT_EQ(0u, textMesh.GetReferenceCount());

    InternedName empty("", kMemBaseObject);
    EXPECT_EQ(registry->GetString(0), empty.c_str());

    InternedName copy(textMesh);
    EXPECT_EQ(registry->GetString(1), copy.c_str());
}

TEST_F(InternedNameTest, OwnBlocksAreSharedByCopies)
{
    InternedName a("Main Camera", kMemBaseObject);
    ASSERT_TRUE(a.IsOwnBlock());
    EXPECT_STREQ("Main Camera", a.c_str());
    EXPECT_EQ(1u, a.GetReferenceCount());
    // The block: 4-byte header (count, label), characters, terminator; 16-aligned.
    const char* characters = a.c_str();
    // The block starts on a 16-byte boundary and the characters follow the 4-byte header, so their
    // address leaves a remainder of 4.
    EXPECT_EQ(4u, reinterpret_cast<uintptr_t>(characters) % 16);
    UInt32 header;
    std::memcpy(&header, characters - 4, 4);
    // The count takes the low 16 bits and the label the high 16; a fresh block has count 1.
    EXPECT_EQ(1u | UInt32(kMemBaseObject) << 16, header);

    {
        InternedName b;
        b.Copy(a);
        EXPECT_EQ(characters, b.c_str());
        EXPECT_EQ(2u, a.GetReferenceCount());
        InternedName c = b;
        EXPECT_EQ(3u, a.GetReferenceCount());
    }
    EXPECT_EQ(1u, a.GetReferenceCount());

    InternedName d("Main Camera", kMemBaseObject);
    EXPECT_NE(characters, d.c_str()); // equal texts outside the registry do not share
}

TEST_F(InternedNameTest, ShareScopeSharesEqualNamesOfItsThreadUpToTheLimit)
{
    // Declared outside the scope so that its names outlive it.
    std::vector<InternedName> kept;
    const char* thing = nullptr;
    {
        InternedNameShareScope scope;
        InternedName a("Thing", kMemBaseObject), b("Thing", kMemBaseObject);
        thing = a.c_str();
        EXPECT_EQ(thing, b.c_str());
        EXPECT_EQ(3u, a.GetReferenceCount()); // two names and the scope
        // Sharing needs both the text and the label to match.
        InternedName otherLabel("Thing", kMemTextAsset), otherText("Thin", kMemBaseObject);
        EXPECT_NE(thing, otherLabel.c_str());
        EXPECT_NE(thing, otherText.c_str());

        // Another thread's names are its own.
        const char* there = nullptr;
        // The pointer is compared but not read, since its name is gone by then. The first block is
        // still held, so its address cannot have been reused.
        std::thread([&] { InternedName c("Thing", kMemBaseObject); there = c.c_str(); }).join();
        EXPECT_NE(thing, there);

        // A nested scope shares only what it made itself, then the outer goes on.
        {
            InternedNameShareScope inner;
            InternedName c("Thing", kMemBaseObject), d("Thing", kMemBaseObject);
            EXPECT_NE(thing, c.c_str());
            EXPECT_EQ(c.c_str(), d.c_str());
        }
        InternedName e("Thing", kMemBaseObject);
        EXPECT_EQ(thing, e.c_str());

        // Up to the limit of holders; the next one makes a new block.
        EXPECT_EQ(4u, a.GetReferenceCount());
        // Four holders exist already (a, b, e and the scope), so kShareLimit more names overrun
        // the limit by four, and those four land in a second block.
        for (UInt32 i = 0; i < InternedNameShareScope::kShareLimit; ++i)
            kept.emplace_back("Thing", kMemBaseObject);
        EXPECT_EQ(InternedNameShareScope::kShareLimit, a.GetReferenceCount());
        EXPECT_NE(thing, kept.back().c_str());
        for (const InternedName& name : kept)
            EXPECT_LE(name.GetReferenceCount(), InternedNameShareScope::kShareLimit);

        // Four other names push the first out of the scope's memory.
        InternedName n1("One", kMemBaseObject), n2("Two", kMemBaseObject), n3("Three", kMemBaseObject),
            n4("Four", kMemBaseObject);
        // The scope still remembers "One", so it is shared, while "Thing" has been forgotten and
        // gets a third block.
        InternedName one("One", kMemBaseObject), late("Thing", kMemBaseObject);
        EXPECT_EQ(n1.c_str(), one.c_str());
        EXPECT_NE(kept.back().c_str(), late.c_str());
    }
    // The names keep their text when the scope has gone; a new one is an own block again.
    EXPECT_STREQ("Thing", kept.front().c_str());
    EXPECT_EQ(thing, kept.front().c_str());
    const UInt32 holders = kept.front().GetReferenceCount();
    // The last name belongs to the second block, so dropping it must not change the first block's
    // count.
    kept.pop_back();
    EXPECT_EQ(holders, kept.front().GetReferenceCount());
    InternedName after("Thing", kMemBaseObject);
    EXPECT_EQ(1u, after.GetReferenceCount());
}

TEST_F(InternedNameTest, ReleaseGivesNullAndInitRestoresEmpty)
{
    InternedName name("Player", kMemBaseObject);
    name.Release();
    EXPECT_TRUE(name.IsNull());
    EXPECT_EQ(nullptr, name.c_str());
    name.Release(); // twice is harmless
    name.Init();
    EXPECT_EQ(GetInternedNameRegistry()->GetString(0), name.c_str());
}

TEST_F(InternedNameTest, AssigningOrCopyingItselfKeepsTheText)
{
    InternedName name("Enemy Spawner", kMemBaseObject);
    // The source text lies in the block that the name is about to give up. It has to be copied
    // before the old block is released, or the read would touch freed memory.
    name.Assign(name.c_str(), kMemBaseObject);
    EXPECT_STREQ("Enemy Spawner", name.c_str());
    EXPECT_EQ(1u, name.GetReferenceCount());

    name.Copy(name);
    EXPECT_STREQ("Enemy Spawner", name.c_str());
    EXPECT_EQ(1u, name.GetReferenceCount());

    InternedName& alias = name;
    name = alias;
    EXPECT_STREQ("Enemy Spawner", name.c_str());
}

TEST_F(InternedNameTest, NullTextIsReportedAndEmpty)
{
    // Has to exist before the name is built, because the constructor does the reporting.
    LogCapture log;
    InternedName name(nullptr, kMemBaseObject);
    EXPECT_EQ(1u, log.Count());
    EXPECT_STREQ("", name.c_str());
    EXPECT_FALSE(name.IsOwnBlock());
}

TEST_F(InternedNameTest, CountSaturatesInsteadOfSpillingIntoTheLabel)
{
    InternedName original("Tree", kMemBaseObject);
    // Kept apart because the name's own pointer is null after Release.
    const char* characters = original.c_str();
    {
        // 65534 copies and the original make 65535, the largest value 16 bits can hold. Counting
        // one more would carry into the label above.
        std::vector<InternedName> copies(65534, original); // 65535 holders
        EXPECT_EQ(InternedName::kSaturatedCount, original.GetReferenceCount());
        InternedName more(original);
        EXPECT_EQ(InternedName::kSaturatedCount, original.GetReferenceCount());
        UInt32 header;
        std::memcpy(&header, characters - 4, 4);
        EXPECT_EQ(UInt32(kMemBaseObject), header >> 16); // label intact
    }
    // A saturated block is never released again: it is still readable.
    EXPECT_EQ(InternedName::kSaturatedCount, original.GetReferenceCount());
    original.Release();
    // Saturation loses track of the real number of holders, so Release leaves the block allocated.
    // It begins four bytes before the characters, which is the address to free.
    EXPECT_STREQ("Tree", characters);
    // The test frees the block itself.
    FreeWithLabel(const_cast<char*>(characters) - 4, kMemBaseObject);
}

TEST_F(InternedNameTest, CopiesAndReleasesAcrossThreads)
{
    InternedName shared("Projectile", kMemBaseObject);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared]() {
            for (int i = 0; i < 2000; ++i)
            {
                // Each pass takes and drops one reference, 8000 pairs over four threads. A lost
                // update would leave the final count off 1 or free the block early.
                InternedName copy(shared);
                ASSERT_STREQ("Projectile", copy.c_str());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still hold a copy.
    EXPECT_EQ(1u, shared.GetReferenceCount());
}
