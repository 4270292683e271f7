// The managed Vector3's Lerp + Normalize (double within an expression, float at each store) against the same two
// steps on the engine's Vector3f in plain float. 1 000 000 of each per run.
#include <benchmark/benchmark.h>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "ScriptApi/Math/Vector.h"
#include "Bench/BenchMain.h"

namespace
{
constexpr int kCalls = 1000000;
constexpr float kStep = 1.0f / kCalls;

void BM_ManagedLerpNormalize(benchmark::State& state)
{
    VelmoEngine::Vector3 a(1.0f, 2.0f, 3.0f);
    VelmoEngine::Vector3 b(-4.0f, 5.5f, 0.25f);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            VelmoEngine::Vector3 v = VelmoEngine::Vector3::Lerp(a, b, static_cast<float>(i) * kStep);
            v.Normalize();
            benchmark::DoNotOptimize(v);
        }
}

void BM_EngineLerpNormalize(benchmark::State& state)
{
    Vector3f a(1.0f, 2.0f, 3.0f);
    Vector3f b(-4.0f, 5.5f, 0.25f);
    benchmark::DoNotOptimize(a);  // no constant folding of the inputs on either side
    benchmark::DoNotOptimize(b);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            Vector3f v = a + (b - a) * Clamp01(static_cast<float>(i) * kStep);
            v = NormalizeSafe(v);
            benchmark::DoNotOptimize(v);
        }
}

BENCHMARK(BM_ManagedLerpNormalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineLerpNormalize)->Unit(benchmark::kMillisecond);

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "Vector3 Lerp + Normalize, managed / engine (goal <= 2)",
                          "BM_ManagedLerpNormalize", "BM_EngineLerpNormalize");
    },
});
} // namespace
