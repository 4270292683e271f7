/*
 * Checks the named base class through a small concrete subclass: how the name is stored, how it is
 * written to bytes and read back, and how the type tree describes it. The fixture makes sure both
 * classes are known to the class registry, creates objects through the factory and deletes them
 * after each test. A single Transfer template serves the writer, the reader, the remapper and the
 * tree builder, so the bytes and the tree are two views of the same field list.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include <cstring>
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace
{
class NamedObjectTestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(NamedObjectTestAsset, NamedObject, 17)
public:
    NamedObjectTestAsset(MemLabelId label, int mode) : NamedObject(label, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base fields go first, which puts m_Name before m_Value in the bytes and in the type
        // tree; the offsets checked below depend on this order.
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
    }
    SInt32 m_Value = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(NamedObjectTestAsset)

class NamedObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objtest::EnsureObjectRuntime();
        // Class registration outlives a single test while SetUp runs before each one, so a class
        // is declared only when the lookup does not find it yet.
        if (FindClassInfo(NamedObject::kClassID) == nullptr)
            DeclareClass<NamedObject>();
        if (FindClassInfo(NamedObjectTestAsset::kClassID) == nullptr)
            DeclareClass<NamedObjectTestAsset>();
        RegisterAllClasses();
        InitializeAllClasses();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    NamedObjectTestAsset* Make()
    {
        // The factory is asked for a fixed class id, which is what makes the static_cast below
        // valid. The fixture owns the result, so tests must not delete it themselves.
        Object* object = ProduceObject(NamedObjectTestAsset::kClassID, 0, kMemBaseObject, 0);
        m_Objects.push_back(object);
        return static_cast<NamedObjectTestAsset*>(object);
    }
    std::vector<Object*> m_Objects;
};

} // namespace

TEST_F(NamedObjectTest, IsAnAbstractClassUnderEditorExtension)
{
    const ClassInfo* info = FindClassInfo(130);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->isAbstract);
    EXPECT_EQ("NamedObject", info->className);
    EXPECT_EQ(18, GetSuperClassID(130));
    // An abstract class is registered and can be looked up, but producing it yields null.
    EXPECT_EQ(nullptr, ProduceObject(130, 0, kMemBaseObject, 0));
    EXPECT_TRUE(IsDerivedFromClassID(NamedObjectTestAsset::kClassID, 130));
}

TEST_F(NamedObjectTest, NameStartsEmptyAndIsSet)
{
    NamedObjectTestAsset* asset = Make();
    EXPECT_EQ(17, asset->GetClassID());
    EXPECT_STREQ("", asset->GetName());
    asset->SetName("a rather long texture name");
    EXPECT_STREQ("a rather long texture name", asset->GetName());
    // A null name is taken as the empty name, so GetName still returns a valid string afterwards.
    asset->SetName(nullptr);
    EXPECT_STREQ("", asset->GetName());
}

TEST_F(NamedObjectTest, SettingTheCurrentNameKeepsTheStoredName)
{
    NamedObjectTestAsset* asset = Make();
    asset->SetName("Grass texture of the second level");
    const char* before = asset->GetName();
    // The copy has the same text at another address, so the name is recognised as unchanged only
    // if its content is compared, not the pointer.
    std::string copy = before;
    asset->SetName(copy.c_str());
    EXPECT_EQ(before, asset->GetName()); // same block, no reallocation
    asset->SetName("Other");
    EXPECT_STREQ("Other", asset->GetName());
}

TEST_F(NamedObjectTest, NameIsTransferredAsAString)
{
    NamedObjectTestAsset* asset = Make();
    asset->SetName("Rock");
    asset->m_Value = 7;
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*asset);
    // length, "Rock", m_Value
    ASSERT_EQ(12u, bytes.size());
    SInt32 length;
    std::memcpy(&length, bytes.data(), 4);
    EXPECT_EQ(4, length);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "Rock", 4));

    NamedObjectTestAsset* copy = Make();
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_STREQ("Rock", copy->GetName());
    EXPECT_EQ(7, copy->m_Value);

    // Odd lengths are padded to 4 before the next field.
    asset->SetName("Stone");
    bytes = WriteObjectToBytes(*asset);
    // 4 bytes of length and 5 of text make 9, padded to 12, and m_Value brings the total to 16.
    ASSERT_EQ(16u, bytes.size());
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_STREQ("Stone", copy->GetName());
    // The reader has to skip the same three padding bytes, or it would take m_Value from offset 9
    // instead of 12.
    EXPECT_EQ(7, copy->m_Value);

    ReferenceRemapper remapper(0, true);
    copy->TransferRemap(remapper); // nothing of its own to remap
    EXPECT_STREQ("Stone", copy->GetName());
}

TEST_F(NamedObjectTest, TypeTree)
{
    NamedObjectTestAsset* asset = Make();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    asset->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("NamedObjectTestAsset", tree.m_Type);
    ASSERT_EQ(2u, tree.m_Children.size());
    const TypeTree* name = TypeTree::FindByPath(tree, "m_Name");
    ASSERT_NE(nullptr, name);
    EXPECT_EQ("string", name->m_Type);
    EXPECT_EQ(1u, name->m_MetaFlag & 1u);
    const TypeTree* array = TypeTree::FindByPath(tree, "m_Name.Array");
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(1u, array->m_MetaFlag & 1u);
    // The alignment flag sits on the Array node inside the string; it describes the padding that
    // follows the characters of an odd-length name.
    EXPECT_NE(0u, array->m_MetaFlag & kFieldFlagAlignAfter);
    const TypeTree* data = TypeTree::FindByPath(tree, "m_Name.Array.data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("char", data->m_Type);
    EXPECT_EQ(1, data->m_ByteSize);
}
