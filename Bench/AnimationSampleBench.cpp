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
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/SceneClasses.h"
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
    bench::SceneObjects objects;
};

Scene* s_Scene = nullptr;

bool BuildScene()
{
    s_Scene = new Scene;
    for (int c = 0; c < kChildCount; ++c)
    {
        s_Scene->positions.push_back(MakePositionCurve(c));
        s_Scene->rotations.push_back(MakeRotationCurve(c));
    }
    for (int i = 0; i < kObjectCount; ++i)
    {
        GameObject& root = s_Scene->objects.Make(Vector3f(float(i), 0.0f, 0.0f));
        Transform& rootTransform = *root.QueryComponent<Transform>();
        for (int c = 0; c < kChildCount; ++c)
        {
            GameObject& child = s_Scene->objects.Make(Vector3f::zero);
            child.SetName(ChildName(c).c_str());
            Transform& transform = *child.QueryComponent<Transform>();
            transform.SetParent(&rootTransform, Transform::kWorldPositionStays);
            s_Scene->children.push_back(&transform);
        }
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

void Report(const RatioReporter& reporter)
{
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
            return BuildScene();
        },
    .report = Report,
    .tearDown = [] { s_Scene->objects.DestroyAll(); },
});
} // namespace
