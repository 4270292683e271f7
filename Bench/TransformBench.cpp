// World-space queries on transform hierarchies: the world position of a
// leaf 40 levels deep and of each of 10 000 children of one root (both walk
// the parents), and the local-to-world matrix of the deep leaf served from
// its cache against recomputed after the hierarchy was invalidated.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Scene/Transform.h"

namespace
{
const int kDeepLevels = 40;
const int kWideChildren = 10000;

// The order matters: back() is the leaf the benchmarks read, front() the root they invalidate, and
// destruction runs backwards.
std::vector<Transform*> s_Deep;   // root first
std::vector<Transform*> s_Wide;   // root, then its children

Transform* MakeTransform(Transform* parent, int i)
{
    Transform* t = static_cast<Transform*>(ProduceObject(Transform::kClassID, 0, kMemBaseObject, 0));
    t->Reset();
    // The parent is set first, so the local values written below are the final ones under that
    // parent.
    if (parent != nullptr)
        t->SetParent(parent, Transform::kLocalPositionStays);
    // The remainders vary the links: i = 4 gets x = 0.4, a first angle of 0.04 and, as 4 % 3 is 1,
    // a scale; i = 5 gets 0.5, 0.05 and none.
    t->SetLocalPosition(Vector3f(0.1f * (i % 7), 1.0f, -0.2f));
    t->SetLocalRotation(EulerToQuaternion(Vector3f(0.01f * (i % 11), 0.02f, 0.0f)));
    if (i % 3 == 1)
        t->SetLocalScale(Vector3f(1.01f, 1.0f, 0.99f));
    return t;
}

void BuildHierarchies()
{
    // Each new transform hangs under the last one pushed; the first finds the vector empty and
    // becomes the root. The leaf, i = 39, therefore has 39 ancestors.
    for (int i = 0; i < kDeepLevels; ++i)
        s_Deep.push_back(MakeTransform(s_Deep.empty() ? nullptr : s_Deep.back(), i));
    s_Wide.push_back(MakeTransform(nullptr, 0));
    for (int i = 0; i < kWideChildren; ++i)
        s_Wide.push_back(MakeTransform(s_Wide.front(), i));
}

void DestroyHierarchies()
{
    // Backwards, so a child is deleted before its parent.
    for (auto it = s_Deep.rbegin(); it != s_Deep.rend(); ++it)
        DeleteObject(*it);
    for (auto it = s_Wide.rbegin(); it != s_Wide.rend(); ++it)
        DeleteObject(*it);
}

void BM_DeepGetPosition(benchmark::State& state)
{
    Transform* leaf = s_Deep.back();
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
}
BENCHMARK(BM_DeepGetPosition);

void BM_WideGetPosition(benchmark::State& state)
{
    // One iteration reads all 10000 children, starting at 1 to skip the root, so the report
    // divides this time by kWideChildren.
    for (auto _ : state)
        for (size_t i = 1; i < s_Wide.size(); ++i)
            benchmark::DoNotOptimize(s_Wide[i]->GetPosition());
    state.SetItemsProcessed(state.iterations() * kWideChildren);
}
BENCHMARK(BM_WideGetPosition);

void BM_DeepMatrixCached(benchmark::State& state)
{
    Transform* leaf = s_Deep.back();
    // Fills the cache before timing starts, so the first timed call is already a cached one.
    leaf->GetLocalToWorldMatrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetLocalToWorldMatrix());
}
BENCHMARK(BM_DeepMatrixCached);

void BM_DeepInvalidate(benchmark::State& state)
{
    for (auto _ : state)
        s_Deep.front()->InvalidateHierarchy();
}
BENCHMARK(BM_DeepInvalidate);

// Includes the invalidation (BM_DeepInvalidate alone is measured too).
void BM_DeepMatrixUncached(benchmark::State& state)
{
    Transform* leaf = s_Deep.back();
    for (auto _ : state)
    {
        // Needed in every iteration: without it, only the first read would recompute the matrix.
        s_Deep.front()->InvalidateHierarchy();
        benchmark::DoNotOptimize(leaf->GetLocalToWorldMatrix());
    }
}
BENCHMARK(BM_DeepMatrixUncached);
} // namespace

// A const at namespace scope has internal linkage, so the same name in other benchmarks does not
// clash.
const bool s_Registered = bench::Register({
    .setUp = [] {
        DeclareAllClasses();
        // Transform is declared here only if DeclareAllClasses did not do it. This must come
        // before RegisterAllClasses, and both before the hierarchies are produced.
        if (FindClassInfo(Transform::kClassID) == nullptr)
            DeclareClass<Transform>();
        RegisterAllClasses();
        BuildHierarchies();
        return true;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios:\n");
        const double cached = reporter.Time("BM_DeepMatrixCached");
        // The uncached run also times the invalidation, so that is subtracted: 900 - 100 leaves
        // 800, and with a cached time of 4 the ratio printed is 200.0.
        const double uncached = reporter.Time("BM_DeepMatrixUncached") - reporter.Time("BM_DeepInvalidate");
        const double deepPosition = reporter.Time("BM_DeepGetPosition");
        if (cached > 0)
        {
            std::printf("  deep matrix, uncached (without the invalidation) / cached  %8.1f\n", uncached / cached);
            std::printf("  deep GetPosition / cached matrix                           %8.1f\n", deepPosition / cached);
        }
        // For example, 500000 / 10000 is 50 per child, and against a deep time of 1000 it prints
        // 0.050.
        if (deepPosition > 0)
            std::printf("  wide GetPosition per child / deep GetPosition              %8.3f\n",
                        reporter.Time("BM_WideGetPosition") / kWideChildren / deepPosition);
    },
    .tearDown = [] { DestroyHierarchies(); },
});
