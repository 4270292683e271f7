// Material property writes and the pass apply after them, on the headless
// level-3 display's OpenGL ES device: SetFloat + SetColor on a material
// against the same two writes on a bare property sheet (goal within 3x), and
// the writes followed by the material's SetPass against the writes followed
// by the pass's ApplyPass with the bare sheet (goal within 1.5x). The pass
// is one GLSL pass reading both properties. The link counts the engine's
// allocations (every entry outside the memory manager), so the report also
// says how many the material adds (the pass apply itself takes one block of
// the temporary allocator for the parameter values on either side).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

// The allocation entries of the memory manager, wrapped by the link
// (--wrap): each call is counted while counting is on.
namespace
{
bool s_CountAllocations = false;
UInt64 s_Allocations = 0;
void CountAllocation()
{
    if (s_CountAllocations)
        ++s_Allocations;
}
} // namespace

extern "C" {
void* __real__Z15MallocWithLabelmmijPKci(size_t, size_t, int, UInt32, const char*, int);
void* __real__Z16ReallocWithLabelPvmmijPKci(void*, size_t, size_t, int, UInt32, const char*, int);
void* __real__Z17GlobalOperatorNewm(size_t);
void* __real__Z22GlobalOperatorNewArraym(size_t);

void* __wrap__Z15MallocWithLabelmmijPKci(size_t size, size_t alignment, int label, UInt32 options, const char* file,
                                         int line)
{
    CountAllocation();
    return __real__Z15MallocWithLabelmmijPKci(size, alignment, label, options, file, line);
}
void* __wrap__Z16ReallocWithLabelPvmmijPKci(void* pointer, size_t size, size_t alignment, int label, UInt32 options,
                                            const char* file, int line)
{
    CountAllocation();
    return __real__Z16ReallocWithLabelPvmmijPKci(pointer, size, alignment, label, options, file, line);
}
void* __wrap__Z17GlobalOperatorNewm(size_t size)
{
    CountAllocation();
    return __real__Z17GlobalOperatorNewm(size);
}
void* __wrap__Z22GlobalOperatorNewArraym(size_t size)
{
    CountAllocation();
    return __real__Z22GlobalOperatorNewArraym(size);
}
}

namespace
{
const char kShaderText[] = R"shader(Shader "Bench/Lit" {
  Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.5
  }
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
uniform mediump float _Shininess;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = _Color * _Shininess; }
#endif
"
        }
      }
      Program "fp" { SubProgram "gles3 " { "!!GLES3" } }
    }
  }
  Fallback Off
})shader";

std::unique_ptr<GfxDeviceGLES30> s_Device;
Shader* s_Shader = nullptr;
Material* s_Material = nullptr;
ShaderKit::PropertySheet* s_Sheet = nullptr;
int s_ColorName = -1;
int s_ShininessName = -1;

// A value that changes every iteration, so that no write is redundant.
float Step(UInt32 i)
{
    return float(i & 255u) / 255.0f;
}

void SheetWrites(UInt32 i)
{
    const float v = Step(i);
    const float color[4] = {v, 0.5f, 1.0f - v, 1.0f};
    s_Sheet->SetFloat(s_ShininessName, v);
    s_Sheet->SetVector(s_ColorName, color);
}

void MaterialWrites(UInt32 i)
{
    const float v = Step(i);
    s_Material->SetFloat(s_ShininessName, v);
    s_Material->SetColor(s_ColorName, ColorRGBAf(v, 0.5f, 1.0f - v, 1.0f));
}

void SheetWritesAndApply(UInt32 i)
{
    SheetWrites(i);
    benchmark::DoNotOptimize(s_Shader->ApplyPass(0, 0, s_Material->GetStateHash(), *s_Sheet));
}

void MaterialWritesAndSetPass(UInt32 i)
{
    MaterialWrites(i);
    benchmark::DoNotOptimize(s_Material->SetPass(0, 0));
}

template<void (*Work)(UInt32)>
void BM_Run(benchmark::State& state)
{
    UInt32 i = 0;
    for (auto _ : state)
        Work(i++);
}
BENCHMARK(BM_Run<SheetWrites>)->Name("BM_SheetSetFloatSetVector")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Run<MaterialWrites>)->Name("BM_MaterialSetFloatSetColor")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Run<SheetWritesAndApply>)->Name("BM_SheetWritesApplyPass")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Run<MaterialWritesAndSetPass>)->Name("BM_MaterialWritesSetPass")->Unit(benchmark::kNanosecond);

void DeclareMaterialBenchClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
}

// The engine's allocations of count runs of work.
UInt64 CountAllocations(void (*work)(UInt32), UInt32 count)
{
    s_Allocations = 0;
    s_CountAllocations = true;
    for (UInt32 i = 0; i < count; ++i)
        work(i);
    s_CountAllocations = false;
    return s_Allocations;
}

bool SetUp()
{
    s_Device = bench::StartGLES3Device();
    if (s_Device == nullptr)
        return false;
    StartEngineClasses(&DeclareMaterialBenchClasses);
    s_ColorName = FastPropertyName("_Color").index;
    s_ShininessName = FastPropertyName("_Shininess").index;
    // Made as a loaded shader is: the text in place, then the post-load parse.
    void* memory = AllocateObjectMemory(sizeof(Shader), alignof(Shader), kMemBaseObject);
    s_Shader = new (memory) Shader(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(s_Shader);
    s_Shader->Reset();
    s_Shader->SetScriptDirect(kShaderText);
    s_Shader->PostLoad(4);
    if (!s_Shader->IsSupported())
    {
        std::fprintf(stderr, "the benchmark's shader does not run on this device\n");
        return false;
    }
    s_Material = Material::CreateForShader(s_Shader, 0);
    s_Sheet = s_Shader->MakeProperties();
    if (s_Material == nullptr || s_Sheet == nullptr || s_Material->SetPass(0, 0) == nullptr)
    {
        std::fprintf(stderr, "the material's pass cannot be applied\n");
        return false;
    }
    return true;
}

void Report(const RatioReporter& reporter)
{
    std::printf("Ratios (SetFloat + SetColor of one material, one GLSL pass):\n");
    bench::PrintRatio(reporter, "material writes / bare sheet writes (goal <= 3)", "BM_MaterialSetFloatSetColor",
                      "BM_SheetSetFloatSetVector");
    bench::PrintRatio(reporter, "material writes + SetPass / sheet writes + ApplyPass (goal <= 1.5)",
                      "BM_MaterialWritesSetPass", "BM_SheetWritesApplyPass");
    constexpr UInt32 kRuns = 1000;
    const UInt64 sheet = CountAllocations(&SheetWrites, kRuns);
    const UInt64 material = CountAllocations(&MaterialWrites, kRuns);
    const UInt64 apply = CountAllocations(&SheetWritesAndApply, kRuns);
    const UInt64 setPass = CountAllocations(&MaterialWritesAndSetPass, kRuns);
    std::printf("  allocations in %u runs: sheet writes %llu, material writes %llu; with the apply %llu, with SetPass "
                "%llu (the material adds %lld; goal 0)\n",
                kRuns, static_cast<unsigned long long>(sheet), static_cast<unsigned long long>(material),
                static_cast<unsigned long long>(apply), static_cast<unsigned long long>(setPass),
                static_cast<long long>(material + setPass) - static_cast<long long>(sheet + apply));
}

void TearDown()
{
    if (s_Sheet != nullptr)
        s_Sheet->Release();
    DeleteObject(s_Material);
    DeleteObject(s_Shader);
    bench::StopGLES3Device(s_Device);
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
