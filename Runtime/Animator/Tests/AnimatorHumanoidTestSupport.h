#pragma once
// The humanoid Animator tests' fixture: the shared small humanoid
// (Evaluation/Tests/HumanFixture.h) as an Avatar, its bones as a Transform
// hierarchy of the same names and places below an Animator's game object
// (placed, turned and scaled as asked), a humanoid clip holding muscles (and
// goals) still, controllers of one playing layer and further (empty) IK
// layers, and the pose the human stages make of given muscles, run directly
// on the fixture's records.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Tests/AnimatorComponentTestSupport.h"

namespace animatortest
{

// The muscle-clip binding named name (the binding tables are the Animator class's).
inline UInt32 MuscleBinding(const char* name)
{
    const SInt32 binding = anim::FindBindingByHash(IdOf(name));
    EXPECT_GE(binding, 0) << name;
    return binding >= 0 ? UInt32(binding) : 0;
}

inline Vector3f ToVector3(const tavrin::math::float4& v) { return Vector3f(v.x, v.y, v.z); }

// Where a character's root stands: position, rotation and uniform scale.
struct Placement
{
    Placement(const Vector3f& at = Vector3f(0, 0, 0), const Quaternionf& turn = Quaternionf::identity(),
              float size = 1.0f)
        : position(at), rotation(turn), scale(size)
    {
    }
    // A point of the character's own frame in the world.
    Vector3f World(const Vector3f& local) const { return position + RotateVectorByQuat(rotation, local * scale); }

    Vector3f position;
    Quaternionf rotation;
    float scale;
};

// Away from the origin, turned about y and twice the size.
inline Placement Away()
{
    const tavrin::math::float4 q = humantest::Turn(0, 1, 0, 0.7f);
    return Placement(Vector3f(3, 0, 1), Quaternionf(q.x, q.y, q.z, q.w), 2.0f);
}

class AnimatorHumanoidTest : public AnimatorTest
{
protected:
    // The right arm raised and the spine bent: a pose away from the reference one.
    static std::vector<std::pair<UInt32, float>> RaisedArm()
    {
        return {{MuscleBinding("Right Arm Down-Up"), 0.6f},
                {MuscleBinding("Right Forearm Stretch"), -0.4f},
                {MuscleBinding("Spine Front-Back"), 0.3f}};
    }

    // The fixture avatar (or another fixture's) as an Avatar asset; the constant stays the fixture's.
    Avatar& MakeHumanAvatar(const char* name = "Fixture", humantest::HumanFixture* fixture = nullptr)
    {
        Avatar& avatar = MakeAsset<Avatar>();
        avatar.SetName(name);
        avatar.SetAvatarConstant((fixture != nullptr ? fixture : &m_Fixture)->avatar, Avatar::TOSMap());
        return avatar;
    }

    AnimationClip& MakeHumanClip(const std::vector<std::pair<UInt32, float>>& muscles, const char* name = "Wave")
    {
        AnimationClip& clip = MakeAsset<AnimationClip>();
        clip.SetName(name);
        MakeHumanoidClip(clip, muscles);
        return clip;
    }

    // One state playing clip on layer 0, then a layer per further entry of ikPasses; feet held by IK when ikOnFeet.
    AnimatorController& MakeHumanController(AnimationClip& clip, const std::vector<bool>& ikPasses = {false},
                                            bool ikOnFeet = false)
    {
        AnimatorController& controller = MakeAsset<AnimatorController>();
        StateSetup wave;
        wave.name = "Wave";
        wave.clip = 0;
        wave.ikOnFeet = ikOnFeet;
        BuildController(controller, {wave}, {&clip}, ikPasses);
        return controller;
    }

    // Transforms of the fixture's avatar nodes below root (node 0 is root itself).
    std::vector<Transform*> MakeHumanHierarchy(GameObject& root)
    {
        const std::vector<humantest::FixtureBone>& bones = humantest::FixtureBones();
        std::vector<Transform*> nodes(bones.size(), nullptr);
        nodes[0] = &TransformOf(root);
        for (size_t i = 1; i < bones.size(); ++i)
        {
            GameObject& go = MakeGameObject(bones[i].name, Vector3f(0, 0, 0), Quaternionf::identity(),
                                            nodes[size_t(bones[i].parent)]);
            nodes[i] = &TransformOf(go);
            nodes[i]->SetLocalPosition(ToVector3(bones[i].position));
        }
        return nodes;
    }

    // Without a hierarchy only the exposed bones, the head and the right hand, directly below root.
    std::vector<Transform*> MakeExposedBones(GameObject& root)
    {
        const std::vector<humantest::FixtureBone>& bones = humantest::FixtureBones();
        std::vector<Transform*> nodes(bones.size(), nullptr);
        nodes[0] = &TransformOf(root);
        for (UInt32 node : {humantest::kHead, humantest::kRightHand})
            nodes[node] =
                &TransformOf(MakeGameObject(bones[node].name, Vector3f(0, 0, 0), Quaternionf::identity(), nodes[0]));
        return nodes;
    }

    // A humanoid character: a game object with the fixture's bones below it
    // (all of them, or only the exposed ones) and an Animator.
    struct Character
    {
        GameObject* go = nullptr;
        Animator* animator = nullptr;
        std::vector<Transform*> nodes; // per avatar node, null where none
    };
    Character MakeCharacter(const char* name, RuntimeAnimatorController& controller, Avatar& avatar,
                            bool hierarchy = true, const Placement& place = Placement(),
                            int cullingMode = Animator::kCullAlwaysAnimate)
    {
        Character character;
        character.go = &MakeGameObject(name, place.position, place.rotation);
        character.nodes = hierarchy ? MakeHumanHierarchy(*character.go) : MakeExposedBones(*character.go);
        // After the bones: a bone parented keeps its world scale.
        TransformOf(*character.go).SetLocalScale(Vector3f(place.scale, place.scale, place.scale));
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->m_Controller = &controller;
        animator->m_Avatar = &avatar;
        animator->m_HasTransformHierarchy = hierarchy;
        animator->m_CullingMode = cullingMode;
        character.go->AttachComponent(*animator);
        character.animator = animator;
        return character;
    }

    static const anim::AvatarOutput& OutputOf(const Animator& animator)
    {
        return *animator.GetEvaluationSet().output;
    }
    static const anim::AvatarWorkspace& WorkspaceOf(const Animator& animator)
    {
        return *animator.GetEvaluationSet().workspace;
    }

    // Each avatar node's pose (avatar space: root and body frame identity) as the human stages make it of
    // these muscle bindings' values, run directly on the fixture's records, outside any Animator.
    std::vector<tavrin::math::xform> PosedNodes(const std::vector<std::pair<UInt32, float>>& muscles)
    {
        tavrin::memory::ChainedAllocator allocator(1 << 16);
        const anim::AvatarConstant& avatar = *m_Fixture.avatar;
        anim::AvatarInput* input = anim::CreateAvatarInput(allocator);
        anim::AvatarMemory* memory = anim::CreateAvatarMemory(allocator);
        anim::AvatarWorkspace* workspace = anim::CreateAvatarWorkspace(avatar, allocator);
        anim::AvatarOutput* output = anim::CreateAvatarOutput(avatar, true, allocator);
        anim::SkeletonPose* global = anim::CreateSkeletonPose(*avatar.m_AvatarSkeleton, allocator);
        EXPECT_TRUE(input != nullptr && memory != nullptr && workspace != nullptr && output != nullptr &&
                    global != nullptr && output->m_HumanPoseOutput != nullptr);
        if (input == nullptr || memory == nullptr || workspace == nullptr || output == nullptr || global == nullptr ||
            output->m_HumanPoseOutput == nullptr)
            return {};
        anim::HumanPose pose;
        anim::ResetHumanPose(pose);
        for (const auto& [binding, value] : muscles)
            if (binding >= anim::kMuscleBinding && binding < anim::kMuscleBinding + anim::kMuscleCount)
                pose.m_DoFArray[binding - anim::kMuscleBinding] = value;
        anim::HumanPoseToSkeletonPose(*avatar.m_Human, pose, nullptr, tavrin::math::xform(),
                                      *output->m_HumanPoseOutput, *workspace->m_BodySkeletonPoseA,
                                      *workspace->m_BodySkeletonPoseB);
        anim::HumanToAvatarSkeleton(avatar, *input, *output, *memory, *workspace);
        anim::SkeletonPoseComputeGlobal(*avatar.m_AvatarSkeleton, *output->m_SkeletonPoseOutput, *global);
        return std::vector<tavrin::math::xform>(global->m_X.Get(), global->m_X.Get() + global->count);
    }

    humantest::HumanFixture m_Fixture;
};

} // namespace animatortest
