// 100 humanoid Animators on the small fixture humanoid (hips to head, both arms and legs, a left hand with a thumb
// and an index finger, a prop under the right hand), each a Transform hierarchy playing one looping humanoid clip
// that moves every body muscle the avatar has. Pass 2 of the Animator manager (retarget, the IK stage with nothing
// to solve, the skeleton placement, the bone writes and their notices), jobs run inline without workers, against a
// plain loop that converts the same muscles to local rotations through the joint axes and writes the same
// Transforms with one notice per hierarchy. Prints the ratio (goal <= 2.5) and the nanoseconds per bone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Bench/AnimatorBenchAssets.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
namespace anim = tavrin::animation;

constexpr int kAnimatorCount = 100;
constexpr int kKeyCount = 5;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr const char* kAssetFile = "humanoid-bench.assets";
constexpr int kControllerID = 10;
constexpr int kClipID = 20;
constexpr int kAvatarID = 30;
// How far apart the two sides' head rotations may be and still agree.
constexpr float kSameTolerance = 1e-4f;

// The fixture humanoid: 1.9 tall facing +z, its right along +x; every joint frame maps X onto the bone.
struct BoneRow
{
    const char* name;
    const char* parent; // null for the root
    float x, y, z;
    Quaternionf axis;
    float length;
    const char* humanBone; // null: not a human bone
};

const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const Quaternionf kHalfPiZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);
const Quaternionf kMinusHalfPiZ(0.0f, 0.0f, -0.70710677f, 0.70710677f);
const Quaternionf kPiY(0.0f, 1.0f, 0.0f, 0.0f);
const Quaternionf kMinusHalfPiY(0.0f, -0.70710677f, 0.0f, 0.70710677f);

const BoneRow kBones[] = {
    {"Character", nullptr, 0, 0, 0, kIdentity, 0.0f, nullptr},
    {"Hips", "Character", 0, 1, 0, kIdentity, 0.1f, "Hips"},
    {"LeftUpperLeg", "Hips", -0.1f, -0.05f, 0, kMinusHalfPiZ, 0.45f, "LeftUpperLeg"},
    {"LeftLowerLeg", "LeftUpperLeg", 0, -0.45f, 0, kMinusHalfPiZ, 0.45f, "LeftLowerLeg"},
    {"LeftFoot", "LeftLowerLeg", 0, -0.45f, 0, kMinusHalfPiY, 0.15f, "LeftFoot"},
    {"RightUpperLeg", "Hips", 0.1f, -0.05f, 0, kMinusHalfPiZ, 0.45f, "RightUpperLeg"},
    {"RightLowerLeg", "RightUpperLeg", 0, -0.45f, 0, kMinusHalfPiZ, 0.45f, "RightLowerLeg"},
    {"RightFoot", "RightLowerLeg", 0, -0.45f, 0, kMinusHalfPiY, 0.15f, "RightFoot"},
    {"Spine", "Hips", 0, 0.1f, 0, kHalfPiZ, 0.4f, "Spine"},
    {"Neck", "Spine", 0, 0.4f, 0, kHalfPiZ, 0.1f, "Neck"},
    {"Head", "Neck", 0, 0.1f, 0, kHalfPiZ, 0.2f, "Head"},
    {"LeftUpperArm", "Spine", -0.2f, 0.35f, 0, kPiY, 0.3f, "LeftUpperArm"},
    {"LeftLowerArm", "LeftUpperArm", -0.3f, 0, 0, kPiY, 0.25f, "LeftLowerArm"},
    {"LeftHand", "LeftLowerArm", -0.25f, 0, 0, kPiY, 0.1f, "LeftHand"},
    {"LeftThumb1", "LeftHand", -0.03f, 0, 0.03f, kPiY, 0.03f, nullptr},
    {"LeftThumb2", "LeftThumb1", -0.03f, 0, 0, kPiY, 0.02f, nullptr},
    {"LeftThumb3", "LeftThumb2", -0.02f, 0, 0, kPiY, 0.02f, nullptr},
    {"LeftIndex1", "LeftHand", -0.08f, 0, 0, kPiY, 0.04f, nullptr},
    {"LeftIndex2", "LeftIndex1", -0.04f, 0, 0, kPiY, 0.03f, nullptr},
    {"LeftIndex3", "LeftIndex2", -0.03f, 0, 0, kPiY, 0.02f, nullptr},
    {"RightUpperArm", "Spine", 0.2f, 0.35f, 0, kIdentity, 0.3f, "RightUpperArm"},
    {"RightLowerArm", "RightUpperArm", 0.3f, 0, 0, kIdentity, 0.25f, "RightLowerArm"},
    {"RightHand", "RightLowerArm", 0.25f, 0, 0, kIdentity, 0.1f, "RightHand"},
    {"Prop", "RightHand", 0.05f, 0, 0, kIdentity, 0.0f, nullptr},
};
constexpr int kNodeCount = int(sizeof(kBones) / sizeof(kBones[0]));
constexpr int kHeadNode = 10;

// The body muscles of the human bones the fixture has (no chest, shoulders, toes, eyes or jaw).
std::vector<UInt32> AnimatedMuscles()
{
    std::vector<UInt32> muscles;
    for (const BoneRow& row : kBones)
        for (UInt32 b = 0; row.humanBone != nullptr && b < anim::kHumanBoneCount; ++b)
            if (std::string(row.humanBone) == anim::HumanBoneName(b))
                for (SInt8 m : anim::MuscleBoneTable[b])
                    if (m >= 0)
                        muscles.push_back(UInt32(m));
    return muscles;
}

struct Scene
{
    std::vector<Animator*> animators;
    // kAnimatorCount * kNodeCount transforms, Animator by Animator (entry 0 of each is the Animator's own).
    std::vector<Transform*> nodes;
    bench::SceneObjects objects;
    Avatar* avatar = nullptr;
    AnimatorController* controller = nullptr;
    // The plain loop's records: per Animator its muscles and a local pose of the human skeleton.
    tavrin::memory::ChainedAllocator allocator{1 << 16};
    std::vector<anim::HumanPose> poses;
    std::vector<anim::SkeletonPose*> locals;
    // Per avatar node: the human skeleton node it takes its transform from, -1 for the avatar's reference pose.
    std::vector<SInt32> humanNodeOf;
};

Scene* s_Scene = nullptr;
std::string s_AssetFolder;
double s_Clock = 100.0;
double BenchClock() { return s_Clock; }

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Vector(float x, float y, float z)
{
    return R"({"x": )" + Number(x) + R"(, "y": )" + Number(y) + R"(, "z": )" + Number(z) + "}";
}

std::string Quaternion(const Quaternionf& q)
{
    return R"({"x": )" + Number(q.x) + R"(, "y": )" + Number(q.y) + R"(, "z": )" + Number(q.z) + R"(, "w": )" +
           Number(q.w) + "}";
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

std::string AvatarDescription()
{
    std::string nodes, bones;
    for (int i = 0; i < kNodeCount; ++i)
    {
        const BoneRow& b = kBones[i];
        nodes += (i == 0 ? "" : ", ") + std::string(R"({"name": )") + Quoted(b.name) +
                 (b.parent != nullptr ? R"(, "parent": )" + Quoted(b.parent) : std::string()) +
                 R"(, "position": )" + Vector(b.x, b.y, b.z) + R"(, "rotation": )" + Quaternion(kIdentity);
        if (i > 0 && std::string(b.name) != "Prop")
            nodes += R"(, "axes": {"preQ": )" + Quaternion(b.axis) + R"(, "postQ": )" + Quaternion(b.axis) +
                     R"(, "length": )" + Number(b.length) + "}";
        nodes += "}";
        if (b.humanBone != nullptr)
            bones += (bones.empty() ? "[" : ", [") + Quoted(b.humanBone) + ", " + Quoted(b.name) + "]";
    }
    return R"({"class": "Avatar", "id": )" + std::to_string(kAvatarID) +
           R"(, "fields": {"m_Name": "Fixture", "nodes": [)" + nodes + R"(], "human": {"bones": [)" + bones +
           R"(], "leftHand": {"Thumb": ["LeftThumb1", "LeftThumb2", "LeftThumb3"],
                              "Index": ["LeftIndex1", "LeftIndex2", "LeftIndex3"]}}}})";
}

// Muscle m over the one-second loop: a swing of 0.4 phased by the muscle, the last key equal to the first.
float MuscleKey(UInt32 m, int key) { return 0.4f * std::sin(6.2831853f * key / (kKeyCount - 1) + 0.7f * m); }

std::string ClipDescription()
{
    std::string curves;
    for (UInt32 m : AnimatedMuscles())
    {
        std::string keys;
        for (int k = 0; k < kKeyCount; ++k)
        {
            const float step = 1.0f / (kKeyCount - 1);
            const float slope = (MuscleKey(m, k + 1) - MuscleKey(m, k - 1)) * (0.5f / step);
            keys += (k == 0 ? "" : ", ") + std::string(R"({"time": )") + Number(k * step) + R"(, "value": )" +
                    Number(MuscleKey(m, k)) + R"(, "inSlope": )" + Number(slope) + R"(, "outSlope": )" +
                    Number(slope) + "}";
        }
        curves += (curves.empty() ? "" : ", ") + std::string(R"({"path": "", "attribute": )") +
                  Quoted(anim::MuscleName(m)) + R"(, "classID": 95, "script": null, "curve": {"m_Curve": [)" + keys +
                  R"(], "m_PreInfinity": 2, "m_PostInfinity": 2}})";
    }
    return R"({"class": "AnimationClip", "id": )" + std::to_string(kClipID) +
           R"(, "fields": {"m_Name": "Sway", "m_AnimationType": 3, "m_WrapMode": 2, "m_SampleRate": 60,
             "m_FloatCurves": [)" + curves + "]}}";
}

std::string AssetDescription()
{
    return R"({"objects": [)" + AvatarDescription() + ", " + ClipDescription() +
           R"(, {"class": "AnimatorController", "id": )" + std::to_string(kControllerID) +
           R"(, "fields": {"m_Name": "bench", "layers": [{"name": "Base Layer", "stateMachine": {"states": [
               {"name": "Sway", "motion": )" + std::to_string(kClipID) + "}]}}]}}]}";
}

// The avatar and controller from the builder's description, read back through the persistent manager.
bool LoadAssets()
{
    const EngineString path = BuildBenchAssetFile(kAssetFile, AssetDescription(), s_AssetFolder);
    if (path.empty())
        return false;
    PersistentManager& files = GetPersistentManager();
    s_Scene->avatar = PPtr<Avatar>(files.GetInstanceIDFromPathAndFileID(path, kAvatarID));
    s_Scene->controller = PPtr<AnimatorController>(files.GetInstanceIDFromPathAndFileID(path, kControllerID));
    if (s_Scene->avatar == nullptr || !s_Scene->avatar->IsHuman() || s_Scene->controller == nullptr ||
        s_Scene->controller->GetControllerConstant() == nullptr)
    {
        std::fprintf(stderr, "%s: the humanoid avatar or the controller did not load\n", kAssetFile);
        return false;
    }
    return true;
}

// The plain loop's records, from the avatar and the pose the first Animator's pass 1 evaluated.
bool BuildPlainRecords()
{
    const anim::AvatarConstant& avatar = *s_Scene->avatar->GetAvatarConstant();
    const anim::Human& human = *avatar.m_Human;
    const anim::HumanPose* evaluated = s_Scene->animators.front()->GetEvaluationSet().output->m_HumanPoseOutput;
    if (evaluated == nullptr || avatar.m_AvatarSkeleton->nodeCount != UInt32(kNodeCount))
        return false;
    s_Scene->humanNodeOf.assign(kNodeCount, -1);
    for (UInt32 h = 0; h < avatar.m_HumanSkeletonIndexCount; ++h)
        s_Scene->humanNodeOf[avatar.m_HumanSkeletonIndexArray[h]] = SInt32(h);
    for (int i = 0; i < kAnimatorCount; ++i)
    {
        s_Scene->poses.push_back(*evaluated);
        anim::SkeletonPose* local = anim::CreateSkeletonPose(*human.m_Skeleton, s_Scene->allocator);
        if (local == nullptr || local->count != human.m_Skeleton->nodeCount)
            return false;
        anim::CopySkeletonPose(*human.m_SkeletonPose, *local);
        s_Scene->locals.push_back(local);
    }
    return true;
}

bool BuildScene()
{
    s_Scene = new Scene;
    if (!LoadAssets())
        return false;
    for (int i = 0; i < kAnimatorCount; ++i)
    {
        GameObject& root = s_Scene->objects.Make(Vector3f(float(i % 10) * 2.0f, 0.0f, float(i / 10) * 2.0f));
        const size_t first = s_Scene->nodes.size();
        s_Scene->nodes.push_back(root.QueryComponent<Transform>());
        for (int b = 1; b < kNodeCount; ++b)
        {
            GameObject& bone = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
            bone.SetName(kBones[b].name);
            Transform& transform = *bone.QueryComponent<Transform>();
            int parent = 0;
            while (std::string(kBones[parent].name) != kBones[b].parent)
                ++parent;
            transform.SetParent(s_Scene->nodes[first + parent], Transform::kWorldPositionStays);
            transform.SetLocalPosition(Vector3f(kBones[b].x, kBones[b].y, kBones[b].z));
            s_Scene->nodes.push_back(&transform);
        }
        Animator& animator = bench::Add<Animator>(root);
        animator.SetAvatar(s_Scene->avatar);
        animator.SetRuntimeAnimatorController(s_Scene->controller);
        animator.PostLoad(4);
        s_Scene->animators.push_back(&animator);
    }
    // One whole frame, so pass 2 has an evaluated pose to retarget.
    s_Clock += kFrameTime;
    GetTimeManager().Update();
    GetAnimatorManagerPtr()->UpdatePass1();
    GetAnimatorManagerPtr()->UpdatePass2();
    if (!s_Scene->animators.front()->IsInitialized() || !s_Scene->animators.front()->IsHuman() ||
        !BuildPlainRecords())
    {
        std::fprintf(stderr, "the humanoid Animators do not bind\n");
        return false;
    }
    return true;
}

// Every Animator's muscles to local rotations through the joint axes, then every bone of its hierarchy written
// (the human bones from that pose, the others from the avatar's reference pose) and one notice.
void PlainMuscleLoop()
{
    const anim::AvatarConstant& avatar = *s_Scene->avatar->GetAvatarConstant();
    const anim::Human& human = *avatar.m_Human;
    const tavrin::math::xform* reference = avatar.m_AvatarSkeletonPose->m_X.Get();
    Transform* const* node = s_Scene->nodes.data();
    for (int i = 0; i < kAnimatorCount; ++i, node += kNodeCount)
    {
        anim::SkeletonPose& local = *s_Scene->locals[i];
        anim::MusclesToSkeletonPose(human, s_Scene->poses[i], local);
        for (int n = 1; n < kNodeCount; ++n)
        {
            const SInt32 h = s_Scene->humanNodeOf[n];
            const tavrin::math::xform& x = h >= 0 ? local.m_X[h] : reference[n];
            node[n]->SetLocalPositionSilently(Vector3f(x.t.x, x.t.y, x.t.z));
            node[n]->SetLocalRotationSilently(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
        }
        node[1]->SendTransformChanged(kPositionAndRotationChanged);
    }
}

void BM_PlainMuscleLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        PlainMuscleLoop();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAnimatorCount * (kNodeCount - 1));
}
BENCHMARK(BM_PlainMuscleLoop)->Unit(benchmark::kMicrosecond);

// Pass 2 alone, again and again on the pose the last pass 1 left: the frame's delta stays, so the manager runs it.
void BM_HumanoidPass2(benchmark::State& state)
{
    AnimatorManager* manager = GetAnimatorManagerPtr();
    if (manager == nullptr || GetJobScheduler() == nullptr || GetJobScheduler()->GetWorkerCount() != 0)
    {
        state.SkipWithError("the Animator manager is not running or the scheduler has workers");
        return;
    }
    for (auto _ : state)
    {
        manager->UpdatePass2();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAnimatorCount * (kNodeCount - 1));
}
BENCHMARK(BM_HumanoidPass2)->Unit(benchmark::kMicrosecond);

// Both sides wrote the head alike (its rotation comes from its muscles alone; twist and hip placement touch
// limbs and hips): the last Animator's head after pass 2, then after the plain loop.
void CheckSameResult()
{
    GetAnimatorManagerPtr()->UpdatePass2();
    Transform& head = *s_Scene->nodes[size_t(kAnimatorCount - 1) * kNodeCount + kHeadNode];
    const Quaternionf animated = head.GetLocalRotation();
    PlainMuscleLoop();
    const Quaternionf plain = head.GetLocalRotation();
    const float apart = std::min(Magnitude(animated - plain), Magnitude(animated + plain));
    std::printf("last head: animated (%.4f, %.4f, %.4f, %.4f), plain loop (%.4f, %.4f, %.4f, %.4f)%s\n", animated.x,
                animated.y, animated.z, animated.w, plain.x, plain.y, plain.z, plain.w,
                apart > kSameTolerance ? " (differ)" : "");
}

void Report(const RatioReporter& reporter)
{
    CheckSameResult();
    bench::PrintRatio(reporter, "100 humanoid Animators' pass 2, jobs inline / plain muscle loop (goal <= 2.5)",
                      "BM_HumanoidPass2", "BM_PlainMuscleLoop");
    // Adjusted times are per frame in microseconds.
    const double bones = double(kAnimatorCount) * (kNodeCount - 1);
    std::printf("ns per bone and frame: Animators %.1f, plain loop %.1f\n",
                reporter.Time("BM_HumanoidPass2") * 1000.0 / bones,
                reporter.Time("BM_PlainMuscleLoop") * 1000.0 / bones);
}

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            StartAnimatorBenchEngine(&BenchClock);
            if (GetJobScheduler() != nullptr)
                DestroyJobScheduler();
            CreateJobScheduler(0);
            return BuildScene();
        },
    .report = Report,
    .tearDown =
        [] {
            s_Scene->objects.DestroyAll();
            for (anim::SkeletonPose* local : s_Scene->locals)
                anim::DestroySkeletonPose(local, s_Scene->allocator);
            delete s_Scene;
            s_Scene = nullptr;
            SetTimeSinceStartupOverride(nullptr);
            RemoveBenchAssetFolder(s_AssetFolder);
            DestroyJobScheduler();
        },
});
} // namespace
