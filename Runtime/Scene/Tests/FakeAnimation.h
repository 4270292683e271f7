#pragma once
// Test-only animator side: an Animator stand-in (class 95 on Behaviour)
// whose "skeleton" is a table of node world matrices keyed by bone name
// hash, and FakeAnimation, an IAnimation over it. A test file includes this
// header once (the class is declared with the scene test fixture) and holds
// a ScopedFakeAnimation while skinned renderers look for an Animator.
//
//     fakeanimation::ScopedFakeAnimation animation;
//     Animator* animator = go.AddComponent<Animator>();   // however the test adds it
//     animator->nodes = {{hashA, matrixA}, {hashB, matrixB}};
//     animator->ReleaseBoundData();                      // raises event 3
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/AnimationInterface.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"

class Animator : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animator, Behaviour, 95)
public:
    Animator(MemLabelId label, int mode) : Behaviour(label, mode) {}

    // Skeleton nodes: (bone name hash, world matrix).
    std::vector<std::pair<UInt32, Matrix4x4f>> nodes;
    bool hasPose = true;
    // Calls seen by the fake.
    int bindCalls = 0;
    int matrixCalls = 0;

    // As the animator does when its controller or avatar goes.
    void ReleaseBoundData() { InvokeEvent(kAnimatorClearEvent); }
};
IMPLEMENT_OBJECT_CLASS_INLINE(Animator)

namespace fakeanimation
{
inline scenetest::SceneTestClass<Animator> s_AnimatorClass;

// Pose job: output[i] = base x node matrix x bind pose.
inline SInt32 FakePoseJob(void* data)
{
    AnimatorPoseJob& job = *static_cast<AnimatorPoseJob*>(data);
    const Animator& animator = *static_cast<const Animator*>(job.pose);
    for (UInt32 i = 0; i < job.boneCount; ++i)
    {
        Matrix4x4f world = job.base * animator.nodes[job.skeletonIndices[i]].second;
        job.output[i] = job.bindPoses != nullptr ? world * job.bindPoses[i] : world;
    }
    return 0;
}

class FakeAnimation final : public IAnimation
{
public:
    const void* GetSkeletonPose(Animator& animator) override
    {
        return usePoseJobs && animator.hasPose ? &animator : nullptr;
    }
    bool GetSkinnedBoneMatrices(Animator& animator, const UInt16* indices, int count, Matrix4x4f* out) override
    {
        ++animator.matrixCalls;
        if (!animator.hasPose)
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (indices[i] >= animator.nodes.size())
                return false;
            out[i] = animator.nodes[indices[i]].second;
        }
        return true;
    }
    AnimatorPoseJobFunction GetPoseJobFunction() override { return &FakePoseJob; }
    bool BindSkinnedBones(Animator& animator, const UInt32* hashes, int count, UInt16* out) override
    {
        ++animator.bindCalls;
        for (int i = 0; i < count; ++i)
        {
            size_t node = 0;
            while (node < animator.nodes.size() && animator.nodes[node].first != hashes[i])
                ++node;
            if (node == animator.nodes.size())
            {
                ErrorStringObject(
                    "The input bones do not match the skeleton of the Avatar(fake).\nPlease check if the Avatar "
                    "is generated in optimized mode, or if the Avatar is valid for the attached "
                    "SkinnedMeshRenderer.",
                    animator.GetGameObjectOrNull());
                return false;
            }
            out[i] = static_cast<UInt16>(node);
        }
        return true;
    }

    // Off: GetSkeletonPose answers null, so skinning fetches matrices directly.
    bool usePoseJobs = false;
};

// Installs a FakeAnimation and puts the previous interface back.
class ScopedFakeAnimation
{
public:
    ScopedFakeAnimation() : m_Previous(GetIAnimation()) { SetIAnimation(&animation); }
    ~ScopedFakeAnimation() { SetIAnimation(m_Previous); }
    ScopedFakeAnimation(const ScopedFakeAnimation&) = delete;
    ScopedFakeAnimation& operator=(const ScopedFakeAnimation&) = delete;

    FakeAnimation animation;

private:
    IAnimation* m_Previous;
};
} // namespace fakeanimation
