// 100 000 redundant render-state sets through the OpenGL ES device (blend,
// depth, stencil and raster in turn, each already in effect) against one raw
// GL call per set with the values already in GL, on the headless level-3
// display. The device should cost less than GL's own redundant calls and
// issue none.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include "Bench/BenchMain.h"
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

void PrintGLError(const std::string& message)
{
    std::fprintf(stderr, "GL error: %s\n", message.c_str());
}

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

bool SetUp()
{
    PrepareGfxTestProcess();
    GfxTestOptions options;
    if (!StartGfxTestDisplay(options, &PrintGLError))
    {
        std::fprintf(stderr, "No OpenGL ES 3 display\n");
        return false;
    }
    s_Device.reset(new GfxDeviceGLES30());
    SetGfxDevice(s_Device.get());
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
}

void TearDown()
{
    SetGfxDevice(nullptr);
    s_Device.reset();
    StopGfxTestDisplay();
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
