// The Avatar asset: its constant through the stream, the ID table, the
// refusal of avatars that leave their arrays or their stream, the
// consistency repair, its users.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace blobtest
{
namespace
{

// These are the alignments that the place table of the round trip test asks for. If one of the
// float4 records lost its 16, the build would stop here and no test would run on misaligned data.
static_assert(alignof(Skeleton) >= alignof(void*) && alignof(SkeletonPose) == 16 && alignof(Human) == 16 &&
                  alignof(AvatarConstant) == 16 && alignof(Axes) == 16 && alignof(Handle) == 16,
              "records holding pointers align to 8, float4 records to 16");

// A user of one avatar: records the messages it hears.
class AvatarTestUser : public Object
{
    DECLARE_OBJECT_CLASS(AvatarTestUser, Object, 226)
public:
    AvatarTestUser(MemLabelId label, int mode) : Object(label, mode) {}
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnDidModifyAvatar, &Heard, kMessageParameterNone); }
    static void Heard(Object& receiver, int messageID, MessageData&)
    {
        // Keeps the message's name, so that the order and the repeats of what was heard can be
        // compared as a list of texts.
        static_cast<AvatarTestUser&>(receiver).heard.push_back(GetMessageHandlers().GetMessageName(messageID));
    }
    ObjectUserLink link{this};
    std::vector<std::string> heard;
};
IMPLEMENT_OBJECT_CLASS_INLINE(AvatarTestUser)
scenetest::SceneTestClass<AvatarTestUser> s_AvatarTestUser;

class AvatarTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { scenetest::EnsureModuleRuntime<&DeclareAnimationClasses>(); }
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}

    // The default name matters: its four letters fix the offset at which the stored size is
    // patched below, and the refusal messages are expected to quote it.
    Avatar& NewAvatar(const char* name = "Hero")
    {
        Avatar& avatar = MakeObject<Avatar>();
        avatar.SetName(name);
        return avatar;
    }

    // Skeleton root(10) - hips(20) - { spine(30), leg(40) }; human nodes 20, 40, 99.
    Avatar& NewHumanAvatar()
    {
        Avatar& avatar = NewAvatar();
        // The human IDs are looked up among the skeleton's IDs: 20 is node 1, 40 is node 3 and 99
        // belongs to no node, so the human skeleton index array becomes {1, 3, -1}.
        AvatarConstant* constant = MakeAvatarConstant(avatar.GetAllocator(), {-1, 0, 1, 1}, {10, 20, 30, 40}, {20, 40, 99});
        Human& human = *constant->m_Human;
        for (size_t i = 0; i < Human::kBoneCount; ++i)
        {
            // The human skeleton has three nodes, so just the first three bones get an index and
            // the rest are marked as absent with -1.
            human.m_HumanBoneIndex[i] = i < 3 ? SInt32(i) : -1;
            // Each bone gets a mass of its own, 23.5 for bone 23, so an entry that slipped by one
            // place would show.
            human.m_HumanBoneMass[i] = 0.5f + float(i);
        }
        // Just the left hand is made. The right one stays null, to see what an absent record turns
        // into on the way through the stream.
        human.m_LeftHand = NewRecords<Hand>(avatar.GetAllocator(), 1);
        human.m_LeftHand->m_HandBoneIndex[0] = 2;
        human.m_Scale = 1.75f;
        human.m_HasLeftHand = true;
        constant->m_RootMotionBoneIndex = 1;
        // The table names two of the four nodes, which leaves 30 and 40 as IDs a lookup must not
        // find.
        avatar.SetAvatarConstant(constant, {{10, "root"}, {20, "hips"}});
        return avatar;
    }
};

TEST_F(AvatarTest, NeverLoadedAvatarWritesAFreshConstant)
{
    Avatar& written = NewAvatar();
    EXPECT_EQ(written.GetAvatarConstant(), nullptr);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    EXPECT_NE(written.GetAvatarConstant(), nullptr); // made fresh to be written

    Avatar& read = NewAvatar("Copy");
    ReadObjectFromBytes(read, bytes);
    const AvatarConstant* constant = read.GetAvatarConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_STREQ(read.GetName(), "Hero");
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(constant->m_RootMotionBoneX, tavrin::math::xform());
    EXPECT_EQ(constant->m_AvatarSkeleton->nodeCount, 0u);
    // An array of count 0 has no storage, so code must go by the count before it follows the
    // pointer.
    EXPECT_TRUE(constant->m_AvatarSkeleton->m_Node.IsNull());
    EXPECT_EQ(constant->m_DefaultPose->count, 0u);
    EXPECT_EQ(constant->m_SkeletonNameIDCount, 0u);
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexCount, 0u);
    // The human record exists although its skeleton has no nodes. A test for null would therefore
    // not tell a human avatar from another, and IsHuman is false here.
    ASSERT_FALSE(constant->m_Human.IsNull());
    EXPECT_EQ(constant->m_Human->m_Skeleton->nodeCount, 0u);
    EXPECT_FALSE(read.IsHuman());
    EXPECT_TRUE(read.GetTOS().empty());
    // The copy took its name from the stream too, "Hero" in place of "Copy", so the whole output
    // can be compared byte by byte.
    EXPECT_EQ(Bytes(WriteObjectToBytes(read)), Bytes(bytes));
}

TEST_F(AvatarTest, RoundTripKeepsTheSkeletonAndHuman)
{
    Avatar& written = NewHumanAvatar();
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    Avatar& read = NewAvatar("Copy");
    ReadObjectFromBytes(read, bytes);
    const AvatarConstant* constant = read.GetAvatarConstant();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(read.IsHuman());
    const Skeleton& skeleton = *constant->m_AvatarSkeleton;
    ASSERT_EQ(skeleton.nodeCount, 4u);
    EXPECT_EQ(skeleton.m_Node[3].m_ParentId, 1);
    EXPECT_EQ(skeleton.m_ID[2], 30u);
    EXPECT_EQ(skeleton.axesCount, 4u);
    EXPECT_EQ(constant->m_DefaultPose->m_X[3].t.x, 3.0f);
    EXPECT_EQ(constant->m_RootMotionBoneIndex, 1);
    const Human& human = *constant->m_Human;
    EXPECT_EQ(human.m_Skeleton->nodeCount, 3u);
    EXPECT_EQ(human.m_HumanBoneMass[23], 23.5f);
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[0], 2);
    EXPECT_EQ(human.m_RightHand->m_HandBoneIndex[0], -1); // written as a default hand
    EXPECT_EQ(human.m_Scale, 1.75f);
    EXPECT_TRUE(human.m_HasLeftHand);
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 3u);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[1], 3);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[2], -1);
    ASSERT_NE(read.FindTOS(20), nullptr);
    EXPECT_EQ(*read.FindTOS(20), "hips");
    // 30 is a node of the skeleton but has no entry in the table; the two are independent.
    EXPECT_EQ(read.FindTOS(30), nullptr);

    // Every record lies in the avatar's own blocks, at its alignment.
    struct Place
    {
        const char* name;
        const void* data;
        // The size covers the whole record or array, so the ownership check below asks for its
        // last byte as well as its first.
        size_t size, alignment;
    };
    const Place places[] = {
        {"constant", constant, sizeof(AvatarConstant), 16},
        {"skeleton", &skeleton, sizeof(Skeleton), alignof(void*)},
        {"nodes", skeleton.m_Node.Get(), 4 * sizeof(Node), 4},
        {"axes", skeleton.m_AxesArray.Get(), 4 * sizeof(Axes), 16},
        {"pose", constant->m_AvatarSkeletonPose.Get(), sizeof(SkeletonPose), 16},
        {"pose transforms", constant->m_AvatarSkeletonPose->m_X.Get(), 4 * sizeof(tavrin::math::xform), 16},
        {"human", &human, sizeof(Human), 16},
        {"hand", human.m_LeftHand.Get(), sizeof(Hand), 4},
        {"index array", constant->m_HumanSkeletonIndexArray.Get(), 3 * sizeof(SInt32), 4},
    };
    for (const Place& place : places)
    {
        SCOPED_TRACE(place.name);
        EXPECT_TRUE(read.GetAllocator().Owns(place.data, place.size));
        EXPECT_TRUE(Aligned(place.data, place.alignment));
    }
    // The bytes agree although the first avatar had no right hand and the copy has one: a null
    // hand and a default hand are stored alike.
    EXPECT_EQ(Bytes(WriteObjectToBytes(read)), Bytes(bytes));
}

TEST_F(AvatarTest, StoredSizeReservesOneBlockBoundedByTheStream)
{
    Avatar& written = NewHumanAvatar();
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    struct Case
    {
        const char* name;
        // The value patched over the size field that writing produced.
        UInt32 stored;
        size_t firstBlock; // 0: bounded by the stream
    };
    // The size field is a hint for the first block. Twice the stream's length is believed and
    // becomes the block's size, and 0 falls back on the ordinary block size. A value near 4 GiB
    // must not be reserved, so there the block may only be about as large as the stream allows.
    const Case cases[] = {
        {"a size that holds the constant", UInt32(2 * bytes.size()), 2 * bytes.size()},
        {"no size: an ordinary block", 0, ChainedAllocator::kClipBlockSize},
        {"a size far past the stream", 0xFFFFFFF0u, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // m_AvatarSize follows the name ("Hero": length and 4 bytes).
        dynamic_array<UInt8> patched = bytes;
        // The offset holds for this name only; a name of another length would move the field and
        // the patch would land in other data.
        std::memcpy(patched.data() + 8, &c.stored, 4);
        Avatar& read = NewAvatar("Copy");
        LogCapture log;
        ReadObjectFromBytes(read, patched);
        ASSERT_NE(read.GetAvatarConstant(), nullptr);
        // None of the three sizes is an error, not even the huge one: the avatar loads and nothing
        // is logged.
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(read.GetAllocator().GetBlockCount(), 1u);
        if (c.firstBlock != 0)
            EXPECT_EQ(read.GetAllocator().GetBegin()->size, c.firstBlock);
        else
            EXPECT_LE(read.GetAllocator().GetBegin()->size, 2 * bytes.size() + 64);
    }
}

TEST_F(AvatarTest, IDTableKeepsTheFirstTextOfAnID)
{
    Avatar& written = NewAvatar();
    // The constant is null because only the table matters here; writing makes a fresh one.
    written.SetAvatarConstant(nullptr, {{5, "aaaa"}, {7, "bbbb"}, {9, "cccc"}});
    dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    // 7 becomes a second 5; 9 stays.
    dynamic_array<UInt8> from = Words({7, 4}), to = Words({5, 4});
    // The pattern is the ID followed by the length of its text, which is less likely to hit
    // another place than a lone 7. The assertion makes sure that the entry was found.
    ASSERT_TRUE(Splice(bytes, from, to));
    Avatar& read = NewAvatar("Copy");
    ReadObjectFromBytes(read, bytes);
    // Three stored entries become two: "bbbb" now comes under an ID that is already taken and is
    // dropped. Its text still has to be read, or the entry for 9 would not be found.
    ASSERT_EQ(read.GetTOS().size(), 2u);
    EXPECT_EQ(*read.FindTOS(5), "aaaa");
    EXPECT_EQ(*read.FindTOS(9), "cccc");
    EXPECT_EQ(read.FindTOS(7), nullptr);
}

// Each case spoils the stream of a sound human avatar.
TEST_F(AvatarTest, AvatarsThatLeaveTheirArraysOrStreamAreRefused)
{
    Avatar& written = NewHumanAvatar();
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    // The stored form of -1 in a 32-bit index.
    const UInt32 none = 0xFFFFFFFFu;
    struct Case
    {
        const char* name;
        // Returns whether the pattern was found, so that a case cannot go on with a stream it
        // failed to spoil.
        std::function<bool(dynamic_array<UInt8>&)> spoil;
        // A part of the logged message, or null where the case asks for a refusal but for no
        // particular wording.
        const char* reason;
    };
    // Nodes are stored as a count and then parent and axes index of each. {4, -1, 0, 0, 1, 1, 2}
    // starts four nodes: node 0 has parent -1 and axes 0, node 1 has parent 0 and axes 1, node 2
    // has parent 1 and axes 2. A fourth word of 2 or 1 gives node 1 a parent that does not come
    // before it, and a fifth word of 7 goes past the four axes. In the human indices, 4 is one
    // past the last node, 3.
    const Case cases[] = {
        {"node and ID counts differ",
         [](dynamic_array<UInt8>& b) { return Splice(b, Words({4, 10, 20, 30, 40}), Words({5, 10, 20, 30, 40, 50})); },
         "node and ID counts differ"},
        {"a parent after its node",
         [&](dynamic_array<UInt8>& b) { return Splice(b, Words({4, none, 0, 0, 1, 1, 2}), Words({4, none, 0, 2, 1, 1, 2})); },
         "parent does not precede"},
        {"a node its own parent",
         [&](dynamic_array<UInt8>& b) { return Splice(b, Words({4, none, 0, 0, 1, 1, 2}), Words({4, none, 0, 1, 1, 1, 2})); },
         "parent does not precede"},
        {"an axes index past the axes",
         [&](dynamic_array<UInt8>& b) { return Splice(b, Words({4, none, 0, 0, 1, 1, 2}), Words({4, none, 0, 0, 7, 1, 2})); },
         "axes index"},
        {"a human skeleton index past the nodes",
         [&](dynamic_array<UInt8>& b) { return Splice(b, Words({3, 1, 3, none}), Words({3, 1, 4, none})); },
         "human skeleton index"},
        {"a count the stream cannot hold",
         [&](dynamic_array<UInt8>& b) { return Splice(b, Words({4, none, 0}), Words({0x40000000u, none, 0})); }, nullptr},
        {"a truncated stream",
         [](dynamic_array<UInt8>& b) {
             // What comes before the cut is sound, but a partly read avatar must not be kept
             // either.
             b.resize_uninitialized(b.size() - 20);
             return true;
         },
         nullptr},
        {"a 64-byte avatar asking for 4 GiB",
         [](dynamic_array<UInt8>& b) {
             b = Words({4, 0x6F726548u, 0xFFFFFFFFu});
             // The three words are the name and the size field; zeros fill the rest up to 64
             // bytes. The size asked for has to be bounded by these 64 bytes before memory is
             // reserved.
             b.resize_initialized(64, 0);
             return true;
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<UInt8> spoiled = bytes;
        // A pattern that no longer matches the stored layout ends the test here, before the case
        // could pass for the wrong reason.
        ASSERT_TRUE(c.spoil(spoiled));
        // Read over a loaded avatar: the old constant goes too.
        Avatar& read = NewAvatar("Copy");
        ReadObjectFromBytes(read, bytes);
        // The first read has to succeed, since the checks below ask whether a refusal clears what
        // was loaded before it.
        ASSERT_NE(read.GetAvatarConstant(), nullptr);
        LogCapture log;
        ReadObjectFromBytes(read, spoiled);
        EXPECT_EQ(read.GetAvatarConstant(), nullptr);
        EXPECT_TRUE(read.GetTOS().empty());
        // A refusal leaves no blocks behind, neither those of the earlier constant nor those
        // filled before the fault was met.
        EXPECT_EQ(read.GetAllocator().GetBlockCount(), 0u);
        EXPECT_FALSE(read.IsHuman());
        // The message names the avatar as stored, not "Copy", the name it was made with.
        EXPECT_TRUE(log.Contains("The avatar 'Hero' is refused")) << log.Console();
        if (c.reason != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.reason)) << log.Console();
        }
        // A count or size the stream cannot hold must be turned down before it is allocated; a
        // failed allocation would show up in the log.
        EXPECT_FALSE(log.Contains("out of memory"));
        // Written again it is a fresh avatar.
        Avatar& again = NewAvatar("Again");
        // A refused avatar has no constant, yet it can be written: writing makes a default one,
        // recognisable by its root motion bone of -1.
        ReadObjectFromBytes(again, WriteObjectToBytes(read));
        ASSERT_NE(again.GetAvatarConstant(), nullptr);
        EXPECT_EQ(again.GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    }
}

// Fixed arrays stored with more entries than they hold.
TEST_F(AvatarTest, SurplusFixedEntriesAreReadAndSkipped)
{
    Avatar& written = NewHumanAvatar();
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(written);
    std::vector<UInt32> bones = {24, 0, 1, 2};
    // The array as stored: the count 24, then 24 entries, of which the first three are 0, 1, 2 and
    // the others -1. That makes 25 words.
    bones.resize(25, 0xFFFFFFFFu);
    std::vector<UInt32> surplus = bones;
    surplus[0] = 30;
    // Six more entries match the raised count, 24 + 6 = 30. The value 7 occurs nowhere among the
    // sound entries, so a surplus entry that got in would be noticed.
    surplus.insert(surplus.end(), {7, 7, 7, 7, 7, 7});
    std::vector<UInt32> leftHand = {15, 2};
    leftHand.resize(16, 0xFFFFFFFFu);
    std::vector<UInt32> longHand = leftHand;
    longHand[0] = 20;
    // The same for the hand: the count goes from 15 to 20 and five entries of 5 follow.
    longHand.insert(longHand.end(), {5, 5, 5, 5, 5});
    dynamic_array<UInt8> spoiled = bytes;
    // The arrays grow inside the stream and push everything behind them back. A reader that
    // stopped at its fixed count would take the surplus words for the next field.
    ASSERT_TRUE(Splice(spoiled, Words(bones), Words(surplus)));
    ASSERT_TRUE(Splice(spoiled, Words(leftHand), Words(longHand)));

    Avatar& read = NewAvatar("Copy");
    LogCapture log;
    ReadObjectFromBytes(read, spoiled);
    ASSERT_NE(read.GetAvatarConstant(), nullptr) << log.Console();
    const Human& human = *read.GetAvatarConstant()->m_Human;
    EXPECT_EQ(human.m_HumanBoneIndex[2], 2);
    EXPECT_EQ(human.m_HumanBoneIndex[23], -1);
    // These values from other places in the stream come out right only if exactly the surplus
    // words were passed over.
    EXPECT_EQ(human.m_HumanBoneMass[0], 0.5f);
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[0], 2);
    // Entry 14 is the last one the hand holds, so the first surplus 5 would have gone right behind
    // it.
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[14], -1);
    EXPECT_EQ(human.m_Scale, 1.75f);
    EXPECT_EQ(*read.FindTOS(10), "root");
    // Written back with the fixed counts.
    EXPECT_EQ(Bytes(WriteObjectToBytes(read)), Bytes(bytes));
}

TEST_F(AvatarTest, ConsistencyRebuildsHumanIndicesOfAnotherCount)
{
    struct Case
    {
        const char* name;
        std::vector<UInt32> humanIDs;
        UInt32 storedCount; // entries the index array has before the check
        std::vector<SInt32> expected;
        bool kept; // the array is the same storage after
    };
    // In the third case the skeleton's IDs are 10, 20, 30, 40 and the human IDs are {99, 10, 98,
    // 30}. 99 and 98 are not found and give -1, 10 is node 0 and 30 is node 2, hence {-1, 0, -1,
    // 2}. The rebuild happens because 2 stored entries do not match 4 human nodes.
    const Case cases[] = {
        {"one entry per human node: unchanged", {20, 40, 99}, 3, {1, 3, -1}, true},
        {"no entries: rebuilt", {20, 40, 99}, 0, {1, 3, -1}, false},
        {"too few: rebuilt, missing IDs -1", {99, 10, 98, 30}, 2, {-1, 0, -1, 2}, false},
        {"not human: nothing", {}, 1, {-1}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Avatar& avatar = NewAvatar();
        AvatarConstant* constant = MakeAvatarConstant(avatar.GetAllocator(), {-1, 0, 1, 1}, {10, 20, 30, 40}, c.humanIDs);
        // MakeAvatarConstant already made one entry for each human node. The array is replaced
        // only where a case wants another count, so the first case checks the array as it was
        // built.
        if (c.storedCount != constant->m_HumanSkeletonIndexCount)
        {
            constant->m_HumanSkeletonIndexArray = c.storedCount > 0 ? NewRecords<SInt32>(avatar.GetAllocator(), c.storedCount) : nullptr;
            // Filled with -1, so that a node index found after the check can only come from a
            // rebuild, while the case that is not human shows its entry untouched.
            for (UInt32 i = 0; i < c.storedCount; ++i)
                constant->m_HumanSkeletonIndexArray[i] = -1;
            constant->m_HumanSkeletonIndexCount = c.storedCount;
        }
        avatar.SetAvatarConstant(constant, {});
        // Taken before the check because a rebuild puts the array in new storage. The address thus
        // tells a rebuilt array from one left alone, even where the values agree.
        const SInt32* before = constant->m_HumanSkeletonIndexArray.Get();
        avatar.CheckConsistency();
        // Has to hold before the next lines, which read as many entries as are expected.
        ASSERT_EQ(constant->m_HumanSkeletonIndexCount, c.expected.size());
        EXPECT_EQ(std::vector<SInt32>(constant->m_HumanSkeletonIndexArray.Get(),
                                      constant->m_HumanSkeletonIndexArray.Get() + c.expected.size()),
                  c.expected);
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray.Get() == before, c.kept);
    }
}

TEST_F(AvatarTest, HumanNeedsAHumanSkeletonWithNodes)
{
    struct Case
    {
        const char* name;
        std::function<void(Avatar&)> make;
        bool human;
    };
    // The last two cases differ only in the list of human IDs, which the third leaves out. It is
    // thus the number of nodes in the human skeleton that decides.
    const Case cases[] = {
        {"no constant", [](Avatar&) {}, false},
        {"a constant without a human", [](Avatar& a) { a.SetAvatarConstant(CreateAvatarConstant(a.GetAllocator()), {}); }, false},
        {"a human skeleton without nodes",
         [](Avatar& a) { a.SetAvatarConstant(MakeAvatarConstant(a.GetAllocator(), {-1}, {1}), {}); }, false},
        {"a human skeleton with nodes",
         [](Avatar& a) { a.SetAvatarConstant(MakeAvatarConstant(a.GetAllocator(), {-1}, {1}, {1}), {}); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Avatar& avatar = NewAvatar();
        c.make(avatar);
        EXPECT_EQ(avatar.IsHuman(), c.human);
    }
}

TEST_F(AvatarTest, UsersHearOfLoadsAndDestruction)
{
    Avatar& avatar = NewAvatar();
    AvatarTestUser& user = MakeObject<AvatarTestUser>();
    user.link.Set(avatar.GetUsers());
    ReadObjectFromBytes(avatar, WriteObjectToBytes(avatar));
    avatar.PostLoad(0);
    // Reading and PostLoad together give one message, so users rebind once for a load.
    EXPECT_EQ(user.heard, std::vector<std::string>{"OnDidModifyAvatar"});
    DestroyObjectChecked(&avatar);
    // Destruction sends the same message as a load. A user cannot tell the two apart by name and
    // has to look at its link or its avatar.
    EXPECT_EQ(user.heard, (std::vector<std::string>{"OnDidModifyAvatar", "OnDidModifyAvatar"}));
    // The avatar's end also takes the user out of the list, so the link does not point to a list
    // that is gone.
    EXPECT_FALSE(user.link.IsLinked());
}

TEST_F(AvatarTest, TypeTreeNamesTheStoredForm)
{
    Avatar& avatar = NewAvatar();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The avatar has no constant at this point, so the description of the nested records has to
    // come from their types, without any data to follow.
    avatar.TransferTypeTree(builder);
    EXPECT_EQ(avatar.GetAvatarConstant(), nullptr); // described, nothing made
    EXPECT_EQ(avatar.GetAllocator().GetBlockCount(), 0u);
    struct Case
    {
        const char* path;
        const char* type;
    };
    // A path goes through the helper nodes: a pointer puts its target under "data" and an array
    // its element under "Array.data". So "m_Node.Array.data" below a skeleton's "data" is one node
    // of the skeleton behind the pointer.
    const Case cases[] = {
        {"m_Name", "string"},
        {"m_AvatarSize", "unsigned int"},
        {"m_Avatar", "AvatarConstant"},
        {"m_Avatar.m_AvatarSkeleton", "OffsetPtr"},
        {"m_Avatar.m_AvatarSkeleton.data", "Skeleton"},
        {"m_Avatar.m_AvatarSkeleton.data.m_Node.Array.data", "Node"},
        {"m_Avatar.m_AvatarSkeleton.data.m_ID.Array.data", "unsigned int"},
        {"m_Avatar.m_AvatarSkeleton.data.m_AxesArray.Array.data.m_Limit.m_Max", "float4"},
        {"m_Avatar.m_DefaultPose.data.m_X.Array.data", "xform"},
        {"m_Avatar.m_SkeletonNameIDArray", "vector"},
        {"m_Avatar.m_Human.data.m_LeftHand.data", "Hand"},
        {"m_Avatar.m_Human.data.m_LeftHand.data.m_HandBoneIndex", "staticvector"},
        {"m_Avatar.m_Human.data.m_Handles.Array.data", "Handle"},
        {"m_Avatar.m_Human.data.m_ColliderArray.Array.data", "Collider"},
        {"m_Avatar.m_Human.data.m_HumanBoneMass", "staticvector"},
        {"m_Avatar.m_Human.data.m_HasRightHand", "bool"},
        {"m_Avatar.m_RootMotionBoneX", "xform"},
        {"m_Avatar.m_RootMotionSkeletonIndexArray.Array.data", "int"},
        {"m_TOS", "map"},
        {"m_TOS.Array.data", "pair"},
        {"m_TOS.Array.data.first", "unsigned int"},
        {"m_TOS.Array.data.second", "string"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTree* node = TypeTree::FindByPath(tree, c.path);
        // Stops at a path that is not there, because the next line reads through the pointer; the
        // trace names the path.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, c.type);
    }
    EXPECT_EQ(tree.m_Type, "Avatar");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Avatar")->m_Version, 3);
}

} // namespace
} // namespace blobtest

namespace blobtest
{
namespace
{
// Spoiled streams of a human avatar and of a muscle clip (a fixed seed): each
// read ends in a constant that stays inside its arrays or in a refusal.
TEST_F(AvatarTest, SpoiledStreamsLoadSoundOrEmpty)
{
    Avatar& written = NewHumanAvatar();
    const dynamic_array<UInt8> avatarBytes = WriteObjectToBytes(written);
    ChainedAllocator source(ChainedAllocator::kClipBlockSize);
    MuscleContents contents;
    contents.streamed = {1, 2, 3};
    contents.constants = {1.0f};
    contents.values = {{1, 2, 3, 0}};
    contents.deltas = {{0.0f, 1.0f}};
    // Writing copies the constant into bytes, so the rounds below work on copies and never touch
    // the source.
    const dynamic_array<UInt8> muscleBytes = WriteMuscle(*MakeMuscleConstant(source, contents));

    // The fixed start makes each run spoil the same bytes, so a round number in a failure can be
    // reached again.
    UInt32 state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, because in a generator modulo a power of two the lowest bits
        // repeat after very few steps, and the draws modulo 4 below would follow a short pattern.
        return state >> 8;
    };
    LogCapture log;
    for (int round = 0; round < 400; ++round)
    {
        const bool avatar = round % 2 == 0;
        dynamic_array<UInt8> bytes = avatar ? avatarBytes : muscleBytes;
        // One to four changes, made one after another, so a later one may hit a stream that an
        // earlier one has shortened.
        const int spoils = 1 + int(next() % 4);
        for (int i = 0; i < spoils; ++i)
        {
            // Uses the current size, which stays at least 1 because truncation below keeps one
            // byte; the modulo is never taken of zero.
            const size_t at = next() % bytes.size();
            switch (next() % 4)
            {
            case 0: bytes[at] = UInt8(next()); break;                      // one byte
            case 1: bytes[at] = 0xFF; break;                               // a large or negative count
            case 2: bytes.resize_uninitialized(std::max<size_t>(at, 1)); break; // truncated
            // Flips the top bit, 0x04 becoming 0x84. Unlike the first two kinds it changes the
            // byte whatever its value was.
            default: bytes[at] ^= 0x80; break;
            }
        }
        if (avatar)
        {
            Avatar& read = NewAvatar("Spoiled");
            ReadObjectFromBytes(read, bytes);
            // No constant means the stream was refused, which is a good end for the round, so
            // there is nothing more to check.
            if (const AvatarConstant* constant = read.GetAvatarConstant())
            {
                const char* reason = nullptr;
                EXPECT_TRUE(IsAvatarConstantValid(*constant, &reason)) << round << ": " << reason;
                // Accepted data may still have a human index count that does not fit, so the
                // repair is run on it as well.
                read.CheckConsistency();
            }
            DestroyObjectChecked(&read);
            // The avatar is destroyed already, so its entry has to leave the list that TearDown
            // works through. Taking the last entry is right because no other object was made
            // since.
            m_Objects.pop_back();
        }
        else
        {
            // A new allocator for each round, so that a clip owned by it can only come from this
            // read.
            ChainedAllocator allocator(ChainedAllocator::kClipBlockSize);
            ClipMuscleConstant* read = nullptr;
            MuscleHolder holder(allocator);
            ReadFromBytes(bytes, holder, 64);
            read = holder.constant;
            // A failed read or one without a clip is accepted as a refusal. Otherwise the whole
            // clip record must lie in this round's blocks.
            if (holder.ok && read != nullptr && !read->m_Clip.IsNull())
                EXPECT_TRUE(allocator.Owns(read->m_Clip.Get(), sizeof(Clip)));
        }
    }
}
} // namespace
} // namespace blobtest
