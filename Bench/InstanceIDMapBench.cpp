// InstanceIDMap lookups against std::unordered_map and absl::flat_hash_map on
// the same keys: persistent IDs (positive, even, mostly dense) and run-time
// IDs (negative, even), looked up present in random order and absent.
// Each case runs five times, interleaved with the others; the ratios use the
// median CPU time, which keeps them steady on a machine that other work shares.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>
#include <absl/container/flat_hash_map.h>
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Bench/BenchMain.h"

namespace
{
struct Keys
{
    std::vector<SInt32> stored;
    std::vector<SInt32> present; // stored keys in random order
    std::vector<SInt32> absent;
};

const Keys& GetKeys(size_t count)
{
    static std::map<size_t, Keys> cache;
    auto it = cache.find(count);
    if (it != cache.end())
        return it->second;
    Keys& keys = cache[count];
    std::mt19937 random(1234);
    for (size_t i = 0; i < count; ++i)
    {
        // Three quarters from files (2, 4, 6, ... with gaps), the rest made at run time.
        if (i % 4 != 3)
            keys.stored.push_back(static_cast<SInt32>(2 * (i + 1 + i / 16)));
        else
            keys.stored.push_back(-12 - static_cast<SInt32>(2 * i));
    }
    keys.present = keys.stored;
    std::shuffle(keys.present.begin(), keys.present.end(), random);
    for (size_t i = 0; i < count; ++i)
        keys.absent.push_back(static_cast<SInt32>(0x20000000 + 2 * i));
    std::shuffle(keys.absent.begin(), keys.absent.end(), random);
    return keys;
}

Object* FakeObject(SInt32 key)
{
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(static_cast<UInt32>(key)) << 4);
}

template<class Map> void Fill(Map& map, const Keys& keys)
{
    for (SInt32 key : keys.stored)
        map.insert({key, FakeObject(key)});
}

template<class Map> Object* FindIn(const Map& map, SInt32 key)
{
    auto it = map.find(key);
    return it != map.end() ? it->second : nullptr;
}

template<class Map> void LookUp(benchmark::State& state, bool present)
{
    const Keys& keys = GetKeys(static_cast<size_t>(state.range(0)));
    Map map;
    Fill(map, keys);
    const std::vector<SInt32>& probe = present ? keys.present : keys.absent;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FindIn(map, probe[i]));
        if (++i == probe.size())
            i = 0;
    }
}

void LookUpInstanceIDMap(benchmark::State& state, bool present)
{
    const Keys& keys = GetKeys(static_cast<size_t>(state.range(0)));
    InstanceIDMap map;
    for (SInt32 key : keys.stored)
        map.Insert(key, FakeObject(key));
    const std::vector<SInt32>& probe = present ? keys.present : keys.absent;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.Find(probe[i]));
        if (++i == probe.size())
            i = 0;
    }
}

typedef std::unordered_map<SInt32, Object*> UnorderedMap;
typedef absl::flat_hash_map<SInt32, Object*> FlatHashMap;

void BM_InstanceIDMapHit(benchmark::State& s) { LookUpInstanceIDMap(s, true); }
void BM_InstanceIDMapMiss(benchmark::State& s) { LookUpInstanceIDMap(s, false); }
void BM_UnorderedMapHit(benchmark::State& s) { LookUp<UnorderedMap>(s, true); }
void BM_UnorderedMapMiss(benchmark::State& s) { LookUp<UnorderedMap>(s, false); }
void BM_FlatHashMapHit(benchmark::State& s) { LookUp<FlatHashMap>(s, true); }
void BM_FlatHashMapMiss(benchmark::State& s) { LookUp<FlatHashMap>(s, false); }

#define VELMO_MAP_SIZES ->Arg(1000)->Arg(100000)->Arg(1000000)->Repetitions(5)->DisplayAggregatesOnly(true)
BENCHMARK(BM_InstanceIDMapHit) VELMO_MAP_SIZES;
BENCHMARK(BM_UnorderedMapHit) VELMO_MAP_SIZES;
BENCHMARK(BM_FlatHashMapHit) VELMO_MAP_SIZES;
BENCHMARK(BM_InstanceIDMapMiss) VELMO_MAP_SIZES;
BENCHMARK(BM_UnorderedMapMiss) VELMO_MAP_SIZES;
BENCHMARK(BM_FlatHashMapMiss) VELMO_MAP_SIZES;

} // namespace

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios (InstanceIDMap time / other map's time; goal: at most 1 against the flat hash map):\n");
        for (const char* kind : {"Hit", "Miss"})
            for (const char* size : {"1000", "100000", "1000000"})
            {
                const std::string suffix = std::string(kind) + "/" + size;
                const double ours = reporter.Median("BM_InstanceIDMap" + suffix);
                if (ours <= 0.0)
                    continue;
                for (const char* other : {"BM_FlatHashMap", "BM_UnorderedMap"})
                {
                    const double theirs = reporter.Median(other + suffix);
                    if (theirs > 0.0)
                        std::printf("  InstanceIDMap%-16s vs %-16s %6.2f\n", suffix.c_str(), other + 3, ours / theirs);
                }
            }
    },
    // Repetitions of all cases interleave, so a burst of other work on the
    // machine spreads over the maps instead of landing on one of them.
    .options = {"--benchmark_enable_random_interleaving=true"},
});
