// Transform.position read and written through the managed Transform (its
// internal calls) against the engine transform's own calls, at depth 3 and
// at a root (a plain copy: information only). 1 000 000 of each per run.
#include <benchmark/benchmark.h>
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/Component.h"
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"
#include "Bench/TransformChainBenchSupport.h"

namespace
{
// With a million read and write pairs per iteration, a time in milliseconds reads directly as
// nanoseconds per pair.
constexpr int kCalls = 1000000;

// A depth of 3 builds four transforms, the leaf under three parents; 0 builds a lone root. The
// chain is built and destroyed outside the timed loop.
void ThroughBinding(benchmark::State& state, int depth)
{
    TransformChain chain(depth);
    // A raw pointer taken once, so the loop does no reference handling; chain.twin keeps the
    // object alive.
    VelmoEngine::Transform* handle = chain.twin.Get();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            VelmoEngine::Vector3 p = handle->get_position();
            // The small step makes each write differ from the value read. At a root, x goes from
            // 1.0 to about 1.95 in the first million calls.
            p.x += 1e-6f;
            handle->set_position(p);
            benchmark::DoNotOptimize(p);
        }
}

// The same loop on an identical chain of its own, so the difference between the two is the cost of
// the binding.
void Direct(benchmark::State& state, int depth)
{
    TransformChain chain(depth);
    Transform* leaf = chain.leaf;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            Vector3f p = leaf->GetPosition();
            p.x += 1e-6f;
            leaf->SetPosition(p);
            benchmark::DoNotOptimize(p);
        }
}

void BM_PositionDepth3ThroughBinding(benchmark::State& state) { ThroughBinding(state, 3); }
void BM_PositionDepth3Direct(benchmark::State& state) { Direct(state, 3); }
void BM_PositionRootThroughBinding(benchmark::State& state) { ThroughBinding(state, 0); }
void BM_PositionRootDirect(benchmark::State& state) { Direct(state, 0); }
BENCHMARK(BM_PositionDepth3ThroughBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionDepth3Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionRootThroughBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionRootDirect)->Unit(benchmark::kMillisecond);

const bool s_Registered = bench::Register({
    .setUp = [] { return StartScriptBench("TransformCallBench", [](managed::Image&) {}); },
    .report = [](const RatioReporter& reporter) {
        // The names must match the benchmark functions above. 15 ms against 10 ms gives 1.5, just
        // within the goal.
        bench::PrintRatio(reporter, "position at depth 3, binding / direct (goal <= 1.5)",
                          "BM_PositionDepth3ThroughBinding", "BM_PositionDepth3Direct");
        bench::PrintRatio(reporter, "position at a root, binding / direct (information)",
                          "BM_PositionRootThroughBinding", "BM_PositionRootDirect");
    },
});
} // namespace
