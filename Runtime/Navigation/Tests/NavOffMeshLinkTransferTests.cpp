/*
 * Pins down how OffMeshLink is serialized, through its type tree, a write and read back through
 * bytes, and the values a new link starts with. The type tree test fixes version, field order and
 * type names, so reordering or retyping a field in the transfer code fails here. The round trip
 * relies on the defaults test: it stores values that differ from the defaults, so a field the read
 * skips shows up as a mismatch.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navlinktransfertest
{
class OffMeshLinkTransferTest : public navmoduletest::NavModuleTest
{
};

TEST_F(OffMeshLinkTransferTest, TypeTreeIsVersionTwoInTheStoredOrder)
{
    OffMeshLink& link = MakeObject<OffMeshLink>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    link.TransferTypeTree(builder);
    EXPECT_EQ(2, tree.m_Version);
    struct Field
    {
        std::string name;
        std::string type;
    };
    std::vector<Field> fields;
    // The two fields filtered out by name are not part of the order check; the rest must match
    // from first to last.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject" && child.m_Name != "m_Enabled")
            fields.push_back({child.m_Name.c_str(), child.m_Type.c_str()});
    const std::vector<Field> expected = {
        {"m_NavMeshLayer", "unsigned int"}, {"m_Start", "PPtr<Transform>"}, {"m_End", "PPtr<Transform>"},
        {"m_DtPolyRef", "unsigned int"},    {"m_CostOverride", "float"},    {"m_BiDirectional", "bool"},
        {"m_Activated", "bool"},            {"m_AutoUpdatePositions", "bool"}};
    // Must stop the test on a mismatch, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(expected.size(), fields.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, fields[i].name) << i;
        EXPECT_EQ(expected[i].type, fields[i].type) << expected[i].name;
    }
    const TypeTree* polyRef = TypeTree::FindByPath(tree, "m_DtPolyRef");
    ASSERT_NE(polyRef, nullptr);
    // Only the lowest bit is compared, so other meta flags may change freely.
    EXPECT_EQ(1u, polyRef->m_MetaFlag & 1u);
}

TEST_F(OffMeshLinkTransferTest, FieldsRoundTripAndTheRunTimeStateIsNotStored)
{
    GameObject& a = MakeGameObject("a");
    GameObject& b = MakeGameObject("b");
    OffMeshLink& link = MakeObject<OffMeshLink>();
    link.m_NavMeshLayer = 2;
    link.m_Start = &TransformOf(a);
    link.m_End = &TransformOf(b);
    link.m_DtPolyRef = 0x12345u;
    link.m_CostOverride = 7.5f;
    link.m_BiDirectional = false;
    link.m_Activated = false;
    link.m_AutoUpdatePositions = true;
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(link);

    OffMeshLink& copy = MakeObject<OffMeshLink>();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(2u, copy.m_NavMeshLayer);
    // The references are compared by instance ID; both target objects are still alive here.
    EXPECT_EQ(TransformOf(a).GetInstanceID(), copy.m_Start.GetInstanceID());
    EXPECT_EQ(TransformOf(b).GetInstanceID(), copy.m_End.GetInstanceID());
    EXPECT_EQ(0x12345u, copy.m_DtPolyRef);
    // 7.5 has an exact binary form, so exact equality holds after the round trip.
    EXPECT_EQ(7.5f, copy.m_CostOverride);
    EXPECT_FALSE(copy.m_BiDirectional);
    EXPECT_FALSE(copy.m_Activated);
    EXPECT_TRUE(copy.m_AutoUpdatePositions);
    // The non-zero m_DtPolyRef just read must not turn up as the run-time reference.
    EXPECT_EQ(0u, copy.GetRuntimeLinkRef());
}

TEST_F(OffMeshLinkTransferTest, DefaultsOfANewLink)
{
    OffMeshLink& link = MakeObject<OffMeshLink>();
    EXPECT_EQ(0u, link.m_NavMeshLayer);
    EXPECT_TRUE(link.m_Start.IsNull());
    EXPECT_TRUE(link.m_End.IsNull());
    EXPECT_EQ(0u, link.m_DtPolyRef);
    EXPECT_EQ(-1.0f, link.m_CostOverride);
    EXPECT_TRUE(link.m_BiDirectional);
    EXPECT_TRUE(link.m_Activated);
    EXPECT_FALSE(link.m_AutoUpdatePositions);
}
} // namespace navlinktransfertest
