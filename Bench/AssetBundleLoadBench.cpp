// Every object of a bundle file of 10 000 text assets loaded through the
// persistent manager from the bundle's memory blocks (registered as a bundle,
// unloaded with its objects) against the same file opened from disk (page
// cache) and read the same way. Goal: at most 1.1x the disk file.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
constexpr int kObjectCount = 10000;
constexpr UInt32 kBlockSize = 102400;
const EngineString kBundleFile = "CAB-loadbench";

EngineString s_Folder;
EngineString s_DiskPath;
std::vector<UInt8> s_Storage; // the payload's blocks, one after the other
std::vector<void*> s_Blocks;
UInt32 s_FileSize = 0;

// The bundle object (local identifier 1) and the text assets 2..kObjectCount.
std::string Description()
{
    std::string text = R"({"objects": [{"class": "AssetBundle", "id": 1, "fields": {"m_Name": "bench", "m_RuntimeCompatibility": 1}})";
    for (int id = 2; id <= kObjectCount; ++id)
        text += R"(, {"class": "TextAsset", "id": )" + std::to_string(id) + R"(, "fields": {"m_Name": "asset)" +
                std::to_string(id) + R"(", "m_Script": "the text of one small asset"}})";
    return text + "]}";
}

bool SetUp()
{
    DeclarePlayerClasses();
    StartContentBuilderEngine();
    InitPersistentManager();
    std::vector<UInt8> bytes;
    if (!BuildSerializedFileInMemory(Description().c_str(), bytes))
        return false;
    char pattern[] = "/tmp/velmo-bundlebench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    s_Folder = pattern;
    s_DiskPath = AppendPathName(s_Folder, "loadbench.assets");
    if (!WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), s_DiskPath))
        return false;
    s_FileSize = static_cast<UInt32>(bytes.size());
    s_Storage.assign((bytes.size() / kBlockSize + 1) * kBlockSize, 0);
    std::copy(bytes.begin(), bytes.end(), s_Storage.begin());
    for (size_t at = 0; at < s_Storage.size(); at += kBlockSize)
        s_Blocks.push_back(s_Storage.data() + at);
    std::printf("bundle file: %u bytes, %d objects\n", s_FileSize, kObjectCount);
    return true;
}

// Loads every object of the file through the persistent manager.
void LoadEveryObject(PersistentManager& manager, const EngineString& path)
{
    for (SInt32 localIdentifier = 2; localIdentifier <= kObjectCount; ++localIdentifier)
        benchmark::DoNotOptimize(LoadPersistentObject(manager.GetInstanceIDFromPathAndFileID(path, localIdentifier)));
}

void BM_BundleFromMemoryBlocks(benchmark::State& state)
{
    PersistentManager& manager = GetPersistentManager();
    AssetBundleFile file;
    file.name = kBundleFile;
    file.blocks = s_Blocks.data();
    file.end = s_FileSize;
    for (auto _ : state)
    {
        AssetBundle* bundle = LoadAssetBundleFromFiles({file}, "bench", AssetBundleSource(), true);
        if (bundle == nullptr)
        {
            state.SkipWithError("bundle refused");
            return;
        }
        LoadEveryObject(manager, kBundleFile);
        bundle->Unload(true);
    }
}

void BM_SameFileFromDisk(benchmark::State& state)
{
    PersistentManager& manager = GetPersistentManager();
    for (auto _ : state)
    {
        if (manager.GetSerializedFile(s_DiskPath) == nullptr)
        {
            state.SkipWithError("open failed");
            return;
        }
        LoadEveryObject(manager, s_DiskPath);
        std::set<SInt32> loaded;
        manager.GetLoadedInstanceIDsOfFile(s_DiskPath, loaded);
        for (SInt32 id : loaded)
            DeleteObjectWithLock(Object::IDToPointer(id));
        manager.ForgetInstanceIDsOfFile(s_DiskPath);
        manager.CloseFile(s_DiskPath);
    }
}

BENCHMARK(BM_BundleFromMemoryBlocks)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SameFileFromDisk)->Unit(benchmark::kMillisecond)->MinTime(0.5);
} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] { return SetUp(); },
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "bundle from memory blocks / same file from disk (goal <= 1.1)",
                          "BM_BundleFromMemoryBlocks", "BM_SameFileFromDisk");
    },
    .tearDown = [] {
        CleanupPersistentManager();
        DeletePathRecursive(s_Folder);
    },
    // Repeated and interleaved: a burst of other work on the machine hits both.
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});
