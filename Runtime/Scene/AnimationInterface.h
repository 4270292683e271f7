#pragma once
// The animation module as skinning and network state synchronisation see it.
// The module installs both interfaces in its class initialisation and its
// class clean-up clears them, on the main thread; every reader tests for
// null first.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// The animator's side of skinning. Animator is the animation module's
// class 95; it raises object event 3 when it releases its bound data
// (controller and avatar runtime), after which skeleton indices are stale.
class Animator;

// One pose job: the animation module's job function turns an Animator's
// evaluated pose into boneCount skinning matrices on a worker thread
// (output[i] = base x node world matrix of skeletonIndices[i] x bindPoses[i]).
// The skinning pass fills the record; every pointer stays valid until the
// job group finished. pose null: no job.
struct AnimatorPoseJob
{
    const void* pose = nullptr;
    const UInt16* skeletonIndices = nullptr;
    Matrix4x4f base;
    UInt32 boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr; // null: identity bind poses
    Matrix4x4f* output = nullptr;
};
// Compatible with the job scheduler's function: userData is an AnimatorPoseJob*.
typedef SInt32 (*AnimatorPoseJobFunction)(void* job);

class IAnimation
{
public:
    virtual ~IAnimation() {}

    // The Animator's evaluated skeleton pose, or null (not evaluated, no avatar).
    virtual const void* GetSkeletonPose(Animator& animator) = 0;
    // World matrices of count skeleton nodes (indices from BindSkinnedBones)
    // into out (count entries, the caller's); false when the Animator has no pose.
    virtual bool GetSkinnedBoneMatrices(Animator& animator, const UInt16* skeletonIndices, int count,
                                        Matrix4x4f* out) = 0;
    // The job function for AnimatorPoseJob records; null when there is none.
    virtual AnimatorPoseJobFunction GetPoseJobFunction() = 0;
    // Maps count bone name hashes to skeleton node indices (out: count
    // entries). False, after reporting "The input bones do not match the
    // skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in
    // optimized mode, or if the Avatar is valid for the attached
    // SkinnedMeshRenderer." with the Animator's Avatar as its context, when a hash is missing.
    virtual bool BindSkinnedBones(Animator& animator, const UInt32* boneNameHashes, int count, UInt16* out) = 0;
};

// Network state synchronisation of an Animation component's states, in
// state-list order, 12 bytes a state (byte 0 enabled, 1-3 unwritten, 4-7 the
// weight, 8-11 the time as a float). A count above the state count is
// clamped.
class Animation;
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    // The number of states (built first).
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    // Fills count records into buffer.
    virtual void GetNetworkAnimationState(Animation& animation, void* buffer, int count) = 0;
    // Applies count records from buffer.
    virtual void SetNetworkAnimationState(Animation& animation, const void* buffer, int count) = 0;
};

// The installed interfaces or null; the setters store their argument as it
// is (null clears). The slots do not own the objects: the installer does.
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
