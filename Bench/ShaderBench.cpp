// A 200-line shader (about 8 KB: properties, a GLSL subshader of both GLES
// levels, a fixed-function subshader; Fixtures/BenchShader.shader) scanned
// and parsed into its tree, and parsed and built into a runtime shader on the
// recording device (renderer 8), against reading the same bytes from the
// file (page cache) into a fresh string. Trees and runtime shaders are
// deleted inside the timing. Goals: scan + parse <= 10x, parse + build <= 25x.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include "Bench/BenchMain.h"
#include "Bench/GfxBenchSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
constexpr int kShaderBenchRenderer = 8; // the level-2 device's programs
constexpr int kNoDeviceRenderer = 4;    // every labelled program (the content builder's parse)

EngineString s_ShaderPath = VELMO_BENCH_SHADER;
EngineString s_ShaderText;
std::unique_ptr<ScopedRecordingGfxDevice> s_ShaderDevice;

void DeclareShaderBenchClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
}

void BM_ReadCachedFile(benchmark::State& state)
{
    for (auto _ : state)
    {
        EngineString text;
        if (!ReadStringFromFile(&text, s_ShaderPath))
            state.SkipWithError("the shader file cannot be read");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_ShaderText.size()));
}
BENCHMARK(BM_ReadCachedFile)->Unit(benchmark::kMicrosecond);

void ScanAndParse(benchmark::State& state, int renderer)
{
    for (auto _ : state)
    {
        ShaderErrors errors;
        ShaderKit::ParserShader* tree =
            ShaderKit::ParseShaderText(s_ShaderText.data(), s_ShaderText.size(), renderer, errors);
        if (tree == nullptr || errors.HasErrors())
            state.SkipWithError("the shader does not parse");
        delete tree;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_ShaderText.size()));
}
void BM_ScanParse(benchmark::State& state)
{
    ScanAndParse(state, kShaderBenchRenderer);
}
BENCHMARK(BM_ScanParse)->Unit(benchmark::kMicrosecond);
void BM_ScanParseNoDevice(benchmark::State& state)
{
    ScanAndParse(state, kNoDeviceRenderer);
}
BENCHMARK(BM_ScanParseNoDevice)->Unit(benchmark::kMicrosecond);

// One parse and build, then the tree and the runtime shader deleted.
void ParseBuildOnce(benchmark::State& state)
{
    ShaderErrors errors;
    ShaderDependencyList dependencies;
    ShaderKit::ParserShader* tree = nullptr;
    ShaderKit::ParsedShader* shader = ShaderKit::ParseShader(s_ShaderText.data(), s_ShaderText.size(), dependencies,
                                                             false, tree, errors, kShaderBenchRenderer, nullptr);
    if (shader == nullptr)
        state.SkipWithError("the shader does not build");
    VELMO_DELETE(shader, kMemShader);
    delete tree;
    (*s_ShaderDevice)->ClearCalls(); // the record would grow with every build
}

void BM_ParseBuild(benchmark::State& state)
{
    for (auto _ : state)
        ParseBuildOnce(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_ShaderText.size()));
}
BENCHMARK(BM_ParseBuild)->Unit(benchmark::kMicrosecond);

// The GLSL programs are made on the display's GL as they are built (Mesa
// loads them from its program cache, or compiles them): the same build with
// the time inside GL calls taken out, the engine's own share.
void BM_ParseBuildOutsideGL(benchmark::State& state)
{
    GLCallTimer glTime;
    GLFunctionsWrapper wrapper(&glTime);
    uint64_t glTotal = 0;
    for (auto _ : state)
    {
        const uint64_t glBefore = glTime.GetNanoseconds();
        const auto start = std::chrono::steady_clock::now();
        ParseBuildOnce(state);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t gl = glTime.GetNanoseconds() - glBefore;
        glTotal += gl;
        state.SetIterationTime(std::max(seconds - double(gl) * 1e-9, 0.0));
    }
    if (state.iterations() > 0)
    {
        state.counters["GL_us"] = double(glTotal) / 1000.0 / double(state.iterations());
        state.counters["GL_calls"] = double(glTime.GetCalls()) / double(state.iterations());
    }
}
BENCHMARK(BM_ParseBuildOutsideGL)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The build must keep both subshaders and every pass, or it measures less than it says.
bool CheckShaderBuild()
{
    ShaderErrors errors;
    ShaderDependencyList dependencies;
    ShaderKit::ParserShader* tree = nullptr;
    ShaderKit::ParsedShader* shader = ShaderKit::ParseShader(s_ShaderText.data(), s_ShaderText.size(), dependencies,
                                                             false, tree, errors, kShaderBenchRenderer, nullptr);
    bool ok = shader != nullptr && shader->GetSubShaderCount() == 2 && shader->GetSubShader(0).passCount == 1 &&
              shader->GetSubShader(1).passCount == 3;
    if (!ok)
        std::fprintf(stderr, "the bench shader built %d subshader(s), not 2 of 1 and 3 passes\n",
                     shader != nullptr ? shader->GetSubShaderCount() : 0);
    for (const ShaderError& error : errors)
        std::fprintf(stderr, "  %s: %s (line %d)\n", error.warning ? "warning" : "error", error.message.c_str(),
                     error.line);
    VELMO_DELETE(shader, kMemShader);
    delete tree;
    return ok;
}

bool SetUpShaderBench()
{
    if (!ReadStringFromFile(&s_ShaderText, s_ShaderPath))
    {
        std::fprintf(stderr, "cannot read %s\n", s_ShaderPath.c_str());
        return false;
    }
    // GLSL programs compile while they are built: the recording device's GLES
    // programs need the GL of a context.
    PrepareGfxTestProcess();
    GfxTestOptions options;
    if (!StartGfxTestDisplay(options, &bench::PrintGLError))
    {
        std::fprintf(stderr, "No OpenGL ES display\n");
        return false;
    }
    StartEngineClasses(&DeclareShaderBenchClasses);
    ShaderKit::InitShaderKit();
    s_ShaderDevice = std::make_unique<ScopedRecordingGfxDevice>();
    (*s_ShaderDevice)->SetRenderer(kShaderBenchRenderer);
    return CheckShaderBuild();
}

void ReportShaderBench(const RatioReporter& reporter)
{
    std::printf("Ratios (%zu bytes, a fresh read of the cached file is the anchor):\n", s_ShaderText.size());
    bench::PrintRatio(reporter, "scan + parse / read (goal <= 10)", "BM_ScanParse", "BM_ReadCachedFile");
    bench::PrintRatio(reporter, "scan + parse, every program (renderer 4) / read", "BM_ScanParseNoDevice",
                      "BM_ReadCachedFile");
    bench::PrintRatio(reporter, "parse + build on the recording device / read", "BM_ParseBuild",
                      "BM_ReadCachedFile");
    bench::PrintRatio(reporter, "parse + build outside GL calls / read (goal <= 25)", "BM_ParseBuildOutsideGL/manual_time",
                      "BM_ReadCachedFile");
}

void TearDownShaderBench()
{
    s_ShaderDevice.reset();
    ShaderKit::CleanupShaderKit();
    StopGfxTestDisplay();
}

const bool s_Registered = bench::Register({
    .setUp = SetUpShaderBench,
    .report = ReportShaderBench,
    .tearDown = TearDownShaderBench,
    // Repeated and interleaved: a burst of other work on the machine hits the anchor too.
    .options = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});
} // namespace
