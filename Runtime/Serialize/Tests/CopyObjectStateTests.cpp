/*
 * Checks that an object's fields survive being written to a byte array and read back, and that
 * copying between two objects works only when their layouts match. The copy tests look at the
 * destination's fields and at the recorded post-load events, which show whether the copy was
 * finished or refused. Two further tests cover the registries of renamed fields and equivalent
 * type names. Test objects and components are freed by the base fixture, while game objects are
 * deleted by the test that makes them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

using namespace pmtest;

namespace
{
class CopyObjectStateTest : public PersistentManagerTest
{
protected:
    // Creates the object through its class ID, which works only for registered classes; the
    // fixture's SetUp registers the two test classes. The cast holds because the ID is taken from
    // T itself.
    template<class T> T* Make()
    {
        return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
};
}

TEST_F(CopyObjectStateTest, WriteThenReadReproducesTheFields)
{
    TestPersistentObject* source = Make<TestPersistentObject>();
    source->m_Value = -123456;
    source->m_Reference.SetInstanceID(-42);
    dynamic_array<UInt8> bytes;
    bytes.push_back(0xFF); // emptied first
    WriteObjectToArray(*source, bytes, 0);
    // 4 bytes of m_Value and 8 of m_Reference. Had the 0xFF stayed, the size would be 13 and the
    // value would start one byte late.
    ASSERT_EQ(bytes.size(), 12u);
    SInt32 stored;
    std::memcpy(&stored, bytes.data(), 4);
    EXPECT_EQ(stored, -123456);

    TestPersistentObject* fresh = Make<TestPersistentObject>();
    LogCapture log;
    ReadObjectFromArray(*fresh, bytes, 0);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(fresh->m_Value, -123456);
    EXPECT_EQ(fresh->m_Reference.GetInstanceID(), -42);
}

TEST_F(CopyObjectStateTest, CopyTransfersStateAndPostLoadsWithMode4)
{
    TestPersistentObject* source = Make<TestPersistentObject>();
    TestPersistentObject* destination = Make<TestPersistentObject>();
    source->m_Value = 77;
    // The source refers to itself, so the check below shows that the reference is copied as it is
    // and not turned towards the destination.
    source->m_Reference.SetInstanceID(source->GetInstanceID());
    TestPersistentObject::ClearEvents();
    CopyObjectState(*source, *destination);
    EXPECT_EQ(destination->m_Value, 77);
    EXPECT_EQ(destination->m_Reference.GetInstanceID(), source->GetInstanceID());
    // Exactly one event: the destination's PostLoad. The source gets none, and the thread-side
    // step, recorded as -1, is not run.
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{destination->GetInstanceID(), 4}}));
}

TEST_F(CopyObjectStateTest, MismatchedTypesAreRefusedAndLeaveTheDestinationUnchanged)
{
    // Both classes have a 12-byte stream form, so a comparison of sizes would not tell them apart.
    TestPersistentObject* object = Make<TestPersistentObject>();
    TestPersistentComponent* component = Make<TestPersistentComponent>();
    object->m_Value = 5;
    component->m_Value = 9;
    TestPersistentObject::ClearEvents();
    {
        LogCapture log;
        CopyObjectState(*object, *component);
        EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    }
    EXPECT_EQ(component->m_Value, 9);

    // Per-instance layouts are compared field by field.
    TestPersistentObject* narrow = Make<TestPersistentObject>();
    TestPersistentObject* wide = Make<TestPersistentObject>();
    for (TestPersistentObject* o : {narrow, wide})
        o->m_PerInstanceLayout = true;
    // Both objects are of one class; the layouts differ only by m_Extra, which Transfer writes
    // when both flags are set.
    wide->m_HasExtraField = true;
    narrow->m_Value = 1;
    wide->m_Value = 2;
    wide->m_Extra = 3;
    {
        LogCapture log;
        CopyObjectState(*narrow, *wide);
        EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    }
    EXPECT_EQ(wide->m_Value, 2);
    EXPECT_EQ(wide->m_Extra, 3);
    // The events were cleared before the first refusal, so this covers both: a refused copy runs
    // no PostLoad on either object.
    EXPECT_TRUE(TestPersistentObject::TakeEvents().empty());

    // Equal per-instance layouts copy.
    narrow->m_HasExtraField = true;
    narrow->m_Extra = 30;
    LogCapture log;
    CopyObjectState(*narrow, *wide);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(wide->m_Value, 1);
    EXPECT_EQ(wide->m_Extra, 30);
}

TEST_F(CopyObjectStateTest, CopyingAComponentKeepsTheDestinationsGameObject)
{
    GameObject* ownerA = Make<GameObject>();
    GameObject* ownerB = Make<GameObject>();
    ASSERT_NE(ownerA, nullptr);
    ASSERT_NE(ownerB, nullptr);
    TestPersistentComponent* source = Make<TestPersistentComponent>();
    TestPersistentComponent* destination = Make<TestPersistentComponent>();
    source->SetGameObjectInternal(ownerA);
    destination->SetGameObjectInternal(ownerB);
    source->m_Value = 64;
    // The component's stream form begins with its game object, so a plain write and read would
    // move the destination over to ownerA.
    CopyObjectState(*source, *destination);
    EXPECT_EQ(destination->m_Value, 64);
    EXPECT_EQ(destination->GetGameObjectInstanceID(), ownerB->GetInstanceID());
    // The links are cut before the owners go, because the components live on until TearDown.
    source->SetGameObjectInternal(nullptr);
    destination->SetGameObjectInternal(nullptr);
    // Game objects are not in the live set that TearDown works from, so they are deleted here.
    DeleteObject(ownerA);
    DeleteObject(ownerB);
}

TEST(TypeNameRegistryTest, RenamedFieldsKeepEachStoredNameOnce)
{
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
    RegisterRenamedField("Camera", "m_Ortho", "orthographic");
    // Compared as strings: pointers match only where the compiler merges literals.
    const std::vector<const char*> stored = GetRenamedFieldNames("Camera", "orthographic");
    // The repeated registration adds nothing, and the stored names come back in the order they
    // were registered.
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.end()),
              (std::vector<std::string>{"is ortho graphic", "m_Ortho"}));
    // Both the type and the current field name have to match; otherwise the list is empty.
    EXPECT_TRUE(GetRenamedFieldNames("Camera", "m_Depth").empty());
    EXPECT_TRUE(GetRenamedFieldNames("Light", "orthographic").empty());
}

TEST_F(CopyObjectStateTest, TheManagerRegistersEquivalentTypeNamesInOrder)
{
    // The names were registered by the manager that SetUp creates; this test adds none itself.
    std::vector<const char*> names = GetEquivalentTypeNames("Generic Mono");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0], "GUIStyle");
    EXPECT_STREQ(names[1], "RectOffset");
    EXPECT_STREQ(names[2], "GUIStyleState");
    ASSERT_EQ(GetEquivalentTypeNames("PPtr<FileTexture>").size(), 2u);
    EXPECT_TRUE(GetEquivalentTypeNames("PPtr<Texture>").empty());
}

TEST_F(CopyObjectStateTest, ReadingPastTheArrayIsReportedAndYieldsZeros)
{
    TestPersistentObject* object = Make<TestPersistentObject>();
    object->m_Value = 5;
    object->m_Reference.SetInstanceID(-8);
    dynamic_array<UInt8> bytes;
    for (UInt8 b : {0x2A, 0x00, 0x00, 0x00})
        bytes.push_back(b);
    LogCapture log;
    ReadObjectFromArray(*object, bytes, 0);
    // The four bytes fill m_Value (0x2A is 42). The reference needs 8 more, so it reads as zero
    // instead of keeping its old -8.
    EXPECT_EQ(object->m_Value, 42);
    EXPECT_EQ(object->m_Reference.GetInstanceID(), 0);
    EXPECT_TRUE(log.Contains("Error while reading serialized data.")) << log.Console();
}
