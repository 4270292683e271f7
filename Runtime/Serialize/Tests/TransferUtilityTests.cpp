/*
 * Checks type tree generation and the collection of referenced objects on one node class. The node
 * has a plain value, a followed reference, an ignored one and a list of followed ones, and it
 * counts how often a remapping transfer passes through it. The collection tests wire nodes into
 * graphs and then compare the collected IDs and the visit counts.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include "Runtime/Core/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
constexpr int kTransferUtilityTestClassID = 229;

class TransferUtilityTestNode : public Object
{
    DECLARE_OBJECT_CLASS(TransferUtilityTestNode, Object, kTransferUtilityTestClassID)
public:
    TransferUtilityTestNode(MemLabelId label, int mode) : Object(label, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Only remapping transfers count, so building a type tree leaves the counter alone. The
        // counter itself is not transferred and therefore never shows up as a field.
        if constexpr (TransferFunction::IsRemapping())
            ++m_RemapVisits;
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Followed, "m_Followed", kFieldFlagCollectReference);
        transfer.Transfer(m_Ignored, "m_Ignored");
        transfer.Transfer(m_List, "m_List", kFieldFlagCollectReference);
    }

    int m_Value = 0;
    PPtr<Object> m_Followed;
    PPtr<Object> m_Ignored;
    dynamic_array<PPtr<Object>> m_List;
    int m_RemapVisits = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(TransferUtilityTestNode)

class TransferUtilityTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        objtest::ObjectTest::SetUp();
        // SetUp runs before each test, but the class may be declared only once per process, hence
        // the static flag.
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            DeclareClass<TransferUtilityTestNode>();
            RegisterAllClasses();
        }
    }
};
}

TEST_F(TransferUtilityTest, GenerateTypeTreeDescribesTheObject)
{
    TransferUtilityTestNode* node = Make<TransferUtilityTestNode>();
    ASSERT_NE(node, nullptr);
    TypeTree tree;
    tree.m_Children.emplace_back(); // emptied first
    GenerateTypeTree(*node, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TransferUtilityTestNode");
    EXPECT_EQ(tree.m_ByteSize, -1); // the vector makes it variable
    // The four transferred members; a leftover of the child added above would make it five.
    ASSERT_EQ(tree.m_Children.size(), 4u);
    const TypeTree* value = TypeTree::FindByPath(tree, "m_Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_ByteOffset, (SInt32)((const char*)&node->m_Value - (const char*)node));
    const TypeTree* followed = TypeTree::FindByPath(tree, "m_Followed");
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->m_Type, "PPtr<Object>");
    // Two four-byte integers, m_FileID and m_PathID.
    EXPECT_EQ(followed->m_ByteSize, 8);
    EXPECT_TRUE(followed->m_MetaFlag & kFieldFlagCollectReference);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Followed.m_FileID")->m_Type, "int");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Followed.m_PathID")->m_ByteSize, 4);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_List.Array.data")->m_Type, "PPtr<Object>");
    // The vector's storage lies outside the object: no byte offset there.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_List.Array.data")->m_ByteOffset, -1);
}

TEST_F(TransferUtilityTest, CollectorFollowsOnlyCollectedReferencesAndVisitsOnce)
{
    TransferUtilityTestNode* a = Make<TransferUtilityTestNode>();
    TransferUtilityTestNode* b = Make<TransferUtilityTestNode>();
    TransferUtilityTestNode* c = Make<TransferUtilityTestNode>();
    TransferUtilityTestNode* d = Make<TransferUtilityTestNode>();
    TransferUtilityTestNode* e = Make<TransferUtilityTestNode>();
    a->m_Followed = b;
    a->m_Ignored = c;          // no 0x40: not followed
    b->m_Followed = a;         // a cycle
    b->m_List.push_back(PPtr<Object>(d));
    b->m_List.push_back(PPtr<Object>(a));
    b->m_List.push_back(PPtr<Object>(777776)); // nothing behind it
    d->m_Ignored = e;
    d->m_Followed = d;         // a reference to itself

    std::set<SInt32> ids;
    CollectReferencedObjects(*a, ids);
    // From a the walk reaches b; b leads back to a, which is known, and on to d; d leads only to
    // itself. The unresolvable 777776 is left out, and c and e hang on references without the
    // flag.
    EXPECT_EQ(ids, (std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), d->GetInstanceID()}));
    EXPECT_EQ(a->m_RemapVisits, 1);
    EXPECT_EQ(b->m_RemapVisits, 1);
    EXPECT_EQ(d->m_RemapVisits, 1);
    EXPECT_EQ(c->m_RemapVisits, 0);
    EXPECT_EQ(e->m_RemapVisits, 0);
    EXPECT_EQ(a->m_Followed.GetInstanceID(), b->GetInstanceID()); // nothing written back

    // Objects already in the set are not visited again.
    CollectReferencedObjects(*b, ids);
    // The ID of b is in the set from the first call, so it is never queued and the count stays at
    // 1.
    EXPECT_EQ(b->m_RemapVisits, 1);
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(TransferUtilityTest, LongChainsDoNotRecurse)
{
    std::vector<TransferUtilityTestNode*> chain;
    for (int i = 0; i < 2000; ++i)
        chain.push_back(Make<TransferUtilityTestNode>());
    // Each node refers to the next, so a recursive walk would nest 2000 visits deep. The last node
    // keeps an empty reference, which ends the chain.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->m_Followed = chain[i + 1];
    std::set<SInt32> ids;
    CollectReferencedObjects(*chain[0], ids);
    EXPECT_EQ(ids.size(), chain.size());
}
