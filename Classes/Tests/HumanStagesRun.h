#pragma once
// The player command test's own run of the humanoid stages that the Animator level's HumanDemo goes through:
// its Avatar, its clip "Wave" and its controller rebuilt from the level's description, the clip evaluated at
// the state's times, its pose taken by the one layer, retargeted, solved (feet goals on) and placed on the
// avatar skeleton, frame after frame with the player's frame times.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanClip.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace humanrun
{
using tavrin::math::float4;
using tavrin::math::xform;
namespace anim = tavrin::animation;

// The level's ids: HumanDemo's Transform, its Avatar, clip and controller.
constexpr int kRootTransform = 101, kAvatar = 80, kClip = 85, kController = 90;
constexpr const char* kRightHandPath = "Hips/Spine/RightUpperArm/RightLowerArm/RightHand";
constexpr const char* kFootPaths[2] = {"Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot", "Hips/RightUpperLeg/RightLowerLeg/RightFoot"};

// World transforms after one frame's passes.
struct HandFrame
{
    xform hand;
    float4 feet[2];
};

class HumanStagesRun
{
public:
    HumanStagesRun() = default;
    HumanStagesRun(const HumanStagesRun&) = delete;
    HumanStagesRun& operator=(const HumanStagesRun&) = delete;
    ~HumanStagesRun()
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }

    // Builds the level's humanoid assets; false with the reason in problem.
    bool Build(const std::string& levelDescription, std::string& problem)
    {
        std::ifstream in(levelDescription);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        rapidjson::Document level;
        level.Parse<rapidjson::kParseCommentsFlag>(text.c_str(), text.size());
        if (level.HasParseError() || !level.HasMember("objects"))
        {
            problem = "the level's description does not parse: " + levelDescription;
            return false;
        }
        rapidjson::Document picked(rapidjson::kObjectType);
        rapidjson::Value objects(rapidjson::kArrayType);
        for (const rapidjson::Value& object : level["objects"].GetArray())
        {
            const int id = object["id"].GetInt();
            if (id == kAvatar || id == kClip || id == kController)
                objects.PushBack(rapidjson::Value(object, picked.GetAllocator()), picked.GetAllocator());
            if (id == kRootTransform)
            {
                const rapidjson::Value& p = object["fields"]["m_LocalPosition"];
                m_Root = xform{float4(p["x"].GetFloat(), p["y"].GetFloat(), p["z"].GetFloat(), 0.0f),
                               float4(0.0f, 0.0f, 0.0f, 1.0f), float4(1.0f, 1.0f, 1.0f, 1.0f)};
            }
        }
        picked.AddMember("objects", objects, picked.GetAllocator());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        picked.Accept(writer);
        StartContentBuilderEngine();
        std::vector<EngineString> errors;
        if (!BuildSerializedFileInMemory(buffer.GetString(), m_Bytes, &errors))
        {
            problem = "the humanoid assets do not build:";
            for (const EngineString& error : errors)
                problem += "\n" + error;
            return false;
        }
        void* blocks[1] = {m_Bytes.data()};
        if (!m_File.OpenMemory("human.assets", blocks, UInt32(m_Bytes.size()), 0, 0))
        {
            problem = "the built humanoid assets do not open";
            return false;
        }
        Avatar* avatar = Read<Avatar>(kAvatar);
        AnimationClip* clip = Read<AnimationClip>(kClip);
        AnimatorController* controller = Read<AnimatorController>(kController);
        m_Avatar = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
        m_Clip = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        m_Controller = controller != nullptr ? controller->GetControllerConstant() : nullptr;
        if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull() || m_Clip == nullptr || m_Controller == nullptr)
        {
            problem = "the humanoid assets do not read back";
            return false;
        }
        m_Hand = anim::FindSkeletonNode(*m_Avatar->m_AvatarSkeleton, ComputeAnimationHash(kRightHandPath));
        for (int f = 0; f < 2; ++f)
            m_Feet[f] = anim::FindSkeletonNode(*m_Avatar->m_AvatarSkeleton, ComputeAnimationHash(kFootPaths[f]));
        if (m_Hand < 0 || m_Feet[0] < 0 || m_Feet[1] < 0)
            problem = "the avatar lacks the right hand or a foot";
        return problem.empty();
    }

    // Frames 0 (the step as the level loads) to last. The load step and the player's first two frames take
    // 0.02 s, every later one a refresh (1/60 s); the one state plays Wave from time 0.
    std::vector<HandFrame> Run(int last)
    {
        tavrin::memory::ChainedAllocator arena(tavrin::memory::ChainedAllocator::kWorkspaceBlockSize);
        const anim::AvatarConstant& avatar = *m_Avatar;
        const anim::ClipMuscleConstant& clip = *m_Clip;
        anim::AvatarInput& input = *anim::CreateAvatarInput(arena);
        anim::AvatarMemory& memory = *anim::CreateAvatarMemory(arena);
        anim::AvatarWorkspace& workspace = *anim::CreateAvatarWorkspace(avatar, arena);
        anim::AvatarOutput& output = *anim::CreateAvatarOutput(avatar, true, arena);
        const UInt32 curves = anim::CountClipCurves(clip);
        anim::ClipMemory& clipMemory = *anim::CreateClipMemory(*clip.m_Clip, curves, arena);
        anim::ClipOutput& samples = *anim::CreateClipOutput(curves, arena);
        anim::SkeletonPose& global = *anim::CreateSkeletonPose(*avatar.m_AvatarSkeleton, arena);
        anim::MotionOutput leafMotion;
        anim::InitMotionOutput(leafMotion);
        anim::HumanPose leafPose;
        anim::ResetHumanPose(leafPose);
        // The Animator's own Transform stays put (no root motion applied).
        memory.m_AvatarX = m_Root;
        std::vector<HandFrame> frames;
        float time = 0.0f;
        for (int frame = 0; frame <= last; ++frame)
        {
            const float delta = frame < 3 ? 0.02f : 1.0f / 60.0f;
            input.m_DeltaTime = delta;
            anim::ClipPlaybackInput play;
            play.previousTime = time;
            time += delta;
            play.time = time;
            anim::EvaluatePreviousRootAndFeet(clip, play, leafMotion, clipMemory);
            anim::EvaluateClip(*clip.m_Clip, anim::ComputeClipTime(clip, play, time), clipMemory, samples);
            anim::EvaluateHumanClip(clip, play, samples.values, samples.count, leafMotion, leafPose, clipMemory);
            // Layer 0 with the whole body mask takes its one leaf's pose into both output poses.
            anim::CopyHumanPose(*output.m_HumanPoseBaseOutput, leafPose, false);
            anim::CopyHumanPose(*output.m_HumanPoseOutput, leafPose, false);
            workspace.m_IKOnFeet = 1; // the state's ikOnFeet
            anim::RetargetStage(avatar, input, output, memory, workspace, m_Controller);
            anim::IKStage(avatar, input, output, memory, workspace, m_Controller);
            anim::HumanToAvatarSkeleton(avatar, input, output, memory, workspace);
            anim::SkeletonPoseComputeGlobal(*avatar.m_AvatarSkeleton, *output.m_SkeletonPoseOutput, global);
            frames.push_back({global.m_X[m_Hand], {global.m_X[m_Feet[0]].t, global.m_X[m_Feet[1]].t}});
            // After OnAnimatorIK the IK layer's solve and placement run again, on the goals the script left.
            anim::IKStage(avatar, input, output, memory, workspace, m_Controller);
            anim::HumanToAvatarSkeleton(avatar, input, output, memory, workspace);
            memory.m_FirstEval = false;
        }
        return frames;
    }

private:
    // An object of the built bytes, read as the player reads a file (references between them stay unresolved).
    template<class T> T* Read(SInt32 localIdentifier)
    {
        Object* object = nullptr;
        bool typeTreeChanged = false;
        m_File.ReadObject(localIdentifier, 0, kCreateObjectDefault, false, typeTreeChanged, object);
        if (object != nullptr)
            m_Objects.push_back(object);
        return dynamic_cast<T*>(object);
    }

    std::vector<UInt8> m_Bytes;
    SerializedAssetFile m_File;
    std::vector<Object*> m_Objects;
    const anim::AvatarConstant* m_Avatar = nullptr;
    const anim::ClipMuscleConstant* m_Clip = nullptr;
    const anim::ControllerConstant* m_Controller = nullptr;
    SInt32 m_Hand = -1;
    SInt32 m_Feet[2] = {-1, -1};
    xform m_Root;
};
} // namespace humanrun
