/*
 * Checks how the Animation component is stored. The first test generates a type tree from an empty
 * component and compares it with a fixed list of names and types. The second writes a filled
 * component to bytes and reads them into a new object. The third asks the rename registry which
 * older field names still map to the current ones.
 */
#include "Runtime/Animation/Tests/AnimationComponentTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace animcomptest
{
namespace
{
class AnimationComponentTransfer : public AnimationComponentTest
{
};

TEST_F(AnimationComponentTransfer, FieldsInOrderWithTheirTypes)
{
    Animation& animation = MakeAnimation({});
    TypeTree tree;
    GenerateTypeTree(animation, tree);
    struct Field
    {
        const char* name;
        const char* type;
    };
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "UInt8"},   {"m_Animation", "PPtr<AnimationClip>"},
        {"m_Animations", "vector"},           {"m_WrapMode", "int"},    {"m_PlayAutomatically", "bool"},
        {"m_AnimatePhysics", "bool"},         {"m_CullingType", "int"},
    };
    // The counts must agree before the loop, because the loop indexes expected by the child's
    // position and a longer tree would run past its end.
    ASSERT_EQ(std::size(expected), tree.m_Children.size()) << tree.DebugString();
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(expected[i].name, child.m_Name) << i;
        EXPECT_EQ(expected[i].type, child.m_Type) << i;
        ++i;
    }
    EXPECT_EQ(3, tree.m_Version);
    const TypeTree* element = TypeTree::FindByPath(tree, "m_Animations.Array.data");
    ASSERT_NE(nullptr, element) << tree.DebugString();
    EXPECT_EQ("PPtr<AnimationClip>", element->m_Type);
}

TEST_F(AnimationComponentTransfer, RoundTripAndStoredCullingTypes)
{
    AnimationClip& walk = MakeClip("walk");
    AnimationClip& run = MakeClip("run");
    // Each pair is the stored number and the culling type expected after reading: 0 stays 0, while
    // 1, 2 and 3 all come back as 1.
    const int storedCulling[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& culling : storedCulling)
    {
        Animation& source = MakeAnimation({&walk, &run});
        source.SetClip(&run);
        source.m_WrapMode = kWrapModePingPong;
        source.m_PlayAutomatically = false;
        source.m_AnimatePhysics = true;
        // Written straight to the field, so that the raw 2 and 3 are what the reading side has to
        // convert.
        source.m_CullingType = culling[0];
        dynamic_array<UInt8> bytes;
        WriteObjectToArray(source, bytes, 0);
        Animation& read = MakeObject<Animation>();
        ReadObjectFromArray(read, bytes, 0);
        EXPECT_EQ(culling[1], read.GetCullingType()) << culling[0];
        EXPECT_EQ(&run, read.GetClip());
        ASSERT_EQ(2, read.GetClipCount());
        EXPECT_EQ(&walk, static_cast<AnimationClip*>(read.GetClips()[0]));
        EXPECT_EQ(kWrapModePingPong, read.GetWrapMode());
        EXPECT_FALSE(read.GetPlayAutomatically());
        EXPECT_TRUE(read.GetAnimatePhysics());
        // The component is destroyed and the fixture's pointer cleared in each pass, so the next
        // pass starts without a dangling pointer.
        DestroyObjectChecked(m_Animation);
        m_Animation = nullptr;
    }
}

TEST_F(AnimationComponentTransfer, OlderFieldNamesAreRegistered)
{
    struct Rename
    {
        const char* current;
        const char* stored;
    };
    const Rename renames[] = {{"m_AnimatePhysics", "m_PlayFixedFrameRate"},
                              {"m_AnimateOnlyIfVisible", "m_AnimateIfVisible"}};
    for (const Rename& r : renames)
    {
        const std::vector<const char*> names = GetRenamedFieldNames("Animation", r.current);
        ASSERT_EQ(1u, names.size()) << r.current;
        EXPECT_STREQ(r.stored, names[0]);
    }
}
} // namespace
} // namespace animcomptest
