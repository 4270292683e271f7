#pragma once
// The humanoid Animator tests' fixture: the shared small humanoid
// (Evaluation/Tests/HumanFixture.h) as an Avatar, its bones as a Transform
// hierarchy of the same names and places below an Animator's game object, a
// humanoid clip holding muscles still, and controllers of one playing layer
// and further (empty) IK layers.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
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

    // One state playing clip on layer 0, then a layer per further entry of ikPasses; feet not held.
    AnimatorController& MakeHumanController(AnimationClip& clip, const std::vector<bool>& ikPasses = {false})
    {
        AnimatorController& controller = MakeAsset<AnimatorController>();
        StateSetup wave;
        wave.name = "Wave";
        wave.clip = 0;
        wave.ikOnFeet = false;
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
                            bool hierarchy = true, const Vector3f& position = Vector3f(0, 0, 0),
                            int cullingMode = Animator::kCullAlwaysAnimate)
    {
        Character character;
        character.go = &MakeGameObject(name, position);
        character.nodes = hierarchy ? MakeHumanHierarchy(*character.go) : MakeExposedBones(*character.go);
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

    humantest::HumanFixture m_Fixture;
};

} // namespace animatortest
