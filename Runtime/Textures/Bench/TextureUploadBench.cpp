// A 1024x1024 RGBA32 texture with its 11 levels sent to the device through
// Texture2D against raw GL of the same levels, on the headless level-3
// display: a new device texture (the texture's first upload against
// glGenTextures + glTexImage2D per level) and an update (Apply(false) on the
// uploaded texture against glTexSubImage2D per level). Each iteration ends
// with glFinish, so both sides pay for the copy GL makes. Goals: new
// <= 1.1x, update <= 1.5x.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
constexpr int kSize = 1024;
constexpr int kLevels = 11; // 1024 .. 1

std::unique_ptr<GfxDeviceGLES30> s_Device;
std::vector<UInt8> s_Pixels; // the chain, level after level
Texture2D* s_Texture = nullptr;
GLuint s_RawTexture = 0;

int LevelSize(int level)
{
    return std::max(kSize >> level, 1);
}

void RawImages(GLuint name)
{
    gGL.BindTexture(GL_TEXTURE_2D, name);
    const UInt8* at = s_Pixels.data();
    for (int level = 0; level < kLevels; ++level)
    {
        const int size = LevelSize(level);
        gGL.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, at);
        at += size_t(size) * size * 4;
    }
}

void BM_Texture2DNewDeviceTexture(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_Texture->UnloadFromGfxDevice(true); // the next upload makes a new device texture
        s_Texture->Apply(false, false);
        gGL.Finish();
    }
}
BENCHMARK(BM_Texture2DNewDeviceTexture)->Unit(benchmark::kMillisecond);

void BM_RawGLTexImage2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        GLuint name = 0;
        gGL.GenTextures(1, &name);
        RawImages(name);
        gGL.Finish();
        gGL.DeleteTextures(1, &name);
    }
    gGL.BindTexture(GL_TEXTURE_2D, 0);
}
BENCHMARK(BM_RawGLTexImage2D)->Unit(benchmark::kMillisecond);

void BM_Texture2DApplyUpdate(benchmark::State& state)
{
    s_Texture->Apply(false, false); // uploaded: each Apply below updates it
    for (auto _ : state)
    {
        s_Texture->Apply(false, false);
        gGL.Finish();
    }
}
BENCHMARK(BM_Texture2DApplyUpdate)->Unit(benchmark::kMillisecond);

void BM_RawGLTexSubImage2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        gGL.BindTexture(GL_TEXTURE_2D, s_RawTexture);
        const UInt8* at = s_Pixels.data();
        for (int level = 0; level < kLevels; ++level)
        {
            const int size = LevelSize(level);
            gGL.TexSubImage2D(GL_TEXTURE_2D, level, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, at);
            at += size_t(size) * size * 4;
        }
        gGL.Finish();
    }
    gGL.BindTexture(GL_TEXTURE_2D, 0);
}
BENCHMARK(BM_RawGLTexSubImage2D)->Unit(benchmark::kMillisecond);

bool SetUp()
{
    s_Device = bench::StartGLES3Device();
    if (s_Device == nullptr)
        return false;
    StartEngineClasses(&DeclareTexturesClasses);

    s_Pixels.resize(size_t(CalculateImageMipMapSize(kSize, kSize, kTexFormatRGBA32)));
    for (size_t i = 0; i < s_Pixels.size(); ++i)
        s_Pixels[i] = UInt8(i * 7 + (i >> 12));
    s_Texture = CreateObjectFromCode<Texture2D>();
    if (!s_Texture->InitTexture(kSize, kSize, kTexFormatRGBA32, 1, 1, 0))
        return false;
    if (s_Texture->GetRawImageData() == nullptr || size_t(s_Texture->GetImageDataSize()) != s_Pixels.size())
        return false;
    memcpy(s_Texture->GetRawImageData(), s_Pixels.data(), s_Pixels.size());
    if (s_Texture->CountDataMipmaps() != kLevels)
    {
        std::fprintf(stderr, "the texture has %d levels, not %d\n", s_Texture->CountDataMipmaps(), kLevels);
        return false;
    }

    gGL.GenTextures(1, &s_RawTexture);
    RawImages(s_RawTexture);
    gGL.BindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void Report(const RatioReporter& reporter)
{
    std::printf("Ratios (1024x1024 RGBA32, %d levels):\n", kLevels);
    bench::PrintRatio(reporter, "Texture2D new device texture / raw glTexImage2D (goal <= 1.1)",
                      "BM_Texture2DNewDeviceTexture", "BM_RawGLTexImage2D");
    bench::PrintRatio(reporter, "Texture2D Apply(false) update / raw glTexSubImage2D (goal <= 1.5)",
                      "BM_Texture2DApplyUpdate", "BM_RawGLTexSubImage2D");
    // What one upload of each kind asks of GL (the raw sides issue 11 image calls and a bind).
    CountingGLFunctions calls;
    s_Texture->UnloadFromGfxDevice(true);
    s_Texture->Apply(false, false);
    std::printf("  GL calls of a new device texture: %llu (glTexImage2D %llu, glTexSubImage2D %llu)\n",
                static_cast<unsigned long long>(calls.Total()),
                static_cast<unsigned long long>(calls.Count("glTexImage2D")),
                static_cast<unsigned long long>(calls.Count("glTexSubImage2D")));
    calls.Reset();
    s_Texture->Apply(false, false);
    std::printf("  GL calls of an update: %llu (glTexImage2D %llu, glTexSubImage2D %llu)\n",
                static_cast<unsigned long long>(calls.Total()),
                static_cast<unsigned long long>(calls.Count("glTexImage2D")),
                static_cast<unsigned long long>(calls.Count("glTexSubImage2D")));
}

void TearDown()
{
    DeleteObject(s_Texture);
    gGL.DeleteTextures(1, &s_RawTexture);
    bench::StopGLES3Device(s_Device);
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
