// LoadLevel of a level of 10 000 objects (5 000 game objects with a
// Transform each) and its shared assets (a PreloadData over 100 text
// assets), written at start by the content builder, against reading the two
// files' bytes raw. Each load is a single load through the preload thread,
// so it also destroys the previous copy of the level. Prints the time per
// object, the ratio (goal: at most 100x the raw read), the anchor's time and
// the mean split of a load: read, create and transfer (loading thread),
// integrate and awake (main thread), and the rest of the wall time (waits and
// hand-overs between the threads, the benchmark's own calls).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Bench/ScriptBenchSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
// Setup writes a level file and its shared-assets file from JSON text, then registers the level
// list. The load benchmark then loads level 1 over and over, while the raw benchmark reads the
// same two files as the yardstick. Each load adds its phase times to s_Split, which the report
// turns into means after the runs. The setup has to succeed first, because the loads resolve their
// files through what it registers.
constexpr int kGameObjectCount = 5000;
// Both benchmarks use this as their item count, so their times per item compare directly. The
// shared assets are not counted.
constexpr int kLevelObjectCount = 2 * kGameObjectCount;
constexpr int kSharedAssetCount = 100;
constexpr const char* kLevelFile = "level0";
constexpr const char* kSharedAssetsFile = "sharedassets1.assets";

// Sums in seconds over every load of the process, including the library's trial runs. They are
// never reset, so means must be taken over loads and not over one run's iteration count.
struct Split
{
    LevelLoadTimes sum;
    double wall = 0.0;
    int loads = 0;
};
Split s_Split;

std::string LevelDescription()
{
    std::string text = R"({"objects": [)";
    for (int i = 0; i < kGameObjectCount; ++i)
    {
        // Odd ids are game objects and even ids their transforms: i = 0 gives 1 and 2, i = 4999
        // gives 9999 and 10000. The two objects refer to each other by these ids, so both numbers
        // must come from the same formula.
        const int gameObject = 1 + 2 * i, transform = gameObject + 1;
        text += (i == 0 ? "" : ",") + std::string(R"({"class": "GameObject", "id": )") + std::to_string(gameObject) +
                R"(, "fields": {"m_Name": "Thing", "m_IsActive": true, "m_Component": [[4, )" +
                std::to_string(transform) + R"(]]}}, {"class": "Transform", "id": )" + std::to_string(transform) +
                R"(, "fields": {"m_GameObject": )" + std::to_string(gameObject) + "}}";
    }
    return text + "]}";
}

std::string SharedAssetsDescription()
{
    std::string assets, objects;
    for (int i = 0; i < kSharedAssetCount; ++i)
    {
        // Id 1 belongs to the PreloadData, so the text assets take 2 to 101.
        const std::string id = std::to_string(2 + i);
        assets += (i == 0 ? "" : ",") + id;
        objects += R"(, {"class": "TextAsset", "id": )" + id + R"(, "fields": {"m_Name": "Text", "m_Script": "some text"}})";
    }
    return R"({"objects": [{"class": "PreloadData", "id": 1, "fields": {"m_Assets": [)" + assets + "]}}" + objects + "]}";
}

bool Build(const char* fileName, const std::string& description)
{
    std::vector<EngineString> errors;
    if (BuildSerializedFile(EngineString(description.c_str()), PathToAbsolutePath(fileName), &errors))
        return true;
    std::fprintf(stderr, "%s: %s\n", fileName, errors.empty() ? "not built" : errors[0].c_str());
    return false;
}

bool SetUpLevel()
{
    DeclarePlayerClasses();
    if (!StartScriptBench("LevelBenchScripts", [](managed::Image&) {}))
        return false;
    StartContentBuilderEngine();
    InitPersistentManager();
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return false;
    settings->m_Levels = {"Assets/Menu.scene", "Assets/Big.scene"};
    settings->PostLoad(0);
    // The second file is not built when the first fails, and either failure makes the setup fail.
    return Build(kLevelFile, LevelDescription()) && Build(kSharedAssetsFile, SharedAssetsDescription());
}

void BM_LoadLevel(benchmark::State& state)
{
    QuietConsole quiet;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, true);
        if (operation == nullptr)
        {
            // Returning here leaves the timing loop at once and also skips the object check after
            // it.
            state.SkipWithError("level 1 did not resolve");
            return;
        }
        // This one call has to carry the load to its end; the test below turns a load that needs
        // more frames into an error.
        GetPreloadManager().UpdatePreloading();
        if (!operation->IsDone())
            state.SkipWithError("the load did not finish in its frame");
        // A reference into the operation, so the sums must be taken before Release.
        const LevelLoadTimes& times = operation->m_Times;
        s_Split.sum.read += times.read;
        s_Split.sum.createAndTransfer += times.createAndTransfer;
        s_Split.sum.integrate += times.integrate;
        s_Split.sum.awake += times.awake;
        operation->Release();
        // Taken after Release, so the wall time also covers the request and the release.
        s_Split.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++s_Split.loads;
    }
    // At least 5000 must exist after the last load, so a load that finishes without creating the
    // level cannot pass as a fast one.
    if (FindAllDerivedObjects(kGameObjectClassID, nullptr, false) < kGameObjectCount)
        state.SkipWithError("the level's game objects are missing");
    state.SetItemsProcessed(state.iterations() * kLevelObjectCount);
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

void BM_ReadFilesRaw(benchmark::State& state)
{
    // Kept outside the loop so that its capacity is reused after the first pass.
    std::vector<char> buffer;
    for (auto _ : state)
        for (const char* fileName : {kLevelFile, kSharedAssetsFile})
        {
            // Resolving the path and asking for the length are inside the timed loop and count
            // towards the anchor.
            const EngineString path = PathToAbsolutePath(fileName);
            buffer.resize(static_cast<size_t>(GetFileLength(path)));
            if (!ReadFileIntoBuffer(path, buffer.data(), static_cast<SInt32>(buffer.size())))
                state.SkipWithError("raw read failed");
            benchmark::DoNotOptimize(buffer.data());
        }
    state.SetItemsProcessed(state.iterations() * kLevelObjectCount);
}
BENCHMARK(BM_ReadFilesRaw)->Unit(benchmark::kMillisecond);
} // namespace

// The initializer of this constant registers the benchmark before main runs.
const bool s_Registered = bench::Register({
    .setUp = [] { return SetUpLevel(); },
    .report = [](const RatioReporter& reporter) {
        // Time is in milliseconds, the unit set on the benchmark: 20 ms * 1000 / 10000 objects
        // gives 2 us per object. Another unit there would break this conversion.
        std::printf("LoadLevel of %d objects: %.2f us per object\n", kLevelObjectCount,
                    reporter.Time("BM_LoadLevel") * 1000.0 / kLevelObjectCount);
        bench::PrintRatio(reporter, "LoadLevel / raw read of its two files (goal <= 100)", "BM_LoadLevel",
                          "BM_ReadFilesRaw");
        std::printf("  raw read of the two files (anchor): %.3f ms\n", reporter.Time("BM_ReadFilesRaw"));
        // Without a completed load, as when a filter leaves the benchmark out, the division below
        // would be by zero.
        if (s_Split.loads > 0)
        {
            // Turns a sum in seconds into a mean in milliseconds: with 8 loads n is 125, so a sum
            // of 0.4 s prints as 50 ms.
            const double n = 1000.0 / s_Split.loads;
            const LevelLoadTimes& t = s_Split.sum;
            // Found by subtraction, so any overlap between the measured phases makes it smaller.
            const double rest = s_Split.wall - t.read - t.createAndTransfer - t.integrate - t.awake;
            std::printf("  split of a load (mean of %d, ms): read %.2f, create and transfer %.2f, integrate %.2f, "
                        "awake %.2f, waits and hand-overs %.2f; wall %.2f\n",
                        s_Split.loads, t.read * n, t.createAndTransfer * n, t.integrate * n, t.awake * n, rest * n,
                        s_Split.wall * n);
        }
    },
    .tearDown = [] { DestroyPreloadManager(); },
});
