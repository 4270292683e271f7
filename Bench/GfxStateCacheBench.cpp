// 100 000 redundant render-state sets through the OpenGL ES device (blend,
// depth, stencil and raster in turn, each already in effect) and 100 000
// redundant texture sets (four units in turn, each holding its texture)
// against one raw GL call per set with the values already in GL, on the
// headless level-3 display. The device should cost less than GL's own
// redundant calls and issue none.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>
#include <memory>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

namespace
{
constexpr int kRounds = 25000; // four sets each

std::unique_ptr<GfxDeviceGLES30> s_Device;
const DeviceBlendState* s_Blend = nullptr;
const DeviceDepthState* s_Depth = nullptr;
const DeviceStencilState* s_Stencil = nullptr;
const DeviceRasterState* s_Raster = nullptr;
constexpr int kTextureUnits = 4;
TextureID s_Textures[kTextureUnits] = {};

void RedundantSets()
{
    GfxDeviceGLES30& device = *s_Device;
    for (int i = 0; i < kRounds; ++i)
    {
        device.SetBlendState(s_Blend, 0.5f);
        device.SetDepthState(s_Depth);
        device.SetStencilState(s_Stencil, 1);
        device.SetRasterState(s_Raster);
    }
}

void RedundantTextureSets()
{
    GfxDeviceGLES30& device = *s_Device;
    const float keepBias = std::numeric_limits<float>::infinity();
    for (int i = 0; i < kRounds; ++i)
        for (int unit = 0; unit < kTextureUnits; ++unit)
            device.SetTexture(kShaderFragment, unit, unit, s_Textures[unit], 2, keepBias);
}

void BM_DeviceRedundantSets(benchmark::State& state)
{
    for (auto _ : state)
        RedundantSets();
}
BENCHMARK(BM_DeviceRedundantSets)->Unit(benchmark::kMicrosecond);

void BM_RawGLRedundantCalls(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kRounds; ++i)
        {
            gGL.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gGL.DepthFunc(GL_LEQUAL);
            gGL.StencilMask(0xFF);
            gGL.CullFace(GL_BACK);
        }
}
BENCHMARK(BM_RawGLRedundantCalls)->Unit(benchmark::kMicrosecond);

void BM_DeviceRedundantTextureSets(benchmark::State& state)
{
    for (auto _ : state)
        RedundantTextureSets();
}
BENCHMARK(BM_DeviceRedundantTextureSets)->Unit(benchmark::kMicrosecond);

// The texture already bound on GL's active unit, bound again.
void BM_RawGLRedundantTextureBinds(benchmark::State& state)
{
    const GLuint name = TextureIDMap::Get().Find(s_Textures[0]);
    s_Device->ActivateTextureUnit(0); // unit 0 holds the name already; the device's cache stays right
    for (auto _ : state)
        for (int i = 0; i < kRounds * kTextureUnits; ++i)
            gGL.BindTexture(GL_TEXTURE_2D, name);
}
BENCHMARK(BM_RawGLRedundantTextureBinds)->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    s_Device = bench::StartGLES3Device();
    if (s_Device == nullptr)
        return false;
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = 5;
    blend.dstBlend = blend.dstBlendAlpha = 10;
    blend.renderTargetWriteMask = 15;
    s_Blend = s_Device->CreateBlendState(blend);
    s_Depth = s_Device->CreateDepthState(GfxDepthState{true, 4});
    GfxStencilState stencil;
    stencil.readMask = stencil.writeMask = 0xFF;
    stencil.frontFunc = stencil.backFunc = 8;
    s_Stencil = s_Device->CreateStencilState(stencil);
    s_Raster = s_Device->CreateRasterState(GfxRasterState{2, 0, 0});
    RedundantSets(); // in effect from here on
    for (TextureID& texture : s_Textures)
    {
        texture = s_Device->CreateTextureID();
        s_Device->SetTextureParams(texture, 2, 1, 0, 1, false);
    }
    RedundantTextureSets();
    return true;
}

void Report(const RatioReporter& reporter)
{
    bench::PrintRatio(reporter, "device redundant sets / raw GL calls (goal below 1)", "BM_DeviceRedundantSets",
                      "BM_RawGLRedundantCalls");
    CountingGLFunctions calls;
    RedundantSets();
    std::printf("  GL calls issued by %d redundant sets: %llu (goal 0)\n", kRounds * 4,
                static_cast<unsigned long long>(calls.Total()));
    bench::PrintRatio(reporter, "device redundant texture sets / raw GL binds (goal below 1)",
                      "BM_DeviceRedundantTextureSets", "BM_RawGLRedundantTextureBinds");
    calls.Reset();
    RedundantTextureSets();
    std::printf("  GL calls issued by %d redundant texture sets: %llu (goal 0)\n", kRounds * kTextureUnits,
                static_cast<unsigned long long>(calls.Total()));
}

void TearDown()
{
    for (TextureID texture : s_Textures)
        s_Device->DeleteTexture(texture);
    bench::StopGLES3Device(s_Device);
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
