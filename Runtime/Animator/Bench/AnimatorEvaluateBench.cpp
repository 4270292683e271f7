// 1 000 Animators, each over 16 child bones, playing one controller: one state whose 1D blend tree mixes two
// one-second looping clips (a position and a rotation curve per bone) by the parameter "Blend" (0.3). One frame of
// the engine (the Animator manager's pass 1 and pass 2, jobs run inline without workers) against a plain loop that
// evaluates the same keys with EvaluateClamp at the same wrapped time, lerps the positions and nlerps the rotations
// with the tree's weights (0.7, 0.3) and stores them into the same bone transforms. Prints the ratio (goal <= 2),
// the nanoseconds per bone and the ratio with the job scheduler's workers.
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
#include "Bench/QuietConsole.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Bench/AnimatorBenchAssets.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/AnimationCurve.h"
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
constexpr int kAnimatorCount = 1000;
constexpr int kBoneCount = 16;
constexpr int kKeyCount = 5;
constexpr float kFrameTime = 1.0f / 60.0f;
// The tree's parameter: child 0 at threshold 0, child 1 at 1, so the weights are 1 - kBlend and kBlend.
constexpr float kBlend = 0.3f;
constexpr const char* kAssetFile = "animator-bench.assets";
// Where the asset file is built: a folder of its own, removed after the run.
std::string s_AssetFolder;
constexpr int kControllerID = 10;
// How far apart the two sides' last bone may be and still agree.
constexpr float kSameTolerance = 1e-3f;

struct BoneCurves
{
    AnimationCurveVec3 position[2];
    AnimationCurveQuat rotation[2];
};

// Clip c's curves of bone b: a swing along x and a turn about y, phased by the bone, the second clip twice as
// wide; five keys over the second, the last equal to the first.
Vector3f PositionKey(int clip, int bone, int key)
{
    const float angle = 6.2831853f * key / (kKeyCount - 1) + bone * 0.3f;
    return Vector3f((clip + 1) * std::sin(angle), float(bone) * 0.1f, 0.0f);
}

Quaternionf RotationKey(int clip, int bone, int key)
{
    const float half = 0.5f * ((clip + 1) * 0.5f * std::sin(6.2831853f * key / (kKeyCount - 1)) + bone * 0.1f);
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

float KeyTime(int key)
{
    return float(key) / (kKeyCount - 1);
}

struct Scene
{
    std::vector<BoneCurves> curves;
    // kAnimatorCount * kBoneCount transforms, Animator by Animator.
    std::vector<Transform*> bones;
    std::vector<Animator*> animators;
    bench::SceneObjects objects;
    AnimatorController* controller = nullptr;
};

Scene* s_Scene = nullptr;
double s_Clock = 100.0;
double BenchClock() { return s_Clock; }

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string VectorText(const Vector3f& v)
{
    return R"({"x": )" + Number(v.x) + R"(, "y": )" + Number(v.y) + R"(, "z": )" + Number(v.z) + "}";
}

std::string QuaternionText(const Quaternionf& q)
{
    return R"({"x": )" + Number(q.x) + R"(, "y": )" + Number(q.y) + R"(, "z": )" + Number(q.z) + R"(, "w": )" +
           Number(q.w) + "}";
}

// A curve's keys in the description's form, from the curve built in memory (so both sides use the same slopes).
template <class Curve, class Text>
std::string CurveText(const Curve& curve, Text text)
{
    std::string keys;
    for (int k = 0; k < curve.GetKeyCount(); ++k)
    {
        const auto& key = curve.GetKey(k);
        keys += (k == 0 ? "" : ", ") + std::string(R"({"time": )") + Number(key.time) + R"(, "value": )" +
                text(key.value) + R"(, "inSlope": )" + text(key.inSlope) + R"(, "outSlope": )" + text(key.outSlope) +
                "}";
    }
    return R"({"m_Curve": [)" + keys + R"(], "m_PreInfinity": 2, "m_PostInfinity": 2})";
}

std::string BoneName(int bone) { return "bone" + std::to_string(bone); }

std::string ClipDescription(int clip, int id)
{
    std::string positions, rotations;
    for (int b = 0; b < kBoneCount; ++b)
    {
        const std::string path = R"({"path": ")" + BoneName(b) + R"(", "curve": )";
        positions += (b == 0 ? "" : ", ") + path + CurveText(s_Scene->curves[b].position[clip], VectorText) + "}";
        rotations += (b == 0 ? "" : ", ") + path + CurveText(s_Scene->curves[b].rotation[clip], QuaternionText) + "}";
    }
    return R"({"class": "AnimationClip", "id": )" + std::to_string(id) + R"(, "fields": {"m_Name": "clip)" +
           std::to_string(clip) + R"(", "m_AnimationType": 2, "m_WrapMode": 2, "m_SampleRate": 60, "m_RotationCurves": [)" +
           rotations + R"(], "m_PositionCurves": [)" + positions + "]}}";
}

std::string AssetDescription()
{
    return R"({"objects": [)" + ClipDescription(0, 20) + ", " + ClipDescription(1, 21) +
           R"(, {"class": "AnimatorController", "id": )" + std::to_string(kControllerID) +
           R"(, "fields": {"m_Name": "bench",
             "parameters": [{"name": "Blend", "type": "Float", "default": )" + Number(kBlend) + R"(}],
             "layers": [{"name": "Base Layer", "stateMachine": {"states": [
               {"name": "Blend", "blendTree": {"type": "1D", "parameter": "Blend", "children": [
                 {"motion": 20, "threshold": 0}, {"motion": 21, "threshold": 1}]}}]}}]}}]})";
}

// Smooth slopes across the loop (the last key repeats the first), the same for the description and the plain loop.
template <class Curve, class Value>
void AddLoopKeys(Curve& curve, const Value (&values)[kKeyCount - 1])
{
    const float step = KeyTime(1);
    for (int k = 0; k < kKeyCount; ++k)
    {
        const Value& before = values[(k + kKeyCount - 2) % (kKeyCount - 1)];
        const Value& after = values[(k + 1) % (kKeyCount - 1)];
        typename Curve::Keyframe key(KeyTime(k), values[k % (kKeyCount - 1)]);
        key.inSlope = key.outSlope = (after - before) * (0.5f / step);
        curve.AddKey(key);
    }
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
}

void BuildCurves()
{
    s_Scene->curves.resize(kBoneCount);
    for (int b = 0; b < kBoneCount; ++b)
        for (int c = 0; c < 2; ++c)
        {
            Vector3f positions[kKeyCount - 1];
            Quaternionf rotations[kKeyCount - 1];
            for (int k = 0; k < kKeyCount - 1; ++k)
            {
                positions[k] = PositionKey(c, b, k);
                rotations[k] = RotationKey(c, b, k);
            }
            AddLoopKeys(s_Scene->curves[b].position[c], positions);
            AddLoopKeys(s_Scene->curves[b].rotation[c], rotations);
        }
}

// The controller from the builder's description, read back through the persistent manager (null, with a
// message, when it or its constant is missing).
AnimatorController* LoadController()
{
    const EngineString path = BuildBenchAssetFile(kAssetFile, AssetDescription(), s_AssetFolder);
    if (path.empty())
        return nullptr;
    const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, kControllerID);
    AnimatorController* controller = PPtr<AnimatorController>(id);
    if (controller != nullptr && controller->GetControllerConstant() != nullptr)
        return controller;
    std::fprintf(stderr, "%s: the controller did not load\n", kAssetFile);
    return nullptr;
}

bool BuildScene()
{
    s_Scene = new Scene;
    BuildCurves();
    s_Scene->controller = LoadController();
    if (s_Scene->controller == nullptr)
        return false;
    for (int i = 0; i < kAnimatorCount; ++i)
    {
        GameObject& root = s_Scene->objects.Make(Vector3f(float(i % 40), 0.0f, float(i / 40)));
        Transform& rootTransform = *root.QueryComponent<Transform>();
        for (int b = 0; b < kBoneCount; ++b)
        {
            GameObject& bone = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
            bone.SetName(BoneName(b).c_str());
            Transform& transform = *bone.QueryComponent<Transform>();
            transform.SetParent(&rootTransform, Transform::kWorldPositionStays);
            s_Scene->bones.push_back(&transform);
        }
        Animator& animator = bench::Add<Animator>(root);
        animator.SetRuntimeAnimatorController(s_Scene->controller);
        animator.PostLoad(4);
        s_Scene->animators.push_back(&animator);
    }
    return true;
}

float LoopTime(float time) { return time - std::floor(time); }

Vector3f Lerp(const Vector3f& a, const Vector3f& b, float weightOfB)
{
    return a + (b - a) * weightOfB;
}

Quaternionf Nlerp(const Quaternionf& a, Quaternionf b, float weightOfB)
{
    if (Dot(a, b) < 0.0f)
        b = -b;
    return Normalize(a * (1.0f - weightOfB) + b * weightOfB);
}

// Bone b of every Animator at the wrapped time, as the tree blends its two clips.
void PlainBlend(int bone, float time, Vector3f& position, Quaternionf& rotation)
{
    const BoneCurves& curves = s_Scene->curves[bone];
    position = Lerp(curves.position[0].EvaluateClamp(time), curves.position[1].EvaluateClamp(time), kBlend);
    rotation = Nlerp(curves.rotation[0].EvaluateClamp(time), curves.rotation[1].EvaluateClamp(time), kBlend);
}

void BM_PlainCurveLoop(benchmark::State& state)
{
    float time = 0.0f;
    for (auto _ : state)
    {
        time += kFrameTime;
        const float wrapped = LoopTime(time);
        Transform* const* bone = s_Scene->bones.data();
        for (int i = 0; i < kAnimatorCount; ++i)
            for (int b = 0; b < kBoneCount; ++b, ++bone)
            {
                Vector3f position;
                Quaternionf rotation;
                PlainBlend(b, wrapped, position, rotation);
                (*bone)->SetLocalPosition(position);
                (*bone)->SetLocalRotation(rotation);
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAnimatorCount * kBoneCount);
}
BENCHMARK(BM_PlainCurveLoop)->Unit(benchmark::kMicrosecond);

// The scheduler without workers (every job runs at once on the main thread) or with the processors' workers.
void UseWorkers(bool threaded)
{
    if (GetJobScheduler() != nullptr && (GetJobScheduler()->GetWorkerCount() > 0) == threaded)
        return;
    if (GetJobScheduler() != nullptr)
        DestroyJobScheduler();
    if (threaded)
        CreateJobScheduler();
    else
        CreateJobScheduler(0);
}

// One frame of the engine: the time manager moves on a frame, pass 1 steps the state machines and evaluates the
// tree (sampling both clips, blending), pass 2 writes the bones.
void AnimatorFrames(benchmark::State& state, bool threaded)
{
    AnimatorManager* manager = GetAnimatorManagerPtr();
    if (manager == nullptr || s_Scene->animators.empty() || !s_Scene->animators.front()->IsInitialized())
    {
        state.SkipWithError("the Animator manager is not running or the Animators do not bind");
        return;
    }
    UseWorkers(threaded);
    TimeManager& time = GetTimeManager();
    for (auto _ : state)
    {
        s_Clock += kFrameTime;
        time.Update();
        manager->UpdatePass1();
        manager->UpdatePass2();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAnimatorCount * kBoneCount);
    UseWorkers(false);
}

void BM_AnimatorFrame(benchmark::State& state) { AnimatorFrames(state, false); }
BENCHMARK(BM_AnimatorFrame)->Unit(benchmark::kMicrosecond);

void BM_AnimatorFrameThreaded(benchmark::State& state) { AnimatorFrames(state, true); }
BENCHMARK(BM_AnimatorFrameThreaded)->Unit(benchmark::kMicrosecond);

// Both sides wrote the same fields: after a frame of the engine, the last bone agrees with the plain blend at the
// state's time ("differ" when not within kSameTolerance).
void CheckSameResult()
{
    if (s_Scene->animators.empty() || GetAnimatorManagerPtr() == nullptr)
        return;
    s_Clock += kFrameTime;
    GetTimeManager().Update();
    GetAnimatorManagerPtr()->UpdatePass1();
    GetAnimatorManagerPtr()->UpdatePass2();
    AnimatorStateReport report;
    if (!s_Scene->animators.back()->GetCurrentAnimatorStateInfo(0, &report))
        return;
    Vector3f position;
    Quaternionf rotation;
    PlainBlend(kBoneCount - 1, LoopTime(report.normalizedTime), position, rotation);
    const Vector3f animated = s_Scene->bones.back()->GetLocalPosition();
    const Quaternionf turned = s_Scene->bones.back()->GetLocalRotation();
    // q and -q turn alike.
    const float apart = std::max(Magnitude(animated - position),
                                 std::min(Magnitude(turned - rotation), Magnitude(turned + rotation)));
    std::printf("last bone at normalized time %.3f: animated (%.3f, %.3f, %.3f) turned %.3f, plain loop (%.3f, %.3f, "
                "%.3f) turned %.3f%s\n",
                report.normalizedTime, animated.x, animated.y, animated.z, turned.y, position.x, position.y, position.z,
                rotation.y, apart > kSameTolerance ? " (differ)" : "");
}

void Report(const RatioReporter& reporter)
{
    CheckSameResult();
    bench::PrintRatio(reporter, "1000 Animators' frame, jobs inline / plain curve loop (goal <= 2)", "BM_AnimatorFrame",
                      "BM_PlainCurveLoop");
    bench::PrintRatio(reporter, "1000 Animators' frame, with workers / plain curve loop", "BM_AnimatorFrameThreaded",
                      "BM_PlainCurveLoop");
    // Adjusted times are per frame in microseconds.
    const double bones = double(kAnimatorCount) * kBoneCount;
    std::printf("ns per bone and frame: Animators %.1f (with workers %.1f), plain loop %.1f\n",
                reporter.Time("BM_AnimatorFrame") * 1000.0 / bones,
                reporter.Time("BM_AnimatorFrameThreaded") * 1000.0 / bones,
                reporter.Time("BM_PlainCurveLoop") * 1000.0 / bones);
}

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            StartAnimatorBenchEngine(&BenchClock);
            UseWorkers(false);
            return BuildScene();
        },
    .report = Report,
    .tearDown =
        [] {
            s_Scene->objects.DestroyAll();
            delete s_Scene;
            s_Scene = nullptr;
            SetTimeSinceStartupOverride(nullptr);
            RemoveBenchAssetFolder(s_AssetFolder);
            DestroyJobScheduler();
        },
});
} // namespace
