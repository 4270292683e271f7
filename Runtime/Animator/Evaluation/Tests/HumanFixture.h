/*
 * Builds, in code alone, a human skeleton, poses, hand tables and an avatar that agree with each
 * other, for tests to run on. One bone table drives it all: the enum values are its row numbers,
 * the rows below kHumanNodeCount make the human skeleton, and the one row after them appears in
 * the avatar skeleton alone. The HumanFixture constructor makes the human records first and then
 * the avatar that points at them, taking them all from the fixture's own allocator.
 */
#pragma once
// The small humanoid the humanoid tests share: hips to head (a neck, no chest,
// no shoulders), both arms and legs, a left hand with a thumb and an index
// finger, and a "Prop" under the right hand that the avatar skeleton has and
// the human skeleton does not. It stands 1.9 tall facing +z, its right along
// +x. Every bone's axes map X onto the bone (rest rotation identity), type 1,
// limits ±1 rad about x and y and ±1.2 about z. The Human's masses, twists and
// stretches are its own defaults.
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"

namespace humantest
{
using tavrin::math::float4;
using tavrin::math::xform;
using namespace tavrin::animation;

// Human skeleton nodes (the avatar skeleton's are the same, plus kProp).
enum FixtureNode : UInt32
{
    // Each value must equal the node's row in FixtureBones, where a parent stands before its
    // children. kHumanNodeCount is 23, so kProp is 23 as well and kAvatarNodeCount is 24.
    kRoot, kHips, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot,
    kSpine, kNeck, kHead, kLeftUpperArm, kLeftLowerArm, kLeftHand, kLeftThumb1, kLeftThumb2, kLeftThumb3,
    kLeftIndex1, kLeftIndex2, kLeftIndex3, kRightUpperArm, kRightLowerArm, kRightHand, kHumanNodeCount,
    kProp = kHumanNodeCount, kAvatarNodeCount
};

// Quaternion (x, y, z, w) of a turn about an axis that must already have length 1. Turn(0, 0, 1,
// 1.5707964f) gives (0, 0, 0.7071, 0.7071), which carries +x onto +y.
inline float4 Turn(float x, float y, float z, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

struct FixtureBone
{
    const char* name;
    SInt32 parent;
    // Offset from the parent. With identity rest rotations the offsets simply add up: the head
    // sits at 1 + 0.1 + 0.4 + 0.1 = 1.6 above the root.
    float4 position;
    float4 axis; // X of the joint frame (PreQ = PostQ)
    float length;
    SInt32 humanBone; // -1: not a human bone
};

inline const std::vector<FixtureBone>& FixtureBones()
{
    // These take X to the way a bone points: kHalfPiZ up for spine, neck and head, kMinusHalfPiZ
    // down for the legs, kPiY to -x for the left arm, kMinusHalfPiY to +z for the feet. The right
    // arm already runs along +x.
    const float4 kHalfPiZ = Turn(0, 0, 1, 1.5707964f), kMinusHalfPiZ = Turn(0, 0, 1, -1.5707964f);
    const float4 kPiY = Turn(0, 1, 0, 3.1415927f), kMinusHalfPiY = Turn(0, 1, 0, -1.5707964f);
    const float4 kIdentity(0, 0, 0, 1);
    // Built on the first call and shared by later ones, so callers may keep the reference.
    static const std::vector<FixtureBone> bones = {
        {"", -1, float4(0, 0, 0, 0), kIdentity, 0.0f, -1},
        {"Hips", kRoot, float4(0, 1, 0, 0), kIdentity, 0.1f, 0},
        {"LeftUpperLeg", kHips, float4(-0.1f, -0.05f, 0, 0), kMinusHalfPiZ, 0.45f, 1},
        {"LeftLowerLeg", kLeftUpperLeg, float4(0, -0.45f, 0, 0), kMinusHalfPiZ, 0.45f, 3},
        {"LeftFoot", kLeftLowerLeg, float4(0, -0.45f, 0, 0), kMinusHalfPiY, 0.15f, 5},
        {"RightUpperLeg", kHips, float4(0.1f, -0.05f, 0, 0), kMinusHalfPiZ, 0.45f, 2},
        {"RightLowerLeg", kRightUpperLeg, float4(0, -0.45f, 0, 0), kMinusHalfPiZ, 0.45f, 4},
        {"RightFoot", kRightLowerLeg, float4(0, -0.45f, 0, 0), kMinusHalfPiY, 0.15f, 6},
        {"Spine", kHips, float4(0, 0.1f, 0, 0), kHalfPiZ, 0.4f, 7},
        {"Neck", kSpine, float4(0, 0.4f, 0, 0), kHalfPiZ, 0.1f, 9},
        {"Head", kNeck, float4(0, 0.1f, 0, 0), kHalfPiZ, 0.2f, 10},
        {"LeftUpperArm", kSpine, float4(-0.2f, 0.35f, 0, 0), kPiY, 0.3f, 13},
        {"LeftLowerArm", kLeftUpperArm, float4(-0.3f, 0, 0, 0), kPiY, 0.25f, 15},
        {"LeftHand", kLeftLowerArm, float4(-0.25f, 0, 0, 0), kPiY, 0.1f, 17},
        {"LeftThumb1", kLeftHand, float4(-0.03f, 0, 0.03f, 0), kPiY, 0.03f, -1},
        {"LeftThumb2", kLeftThumb1, float4(-0.03f, 0, 0, 0), kPiY, 0.02f, -1},
        {"LeftThumb3", kLeftThumb2, float4(-0.02f, 0, 0, 0), kPiY, 0.02f, -1},
        {"LeftIndex1", kLeftHand, float4(-0.08f, 0, 0, 0), kPiY, 0.04f, -1},
        {"LeftIndex2", kLeftIndex1, float4(-0.04f, 0, 0, 0), kPiY, 0.03f, -1},
        {"LeftIndex3", kLeftIndex2, float4(-0.03f, 0, 0, 0), kPiY, 0.02f, -1},
        {"RightUpperArm", kSpine, float4(0.2f, 0.35f, 0, 0), kIdentity, 0.3f, 14},
        {"RightLowerArm", kRightUpperArm, float4(0.3f, 0, 0, 0), kIdentity, 0.25f, 16},
        {"RightHand", kRightLowerArm, float4(0.25f, 0, 0, 0), kIdentity, 0.1f, 18},
        {"Prop", kRightHand, float4(0.05f, 0, 0, 0), kIdentity, 0.0f, -1},
    };
    return bones;
}

// The path of node i ("Hips/Spine/Neck"), "" for the root.
inline std::string FixturePath(UInt32 node)
{
    // Climbs towards the root, putting each parent's name in front, and stops at node 0 so that
    // the root adds neither a name nor a slash. Node 9 gives Neck, then Spine/Neck, then
    // Hips/Spine/Neck.
    const std::vector<FixtureBone>& bones = FixtureBones();
    std::string path;
    for (SInt32 i = SInt32(node); i > 0; i = bones[i].parent)
        path = path.empty() ? std::string(bones[i].name) : std::string(bones[i].name) + "/" + path;
    return path;
}

inline UInt32 FixturePathHash(UInt32 node)
{
    // The root gets the id 0 directly and does not go through ComputeAnimationHash.
    const std::string path = FixturePath(node);
    return path.empty() ? 0 : ComputeAnimationHash(path.c_str());
}

struct HumanFixture
{
    // Owns the memory behind the pointers below and behind what NewPose returns, so those must not
    // be used after the fixture is gone.
    tavrin::memory::ChainedAllocator allocator{1 << 16};
    Skeleton* skeleton = nullptr;        // the human skeleton
    SkeletonPose* referencePose = nullptr; // the human's m_SkeletonPose
    Human* human = nullptr;
    Hand* leftHand = nullptr;
    AvatarConstant* avatar = nullptr;

    HumanFixture()
    {
        const std::vector<FixtureBone>& bones = FixtureBones();
        skeleton = MakeSkeletonOf(kHumanNodeCount);
        referencePose = MakePoseOf(kHumanNodeCount);

        leftHand = blobtest::NewRecords<Hand>(allocator, 1);
        const UInt32 thumb[3] = {kLeftThumb1, kLeftThumb2, kLeftThumb3};
        const UInt32 index[3] = {kLeftIndex1, kLeftIndex2, kLeftIndex3};
        for (int p = 0; p < 3; ++p)
        {
            // Three slots to a finger: the thumb fills 0 to 2 and the index finger 3 to 5.
            leftHand->m_HandBoneIndex[0 * 3 + p] = SInt32(thumb[p]);
            leftHand->m_HandBoneIndex[1 * 3 + p] = SInt32(index[p]);
        }

        human = blobtest::NewRecords<Human>(allocator, 1);
        human->m_Skeleton = skeleton;
        human->m_SkeletonPose = referencePose;
        human->m_LeftHand = leftHand;
        human->m_RightHand = blobtest::NewRecords<Hand>(allocator, 1);
        human->m_HasLeftHand = true;
        // Human bones without a row in the table, such as the chest (8), keep the value the new
        // record started with, which the fixture's test expects to be -1.
        for (UInt32 i = 0; i < kHumanNodeCount; ++i)
            if (bones[i].humanBone >= 0)
                human->m_HumanBoneIndex[bones[i].humanBone] = SInt32(i);

        avatar = CreateAvatarConstant(allocator);
        avatar->m_AvatarSkeleton = MakeSkeletonOf(kAvatarNodeCount);
        avatar->m_AvatarSkeletonPose = MakePoseOf(kAvatarNodeCount);
        avatar->m_DefaultPose = MakePoseOf(kAvatarNodeCount);
        std::vector<UInt32> names;
        std::vector<SInt32> humanToAvatar, avatarToHuman;
        for (UInt32 i = 0; i < kAvatarNodeCount; ++i)
        {
            // This table hashes the bare bone name, while the skeleton's node ids hash the whole
            // path.
            names.push_back(*bones[i].name != 0 ? ComputeAnimationHash(bones[i].name) : 0);
            // Shared nodes have the same number in both skeletons, so both maps are the identity;
            // the prop alone maps to -1.
            avatarToHuman.push_back(i < kHumanNodeCount ? SInt32(i) : -1);
            if (i < kHumanNodeCount)
                humanToAvatar.push_back(SInt32(i));
        }
        avatar->m_SkeletonNameIDCount = UInt32(names.size());
        avatar->m_SkeletonNameIDArray = blobtest::CopyRecords(allocator, names);
        avatar->m_Human = human;
        avatar->m_HumanSkeletonIndexCount = UInt32(humanToAvatar.size());
        avatar->m_HumanSkeletonIndexArray = blobtest::CopyRecords(allocator, humanToAvatar);
        avatar->m_HumanSkeletonReverseIndexCount = UInt32(avatarToHuman.size());
        avatar->m_HumanSkeletonReverseIndexArray = blobtest::CopyRecords(allocator, avatarToHuman);
    }
    // A copy would point into the first fixture's allocator.
    HumanFixture(const HumanFixture&) = delete;
    HumanFixture& operator=(const HumanFixture&) = delete;

    // A fresh pose of the human skeleton holding the reference pose.
    SkeletonPose* NewPose() { return MakePoseOf(kHumanNodeCount); }
    // The skeleton node of human bone b (-1 absent).
    SInt32 Node(UInt32 bone) const { return human->m_HumanBoneIndex[bone]; }

private:
    Skeleton* MakeSkeletonOf(UInt32 count)
    {
        const std::vector<FixtureBone>& bones = FixtureBones();
        std::vector<SInt32> parents;
        std::vector<UInt32> ids;
        for (UInt32 i = 0; i < count; ++i)
        {
            parents.push_back(bones[i].parent);
            ids.push_back(FixturePathHash(i));
        }
        Skeleton* result = blobtest::MakeSkeleton(allocator, parents, ids, true);
        for (UInt32 i = 0; i < count; ++i)
        {
            Axes& axes = result->m_AxesArray[i];
            // With equal frames on both sides, a joint rotation of identity gives a local rotation
            // of identity, which is the rest pose.
            axes.m_PreQ = bones[i].axis;
            axes.m_PostQ = bones[i].axis;
            axes.m_Sgn = float4(1, 1, 1, 1);
            axes.m_Limit.m_Min = float4(-1.0f, -1.0f, -1.2f, 0);
            axes.m_Limit.m_Max = float4(1.0f, 1.0f, 1.2f, 0);
            axes.m_Length = bones[i].length;
            axes.m_Type = 1;
            // Their axes records are filled in like the others but unlinked here, so both nodes
            // count as having no axes.
            if (i == kRoot || i == kProp)
                result->m_Node[i].m_AxesId = -1;
        }
        return result;
    }
    SkeletonPose* MakePoseOf(UInt32 count)
    {
        SkeletonPose* pose = blobtest::MakePose(allocator, count);
        for (UInt32 i = 0; i < count; ++i)
        {
            pose->m_X[i] = xform();
            pose->m_X[i].t = FixtureBones()[i].position;
        }
        return pose;
    }
};

} // namespace humantest
