// Reading serialized files against a raw read of the same bytes: one file of
// many small objects and one of objects holding large plain arrays, each
// about 50 MB, written at start into a temporary folder by the content
// builder. Goal for the plain arrays: at least half the raw speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Serialize/SerializedAssetFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
// IDs no class of the engine or the content builder registers: a taken one
// makes the registry keep the other class, and the bench's objects would be it.
class BenchSmallObject : public Object
{
    DECLARE_OBJECT_CLASS(BenchSmallObject, Object, 220)
public:
    BenchSmallObject(MemLabelId label, int mode) : Object(label, mode) {}
    // The order of these calls is the order of the fields in the object's stream, so the size
    // worked out in GenerateFiles changes with any field added or resized here.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The bool takes one byte; the padding after it brings the offset from 9 to 12, where the
        // name's length starts.
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Next, "m_Next");
        transfer.Transfer(m_Counts, "m_Counts");
    }
    int m_Value = 0;
    float m_Weight = 0;
    bool m_Enabled = false;
    EngineString m_Name;
    PPtr<Object> m_Next;
    dynamic_array<int> m_Counts;
};

class BenchArrayObject : public Object
{
    DECLARE_OBJECT_CLASS(BenchArrayObject, Object, 201)
public:
    BenchArrayObject(MemLabelId label, int mode) : Object(label, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Positions, "m_Positions");
        transfer.Transfer(m_Indices, "m_Indices");
    }
    dynamic_array<float> m_Positions;
    dynamic_array<UInt32> m_Indices;
};
} // namespace

IMPLEMENT_OBJECT_CLASS(BenchSmallObject)
IMPLEMENT_OBJECT_CLASS(BenchArrayObject)

namespace
{
// 52,428,800 bytes, the size aimed at for each of the two files; GenerateFiles turns it into
// object counts.
const size_t kTargetBytes = 50u << 20;
EngineString s_Folder;
EngineString s_SmallPath;
EngineString s_ArrayPath;

// Builds the whole file in memory, then writes it in one call; a failed build writes nothing. The
// cast of the size holds because the files stay near 50 MB, far below the 2 GB limit of SInt32.
bool WriteFile(const std::vector<ContentLiveObject>& objects, const EngineString& path)
{
    std::vector<UInt8> bytes;
    return BuildSerializedFileFromObjects(objects, {}, bytes) &&
           WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), path);
}

// The same live object stands for every entry: the file holds copies.
bool GenerateFiles()
{
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and is read only after the call.
    char pattern[] = "/tmp/velmo-readbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    s_Folder = pattern;
    s_SmallPath = AppendPathName(s_Folder, "small.assets");
    s_ArrayPath = AppendPathName(s_Folder, "arrays.assets");

    // Owned by this function until DeleteObject below; the lists of live objects hold plain
    // pointers to it.
    BenchSmallObject* small = static_cast<BenchSmallObject*>(ProduceObject(BenchSmallObject::kClassID, 0, kMemBaseObject, 0));
    small->m_Value = 5;
    small->m_Weight = 0.5f;
    small->m_Name = "enemy_spawn_point";
    for (int i = 1; i <= 8; ++i)
        small->m_Counts.push_back(i);
    // Pointing at itself gives the reference field a target without a further object.
    small->m_Next = small;
    // Value, weight and padded bool take 12 bytes, the 17-character name 4 + 17 + 3 = 24, the
    // reference 8 and the eight counts 4 + 32 = 36: together 80.
    const size_t objectSize = 100; // its 80 stream bytes and its 20-byte table entry
    std::vector<ContentLiveObject> smallObjects;
    // Ids run from 1 and stop at 524,287, since 524,288 * 100 is exactly the target and no longer
    // below it.
    for (SInt32 i = 1; static_cast<size_t>(i) * objectSize < kTargetBytes; ++i)
        smallObjects.push_back({i, small});

    BenchArrayObject* arrays = static_cast<BenchArrayObject*>(ProduceObject(BenchArrayObject::kClassID, 0, kMemBaseObject, 0));
    // 786,432 floats are 3 MiB and 262,144 indices 1 MiB, which makes the 4 MiB per object that
    // the count below divides by.
    arrays->m_Positions.resize(768 * 1024);
    arrays->m_Indices.resize(256 * 1024);
    for (size_t i = 0; i < arrays->m_Positions.size(); ++i)
        arrays->m_Positions[i] = static_cast<float>(i) * 0.25f;
    for (size_t i = 0; i < arrays->m_Indices.size(); ++i)
        arrays->m_Indices[i] = static_cast<UInt32>(i * 3);
    std::vector<ContentLiveObject> arrayObjects;
    // The division drops the remainder: 50 MiB / 4 MiB gives 12 objects, a file of about 48 MiB.
    for (SInt32 i = 1; i <= static_cast<SInt32>(kTargetBytes / (4u << 20)); ++i)
        arrayObjects.push_back({i, arrays});

    // Both files have to be written before the objects are deleted. If the first write fails the
    // second is not tried, but the deletions still run.
    bool ok = WriteFile(smallObjects, s_SmallPath) && WriteFile(arrayObjects, s_ArrayPath);
    DeleteObject(small);
    DeleteObject(arrays);
    return ok;
}

// Each iteration opens the file anew, lists its ids, then creates and deletes every object in
// turn. Opening, listing and deleting are all inside the measured time.
void ReadSerialized(benchmark::State& state, const EngineString& path)
{
    const SInt32 size = GetFileLength(path);
    size_t objects = 0;
    for (auto _ : state)
    {
        SerializedAssetFile file;
        if (!file.OpenFile(path, ResourceImageGroup(), 7168, 2, 0, 0))
        {
            // SkipWithError only marks the run as failed; the return is what keeps the unopened
            // file from being listed.
            state.SkipWithError("open failed");
            return;
        }
        dynamic_array<SInt32> ids;
        file.ListObjects(ids);
        objects = ids.size();
        for (SInt32 id : ids)
        {
            Object* object = nullptr;
            bool typeTreeChanged = false;
            file.ReadObject(id, 0, kCreateObjectDefault, false, typeTreeChanged, object);
            benchmark::DoNotOptimize(object);
            // Deleting before the next read keeps the small-object file from piling up half a
            // million live objects.
            DeleteObject(object);
        }
    }
    // Multiplied in 64 bits: at 50 MB a pass, a 32-bit product would overflow after about 40
    // iterations. ReadRaw counts the same file length, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.counters["objects"] = static_cast<double>(objects);
}

void ReadRaw(benchmark::State& state, const EngineString& path)
{
    const SInt32 size = GetFileLength(path);
    // Allocated once, outside the timing, and reused for every 1 MiB piece.
    std::vector<UInt8> buffer(1u << 20);
    for (auto _ : state)
    {
        File file;
        file.Open(path, kReadPermission);
        for (SInt32 at = 0; at < size;)
        {
            SInt32 got = file.Read(at, buffer.data(), static_cast<SInt32>(buffer.size()));
            // Without this break a failed or empty read would leave the position where it is and
            // the loop would never end.
            if (got <= 0)
                break;
            at += got;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// The report puts these names together from "BM_Read" or "BM_Raw" and the kind, so a renamed
// function has to be renamed there too.
void BM_ReadSmallObjects(benchmark::State& s) { ReadSerialized(s, s_SmallPath); }
void BM_RawSmallObjects(benchmark::State& s) { ReadRaw(s, s_SmallPath); }
void BM_ReadPlainArrays(benchmark::State& s) { ReadSerialized(s, s_ArrayPath); }
void BM_RawPlainArrays(benchmark::State& s) { ReadRaw(s, s_ArrayPath); }
BENCHMARK(BM_ReadSmallObjects)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawSmallObjects)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadPlainArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawPlainArrays)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// The constant exists so that the registration runs during static initialization, before main.
const bool s_Registered = bench::Register({
    .setUp = [] {
        // Both classes are declared before GenerateFiles, which produces an object of each by its
        // class ID.
        DeclareClass<BenchSmallObject>();
        DeclareClass<BenchArrayObject>();
        StartContentBuilderEngine();
        if (!GenerateFiles())
        {
            std::fprintf(stderr, "SerializedFileReadBench: could not write the files\n");
            return false;
        }
        std::printf("files: %s (%d bytes), %s (%d bytes)\n", s_SmallPath.c_str(), GetFileLength(s_SmallPath),
                    s_ArrayPath.c_str(), GetFileLength(s_ArrayPath));
        return true;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios (fraction of raw read speed; goal for plain arrays: at least 0.5):\n");
        for (const char* kind : {"SmallObjects", "PlainArrays"})
        {
            // Raw time over serialized time: 10 ms raw against 20 ms serialized gives 0.5, just
            // meeting the goal.
            const double ratio = reporter.Ratio(std::string("BM_Raw") + kind, std::string("BM_Read") + kind);
            if (ratio > 0.0)
                std::printf("  %-14s %6.3f\n", kind, ratio);
        }
    },
    .tearDown = [] { DeletePathRecursive(s_Folder); },
});
