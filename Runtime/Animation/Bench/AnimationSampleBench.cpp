// 200 objects, each with 8 children, each playing a looping clip of 16 curves (a position and a rotation curve
// per child): one frame through AnimationManager::Update (state advance, sampling, blending, the binder's writes)
// against a plain loop that evaluates the same curves at the same wrapped times with EvaluateClamp and stores
// the values into the same transform fields. Prints the ratio (goal <= 3) and the nanoseconds per curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kObjectCount = 200;
constexpr int kChildCount = 8;
constexpr int kCurvesPerObject = kChildCount * 2;
constexpr float kClipLength = 2.0f;
constexpr float kFrameTime = 1.0f / 60.0f;

// Child c's curves: a bob along y and a turn about y, phased by the child's index, five keys over the clip.
AnimationCurveVec3 MakePositionCurve(int child)
{
    AnimationCurveVec3 curve;
    for (int k = 0; k <= 4; ++k)
    {
        const float time = kClipLength * k / 4.0f;
        const float height = std::sin(time * 3.14159265f + child * 0.4f);
        AnimationCurveVec3::Keyframe key(time, Vector3f(float(child), height, 0.0f));
        key.inSlope = key.outSlope = Vector3f(0.0f, std::cos(time * 3.14159265f + child * 0.4f), 0.0f);
        curve.AddKey(key);
    }
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    return curve;
}

AnimationCurveQuat MakeRotationCurve(int child)
{
    AnimationCurveQuat curve;
    for (int k = 0; k <= 4; ++k)
    {
        const float time = kClipLength * k / 4.0f;
        const float half = 0.5f * (k * 1.5707963f + child * 0.2f);
        curve.AddKey(AnimationCurveQuat::Keyframe(time, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half))));
    }
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    return curve;
}

std::string ChildName(int child) { return "bone" + std::to_string(child); }

struct Scene
{
    std::vector<AnimationCurveVec3> positions;
    std::vector<AnimationCurveQuat> rotations;
    // kObjectCount * kChildCount transforms, object by object.
    std::vector<Transform*> children;
    std::vector<Animation*> animations;
    AnimationClip* clip = nullptr;
    bench::SceneObjects objects;
};

Scene* s_Scene = nullptr;
// The clock the time manager reads: one frame per iteration.
double s_Clock = 100.0;
double BenchClock() { return s_Clock; }
// The time manager's time when the clips started playing.
double s_StartTime = 0.0;

// The one clip every object plays: the same curves as the plain loop's, looping.
AnimationClip* MakeClip()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName("bench");
    clip->SetWrapMode(kWrapModeLoop);
    for (int c = 0; c < kChildCount; ++c)
    {
        clip->AddPositionCurve(s_Scene->positions[c], ChildName(c).c_str());
        clip->AddRotationCurve(s_Scene->rotations[c], ChildName(c).c_str());
    }
    clip->ClipWasModified(false);
    return clip;
}

bool BuildScene()
{
    s_Scene = new Scene;
    for (int c = 0; c < kChildCount; ++c)
    {
        s_Scene->positions.push_back(MakePositionCurve(c));
        s_Scene->rotations.push_back(MakeRotationCurve(c));
    }
    s_Scene->clip = MakeClip();
    for (int i = 0; i < kObjectCount; ++i)
    {
        GameObject& root = s_Scene->objects.Make(Vector3f(float(i), 0.0f, 0.0f));
        Transform& rootTransform = *root.QueryComponent<Transform>();
        for (int c = 0; c < kChildCount; ++c)
        {
            GameObject& child = s_Scene->objects.Make(Vector3f(0.0f, 0.0f, 0.0f));
            child.SetName(ChildName(c).c_str());
            Transform& transform = *child.QueryComponent<Transform>();
            transform.SetParent(&rootTransform, Transform::kWorldPositionStays);
            s_Scene->children.push_back(&transform);
        }
        Animation& animation = bench::Add<Animation>(root);
        animation.AddClip(*s_Scene->clip, "bench");
        animation.Play("bench", Animation::kStopAll);
        s_Scene->animations.push_back(&animation);
    }
    return true;
}

// The looping clip's time, as a state wraps it.
float LoopTime(float time) { return time - kClipLength * std::floor(time / kClipLength); }

void BM_PlainCurveLoop(benchmark::State& state)
{
    float time = 0.0f;
    for (auto _ : state)
    {
        time += kFrameTime;
        const float wrapped = LoopTime(time);
        Transform* const* child = s_Scene->children.data();
        for (int i = 0; i < kObjectCount; ++i)
            for (int c = 0; c < kChildCount; ++c, ++child)
            {
                (*child)->SetLocalPosition(s_Scene->positions[c].EvaluateClamp(wrapped));
                (*child)->SetLocalRotation(s_Scene->rotations[c].EvaluateClamp(wrapped));
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount * kCurvesPerObject);
}
BENCHMARK(BM_PlainCurveLoop)->Unit(benchmark::kMicrosecond);

// One frame of the engine: the time manager moves on a frame, the manager updates every component (its states
// advance and loop, the clip is sampled and written through the bound curves into the children).
void BM_AnimationManagerFrame(benchmark::State& state)
{
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr || s_Scene->animations.empty() || !s_Scene->animations.front()->IsPlaying())
    {
        state.SkipWithError("the animation manager is not running or the clips do not play");
        return;
    }
    TimeManager& time = GetTimeManager();
    for (auto _ : state)
    {
        s_Clock += kFrameTime;
        time.Update();
        manager->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount * kCurvesPerObject);
}
BENCHMARK(BM_AnimationManagerFrame)->Unit(benchmark::kMicrosecond);

// Both sides wrote the same fields: after a frame of each at the same time, every child's pose agrees.
void CheckSameResult()
{
    if (s_Scene->animations.empty())
        return;
    s_Clock += kFrameTime;
    GetTimeManager().Update();
    GetAnimationManager().Update();
    const Vector3f animated = s_Scene->children.back()->GetLocalPosition();
    const float played = float(GetTimeManager().GetCurTime() - s_StartTime);
    const Vector3f plain = s_Scene->positions[kChildCount - 1].EvaluateClamp(LoopTime(played));
    std::printf("last child's position: animated (%.3f, %.3f, %.3f), plain loop (%.3f, %.3f, %.3f)\n", animated.x,
                animated.y, animated.z, plain.x, plain.y, plain.z);
}

void Report(const RatioReporter& reporter)
{
    CheckSameResult();
    bench::PrintRatio(reporter, "200 animated objects' frame / plain EvaluateClamp loop (goal <= 3)",
                      "BM_AnimationManagerFrame", "BM_PlainCurveLoop");
    // Adjusted times are per frame in microseconds.
    const double curves = double(kObjectCount) * kCurvesPerObject;
    std::printf("ns per curve and frame: animation manager %.1f, plain loop %.1f\n",
                reporter.Time("BM_AnimationManagerFrame") * 1000.0 / curves,
                reporter.Time("BM_PlainCurveLoop") * 1000.0 / curves);
}

const bool s_Registered = bench::Register({
    .setUp =
        [] {
            StartEngineClasses(&bench::DeclareModuleClasses<&DeclareAnimationClasses>);
            CreateMissingGlobalManagersFromCode();
            SetTimeSinceStartupOverride(&BenchClock);
            GetTimeManager().ResetTime();
            GetTimeManager().Update();
            s_StartTime = GetTimeManager().GetCurTime();
            return BuildScene();
        },
    .report = Report,
    .tearDown =
        [] {
            s_Scene->objects.DestroyAll();
            if (s_Scene->clip != nullptr)
                DeleteObject(s_Scene->clip);
            SetTimeSinceStartupOverride(nullptr);
        },
});
} // namespace
