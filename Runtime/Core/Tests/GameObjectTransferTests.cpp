/*
 * Pins how a game object and its components pass through the transfer system: as bytes, through an
 * ID remapper and as a type tree. The byte tests write an object with WriteObjectToBytes, then
 * check fixed offsets or read the bytes into a second object. A reference read back holds an
 * instance ID and becomes a pointer on first access, so checks of its unresolved state have to
 * come before the accessor call. The type tree test expects the same fields in the same order as
 * the byte layout, so a layout change touches both.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include <cstring>
#include "Runtime/Core/Tests/GameObjectTestSupport.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"

using gotest::GameObjectTest;

namespace
{
// Copies the four bytes out in host byte order, which works at any alignment. There is no bounds
// check: the caller has to know that the buffer reaches at least to at + 4.
SInt32 ReadS32(const dynamic_array<UInt8>& bytes, size_t at)
{
    SInt32 v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Records the IDs and flags it is handed, in call order, and answers with the ID lowered by 1000.
// The shift makes a rewritten reference easy to tell from an untouched one, while 0 stays 0 so
// that an empty reference remains empty.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 id, UInt32 flags) override
    {
        seen.push_back(id);
        seenFlags.push_back(flags);
        return id == 0 ? 0 : id - 1000;
    }
    std::vector<SInt32> seen;
    std::vector<UInt32> seenFlags;
};
} // namespace

TEST_F(GameObjectTest, GameObjectBinaryLayout)
{
    GameObject* go = MakeGameObject("Hero");
    auto* a = MakeComponent<MessageTestComponent>();
    auto* b = MakeComponent<DerivedMessageTestComponent>();
    go->AttachComponent(*a);
    go->AttachComponent(*b);
    go->SetLayer(9);
    go->SetTag(3);
    go->Activate();

    dynamic_array<UInt8> bytes = WriteObjectToBytes(*go, 0);
    // count, 2 x (class, id, 0), layer, "Hero" (4 + 4), tag, active
    ASSERT_EQ(4u + 2 * 12 + 4 + 8 + 2 + 1, bytes.size());
    // The fields are packed without padding, which fixes the offsets: count at 0, component
    // entries at 4 and 16, layer at 28, name length at 32, characters at 36, tag at 40, active at
    // 42, 43 bytes in all. A name of another length would move the tag and the active byte.
    EXPECT_EQ(2, ReadS32(bytes, 0));
    EXPECT_EQ(MessageTestComponent::kClassID, ReadS32(bytes, 4));
    EXPECT_EQ(a->GetInstanceID(), ReadS32(bytes, 8));
    EXPECT_EQ(0, ReadS32(bytes, 12));
    EXPECT_EQ(DerivedMessageTestComponent::kClassID, ReadS32(bytes, 16));
    EXPECT_EQ(b->GetInstanceID(), ReadS32(bytes, 20));
    EXPECT_EQ(9, ReadS32(bytes, 28));
    EXPECT_EQ(4, ReadS32(bytes, 32));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "Hero", 4));
    UInt16 tag;
    std::memcpy(&tag, bytes.data() + 40, 2);
    EXPECT_EQ(3, tag);
    EXPECT_EQ(1, bytes[42]);

    // Cloning leaves the component list out.
    dynamic_array<UInt8> clone = WriteObjectToBytes(*go, kTransferCloningOption);
    // The 28 missing bytes are the count (4) and two entries of 12. What is left is 15 bytes and
    // starts with the layer, hence offset 0 below.
    EXPECT_EQ(bytes.size() - 28, clone.size());
    EXPECT_EQ(9, ReadS32(clone, 0));
}

TEST_F(GameObjectTest, ReadReferencesStayUnresolvedUntilFirstUse)
{
    GameObject* go = MakeGameObject("Source");
    auto* a = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*a);
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*go, 0);

    GameObject* copy = MakeGameObject("Copy");
    ReadObjectFromBytes(*copy, bytes, 0);
    EXPECT_STREQ("Source", copy->GetName());
    ASSERT_EQ(1, copy->GetComponentCount());
    // Bound by reference to the stored entry, so the later checks see the entry change in place.
    // The container must not be altered while this is in use.
    const LazyReference<Component>& ref = copy->GetComponentContainer()[0].second;
    EXPECT_FALSE(ref.IsResolved());
    // An unresolved word has its lowest bit set. After resolving, the word is the plain object
    // address, as checked below.
    EXPECT_EQ(1u, ref.GetWord() & 1u);
    EXPECT_EQ(a->GetInstanceID(), ref.GetInstanceID());
    // This access looks the object up by its ID and stores the pointer in the entry, which is what
    // flips IsResolved.
    EXPECT_EQ(a, copy->GetComponentPtrAtIndex(0));
    EXPECT_TRUE(ref.IsResolved());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a), ref.GetWord());

    // The component's own reference: (instance ID, 0), read back unresolved.
    dynamic_array<UInt8> componentBytes = WriteObjectToBytes(*a, 0);
    ASSERT_EQ(8u, componentBytes.size());
    EXPECT_EQ(go->GetInstanceID(), ReadS32(componentBytes, 0));
    EXPECT_EQ(0, ReadS32(componentBytes, 4));
    auto* other = MakeComponent<MessageTestComponent>();
    ReadObjectFromBytes(*other, componentBytes, 0);
    EXPECT_FALSE(other->GetGameObjectReference().IsResolved());
    // GetGameObject resolves the owner just as the component accessor does, so the unresolved
    // check has to stand before it.
    EXPECT_EQ(go, other->GetGameObject());
    EXPECT_TRUE(other->GetGameObjectReference().IsResolved());

    // Cloning neither writes nor reads the owner.
    EXPECT_EQ(0u, WriteObjectToBytes(*a, kTransferCloningOption).size());
    auto* clone = MakeComponent<MessageTestComponent>();
    // The bytes do hold an owner, so a null result shows that the option makes the read skip the
    // field, not that the data was empty.
    ReadObjectFromBytes(*clone, componentBytes, kTransferCloningOption);
    EXPECT_EQ(nullptr, clone->GetGameObject());
}

TEST_F(GameObjectTest, UnavailableComponentIsDroppedByRepair)
{
    GOTEST_REQUIRE_TRANSFORM();
    GameObject* go = MakeGameObject("Loaded");
    go->AttachComponent(*MakeComponent<TestTransform>());
    auto* gone = ProduceObject(MessageTestComponent::kClassID, 0, kMemBaseObject, 0);
    go->AttachComponentQuiet(*static_cast<Component*>(gone));
    // Written while both components are attached, so the bytes name an object that is destroyed
    // before they are read.
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*go, 0);
    // Detached before deletion, so that the first game object keeps no entry for a destroyed
    // component.
    go->RemoveComponentAtIndex(1);
    DeleteObject(gone);

    GameObject* loaded = MakeGameObject("X");
    ReadObjectFromBytes(*loaded, bytes, 0);
    LogCapture log;
    // Reading stores IDs without looking them up; the missing component and the foreign transform
    // come to light in this pass.
    loaded->CheckConsistency();
    EXPECT_TRUE(log.Contains("Component MessageTestComponent could not be loaded when loading game object. Cleaning up!"));
    // The remaining transform belongs to the first game object: it is dropped
    // too, and a new one is added.
    EXPECT_TRUE(log.Contains("Failed to load component (TestTransform)! Removing it!"));
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(1, loaded->GetComponentCount());
    Adopt(loaded->GetTransformComponent(), true);
    // Dropping the shared transform from the loaded object must not disturb its real owner.
    EXPECT_EQ(go, TransformOf(go)->GetGameObject());
}

TEST_F(GameObjectTest, CorruptComponentCountIsRefused)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // A count of 2147483632 would need about 25.8 billion bytes of 12-byte entries, far past 32
    // bits, while the buffer ends right after the count. The list has to stay empty.
    SInt32 huge = 0x7FFFFFF0;
    bytes.resize_uninitialized(4);
    std::memcpy(bytes.data(), &huge, 4);
    GameObject* go = MakeGameObject("Corrupt");
    LogCapture log;
    ReadObjectFromBytes(*go, bytes, 0);
    EXPECT_EQ(0, go->GetComponentCount());
}

TEST_F(GameObjectTest, RemapVisitsOnlyComponentReferences)
{
    GameObject* go = MakeGameObject("Remap");
    auto* a = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*a);
    RecordingFunctor functor;
    // The second argument decides whether the functor's answer is written back: true here, false
    // for the component below.
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    go->TransferRemap(remapper);
    // One recorded call means that the layer, the tag and the component's class ID were not
    // mistaken for references. It also guards the index 0 reads that follow.
    ASSERT_EQ(1u, functor.seen.size());
    EXPECT_EQ(a->GetInstanceID(), functor.seen[0]);
    EXPECT_EQ(kLazyReferenceFieldFlags, functor.seenFlags[0] & kLazyReferenceFieldFlags);
    // The entry now holds an ID that the functor made up, so it is inspected without being
    // resolved.
    EXPECT_EQ(a->GetInstanceID() - 1000, go->GetComponentContainer()[0].second.GetInstanceID());
    EXPECT_FALSE(go->GetComponentContainer()[0].second.IsResolved());

    RecordingFunctor componentFunctor;
    ReferenceRemapper componentRemapper(0, false);
    componentRemapper.SetFunctor(&componentFunctor);
    a->TransferRemap(componentRemapper);
    ASSERT_EQ(1u, componentFunctor.seen.size());
    EXPECT_EQ(go->GetInstanceID(), componentFunctor.seen[0]);
    EXPECT_EQ(go, a->GetGameObject()); // read-only: unchanged
}

TEST_F(GameObjectTest, TypeTrees)
{
    GameObject* go = MakeGameObject("T");
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    go->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("GameObject", tree.m_Type);
    EXPECT_EQ(4, tree.m_Version);

    // A size of -1 marks a field whose length varies. Fixed sizes add up from their children:
    // m_FileID 4 + m_PathID 4 = 8 for the reference, plus 4 for the class ID = 12 for the pair,
    // the entry size seen in the byte layout.
    struct Expect { const char* path; const char* type; SInt32 size; };
    for (Expect e : {Expect{"m_Component", "vector", -1},
                     Expect{"m_Component.Array", "Array", -1},
                     Expect{"m_Component.Array.data", "pair", 12},
                     Expect{"m_Component.Array.data.first", "int", 4},
                     Expect{"m_Component.Array.data.second", "PPtr<Component>", 8},
                     Expect{"m_Component.Array.data.second.m_FileID", "int", 4},
                     Expect{"m_Component.Array.data.second.m_PathID", "int", 4},
                     Expect{"m_Layer", "unsigned int", 4},
                     Expect{"m_Name", "string", -1},
                     Expect{"m_Name.Array.data", "char", 1},
                     Expect{"m_Tag", "UInt16", 2},
                     Expect{"m_IsActive", "bool", 1}})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, e.path);
        // Fatal, because the next lines dereference the node; the path is printed to tell which
        // row failed.
        ASSERT_NE(nullptr, node) << e.path;
        EXPECT_EQ(e.type, node->m_Type) << e.path;
        EXPECT_EQ(e.size, node->m_ByteSize) << e.path;
    }
    const TypeTree* components = TypeTree::FindByPath(tree, "m_Component");
    EXPECT_EQ(kLazyReferenceFieldFlags, components->m_MetaFlag & kLazyReferenceFieldFlags);
    EXPECT_EQ(1u, TypeTree::FindByPath(tree, "m_Component.Array.data.second.m_FileID")->m_MetaFlag & 1u);
    EXPECT_EQ(1u, TypeTree::FindByPath(tree, "m_Name.Array")->m_MetaFlag & 1u);
    // No alignment after the last field agrees with the byte layout, which ends on the single
    // active byte.
    EXPECT_EQ(0u, TypeTree::FindByPath(tree, "m_IsActive")->m_MetaFlag & kFieldFlagAlignAfter);
    // Field order.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // Order matters because the bytes carry no field names: a reader can match them to the tree by
    // sequence alone.
    EXPECT_EQ((std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}), names);

    auto* c = MakeComponent<MessageTestComponent>();
    TypeTree componentTree;
    TypeTreeBuilder componentBuilder(componentTree, 0);
    c->TransferTypeTree(componentBuilder);
    const TypeTree* owner = TypeTree::FindByPath(componentTree, "m_GameObject");
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ("PPtr<GameObject>", owner->m_Type);
    EXPECT_EQ(kLazyReferenceFieldFlags, owner->m_MetaFlag & kLazyReferenceFieldFlags);
    EXPECT_NE(nullptr, TypeTree::FindByPath(componentTree, "m_GameObject.m_PathID"));
}
