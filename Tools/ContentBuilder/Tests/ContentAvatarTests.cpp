// Avatars described by their nodes and human description: the demo level's avatar compiles into the humanoid
// test fixture's records; the joint axes and the Human take their documented defaults where the description is
// silent; bad descriptions are refused naming the avatar and the place; a built avatar dumps by its stored
// fields and builds back to the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animator/Evaluation/HumanClip.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"

namespace ContentAvatarTests
{
using namespace tavrin::animation;
using tavrin::math::float4;

// The demo level's description (Content/Data/animator.json), beside the built-in shaders' folder.
std::string DemoLevelText()
{
    // Everything from the last slash on is cut off and the data path put in its place, so a
    // shaders folder of Content/Shaders leads to Content/Data/animator.json. The macro must
    // therefore hold a path with a slash and without one at its end.
    const std::string shaders = VELMO_CONTENT_SHADERS;
    std::ifstream in(shaders.substr(0, shaders.rfind('/')) + "/Data/animator.json");
    // A file that cannot be opened gives an empty text here and no error; the failure shows only
    // later, in the test that needs the objects.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The level's objects of these ids as a description of their own.
std::string DemoObjects(std::initializer_list<int> ids)
{
    const std::string text = DemoLevelText();
    rapidjson::Document level;
    // The flag lets the level's text carry comments, which plain JSON does not allow.
    level.Parse<rapidjson::kParseCommentsFlag>(text.c_str(), text.size());
    rapidjson::Document out(rapidjson::kObjectType);
    rapidjson::Value objects(rapidjson::kArrayType);
    // The checks come first because operator[] asserts on a missing member; a level that does not
    // parse leaves the list empty. Each match is copied deeply with the allocator of out, since
    // the copy must not depend on level's memory. The objects keep the level's order, whatever the
    // order of ids, and every object in the level needs a whole number as its "id".
    if (!level.HasParseError() && level.HasMember("objects"))
        for (const rapidjson::Value& object : level["objects"].GetArray())
            for (int id : ids)
                if (object["id"].GetInt() == id)
                    objects.PushBack(rapidjson::Value(object, out.GetAllocator()), out.GetAllocator());
    // AddMember moves the array into the document, so objects is empty of content after this line.
    out.AddMember("objects", objects, out.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    out.Accept(writer);
    // The text belongs to buffer; returning a std::string copies it before buffer goes away.
    return buffer.GetString();
}

// A small humanoid: its root, the hips, legs of three bones, a spine carrying the head and arms of three bones.
const char* const kNodes = R"(
    {"name": "Body"},
    {"name": "Hips", "parent": "Body", "position": {"x": 0, "y": 1, "z": 0}},
    {"name": "LUL", "parent": "Hips", "position": {"x": -0.1, "y": 0, "z": 0}},
    {"name": "LLL", "parent": "LUL", "position": {"x": 0, "y": -0.5, "z": 0}},
    {"name": "LF", "parent": "LLL", "position": {"x": 0, "y": -0.4, "z": 0}},
    {"name": "RUL", "parent": "Hips", "position": {"x": 0.1, "y": 0, "z": 0}},
    {"name": "RLL", "parent": "RUL", "position": {"x": 0, "y": -0.5, "z": 0}},
    {"name": "RF", "parent": "RLL", "position": {"x": 0, "y": -0.4, "z": 0}},
    {"name": "Spine", "parent": "Hips", "position": {"x": 0, "y": 0.1, "z": 0}},
    {"name": "Head", "parent": "Spine", "position": {"x": 0, "y": 0.6, "z": 0},
     "rotation": {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}},
    {"name": "LUA", "parent": "Spine", "position": {"x": -0.2, "y": 0.5, "z": 0}},
    {"name": "LLA", "parent": "LUA", "position": {"x": -0.3, "y": 0, "z": 0}},
    {"name": "LH", "parent": "LLA", "position": {"x": -0.25, "y": 0, "z": 0}},
    {"name": "RUA", "parent": "Spine", "position": {"x": 0.2, "y": 0.5, "z": 0}},
    {"name": "RLA", "parent": "RUA", "position": {"x": 0.3, "y": 0, "z": 0}},
    {"name": "RH", "parent": "RLA", "position": {"x": 0.25, "y": 0, "z": 0}})";
// Pairs of a human bone and the node that plays it. RightHand is left out on purpose, so that a
// test can omit a bone every humanoid must have. The tests address nodes by their place in kNodes:
// Body is 0, Hips 1, LUL 2, LF 4, Spine 8, Head 9 and RH 15, and added nodes start at 16.
// Inserting a node in the middle would shift those numbers.
const char* const kBones = R"(["Hips", "Hips"], ["LeftUpperLeg", "LUL"], ["LeftLowerLeg", "LLL"], ["LeftFoot", "LF"],
    ["RightUpperLeg", "RUL"], ["RightLowerLeg", "RLL"], ["RightFoot", "RF"], ["Spine", "Spine"], ["Head", "Head"],
    ["LeftUpperArm", "LUA"], ["LeftLowerArm", "LLA"], ["LeftHand", "LH"], ["RightUpperArm", "RUA"],
    ["RightLowerArm", "RLA"])";

// The fields of the small humanoid with nodes and human entries added (the right hand last among the bones).
std::string Humanoid(const std::string& moreNodes = "", const std::string& moreBones = R"(, ["RightHand", "RH"])",
                     const std::string& moreHuman = "")
{
    // The added texts are pasted straight behind existing entries, so each must begin with a
    // comma. moreNodes lands inside the node list, moreBones inside the bone list, and moreHuman
    // behind the bones' closing bracket, where it adds members to "human".
    return std::string(R"("fields": {"m_Name": "Small", "nodes": [)") + kNodes + moreNodes +
           R"(], "human": {"bones": [)" + kBones + moreBones + "]" + moreHuman + "}}";
}

std::string Description(const std::string& fields)
{
    // The avatar always gets id 1, the id the tests read back. The refused cases do not go through
    // here; they hand their fields to ExpectRefusedObject.
    return R"({"objects": [{"class": "Avatar", "id": 1, )" + fields + "}]}";
}

// Adds the skip to the round trip helpers, so that a build without the Avatar class reports its
// tests as skipped and not as failed.
class ContentAvatarTest : public testing::Test, public ContentRoundTrip
{
protected:
    void SetUp() override
    {
        if (FindClassInfo(Avatar::kClassID) == nullptr)
            GTEST_SKIP() << "the animation classes are not declared in this build";
    }
};

// q and -q are the same rotation.
void ExpectSameRotation(const float4& expected, const float4& actual, const std::string& what)
{
    // The sign of the dot product tells whether the two lie on opposite sides. For (0, 0, 0, 1)
    // and (0, 0, 0, -1) it is -1, so the actual value is negated and the four comparisons hold.
    const float sign = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w < 0
                           ? -1.0f
                           : 1.0f;
    EXPECT_NEAR(expected.x, sign * actual.x, 1e-6f) << what;
    EXPECT_NEAR(expected.y, sign * actual.y, 1e-6f) << what;
    EXPECT_NEAR(expected.z, sign * actual.z, 1e-6f) << what;
    EXPECT_NEAR(expected.w, sign * actual.w, 1e-6f) << what;
}

// Compares without a tolerance, and w too, so the fourth component has to match even where only x,
// y and z carry a value.
void ExpectSameFloat4(const float4& expected, const float4& actual, const std::string& what)
{
    EXPECT_EQ(expected.x, actual.x) << what;
    EXPECT_EQ(expected.y, actual.y) << what;
    EXPECT_EQ(expected.z, actual.z) << what;
    EXPECT_EQ(expected.w, actual.w) << what;
}

// Node by node: parents, path IDs, reference poses and joint axes (where the fixture has them).
void ExpectSameSkeleton(const Skeleton& expected, const SkeletonPose& expectedPose, const Skeleton& actual,
                        const SkeletonPose& actualPose, const char* which)
{
    // The counts are asserted before the loop because it indexes both sides by the expected count.
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next check.
    ASSERT_EQ(actual.nodeCount, expected.nodeCount) << which;
    ASSERT_EQ(actualPose.count, expected.nodeCount) << which;
    for (UInt32 i = 0; i < expected.nodeCount; ++i)
    {
        const std::string what = std::string(which) + " node " + std::to_string(i) + " " + humantest::FixturePath(i);
        EXPECT_EQ(actual.m_Node[i].m_ParentId, expected.m_Node[i].m_ParentId) << what;
        EXPECT_EQ(actual.m_ID[i], expected.m_ID[i]) << what;
        ExpectSameFloat4(expectedPose.m_X[i].t, actualPose.m_X[i].t, what + " position");
        ExpectSameRotation(expectedPose.m_X[i].q, actualPose.m_X[i].q, what + " rotation");
        ExpectSameFloat4(expectedPose.m_X[i].s, actualPose.m_X[i].s, what + " scale");
        // An index into m_AxesArray, negative for a node without axes. The two indices are not
        // compared with each other, only whether both nodes have axes and what these hold, so the
        // axes may be stored in another order.
        const SInt32 e = expected.m_Node[i].m_AxesId, a = actual.m_Node[i].m_AxesId;
        ASSERT_EQ(a < 0, e < 0) << what << ": axes";
        // Without this the negative index would be used on the arrays just below.
        if (e < 0)
            continue;
        const Axes& x = expected.m_AxesArray[e];
        const Axes& y = actual.m_AxesArray[a];
        ExpectSameRotation(x.m_PreQ, y.m_PreQ, what + " preQ");
        ExpectSameRotation(x.m_PostQ, y.m_PostQ, what + " postQ");
        ExpectSameFloat4(x.m_Sgn, y.m_Sgn, what + " sgn");
        ExpectSameFloat4(x.m_Limit.m_Min, y.m_Limit.m_Min, what + " min");
        ExpectSameFloat4(x.m_Limit.m_Max, y.m_Limit.m_Max, what + " max");
        // Has a tolerance, unlike the signs and limits, because a length can be computed from node
        // positions.
        EXPECT_NEAR(x.m_Length, y.m_Length, 1e-7f) << what << " length";
        EXPECT_EQ(x.m_Type, y.m_Type) << what << " type";
    }
}

TEST_F(ContentAvatarTest, TheDemoAvatarIsTheHumanoidFixture)
{
    // 80 is the avatar's id in the level; the built file keeps it, so Read below asks for the same
    // number.
    ASSERT_TRUE(BuildAndDump(DemoObjects({80})));
    ContentReadFile file(m_Bytes);
    Avatar* avatar = file.Read<Avatar>(80);
    ASSERT_NE(avatar, nullptr);
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_STREQ(avatar->GetName(), "HumanDemo");
    EXPECT_GT(avatar->GetAvatarSize(), 0u);
    const AvatarConstant& built = *avatar->GetAvatarConstant();
    // The wanted records are reached through this object, so it has to stay alive as long as want
    // is used.
    humantest::HumanFixture fixture;
    const AvatarConstant& want = *fixture.avatar;

    ExpectSameSkeleton(*want.m_AvatarSkeleton, *want.m_AvatarSkeletonPose, *built.m_AvatarSkeleton,
                       *built.m_AvatarSkeletonPose, "avatar");
    // The same skeleton once more, this time with the default pose, which is stored apart from the
    // reference pose.
    ExpectSameSkeleton(*want.m_AvatarSkeleton, *want.m_DefaultPose, *built.m_AvatarSkeleton, *built.m_DefaultPose,
                       "default pose");
    const Human& human = *built.m_Human;
    const Human& wantHuman = *want.m_Human;
    ExpectSameSkeleton(*wantHuman.m_Skeleton, *wantHuman.m_SkeletonPose, *human.m_Skeleton, *human.m_SkeletonPose,
                       "human");
    // Node names (the root's is its game object's, which its path leaves out).
    ASSERT_EQ(built.m_SkeletonNameIDCount, want.m_SkeletonNameIDCount);
    // Node 0 is the one place where avatar and fixture may differ, because the built avatar names
    // its root after the game object. It is checked against that name, and the loop starts at 1.
    EXPECT_EQ(built.m_SkeletonNameIDArray[0], ComputeAnimationHash("HumanDemo"));
    for (UInt32 i = 1; i < want.m_SkeletonNameIDCount; ++i)
        EXPECT_EQ(built.m_SkeletonNameIDArray[i], want.m_SkeletonNameIDArray[i]) << "node " << i;
    // Both counts are asserted because the vectors below are built from raw pointer ranges of
    // these lengths.
    ASSERT_EQ(built.m_HumanSkeletonIndexCount, want.m_HumanSkeletonIndexCount);
    ASSERT_EQ(built.m_HumanSkeletonReverseIndexCount, want.m_HumanSkeletonReverseIndexCount);
    EXPECT_EQ(std::vector<SInt32>(built.m_HumanSkeletonIndexArray.Get(),
                                  built.m_HumanSkeletonIndexArray.Get() + built.m_HumanSkeletonIndexCount),
              std::vector<SInt32>(want.m_HumanSkeletonIndexArray.Get(),
                                  want.m_HumanSkeletonIndexArray.Get() + want.m_HumanSkeletonIndexCount));
    // The way back: for each avatar node its place in the human skeleton, or -1 for a node that is
    // not part of it.
    EXPECT_EQ(std::vector<SInt32>(built.m_HumanSkeletonReverseIndexArray.Get(),
                                  built.m_HumanSkeletonReverseIndexArray.Get() + built.m_HumanSkeletonReverseIndexCount),
              std::vector<SInt32>(want.m_HumanSkeletonReverseIndexArray.Get(),
                                  want.m_HumanSkeletonReverseIndexArray.Get() + want.m_HumanSkeletonReverseIndexCount));
    EXPECT_EQ(built.m_RootMotionBoneIndex, -1);

    for (size_t b = 0; b < Human::kBoneCount; ++b)
    {
        EXPECT_EQ(human.m_HumanBoneIndex[b], wantHuman.m_HumanBoneIndex[b]) << HumanBoneName(UInt32(b));
        EXPECT_EQ(human.m_HumanBoneMass[b], wantHuman.m_HumanBoneMass[b]) << HumanBoneName(UInt32(b));
    }
    // The right hand is checked against a plain -1, which marks a finger bone without a node. The
    // two hand flags below agree with this: the demo gives finger bones on the left side only.
    for (size_t b = 0; b < Hand::kBoneCount; ++b)
    {
        EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[b], wantHuman.m_LeftHand->m_HandBoneIndex[b]) << b;
        EXPECT_EQ(human.m_RightHand->m_HandBoneIndex[b], -1) << b;
    }
    EXPECT_TRUE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
    // Pairs of the built and the wanted value, compared exactly.
    const float factors[][2] = {{human.m_Scale, wantHuman.m_Scale},
                                {human.m_ArmTwist, wantHuman.m_ArmTwist},
                                {human.m_ForeArmTwist, wantHuman.m_ForeArmTwist},
                                {human.m_UpperLegTwist, wantHuman.m_UpperLegTwist},
                                {human.m_LegTwist, wantHuman.m_LegTwist},
                                {human.m_ArmStretch, wantHuman.m_ArmStretch},
                                {human.m_LegStretch, wantHuman.m_LegStretch},
                                {human.m_FeetSpacing, wantHuman.m_FeetSpacing}};
    for (const auto& factor : factors)
        EXPECT_EQ(factor[0], factor[1]);
    ExpectSameFloat4(float4(0, 0, 0, 0), human.m_RootX.t, "human root");
    // Every node's path and name is in the name table.
    EXPECT_EQ(*avatar->FindTOS(ComputeAnimationHash(humantest::FixturePath(humantest::kRightHand).c_str())),
              humantest::FixturePath(humantest::kRightHand));
    EXPECT_EQ(*avatar->FindTOS(ComputeAnimationHash("Prop")), "Prop");
}

// The demo's Wave clip stands the avatar where its hierarchy stands it: its root at the height of the centre of
// mass of its start pose (the body's other motion is root motion, which the level does not apply) and its foot
// goals, relative to that root, at the tips of the reference pose's feet, turned as the feet's joint frames.
TEST_F(ContentAvatarTest, TheDemoWaveClipStandsTheDemoAvatarOnItsFeet)
{
    namespace xmath = tavrin::animation::xmath;
    // 85 is the Wave clip. It is built together with the avatar so that both can be read from one
    // file.
    ASSERT_TRUE(BuildAndDump(DemoObjects({80, 85})));
    ContentReadFile file(m_Bytes);
    Avatar* avatar = file.Read<Avatar>(80);
    AnimationClip* clip = file.Read<AnimationClip>(85);
    ASSERT_TRUE(avatar != nullptr && avatar->IsHuman());
    // The clip has a muscle part only when it is compiled as a humanoid clip, and all the checks
    // below read from it.
    ASSERT_TRUE(clip != nullptr && clip->GetMuscleClip() != nullptr);
    const Human& human = *avatar->GetAvatarConstant()->m_Human;
    const Skeleton& skeleton = *human.m_Skeleton;
    const ClipMuscleConstant& wave = *clip->GetMuscleClip();
    EXPECT_TRUE(wave.m_LoopTime);
    HumanPose start;
    // Takes the muscle values at the clip's start, the moment at which m_StartX and the foot goals
    // are stated.
    HumanPoseFromClipStartValues(wave, start);
    // Holds 16384 bytes to begin with and supplies the memory of both poses, so it must outlive
    // the two references below.
    tavrin::memory::ChainedAllocator arena(1 << 14);
    SkeletonPose& local = *CreateSkeletonPose(skeleton, arena);
    SkeletonPose& global = *CreateSkeletonPose(skeleton, arena);
    // The reference pose goes in first, so that whatever the muscles leave alone stands as in the
    // reference pose and not at unset values.
    CopySkeletonPose(*human.m_SkeletonPose, local);
    MusclesToSkeletonPose(human, start, local);
    // Local transforms are relative to the parent. The centre of mass and the tips of the feet
    // need all nodes in one space, so this has to follow the muscles and precede both.
    SkeletonPoseComputeGlobal(skeleton, local, global);
    const float4 centre = HumanCenterOfMass(human, global);
    // The expected y is taken from the value itself, so this line checks only that x, z and w are
    // zero. The height is checked on its own just below, with a tolerance because it is computed.
    ExpectSameFloat4(float4(0, wave.m_StartX.t.y, 0, 0), wave.m_StartX.t, "the root stands on the avatar's origin");
    EXPECT_NEAR(wave.m_StartX.t.y, centre.y, 1e-5f) << "the centre of mass is at " << centre.y;
    ExpectSameRotation(float4(0, 0, 0, 1), wave.m_StartX.q, "root");
    const struct
    {
        // The number of the human bone, 5 for the left foot and 6 for the right one, paired with
        // the goal of the same side.
        UInt32 bone;
        const tavrin::math::xform& goal;
    } feet[] = {{5, wave.m_LeftFootStartX}, {6, wave.m_RightFootStartX}};
    for (const auto& foot : feet)
    {
        // Goes from the human bone to its node in the human skeleton. An unmapped bone would give
        // -1 here, but a humanoid without its feet is not built.
        const UInt32 node = UInt32(human.m_HumanBoneIndex[foot.bone]);
        const Axes& axes = skeleton.m_AxesArray[skeleton.m_Node[node].m_AxesId];
        // The joint frame is the node's global rotation followed by its postQ. Normalising keeps
        // the small errors of the multiplied rotations out of the comparison.
        const float4 q = xmath::Normalize(xmath::QuatMul(global.m_X[node].q, axes.m_PostQ));
        // In the joint frame the bone runs along x, so its tip is m_Length away from the node in
        // that direction after the turn.
        const float4 tip = xmath::Add(global.m_X[node].t, xmath::Rotate(q, float4(axes.m_Length, 0, 0, 0)));
        // The root stands at (0, centre.y, 0) without a turn, so making the tip relative to it
        // only takes the height off. A tip on the ground, at y 0, would give a goal at -centre.y.
        const float4 want = xmath::Sub(tip, float4(0, centre.y, 0, 0));
        EXPECT_NEAR(foot.goal.t.x, want.x, 1e-5f) << HumanBoneName(foot.bone);
        EXPECT_NEAR(foot.goal.t.y, want.y, 1e-5f) << HumanBoneName(foot.bone) << " goal height " << want.y;
        EXPECT_NEAR(foot.goal.t.z, want.z, 1e-5f) << HumanBoneName(foot.bone);
        ExpectSameRotation(q, foot.goal.q, HumanBoneName(foot.bone));
    }
}

TEST_F(ContentAvatarTest, AxesAndTheHumanTakeTheirDefaultsWhereTheDescriptionIsSilent)
{
    // Adds two nodes that play no human part: Prop, number 16, gives no axes, and Strap, number
    // 17, describes its own. The human part sets a few values and leaves the others out, so given
    // values and defaults can be told apart.
    ASSERT_TRUE(BuildAndDump(Description(Humanoid(
        R"(, {"name": "Prop", "parent": "RH", "position": {"x": 0.1, "y": 0, "z": 0}},
             {"name": "Strap", "parent": "LH", "position": {"x": 0, "y": 0, "z": 0.1},
              "axes": {"preQ": {"x": 0, "y": 0, "z": 0, "w": 2}, "sgn": {"x": -3, "y": 1, "z": 1},
                       "min": {"x": -0.5, "y": 0, "z": -2}, "max": {"x": 0.5, "y": 0, "z": 2}, "length": 0.3, "type": 3}})",
        R"(, ["RightHand", "RH"])",
        R"(, "masses": [["Hips", 2], ["Jaw", 0.5]], "armTwist": 0.25, "legStretch": 0.1, "scale": 1.5)"))));
    ContentReadFile file(m_Bytes);
    Avatar* avatar = file.Read<Avatar>(1);
    ASSERT_NE(avatar, nullptr);
    ASSERT_TRUE(avatar->IsHuman());
    const AvatarConstant& constant = *avatar->GetAvatarConstant();
    const Skeleton& skeleton = *constant.m_AvatarSkeleton;
    // The sixteen nodes of kNodes and the two added here.
    ASSERT_EQ(skeleton.nodeCount, 18u);
    // Returns null for a node without axes, so that the tests can ask for their absence too.
    auto axesOf = [&](UInt32 node) -> const Axes* {
        const SInt32 a = skeleton.m_Node[node].m_AxesId;
        return a >= 0 ? &skeleton.m_AxesArray[a] : nullptr;
    };
    // Sine and cosine of 45 degrees, the half angle of a quarter turn. (0, 0, -h, h) turns the x
    // axis to point down, along the legs, and (0, 0, h, h) turns it up, along the spine.
    const float h = 0.70710677f;
    const struct
    {
        UInt32 node;
        const char* why;
        // postQ turns x onto the bone as seen from the node itself, and preQ is the node's own
        // rotation times postQ. For an unturned node the two are equal. For the head, (0, h, 0, h)
        // times (0, 0, h, h) gives 0.5 in all four places.
        float4 postQ, preQ;
        // The distance to the first child, or for a leaf its own distance from its parent. LUL
        // takes 0.5 from LLL's offset, LF repeats the 0.4 that leads to it, and Spine takes 0.6
        // from Head, which is listed before the arms.
        float length;
    } axes[] = {
        {2, "along the first child", float4(0, 0, -h, h), float4(0, 0, -h, h), 0.5f},
        {4, "a leaf continues its parent's bone", float4(0, 0, -h, h), float4(0, 0, -h, h), 0.4f},
        {8, "the spine's first child is the head", float4(0, 0, h, h), float4(0, 0, h, h), 0.6f},
        // The head turned 90 degrees about y: its offset seen from itself still points up; preQ carries the turn.
        {9, "a turned leaf", float4(0, 0, h, h), float4(0.5f, 0.5f, 0.5f, 0.5f), 0.6f},
    };
    for (const auto& c : axes)
    {
        const Axes* a = axesOf(c.node);
        ASSERT_NE(a, nullptr) << c.why;
        ExpectSameRotation(c.postQ, a->m_PostQ, std::string(c.why) + " postQ");
        ExpectSameRotation(c.preQ, a->m_PreQ, std::string(c.why) + " preQ");
        EXPECT_NEAR(a->m_Length, c.length, 1e-6f) << c.why;
        // From here on the values are the same for every human bone without given axes: signs of
        // 1, limits of 1 to either side on x and y and 1.2 on z, and type 1.
        ExpectSameFloat4(float4(1, 1, 1, 1), a->m_Sgn, c.why);
        ExpectSameFloat4(float4(-1, -1, -1.2f, 0), a->m_Limit.m_Min, c.why);
        ExpectSameFloat4(float4(1, 1, 1.2f, 0), a->m_Limit.m_Max, c.why);
        EXPECT_EQ(a->m_Type, 1u) << c.why;
    }
    EXPECT_EQ(axesOf(0), nullptr) << "the root";
    // Hanging below a human bone is not enough: Prop is a child of RH and still gets no axes.
    EXPECT_EQ(axesOf(16), nullptr) << "a node that plays no human part and gives no axes";
    const Axes* strap = axesOf(17);
    ASSERT_NE(strap, nullptr) << "given axes";
    // The description gives a w of 2, which is scaled to length 1 and so becomes no turn at all.
    ExpectSameRotation(float4(0, 0, 0, 1), strap->m_PreQ, "a given preQ, normalised");
    // Only the sign of a given number is kept, so -3 turns into -1. The w, which the description
    // does not give, is 1.
    ExpectSameFloat4(float4(-1, 1, 1, 1), strap->m_Sgn, "signs");
    ExpectSameFloat4(float4(-0.5f, 0, -2, 0), strap->m_Limit.m_Min, "min");
    // A given length is taken as it stands. The distance to the parent, 0.1 for this node, plays
    // no part.
    EXPECT_EQ(strap->m_Length, 0.3f);
    EXPECT_EQ(strap->m_Type, 3u);

    // The human skeleton: the root, the human bones and what lies above them; Prop and Strap stay out.
    const Human& human = *constant.m_Human;
    // Fifteen mapped bones and the root, Body, which is no human bone itself but lies above all of
    // them.
    EXPECT_EQ(human.m_Skeleton->nodeCount, 16u);
    // Nodes left out of the human skeleton have no place to point to, which is stored as -1.
    EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[16], -1);
    EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[17], -1);
    // The index counts nodes of the human skeleton. It equals RH's place in kNodes only because
    // the two nodes left out come after it.
    EXPECT_EQ(human.m_HumanBoneIndex[18], 15); // RightHand
    EXPECT_EQ(human.m_HumanBoneIndex[8], -1);  // no chest
    // The values of a freshly made Human serve as the expected defaults, so a change of a default
    // in the class needs no change here.
    const Human defaults;
    // Bone 0 is Hips and bone 23 is Jaw. Jaw receives its mass although no node is mapped to it,
    // so masses do not depend on the mapping. Every other bone keeps its default.
    for (UInt32 b = 0; b < kHumanBoneCount; ++b)
        EXPECT_EQ(human.m_HumanBoneMass[b], b == 0 ? 2.0f : b == 23 ? 0.5f : defaults.m_HumanBoneMass[b])
            << HumanBoneName(b);
    EXPECT_EQ(human.m_ArmTwist, 0.25f);
    EXPECT_EQ(human.m_LegStretch, 0.1f);
    EXPECT_EQ(human.m_Scale, 1.5f);
    // None of these three is in the description, though armTwist and legStretch are, so setting
    // one factor must leave its neighbours alone.
    EXPECT_EQ(human.m_ForeArmTwist, defaults.m_ForeArmTwist);
    EXPECT_EQ(human.m_ArmStretch, defaults.m_ArmStretch);
    EXPECT_EQ(human.m_FeetSpacing, defaults.m_FeetSpacing);
    // The hand bones are mapped on both sides, but no fingers are listed. It is the fingers that
    // make a hand.
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
}

TEST_F(ContentAvatarTest, AnAvatarWithoutAHumanIsASkeletonOnly)
{
    ASSERT_TRUE(BuildAndDump(Description(R"("fields": {"m_Name": "Crate", "nodes": [{"name": "Crate"},
        {"name": "Lid", "parent": "Crate", "position": {"x": 0, "y": 1, "z": 0}}]})")));
    ContentReadFile file(m_Bytes);
    Avatar* avatar = file.Read<Avatar>(1);
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->IsHuman());
    const AvatarConstant& constant = *avatar->GetAvatarConstant();
    ASSERT_EQ(constant.m_AvatarSkeleton->nodeCount, 2u);
    // The ID is the hash of the node's path, and the path leaves out the root. So it is "Lid" and
    // not "Crate/Lid".
    EXPECT_EQ(constant.m_AvatarSkeleton->m_ID[1], ComputeAnimationHash("Lid"));
    // Axes come from a human part or from the description, and these nodes have neither.
    EXPECT_EQ(constant.m_AvatarSkeleton->axesCount, 0u);
    EXPECT_EQ(constant.m_AvatarSkeletonPose->m_X[1].t.y, 1.0f);
}

struct RefusedAvatar
{
    // A std::string because most cases are put together by Humanoid, while the message can stay a
    // literal.
    std::string fields;
    const char* message; // after "object 1 (Avatar): "
};
// gtest finds this function by the parameter's type and prints the expected message with it.
// Without it a failing case would be shown as the raw bytes of the struct. It has to stay in the
// namespace of RefusedAvatar to be found.
void PrintTo(const RefusedAvatar& c, std::ostream* out) { *out << c.message; }

// Takes the skip from ContentAvatarTest and adds only the parameter, since testing::Test is
// already a base.
class ContentAvatarRefusedTest : public ContentAvatarTest, public testing::WithParamInterface<RefusedAvatar>
{
};

TEST_P(ContentAvatarRefusedTest, NamingTheAvatarAndThePlace)
{
    // The expected text leaves out the leading "object 1 (Avatar): ", so a message in the table
    // starts with the avatar's own name.
    ExpectRefusedObject("Avatar", GetParam().fields.c_str(), GetParam().message, "");
}

// A spare node for cases that need one more node without a fault of its own. It starts with a
// comma, as Humanoid requires, and becomes node 16.
const std::string kTail = R"(, {"name": "Tail", "parent": "Hips"})";

// Most cases take the accepted small humanoid and spoil one thing, so the message can only be
// about that. They run from nodes and axes through bones, fingers and masses to the single
// factors. A nameless node is reported by its place, 16, as sixteen nodes precede it. A parent
// must stand before its children, hence the case with Tip. NaN and Infinity are refused as values
// of a field, not as broken JSON. The cases get numbers for names, so one put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, ContentAvatarRefusedTest,
    testing::Values(
        RefusedAvatar{R"("fields": {"m_Name": "Small", "nodes": []})",
                      R"(Avatar "Small": no nodes (the first node is the Animator's own game object))"},
        RefusedAvatar{Humanoid(R"(, {"name": "Hips", "parent": "Body"})"), R"(Avatar "Small": node "Hips": repeated name)"},
        RefusedAvatar{Humanoid(R"(, {"parent": "Hips"})"), R"(Avatar "Small": node 16: no name)"},
        RefusedAvatar{Humanoid(R"(, {"name": "Tail", "parent": "Hipz"})"),
                      R"(Avatar "Small": node "Tail": unknown parent "Hipz")"},
        RefusedAvatar{Humanoid(R"(, {"name": "Tail", "parent": "Tip"}, {"name": "Tip", "parent": "Hips"})"),
                      R"(Avatar "Small": node "Tail": its parent "Tip" comes after it)"},
        RefusedAvatar{Humanoid(R"(, {"name": "Tail", "parent": "Tail"})"), R"(Avatar "Small": node "Tail": is its own parent)"},
        RefusedAvatar{Humanoid(R"(, {"name": "Tail"})"),
                      R"(Avatar "Small": node "Tail": no parent (only the first node, the root, has none))"},
        RefusedAvatar{R"("fields": {"m_Name": "Small", "nodes": [{"name": "Body", "parent": "Body"}]})",
                      R"(Avatar "Small": node "Body": the first node is the root and has no parent)"},
        RefusedAvatar{Humanoid(R"(, {"name": "Tail", "parent": "Hips", "rotation": {"x": 0, "y": 0, "z": 0, "w": 0}})"),
                      R"(Avatar "Small": node "Tail": a rotation that is not finite or has no length)"},
        RefusedAvatar{Humanoid(R"(, {"name": "Tail", "parent": "Hips", "position": {"x": NaN, "y": 0, "z": 0}})"),
                      R"(Avatar "Small": node "Tail": a position or scale that is not finite)"},
        RefusedAvatar{Humanoid(kTail + R"(, {"name": "Tip", "parent": "Tail", "axes": {"postQ": {"x": 0, "y": 0, "z": 0, "w": 0}}})"),
                      R"(Avatar "Small": node "Tip" axes: a postQ that is not finite or has no length)"},
        RefusedAvatar{Humanoid(kTail, R"(, ["RightHand", "RH"], ["Tail", "Tail"])"),
                      R"(Avatar "Small": human bone "Tail" is unknown)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"], ["Hips", "Spine"])"),
                      R"(Avatar "Small": human bone "Hips" is mapped twice)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"], ["Chest", "Chestt"])"),
                      R"(Avatar "Small": human bone "Chest": unknown node "Chestt")"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"], ["Chest", "Spine"])"),
                      R"(Avatar "Small": human bone "Chest": node "Spine" is mapped twice (human bone "Spine" and human bone "Chest"))"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"], ["Chest", "Body"])"),
                      R"(Avatar "Small": human bone "Chest": node "Body" is the root)"},
        RefusedAvatar{Humanoid("", ""), R"(Avatar "Small": human bone "RightHand" is missing (every humanoid has it))"},
        RefusedAvatar{Humanoid(kTail, R"(, ["RightHand", "RH"])",
                               R"(, "leftHand": {"Thumb": ["Tail", "", "", ""]})"),
                      R"(Avatar "Small": human leftHand finger "Thumb": more than 3 bones)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "rightHand": {"Index": ["Nope"]})"),
                      R"(Avatar "Small": human rightHand finger "Index": unknown node "Nope")"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "leftHand": {"Index": ["LH"]})"),
                      R"(Avatar "Small": human leftHand finger "Index": node "LH" is mapped twice (human bone "LeftHand" and human leftHand finger "Index" bone 0))"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "masses": [["Tail", 1]])"),
                      R"(Avatar "Small": human mass "Tail": unknown human bone)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "masses": [["Hips", 1], ["Hips", 2]])"),
                      R"(Avatar "Small": human mass "Hips" is given twice)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "masses": [["Hips", -1]])"),
                      R"(Avatar "Small": human mass "Hips": not a finite number of at least 0)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "scale": 0)"),
                      R"(Avatar "Small": human scale: not a finite number above 0)"},
        RefusedAvatar{Humanoid("", R"(, ["RightHand", "RH"])", R"(, "legTwist": Infinity)"),
                      R"(Avatar "Small": human legTwist: not finite)"},
        RefusedAvatar{R"("fields": {"m_Name": "Small", "nodes": [{"name": "Body"}], "m_Avatar": {}})",
                      R"(field m_Avatar is made from "nodes" (give the stored fields alone))"}));

} // namespace ContentAvatarTests
