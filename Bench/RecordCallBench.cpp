// Calls through declarations that answer or take records: Transform.position at depth 3 through its declared
// getter's result entry (the record written into the caller's storage) against Transform::GetPosition, and
// Vector3.Lerp through Method::Bind and through Method::Invoke against the direct call. 1 000 000 of each per run.
#include <benchmark/benchmark.h>
#include "Runtime/Scene/Transform.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"
#include "Bench/TransformChainBenchSupport.h"

namespace
{
// Times two operations, reading a position and interpolating a vector, each through the managed
// method description and as a plain C++ call. Each benchmark makes kCalls calls per iteration, so
// two times can be divided directly. Looking up classes, methods and entries happens before the
// timed loop; what a caller has to prepare for each call, such as wrapping records in values,
// stays inside it.
constexpr int kCalls = 1000000;
// Scales the loop index to a Lerp factor from 0 to just under 1: i = 500000 gives about 0.5. A
// factor that changes with each call keeps the compiler from computing one result and reusing it.
constexpr float kStep = 1.0f / kCalls;

void BM_PositionResultEntry(benchmark::State& state)
{
    TransformChain chain(3);
    const managed::Class* klass = managed::ClassOf<VelmoEngine::Transform>();
    const managed::Method* getter = klass->FindProperty("position")->GetGetter();
    // Fetched once, so the loop pays for the call through the entry and not for finding it.
    const managed::ResultEntry entry = getter->GetResultEntry();
    const managed::Class* vector3 = managed::ClassOf<VelmoEngine::Vector3>();
    managed::Object* self = chain.twin.Get();
    managed::Ref<managed::Exception> exception;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            VelmoEngine::Vector3 p;
            // The value wraps the address of p, so the getter's answer lands in p with no copy
            // afterwards.
            managed::Value result = managed::Value::Record(&p, vector3);
            entry(self, &result, &exception);
            benchmark::DoNotOptimize(p);
        }
}

void BM_PositionDirect(benchmark::State& state)
{
    // The same depth as in BM_PositionResultEntry, so the ratio shows the cost of the call route
    // and not of a longer parent chain.
    TransformChain chain(3);
    Transform* leaf = chain.leaf;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            Vector3f p = leaf->GetPosition();
            benchmark::DoNotOptimize(p);
        }
}

using V3 = VelmoEngine::Vector3;

void BM_LerpDirect(benchmark::State& state)
{
    V3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 5.5f, 0.25f);
    // Makes the compiler assume that a and b may have changed, so it cannot work the interpolation
    // out from the constants above.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            V3 v = V3::Lerp(a, b, static_cast<float>(i) * kStep);
            benchmark::DoNotOptimize(v);
        }
}

const managed::Method* LerpMethod()
{
    return managed::ClassOf<V3>()->FindMethod("Lerp", 3);
}

void BM_LerpBind(benchmark::State& state)
{
    // The signature is given once here; after that the bound object is called like a function,
    // with typed arguments and a V3 returned by value.
    auto lerp = LerpMethod()->Bind<V3(const V3&, const V3&, float)>();
    V3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 5.5f, 0.25f);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            V3 v = lerp(a, b, static_cast<float>(i) * kStep);
            benchmark::DoNotOptimize(v);
        }
}

void BM_LerpInvoke(benchmark::State& state)
{
    const managed::Method* lerp = LerpMethod();
    const managed::Class* vector3 = managed::ClassOf<V3>();
    V3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 5.5f, 0.25f);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            V3 v;
            // Invoke takes untyped values, so both vectors are passed as address and class, and
            // the factor as a float. The array is rebuilt for each call because the factor
            // changes, and that work is part of the measured cost.
            const managed::Value args[] = {managed::Value::Record(&a, vector3), managed::Value::Record(&b, vector3),
                                           managed::Value::Float(static_cast<float>(i) * kStep)};
            managed::Value result = managed::Value::Record(&v, vector3);
            // Lerp is static, hence the null instance.
            lerp->Invoke(nullptr, args, &result);
            benchmark::DoNotOptimize(v);
        }
}

// With 1 000 000 calls per iteration, the milliseconds shown read as nanoseconds per call: 5 ms
// means 5 ns each.
BENCHMARK(BM_PositionResultEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerpDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerpBind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LerpInvoke)->Unit(benchmark::kMillisecond);

const bool s_Registered = bench::Register({
    .setUp = [] { return StartScriptBench("RecordCallBench", [](managed::Image&) {}); },
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "Transform.position at depth 3, result entry / GetPosition (goal <= 1.5)",
                          "BM_PositionResultEntry", "BM_PositionDirect");
        bench::PrintRatio(reporter, "Vector3.Lerp, Bind / direct (goal <= 2)", "BM_LerpBind", "BM_LerpDirect");
        bench::PrintRatio(reporter, "Vector3.Lerp, Invoke / direct (goal <= 6)", "BM_LerpInvoke", "BM_LerpDirect");
    },
});
} // namespace
