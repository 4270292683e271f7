/*
 * Describes sample structs as type trees and checks the resulting nodes: names, types, sizes,
 * flags, offsets, indices and parent links. Describe runs a struct's own Transfer against the
 * builder, so the tree follows the order of its calls, and Align marks a node instead of writing
 * bytes. The later tests use such trees to check lookup by path, comparison and copying. Trees are
 * passed around by value, so the parent pointers have to be right in every copy.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace
{
// Align comes after the bool, so it is the m_Enabled node that gets the align flag and not the
// float that follows.
struct IntBoolFloat
{
    static const char* GetTypeString() { return "IntBoolFloat"; }
    template<class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Speed, "m_Speed");
    }
    int m_Count = 0;
    bool m_Enabled = false;
    float m_Speed = 0;
};

struct Vec3
{
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    float x = 0, y = 0, z = 0;
};

// Mixes a fixed-size struct with a string and an array, whose sizes vary, to show how a variable
// size spreads to the parents.
struct Mixed
{
    static const char* GetTypeString() { return "Mixed"; }
    template<class TF> void Transfer(TF& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_LocalPosition, "m_LocalPosition");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Pairs, "m_Pairs", 0x40);
        transfer.Transfer(m_Layer, "m_Layer");
    }
    Vec3 m_LocalPosition;
    EngineString m_Name;
    dynamic_array<std::pair<SInt32, UInt16>> m_Pairs;
    UInt32 m_Layer = 0;
};

// Opens the root node itself, because an object's Transfer describes only its members. The address
// of the object goes in as the base from which member offsets are worked out, so the builder must
// see the same object that is transferred. BeginTransfer and EndTransfer have to stay paired
// around it.
template<class T>
TypeTree Describe(T& object, UInt32 flags = 0)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, flags, &object, sizeof(T));
    builder.BeginTransfer("Base", T::GetTypeString(), &object, 0);
    object.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// Steps through the children one by one from the front. The index is not checked, so callers must
// first make sure that enough children exist.
const TypeTree& Child(const TypeTree& node, size_t i)
{
    auto it = node.m_Children.begin();
    std::advance(it, i);
    return *it;
}
}

TEST(TypeTree, IntBoolAlignFloatSizesAndFlags)
{
    IntBoolFloat object;
    TypeTree tree = Describe(object);
    ASSERT_EQ(tree.m_Children.size(), 3u);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "IntBoolFloat");
    EXPECT_EQ(tree.m_ByteSize, 9); // alignment bytes are not counted
    // The root does not align itself; this flag records that a node somewhere below it does. In
    // the rows below, only m_Enabled has the align flag itself.
    EXPECT_TRUE(tree.m_MetaFlag & kFieldFlagDescendantAligns);
    EXPECT_EQ(tree.m_Father, nullptr);

    // The offset is the position in memory, not in the stream: m_Speed follows 5 stream bytes, but
    // its offset comes from offsetof and includes the compiler's padding. The index numbers the
    // children from 1.
    struct Row { const char* type; const char* name; SInt32 size; bool aligns; SInt32 offset; SInt32 index; };
    const Row rows[] = {
        {"int", "m_Count", 4, false, (SInt32)offsetof(IntBoolFloat, m_Count), 1},
        {"bool", "m_Enabled", 1, true, (SInt32)offsetof(IntBoolFloat, m_Enabled), 2},
        {"float", "m_Speed", 4, false, (SInt32)offsetof(IntBoolFloat, m_Speed), 3},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const TypeTree& node = Child(tree, i);
        EXPECT_EQ(node.m_Type, rows[i].type);
        EXPECT_EQ(node.m_Name, rows[i].name);
        EXPECT_EQ(node.m_ByteSize, rows[i].size);
        EXPECT_EQ((node.m_MetaFlag & kFieldFlagAlignAfter) != 0, rows[i].aligns) << rows[i].name;
        EXPECT_EQ(node.m_MetaFlag & kFieldFlagDescendantAligns, 0u);
        EXPECT_EQ(node.m_ByteOffset, rows[i].offset);
        EXPECT_EQ(node.m_Index, rows[i].index);
        EXPECT_EQ(node.m_Father, &tree);
    }
}

TEST(TypeTree, StringVectorAndPairLayout)
{
    Mixed object;
    TypeTree tree = Describe(object);
    EXPECT_EQ(tree.m_Version, 3);
    EXPECT_EQ(tree.m_ByteSize, -1); // a variable-size child makes every ancestor -1

    // Paths start below the root, so its own name, Base, is not part of them.
    const TypeTree* position = TypeTree::FindByPath(tree, "m_LocalPosition");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->m_Type, "Vector3f");
    // Three floats of 4 bytes. This node keeps its fixed size although the root has -1, since the
    // variable size spreads only upwards.
    EXPECT_EQ(position->m_ByteSize, 12);

    const TypeTree* name = TypeTree::FindByPath(tree, "m_Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_Type, "string");
    EXPECT_EQ(name->m_ByteSize, -1);
    // The string node itself is marked only through its child: the align flag proper sits on the
    // Array node.
    EXPECT_TRUE(name->m_MetaFlag & kFieldFlagDescendantAligns);
    const TypeTree* array = TypeTree::FindByPath(tree, "m_Name.Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_Type, "Array");
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_EQ(array->m_ByteSize, -1);
    EXPECT_TRUE(array->m_MetaFlag & kFieldFlagAlignAfter);
    EXPECT_TRUE(array->m_MetaFlag & kFieldFlagHidden);
    // An array has exactly two children, the count and one sample element. The element has a fixed
    // size of 1, and the unknown count is what makes the array -1.
    ASSERT_EQ(array->m_Children.size(), 2u);
    EXPECT_EQ(Child(*array, 0).m_Name, "size");
    EXPECT_EQ(Child(*array, 0).m_Type, "int");
    EXPECT_EQ(Child(*array, 0).m_ByteSize, 4);
    EXPECT_EQ(Child(*array, 1).m_Name, "data");
    EXPECT_EQ(Child(*array, 1).m_Type, "char");
    EXPECT_EQ(Child(*array, 1).m_ByteSize, 1);

    const TypeTree* pairs = TypeTree::FindByPath(tree, "m_Pairs");
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs->m_Type, "vector");
    EXPECT_EQ(pairs->m_MetaFlag & kFieldFlagAlignAfter, 0u); // vectors do not align by themselves
    const TypeTree* element = TypeTree::FindByPath(tree, "m_Pairs.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "pair");
    // 4 bytes for the int and 2 for the UInt16. The padding that the pair has in memory is not
    // counted.
    EXPECT_EQ(element->m_ByteSize, 6);
    EXPECT_TRUE(element->m_MetaFlag & 0x40); // inherited from the field
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Pairs.Array.data.first")->m_Type, "int");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Pairs.Array.data.second")->m_Type, "UInt16");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Layer")->m_Type, "unsigned int");
}

TEST(TypeTree, FindByPath)
{
    Mixed object;
    TypeTree tree = Describe(object);
    const TypeTree* x = TypeTree::FindByPath(tree, "m_LocalPosition.x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_Name, "x");
    EXPECT_EQ(x->m_Father->m_Name, "m_LocalPosition");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_LocalPosition.w"), nullptr);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Missing.x"), nullptr);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_LocalPos"), nullptr); // names match exactly
    // The trailing dot asks for a child with an empty name, which does not exist, so the result is
    // null and not m_LocalPosition.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_LocalPosition."), nullptr);
}

TEST(TypeTree, IsEqualRulesAndCopies)
{
    Mixed object;
    TypeTree a = Describe(object);
    // Copying has to set the parent pointers anew. If they were merely copied they would still
    // lead into a, and would dangle once a is gone.
    TypeTree b = a;
    EXPECT_TRUE(a.IsEqual(b));
    // The copy's nodes point at the copy's parents.
    const TypeTree* x = TypeTree::FindByPath(b, "m_LocalPosition.x");
    EXPECT_EQ(x->m_Father, TypeTree::FindByPath(b, "m_LocalPosition"));
    EXPECT_EQ(x->m_Father->m_Father, &b);

    // Each change touches one property, and equal states whether the trees still match. Type,
    // name, size, version, children and the align flag count. Index, array flag, offset and a flag
    // such as 0x40 do not. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    struct Change { const char* what; void (*apply)(TypeTree&); bool equal; };
    const Change changes[] = {
        {"index", [](TypeTree& t) { t.m_Children.front().m_Index = 77; }, true},
        {"array flag", [](TypeTree& t) { t.m_Children.front().m_IsArray = 1; }, true},
        {"byte offset", [](TypeTree& t) { t.m_Children.front().m_ByteOffset = 5; }, true},
        {"other flags", [](TypeTree& t) { t.m_Children.front().m_MetaFlag |= 0x40; }, true},
        {"byte size", [](TypeTree& t) { t.m_Children.front().m_ByteSize = 13; }, false},
        {"type", [](TypeTree& t) { t.m_Children.front().m_Type = "Vector4f"; }, false},
        {"name", [](TypeTree& t) { t.m_Children.front().m_Name = "m_Other"; }, false},
        {"version", [](TypeTree& t) { t.m_Version = 2; }, false},
        {"align flag", [](TypeTree& t) { t.m_Children.front().m_MetaFlag |= kFieldFlagAlignAfter; }, false},
        {"child count", [](TypeTree& t) { t.m_Children.pop_back(); }, false},
        {"deep child", [](TypeTree& t) { TypeTree::FindByPath(t, "m_LocalPosition.z")->m_Name = "w"; }, false},
    };
    for (const Change& change : changes)
    {
        // A fresh copy for each row keeps earlier changes from adding up. Comparing in both
        // directions shows that the result does not depend on which tree is asked.
        TypeTree copy = a;
        change.apply(copy);
        EXPECT_EQ(a.IsEqual(copy), change.equal) << change.what;
        EXPECT_EQ(copy.IsEqual(a), change.equal) << change.what;
    }
}

namespace
{
// The size is a local variable, since the blob has a fixed length here. TransferTypeless describes
// the node, and TransferTypelessData follows with the same size.
struct TreeBlob
{
    static const char* GetTypeString() { return "TreeBlob"; }
    template<class TF> void Transfer(TF& transfer)
    {
        // The flag has an effect only when the tree is built with kTransferTypeTreeNoIndex.
        transfer.Transfer(m_Hidden, "m_Hidden", kFieldFlagNoIndex);
        UInt32 size = 3;
        transfer.TransferTypeless(&size, "m_Data");
        transfer.TransferTypelessData(size, bytes);
    }
    int m_Hidden = 0;
    UInt8 bytes[3] = {1, 2, 3};
};
}

TEST(TypeTree, TypelessBlobAndNoIndexOption)
{
    TreeBlob blob;
    TypeTree tree = Describe(blob);
    const TypeTree* data = TypeTree::FindByPath(tree, "m_Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "TypelessData");
    // The blob node is itself the array, with size and data directly below it. A string instead
    // has an Array node in between.
    EXPECT_EQ(data->m_IsArray, 1);
    EXPECT_EQ(data->m_ByteSize, -1);
    EXPECT_TRUE(data->m_MetaFlag & kFieldFlagAlignAfter);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Data.size")->m_Type, "int");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Data.data")->m_Type, "UInt8");
    // Without the option the flagged field is numbered like any other.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Hidden")->m_Index, 1);

    // The same object with the option on: the flagged field gets -1, and m_Data moves up to take
    // index 1.
    TypeTree noIndex = Describe(blob, kTransferTypeTreeNoIndex);
    EXPECT_EQ(TypeTree::FindByPath(noIndex, "m_Hidden")->m_Index, -1);
    EXPECT_EQ(TypeTree::FindByPath(noIndex, "m_Data")->m_Index, 1); // no number is used up
}
