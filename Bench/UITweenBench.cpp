// The UI kit's time-driven values, one frame's work each.
// (a) 1 000 dfAnimatedVector3 (QuadInOut) read once, against a plain C++ loop that computes the same eased
//     blends of plain records from one clock reading (goal <= 4).
// (b) 1 000 dfTweenVector3 on the RelativePosition of 1 000 sprites stepped one frame (the engine resumes each
//     run: easing, blend, box, the setter through the member handle's reflection) against a loop that computes the
//     same values from one clock reading and calls the same setter directly (goal <= 3).
// Each benchmark iteration is one frame of the player's headless link: the clock moves on 1/60 s, as the velmo
// command's virtual clock does per refresh. For information, the reads again on the system's monotonic clock, which
// every read then asks once. Prints the ratio and the nanoseconds per value.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/GuiKitBenchSupport.h"

#include <cstdio>
#include <vector>
#include "GuiKit/Markup/Tweens/dfAnimatedValue.h"
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Vector.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"

namespace uitweenbench
{
using managed::Ref;
using VelmoEngine::Vector3;

constexpr int kValueCount = 1000;
// Long enough that no value ends while the benchmark runs: every read takes the eased path.
constexpr float kDuration = 1.0e6f;
constexpr double kFrameTime = 1.0 / 60.0;

// The link's clock, moved on by each frame.
double s_Clock = 1000.0;
double ReadClock() { return s_Clock; }

// The anchor's record: what an animated value keeps for its read.
struct PlainValue
{
    Vector3 start;
    Vector3 end;
    float startTime;
    float duration;
};

// A tween's pass: 10 s, repeated, so every frame of the run writes a new position.
constexpr float kTweenDuration = 10.0f;
const Vector3 kTweenMove(100.0f, 50.0f, 0.0f);

// The direct loop's record of one sprite's run, as the tween keeps it.
struct PlainRun
{
    Ref<GuiKit::dfSprite> sprite;
    Vector3 start;
    Vector3 end;
    float passStart;
};

struct Scene
{
    std::vector<Ref<GuiKit::dfAnimatedVector3>> animated;
    std::vector<PlainValue> plain;
    guikitbench::SpriteScene sprites;
    std::vector<Ref<GuiKit::dfTweenVector3>> tweens;
    std::vector<PlainRun> runs;
};

Scene* s_Scene = nullptr;

bool Failed(const char* what)
{
    std::fprintf(stderr, "UITweenBench: %s\n", what);
    return false;
}

bool SceneBuilt(benchmark::State& state)
{
    if (s_Scene == nullptr)
        state.SkipWithError("the scene was not built");
    return s_Scene != nullptr;
}

Vector3 ReadAll()
{
    Vector3 sum;
    for (const Ref<GuiKit::dfAnimatedVector3>& value : s_Scene->animated)
    {
        const Vector3 v = value->get_Value();
        sum.x += v.x;
        sum.y += v.y;
        sum.z += v.z;
    }
    return sum;
}

void BM_AnimatedVector3Read(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    for (auto _ : state)
    {
        s_Clock += kFrameTime;
        benchmark::DoNotOptimize(ReadAll());
    }
}
BENCHMARK(BM_AnimatedVector3Read)->Unit(benchmark::kMicrosecond);

// Information: the same reads on the system clock (the frame's clock is put back after).
void BM_AnimatedVector3ReadSystemClock(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    SetTimeSinceStartupOverride(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll());
    SetTimeSinceStartupOverride(&ReadClock);
}
BENCHMARK(BM_AnimatedVector3ReadSystemClock)->Unit(benchmark::kMicrosecond);

// The same steps as a read, minus the object model: one clock query for the frame, then per value the division,
// the clamp, the curve and the engine's blend.
void BM_PlainEasedLerpLoop(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    Vector3 sum;
    for (auto _ : state)
    {
        s_Clock += kFrameTime;
        sum = Vector3();
        const float now = VelmoEngine::Time::get_realtimeSinceStartup();
        for (const PlainValue& value : s_Scene->plain)
        {
            const float elapsed = now - value.startTime;
            Vector3 v = value.end;
            if (elapsed < value.duration)
            {
                const float t = VelmoEngine::Mathf::Clamp01(elapsed / value.duration);
                v = Vector3::Lerp(value.start, value.end, GuiKit::dfEaseLibrary::QuadInOut(0.0f, 1.0f, t));
            }
            sum.x += v.x;
            sum.y += v.y;
            sum.z += v.z;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainEasedLerpLoop)->Unit(benchmark::kMicrosecond);

// One frame: the clock, then the engine resumes every run that yielded.
void BM_TweenVector3Step(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    DelayedCallManager& delayed = GetDelayedCallManager();
    for (auto _ : state)
    {
        s_Clock += kFrameTime;
        GetTimeManager().Update();
        delayed.Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    if (!s_Scene->tweens.front()->get_IsPlaying())
        state.SkipWithError("the tweens stopped");
}
BENCHMARK(BM_TweenVector3Step)->Unit(benchmark::kMicrosecond);

// The run's arithmetic in plain C++ (the share of the pass, the curve, the unclamped blend, the repeat) and the
// setter called directly, after the same frame start.
void BM_DirectSetterLoop(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    using Tween = GuiKit::dfTweenComponent<Vector3>;
    for (auto _ : state)
    {
        s_Clock += kFrameTime;
        GetTimeManager().Update();
        const float now = VelmoEngine::Time::get_realtimeSinceStartup();
        for (PlainRun& run : s_Scene->runs)
        {
            const float elapsed = VelmoEngine::Mathf::Min(now - run.passStart, kTweenDuration);
            const float t = GuiKit::dfEaseLibrary::QuadInOut(0.0f, 1.0f, elapsed / kTweenDuration);
            run.sprite->set_RelativePosition(Vector3(Tween::LerpFloat(run.start.x, run.end.x, t),
                                                     Tween::LerpFloat(run.start.y, run.end.y, t),
                                                     Tween::LerpFloat(run.start.z, run.end.z, t)));
            if (elapsed >= kTweenDuration)
                run.passStart = now;
        }
    }
}
BENCHMARK(BM_DirectSetterLoop)->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    if (!guikitbench::StartGuiKitBench())
        return Failed("scripting did not start");
    SetTimeSinceStartupOverride(&ReadClock);
    s_Scene = new Scene;
    Scene& scene = *s_Scene;
    for (int i = 0; i < kValueCount; ++i)
    {
        const float f = static_cast<float>(i);
        const Vector3 start(f, -f, 0.5f * f);
        const Vector3 end(f + 100.0f, f * 2.0f, -f);
        Ref<GuiKit::dfAnimatedVector3> value = managed::New<GuiKit::dfAnimatedVector3>(start, end, kDuration);
        value->set_EaseStyle(GuiKit::dfEaseStyle::QuadInOut);
        scene.animated.push_back(value);
        scene.plain.push_back({start, end, VelmoEngine::Time::get_realtimeSinceStartup(), kDuration});
    }
    const Vector3 first = scene.animated.front()->get_Value();
    if (scene.animated.back()->get_IsDone() || first.x != first.x)
        return Failed("the animated values did not run");

    if (!guikitbench::BuildSpriteScene(scene.sprites, "UITweenBench", guikitbench::kSpriteRegions))
        return false;
    const Ref<managed::String> member = managed::String::FromUtf8("RelativePosition");
    for (const Ref<GuiKit::dfSprite>& sprite : scene.sprites.sprites)
    {
        const Vector3 start = sprite->get_RelativePosition();
        const Vector3 end(start.x + kTweenMove.x, start.y + kTweenMove.y, start.z + kTweenMove.z);
        Ref<GuiKit::dfTweenVector3> tween = sprite->get_gameObject()->AddComponent<GuiKit::dfTweenVector3>();
        if (!tween)
            return Failed("no tween component");
        tween->set_Target(managed::New<GuiKit::dfMemberRef>(sprite, member));
        tween->set_StartValue(start);
        tween->set_EndValue(end);
        tween->set_Duration(kTweenDuration);
        tween->set_EaseStyle(GuiKit::dfEaseStyle::QuadInOut);
        tween->set_RepeatMode(GuiKit::dfTweenRepeatMode::Repeat);
        tween->Play();
        scene.tweens.push_back(tween);
        scene.runs.push_back({sprite, start, end, VelmoEngine::Time::get_realtimeSinceStartup()});
    }
    // A frame and a half of a second on: every run has moved its sprite.
    for (int frame = 0; frame < 30; ++frame)
    {
        s_Clock += kFrameTime;
        GetTimeManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    for (size_t i = 0; i < scene.tweens.size(); ++i)
        if (!scene.tweens[i]->get_IsPlaying() ||
            scene.sprites.sprites[i]->get_RelativePosition().x == scene.runs[i].start.x)
            return Failed("a tween did not move its sprite");
    return true;
}

void PerValue(const RatioReporter& reporter, const char* name)
{
    if (const double us = reporter.Time(name); us > 0.0)
        std::printf("  %s: %.1f us, %.2f ns per value\n", name, us, us * 1000.0 / kValueCount);
}

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "1 000 animated Vector3 reads / plain eased lerp loop (goal <= 4)",
                          "BM_AnimatedVector3Read", "BM_PlainEasedLerpLoop");
        bench::PrintRatio(reporter, "the same reads on the system clock / plain loop (information)",
                          "BM_AnimatedVector3ReadSystemClock", "BM_PlainEasedLerpLoop");
        bench::PrintRatio(reporter, "1 000 Vector3 tweens stepped one frame / direct setter loop (goal <= 3)",
                          "BM_TweenVector3Step", "BM_DirectSetterLoop");
        for (const char* name : {"BM_AnimatedVector3Read", "BM_PlainEasedLerpLoop", "BM_AnimatedVector3ReadSystemClock",
                                 "BM_TweenVector3Step", "BM_DirectSetterLoop"})
            PerValue(reporter, name);
    },
    // Repeated and interleaved, the medians compared: the machine's load swings the times.
    .tearDown = [] { SetTimeSinceStartupOverride(nullptr); },
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});

} // namespace uitweenbench
