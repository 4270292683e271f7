// UnloadUnusedAssets over 10 000 loaded objects: 1 000 game objects with a
// transform and a script component whose field holds an asset, and 7 000
// assets with loaded (positive) identifiers, the other 6 000 held by a managed
// static array, so every collection walks the managed statics and the scripts
// and deletes nothing. The anchor is one walk over the object registry reading
// each object's header. Prints the time per object and the ratio.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Bench/ScriptBenchSupport.h"
#include <cstdio>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace
{
// Times a forced collection over a fixed population and sets it against a plain pass over the
// object registry. The set-up registers two script classes, creates the assets, roots each one in
// a script's field or in a static array, and collects once so that the registry settles. The timed
// code relies on that population staying whole: the collection benchmark compares the registry's
// size before and after its runs, and the report divides the time by that size.
constexpr int kScriptCount = 1000;
constexpr int kAssetCount = 7000;
// Identifiers rise in steps of two from here, so the last asset (i = 6999) gets 20000 + 13998 =
// 33998.
constexpr int kFirstAssetID = 20000;  // loaded identifiers, even, below 64000
constexpr int kTextAssetClassID = 49;

class AssetUser : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", AssetUser, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Asset)

public:
    managed::Ref<VelmoEngine::Object> m_Asset;
};

class AssetTable : public managed::Object
{
public:
    static managed::Ref<managed::Array<managed::Ref<VelmoEngine::Object>>> s_Assets;
};
managed::Ref<managed::Array<managed::Ref<VelmoEngine::Object>>> AssetTable::s_Assets;

// Gets the managed object that stands for a native one, creating it if there is none yet, and
// wraps it as a reference that a managed field can hold. The casts are unchecked.
managed::Ref<VelmoEngine::Object> TwinOf(Object* object)
{
    return managed::Ref<VelmoEngine::Object>(
        static_cast<VelmoEngine::Object*>(AsEngineObjectHandle(GetOrCreateScriptingObject(object))));
}

bool BuildPopulation()
{
    if (!StartScriptBench("UnloadBenchScripts", [](managed::Image& image) {
            managed::DeclareScriptClasses<AssetUser>(image);
            managed::ClassBuilder<AssetTable>(image, "", "AssetTable").StaticField<&AssetTable::s_Assets>("s_Assets");
        }))
        return false;
    managed::Image* image = managed::Image::Find("UnloadBenchScripts");
    ScriptingClassPtr klass = ToScriptingClass(image->FindClass("", "AssetUser"));
    AssetTable::s_Assets = managed::Array<managed::Ref<VelmoEngine::Object>>::Create(kAssetCount - kScriptCount);
    for (int i = 0; i < kAssetCount; ++i)
    {
        Object* asset = ProduceObject(kTextAssetClassID, kFirstAssetID + 2 * i, kMemBaseObject, kCreateObjectDefault);
        if (asset == nullptr)
            return false;
        // The first 1000 assets go to one script each; asset 1000 takes slot 0 of the static array
        // and asset 6999 the last slot, 5999.
        if (i < kScriptCount)
        {
            GameObject* gameObject = CreateGameObject("User", "Transform", nullptr);
            EngineString error;
            auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(*gameObject, MonoBehaviour::kClassID, klass, &error));
            // A component can exist without its managed instance, and the cast below needs that
            // instance.
            if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
                return false;
            static_cast<AssetUser*>(behaviour->GetInstance())->m_Asset = TwinOf(asset);
        }
        else
            (*AssetTable::s_Assets)[i - kScriptCount] = TwinOf(asset);
    }
    // The first collection takes whatever the start-up left unreferenced.
    QuietConsole quiet;
    // Left to the first timed run, those deletions would shrink the registry and trip the size
    // check in BM_UnloadUnusedAssets.
    UnloadUnusedAssets(true);
    return true;
}

size_t RegistrySize()
{
    return Object::GetInstanceIDMap()->Size();
}

void BM_UnloadUnusedAssets(benchmark::State& state)
{
    const size_t before = RegistrySize();
    {
        QuietConsole quiet;
        for (auto _ : state)
            UnloadUnusedAssets(true);
    }
    // A deletion would leave later iterations with fewer objects, so the time per object would no
    // longer match the count taken before the loop.
    if (RegistrySize() != before)
        state.SkipWithError("the collection deleted part of the population");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(before));
}
BENCHMARK(BM_UnloadUnusedAssets)->Unit(benchmark::kMicrosecond);

void BM_RegistryWalk(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The sum gives the header reads a visible result, so the compiler can't drop the loop;
        // unsigned overflow merely wraps.
        UInt32 sum = 0;
        for (InstanceIDMap::Entry entry : *Object::GetInstanceIDMap())
            sum += entry.value->GetHeaderWord();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(RegistrySize()));
}
BENCHMARK(BM_RegistryWalk)->Unit(benchmark::kMicrosecond);
} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] { return BuildPopulation(); },
    .report = [](const RatioReporter& reporter) {
        const double objects = static_cast<double>(RegistrySize());
        // The benchmark reports microseconds, hence the factor 1000: 500 us over 10 000 objects
        // would print as 50 ns each.
        std::printf("UnloadUnusedAssets over %.0f objects (%d script components): %.1f ns per object\n", objects,
                    kScriptCount, reporter.Time("BM_UnloadUnusedAssets") * 1000.0 / objects);
        bench::PrintRatio(reporter, "collection / registry walk", "BM_UnloadUnusedAssets", "BM_RegistryWalk");
    },
});
