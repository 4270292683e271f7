// Writing a float and a colour through a Material against the same writes on
// a bare property sheet (a copy of the shader's defaults), alone and then
// with the pass applied: Material::SetPass against the pass's own ApplyPass
// with the bare sheet and the material's state key. On the headless level-3
// display's device; the shader is one GLSL pass that reads both values, with
// a texture and a property-bound blend. Goals: writes <= 3x, writes + pass
// <= 1.5x, and the material adds no allocation (counted per iteration, every
// labelled and C-heap allocation of the process's own code).
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TexturesRegistration.h"

// ---- Allocation count: the link wraps the allocation entries (CMakeLists.txt) ----
// Only the outermost entry of a nested allocation counts (a labelled one may
// reach the C heap). Main thread only is what the benchmark reads; other
// threads count too, which only errs towards more.
namespace
{
std::atomic<uint64_t> s_Allocations{0};
// Blocks of the per-thread temporary stack (kMemTempAlloc), counted apart: a
// bump of the thread's stack, not a heap allocation.
std::atomic<uint64_t> s_TempAllocations{0};
thread_local int s_AllocationDepth = 0;

struct AllocationScope
{
    explicit AllocationScope(bool temporary = false)
    {
        if (s_AllocationDepth++ == 0)
            (temporary ? s_TempAllocations : s_Allocations).fetch_add(1, std::memory_order_relaxed);
    }
    ~AllocationScope() { --s_AllocationDepth; }
};
} // namespace

extern "C"
{
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
void* __real__Z15MallocWithLabelmmijPKci(size_t, size_t, MemLabelId, UInt32, const char*, int);
void* __real__Z16ReallocWithLabelPvmmijPKci(void*, size_t, size_t, MemLabelId, UInt32, const char*, int);
void* __real__Z8LabelNewmimPKci(size_t, MemLabelId, size_t, const char*, int);
void* __real__Z17GlobalOperatorNewm(size_t);
void* __real__Z22GlobalOperatorNewArraym(size_t);

void* __wrap_malloc(size_t size)
{
    AllocationScope scope;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size)
{
    AllocationScope scope;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* pointer, size_t size)
{
    AllocationScope scope;
    return __real_realloc(pointer, size);
}
void* __wrap__Z15MallocWithLabelmmijPKci(size_t size, size_t alignment, MemLabelId label, UInt32 options,
                                         const char* file, int line)
{
    AllocationScope scope(label == kMemTempAlloc);
    return __real__Z15MallocWithLabelmmijPKci(size, alignment, label, options, file, line);
}
void* __wrap__Z16ReallocWithLabelPvmmijPKci(void* pointer, size_t size, size_t alignment, MemLabelId label,
                                            UInt32 options, const char* file, int line)
{
    AllocationScope scope(label == kMemTempAlloc);
    return __real__Z16ReallocWithLabelPvmmijPKci(pointer, size, alignment, label, options, file, line);
}
void* __wrap__Z8LabelNewmimPKci(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    AllocationScope scope;
    return __real__Z8LabelNewmimPKci(size, label, alignment, file, line);
}
void* __wrap__Z17GlobalOperatorNewm(size_t size)
{
    AllocationScope scope;
    return __real__Z17GlobalOperatorNewm(size);
}
void* __wrap__Z22GlobalOperatorNewArraym(size_t size)
{
    AllocationScope scope;
    return __real__Z22GlobalOperatorNewArraym(size);
}
}

namespace
{
const char* const kMaterialBenchShader = R"(Shader "Bench/Tinted" {
  Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _Intensity ("Intensity", Float) = 1
    _MainTex ("Base", 2D) = "white" {}
    _SrcBlend ("Source factor", Float) = 5
    _DstBlend ("Destination factor", Float) = 10
  }
  SubShader {
    Pass {
      Blend [_SrcBlend] [_DstBlend]
      ZWrite Off
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 uv;
void main() { uv = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump float _Intensity;
varying highp vec2 uv;
void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color * _Intensity; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main() { uv = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump float _Intensity;
in highp vec2 uv;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = texture(_MainTex, uv) * _Color * _Intensity; }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" }
        SubProgram "gles3 " { "!!GLES3" }
      }
    }
  }
  Fallback Off
})";

std::unique_ptr<GfxDeviceGLES30> s_MaterialDevice;
Shader* s_Shader = nullptr;
Material* s_Material = nullptr;
ShaderKit::PropertySheet* s_Sheet = nullptr; // one reference
ShaderKit::Pass* s_Pass = nullptr;
int s_ColorName = 0;
int s_IntensityName = 0;

// Allocations per iteration of each benchmark's last run, for the report.
struct AllocationRate
{
    double heap = 0;
    double temporary = 0;
};
AllocationRate s_SheetAllocations, s_MaterialAllocations, s_ApplyAllocations, s_SetPassAllocations;

// Values that change every iteration, as a script animating a material writes them.
inline float Wave(uint64_t i)
{
    return 0.25f + float(i & 255) / 512.0f;
}

// Runs body(i) per iteration; out and the counter take its allocations per iteration.
template<class Body>
void RunCounted(benchmark::State& state, AllocationRate& out, Body body)
{
    uint64_t i = 0;
    const uint64_t heapBefore = s_Allocations.load(std::memory_order_relaxed);
    const uint64_t tempBefore = s_TempAllocations.load(std::memory_order_relaxed);
    for (auto _ : state)
        body(i++);
    const double iterations = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    out.heap = double(s_Allocations.load(std::memory_order_relaxed) - heapBefore) / iterations;
    out.temporary = double(s_TempAllocations.load(std::memory_order_relaxed) - tempBefore) / iterations;
    state.counters["allocs"] = out.heap;
    state.counters["temp_allocs"] = out.temporary;
}

void SheetWrites(uint64_t i)
{
    const float v = Wave(i);
    s_Sheet->SetFloat(s_IntensityName, v);
    s_Sheet->SetVectorComponents(s_ColorName, v, 0.5f, 1.0f - v, 1.0f);
}
void MaterialWrites(uint64_t i)
{
    const float v = Wave(i);
    s_Material->SetFloat(s_IntensityName, v);
    s_Material->SetColor(s_ColorName, ColorRGBAf(v, 0.5f, 1.0f - v, 1.0f));
}

void BM_SheetWrites(benchmark::State& state)
{
    RunCounted(state, s_SheetAllocations, [](uint64_t i) { SheetWrites(i); });
}
BENCHMARK(BM_SheetWrites);

void BM_MaterialWrites(benchmark::State& state)
{
    RunCounted(state, s_MaterialAllocations, [](uint64_t i) { MaterialWrites(i); });
}
BENCHMARK(BM_MaterialWrites);

void BM_SheetWritesApplyPass(benchmark::State& state)
{
    const UInt32 stateKey = s_Material->GetStateHash();
    RunCounted(state, s_ApplyAllocations, [&](uint64_t i) {
        SheetWrites(i);
        benchmark::DoNotOptimize(s_Pass->ApplyPass(stateKey, *s_Sheet, s_Shader));
    });
}
BENCHMARK(BM_SheetWritesApplyPass);

void BM_MaterialWritesSetPass(benchmark::State& state)
{
    RunCounted(state, s_SetPassAllocations, [](uint64_t i) {
        MaterialWrites(i);
        benchmark::DoNotOptimize(s_Material->SetPass(0));
    });
}
BENCHMARK(BM_MaterialWritesSetPass);

void DeclareMaterialBenchClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
}

bool SetUpMaterialBench()
{
    s_MaterialDevice = bench::StartGLES3Device();
    if (s_MaterialDevice == nullptr)
        return false;
    StartEngineClasses(&DeclareMaterialBenchClasses);
    InitializeBuiltinTextures();
    // Made as the tests make shaders: no parse of an empty text first.
    s_Shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    s_Shader->SetScript(EngineString(kMaterialBenchShader));
    if (!s_Shader->IsSupported() || s_Shader->GetShaderKitShader() == nullptr)
    {
        std::fprintf(stderr, "the bench shader is not supported on the level-3 device\n");
        return false;
    }
    s_Pass = s_Shader->GetShaderKitShader()->GetSubShader(0).GetPass(0);
    s_Material = Material::CreateForShader(s_Shader, 0);
    s_Sheet = s_Shader->MakeProperties();
    s_ColorName = FastPropertyName("_Color").index;
    s_IntensityName = FastPropertyName("_Intensity").index;
    // Both paths start warm: device states, program and uniforms made once.
    MaterialWrites(0);
    if (s_Material->SetPass(0) == nullptr)
    {
        std::fprintf(stderr, "the material applied nothing\n");
        return false;
    }
    SheetWrites(0);
    s_Pass->ApplyPass(s_Material->GetStateHash(), *s_Sheet, s_Shader);
    return true;
}

void ReportMaterialBench(const RatioReporter& reporter)
{
    std::printf("Ratios (a float and a colour written per iteration, on the level-3 device):\n");
    bench::PrintRatio(reporter, "material writes / sheet writes (goal <= 3)", "BM_MaterialWrites", "BM_SheetWrites");
    bench::PrintRatio(reporter, "material writes + SetPass / sheet writes + ApplyPass (goal <= 1.5)",
                      "BM_MaterialWritesSetPass", "BM_SheetWritesApplyPass");
    std::printf("Allocations per iteration, heap + temporary stack (goal: the material adds none):\n");
    std::printf("  writes: material %.2f + %.2f, sheet %.2f + %.2f\n", s_MaterialAllocations.heap,
                s_MaterialAllocations.temporary, s_SheetAllocations.heap, s_SheetAllocations.temporary);
    std::printf("  writes + pass: material %.2f + %.2f, sheet %.2f + %.2f\n", s_SetPassAllocations.heap,
                s_SetPassAllocations.temporary, s_ApplyAllocations.heap, s_ApplyAllocations.temporary);
    const auto total = [](const AllocationRate& rate) { return rate.heap + rate.temporary; };
    std::printf("  added by the material: writes %.2f, writes + pass %.2f\n",
                total(s_MaterialAllocations) - total(s_SheetAllocations),
                total(s_SetPassAllocations) - total(s_ApplyAllocations));
}

void TearDownMaterialBench()
{
    if (s_Sheet != nullptr)
        s_Sheet->Release();
    if (s_Material != nullptr)
        DeleteObject(s_Material);
    if (s_Shader != nullptr)
        DeleteObject(s_Shader);
    // The player's shutdown order: objects, then the shader state.
    Shader::CleanupErrorShader();
    ShaderKit::CleanupShaderKit();
    CleanupBuiltinTextures();
    bench::StopGLES3Device(s_MaterialDevice);
}

const bool s_Registered = bench::Register({
    .setUp = SetUpMaterialBench,
    .report = ReportMaterialBench,
    .tearDown = TearDownMaterialBench,
    .options = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});
} // namespace
