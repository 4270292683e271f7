// Writing and reading the serialized fields of 10 000 script instances of 20
// fields (numbers, booleans, strings, vectors, a rotation, a colour, a
// rectangle, a layer mask, an object reference) through the script-field
// command lists, against a native class with the same fields and the same
// stream form through its own Transfer. Prints the ratios (script / native)
// at the end; the goal is 2 or less.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"
#include <cstdio>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace
{
// GetPopulation builds pairs of a script Unit and a NativeUnit holding equal values, writes each
// side to a byte stream once and accepts the population only if the two streams match byte for
// byte. The write benchmarks then serialize all instances again into a buffer of their own, and
// the read benchmarks load the kept streams back into the same instances. Both sides use the same
// stream writer and reader classes, so the ratio reflects how the fields are reached and not the
// stream format.
constexpr int kInstanceCount = 10000;
using managed::kFieldPublic;
using managed::Ref;

// The script side of a pair. Its fields stand in the same order as the calls in
// NativeUnit::Transfer; a field added, removed or moved here needs the same change there, or the
// stream comparison in GetPopulation fails.
class Unit : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Unit, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(kFieldPublic, m_Health, m_Level, m_Speed, m_Range, m_Damage, m_Time, m_Active, m_Visible, m_Team,
        m_Name, m_Tag, m_Position, m_Velocity, m_Rotation, m_Tint, m_Area, m_Mask, m_Score, m_Armor, m_Target)

public:
    int32_t m_Health = 0, m_Level = 0;
    float m_Speed = 0, m_Range = 0, m_Damage = 0;
    double m_Time = 0;
    bool m_Active = false, m_Visible = false;
    uint8_t m_Team = 0;
    Ref<managed::String> m_Name, m_Tag;
    VelmoEngine::Vector3 m_Position, m_Velocity;
    VelmoEngine::Quaternion m_Rotation;
    VelmoEngine::Color m_Tint;
    VelmoEngine::Rect m_Area;
    VelmoEngine::LayerMask m_Mask;
    int32_t m_Score = 0;
    float m_Armor = 0;
    // A reference to the target's scripting object, where NativeUnit keeps an instance ID; both
    // must come out as the same bytes.
    Ref<VelmoEngine::Object> m_Target;
};

// The same fields as an engine class holds them, in the same stream form.
struct NativeUnit
{
    SInt32 health = 0, level = 0;
    float speed = 0, range = 0, damage = 0;
    double time = 0;
    bool active = false, visible = false;
    UInt8 team = 0;
    EngineString name, tag;
    Vector3f position, velocity;
    Quaternionf rotation;
    ColorRGBAf tint;
    Rectf area;
    BitField mask;
    SInt32 score = 0;
    float armor = 0;
    SInt32 target = 0;

    // One body serves both directions: B is BinaryStreamWriter when writing and BinaryStreamReader
    // when reading, so the field order cannot differ between the two.
    template<class B>
    void Transfer(B& transfer)
    {
        transfer.Transfer(health, "m_Health");
        transfer.Transfer(level, "m_Level");
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(damage, "m_Damage");
        transfer.Transfer(time, "m_Time");
        transfer.Transfer(active, "m_Active");
        // Each of the three one-byte fields is followed by its own Align, as in the script stream.
        // Without it the later fields would sit at other offsets and the two streams would no
        // longer match.
        transfer.Align();
        transfer.Transfer(visible, "m_Visible");
        transfer.Align();
        transfer.Transfer(team, "m_Team");
        transfer.Align();
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(velocity, "m_Velocity");
        transfer.Transfer(rotation, "m_Rotation");
        transfer.Transfer(tint, "m_Tint");
        transfer.Transfer(area, "m_Area");
        transfer.Transfer(mask, "m_Mask");
        transfer.Transfer(score, "m_Score");
        transfer.Transfer(armor, "m_Armor");
        transfer.TransferPPtr(target, "m_Target", "PPtr<Object>");
    }
};

// Entry i of scripts and entry i of natives hold the same values. The class and the cache are
// shared by all script instances, and the two byte buffers keep the checked streams as input for
// the read benchmarks.
struct Population
{
    ScriptingClassPtr klass = nullptr;
    MonoScriptCache* cache = nullptr;
    std::vector<Ref<Unit>> scripts;
    std::vector<NativeUnit> natives;
    dynamic_array<UInt8> scriptBytes, nativeBytes;
};

// Sets up one complete pass over a stream and leaves the fields to the callback, so script and
// native writes pay the same cost for the sink and the writer.
template<class Write>
void WriteAll(dynamic_array<UInt8>& bytes, Write write)
{
    // The write benchmarks pass the same buffer on each iteration; without the clear, every pass
    // would start with the previous one's bytes still in it.
    bytes.clear();
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(0, sink);
    write(writer);
    // Ends the stream before the buffer is handed back, so callers look at the bytes only after
    // the writer is done.
    writer.Finish();
}

void WriteScripts(Population& p, dynamic_array<UInt8>& bytes)
{
    WriteAll(bytes, [&](BinaryStreamWriter& writer) {
        for (const Ref<Unit>& script : p.scripts)
            TransferScriptFields<BinaryStreamWriter>(writer, script.Get(), p.klass, p.cache);
    });
}
void WriteNatives(Population& p, dynamic_array<UInt8>& bytes)
{
    WriteAll(bytes, [&](BinaryStreamWriter& writer) {
        for (NativeUnit& native : p.natives)
            native.Transfer(writer);
    });
}

// Builds the population on the first successful call and returns the same one afterwards. The
// registered setUp calls it first, which keeps the building out of the timed code and lets the
// benchmarks dereference the result without a check.
Population* GetPopulation()
{
    static Population* population = nullptr;
    if (population != nullptr)
        return population;
    if (!StartScriptBench("BenchScripts", [](managed::Image& image) { managed::DeclareScriptClasses<Unit>(image); }))
        return nullptr;
    Population* p = new Population;
    p->klass = ToScriptingClass(managed::Image::Find("BenchScripts")->FindClass("", "Unit"));
    p->cache = new MonoScriptCache(p->klass, 0);
    GameObject* target = CreateGameObject("Target", "Transform", nullptr);
    // One target serves all units. The script side needs its scripting object and the native side
    // its instance ID, so both are taken from the same GameObject.
    ScriptingObjectPtr targetTwin = GetOrCreateScriptingObject(target);
    for (int i = 0; i < kInstanceCount; ++i)
    {
        Ref<managed::Object> object = ScriptingInstantiateObject(p->klass);
        // The cast holds because klass is the class found under Unit's own name. The instances are
        // made from the class alone, with no component or GameObject around them.
        Ref<Unit> unit(static_cast<Unit*>(object.Get()));
        Unit& u = *unit;
        NativeUnit n;
        // The chained assignments give both sides the same value. For i = 42 that is health 142,
        // level 2, time 21.0, visible false, team 2 and score 126.
        u.m_Health = n.health = 100 + i;
        u.m_Level = n.level = i % 10;
        u.m_Speed = n.speed = 1.5f;
        u.m_Range = n.range = 12.0f;
        u.m_Damage = n.damage = 3.25f;
        u.m_Time = n.time = i * 0.5;
        u.m_Active = n.active = true;
        u.m_Visible = n.visible = (i & 1) != 0;
        u.m_Team = n.team = (UInt8)(i % 4);
        // The number makes the names differ in length, from "Unit 0" with 6 characters to "Unit
        // 9999" with 9, so the instances do not all take the same string path length.
        n.name = "Unit " + std::to_string(i);
        n.tag = "Enemy";
        u.m_Name = ScriptingStringNew(n.name);
        u.m_Tag = ScriptingStringNew(n.tag);
        u.m_Position = {(float)i, 0, 2};
        n.position = Vector3f((float)i, 0, 2);
        u.m_Velocity = {0, 1, 0};
        n.velocity = Vector3f(0, 1, 0);
        u.m_Rotation = {0, 0, 0, 1};
        n.rotation = Quaternionf(0, 0, 0, 1);
        u.m_Tint = {1, 0.5f, 0.25f, 1};
        n.tint = ColorRGBAf(1, 0.5f, 0.25f, 1);
        u.m_Area = {0, 0, 4, 4};
        n.area = Rectf(0, 0, 4, 4);
        // Sets bits 0 and 4, the same value as the native BitField below.
        u.m_Mask.m_Mask = 0x11;
        n.mask = BitField(0x11);
        u.m_Score = n.score = i * 3;
        u.m_Armor = n.armor = 0.75f;
        u.m_Target = Ref<VelmoEngine::Object>(AsEngineObjectHandle(targetTwin));
        n.target = target->GetInstanceID();
        p->scripts.push_back(unit);
        p->natives.push_back(n);
    }
    WriteScripts(*p, p->scriptBytes);
    WriteNatives(*p, p->nativeBytes);
    // The sizes are compared first, so memcmp runs only on buffers of equal length and cannot read
    // past the shorter one.
    if (p->scriptBytes.size() != p->nativeBytes.size() ||
        std::memcmp(p->scriptBytes.data(), p->nativeBytes.data(), p->scriptBytes.size()) != 0)
    {
        std::fprintf(stderr, "script and native streams differ (%zu and %zu bytes)\n", p->scriptBytes.size(),
                     p->nativeBytes.size());
        return nullptr;
    }
    // Stored only after the comparison has passed, so a population with differing streams is never
    // handed out.
    population = p;
    return population;
}

void BM_ScriptFieldsWrite(benchmark::State& state)
{
    Population& p = *GetPopulation();
    dynamic_array<UInt8> bytes;
    for (auto _ : state)
    {
        WriteScripts(p, bytes);
        // Makes the compiler treat the buffer as used, so the writes cannot be dropped as dead
        // work.
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ScriptFieldsWrite)->Unit(benchmark::kMicrosecond);

void BM_NativeFieldsWrite(benchmark::State& state)
{
    Population& p = *GetPopulation();
    dynamic_array<UInt8> bytes;
    for (auto _ : state)
    {
        WriteNatives(p, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_NativeFieldsWrite)->Unit(benchmark::kMicrosecond);

// Reads the instances in the order in which WriteScripts wrote them. The stream is consumed front
// to back with no offset per instance, so another order would put one unit's values into another.
void BM_ScriptFieldsRead(benchmark::State& state)
{
    Population& p = *GetPopulation();
    for (auto _ : state)
    {
        // A new source and reader on each iteration start again at the first byte of the kept
        // stream.
        MemoryCacheReader source(p.scriptBytes);
        BinaryStreamReader reader(0, source, 0, p.scriptBytes.size());
        for (const Ref<Unit>& script : p.scripts)
            TransferScriptFields<BinaryStreamReader>(reader, script.Get(), p.klass, p.cache);
        reader.End();
    }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_ScriptFieldsRead)->Unit(benchmark::kMicrosecond);

// The counterpart of BM_ScriptFieldsRead, over the stream written from the natives. The values
// read are those the instances already hold, so repeated iterations do the same work.
void BM_NativeFieldsRead(benchmark::State& state)
{
    Population& p = *GetPopulation();
    for (auto _ : state)
    {
        MemoryCacheReader source(p.nativeBytes);
        BinaryStreamReader reader(0, source, 0, p.nativeBytes.size());
        for (NativeUnit& native : p.natives)
            native.Transfer(reader);
        reader.End();
    }
    state.SetItemsProcessed(state.iterations() * kInstanceCount);
}
BENCHMARK(BM_NativeFieldsRead)->Unit(benchmark::kMicrosecond);

const bool s_Registered = bench::Register({
    .setUp = [] { return GetPopulation() != nullptr; },
    .report =
        [](const RatioReporter& r) {
            std::printf("Script fields against a native class of the same fields (goal: 2 or less):\n");
            // Script time comes first and native time second: 3 ms against 2 ms gives 1.5, within
            // the goal.
            bench::PrintRatio(r, "write, script / native", "BM_ScriptFieldsWrite", "BM_NativeFieldsWrite");
            bench::PrintRatio(r, "read, script / native", "BM_ScriptFieldsRead", "BM_NativeFieldsRead");
        },
});
} // namespace
