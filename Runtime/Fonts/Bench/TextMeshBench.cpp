// A 10 000-character text mesh (printable ASCII, size 16, the built-in font:
// Liberation Sans, dynamic) against FreeType drawing the same 10 000 glyphs
// directly: for each one the character size set, the glyph loaded and
// rendered, with the font engine's load flags (unhinted).
// Each iteration of the text mesh sets a new rotation of the text (the
// string shifted by one more character) through TextMesh::SetText: the
// layout (a cache miss) and the copy into the text mesh's own mesh, then one
// frame's end (the frame counters, the cache's clean-up). Warm: the 95 glyphs
// are already in the font texture. Cold: the texture is emptied before each
// text (untimed), so its glyphs are rendered and packed again. On the
// recording device: the work is the CPU's. Goal: warm <= 0.25x the anchor.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Bench/BenchMain.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontEngine.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/PlayerFrameCounter.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
constexpr int kTextLength = 10000;
constexpr int kTextSize = 16;
const char* const kBuiltinFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The player's built-in resources, reduced to the font.
class BuiltinFontHooks final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        return classID == kFontClassID && std::string(fileName) == "Arial.ttf" ? font : nullptr;
    }
    Font* font = nullptr;
};

struct TextBench
{
    std::unique_ptr<ScopedRecordingGfxDevice> device;
    BuiltinFontHooks builtins;
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    TimeManager* time = nullptr;
    TimeManager* ownTime = nullptr;
    GameObject* object = nullptr;
    TextMesh* textMesh = nullptr;
    std::vector<char> fontBytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string text; // printable ASCII, 32..126 over and over
};
TextBench* s_Bench = nullptr;

// Rotated by `by` characters: every iteration lays out a new string.
std::string RotatedText(size_t by)
{
    const std::string& text = s_Bench->text;
    by %= text.size();
    return text.substr(by) + text.substr(0, by);
}

void DeclareTextBenchModules()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses();
    DeclareFontsClasses();
}

// The built-in font as the content builder writes it: "Arial", dynamic, at 16.
Font* MakeBuiltinFont()
{
    Font* font = CreateObjectFromCode<Font>();
    font->SetName("Arial");
    font->SetConvertCase(kDynamicFontConvertCase);
    font->SetFontSize(kTextSize);
    font->SetLineSpacing(18.3984375f);
    font->SetFontNames({EngineString("Arial")});
    s_Bench->texture = CreateObjectFromCode<Texture2D>();
    font->SetTexture(PPtr<Texture>(s_Bench->texture));
    dynamic_array<char> data(kMemFont);
    data.assign(s_Bench->fontBytes.data(), s_Bench->fontBytes.data() + s_Bench->fontBytes.size());
    font->SetFontData(data);
    font->PostLoad(1);
    return font;
}

// The frame's end as the player loop does it for text: the counters, then
// the cache lets go of entries unused for a few frames.
void EndFrame()
{
    s_Bench->time->Update();
    AdvancePlayerFrameCounter();
    TextMeshLayout::CleanupCache();
    (*s_Bench->device)->ClearCalls();
}

bool SetUpEngine()
{
    s_Bench->device = std::make_unique<ScopedRecordingGfxDevice>();
    StartEngineClasses(&DeclareTextBenchModules);
    InstallTextLayout();
    // The cache stamps its entries with the time manager's frame count.
    if (GetTimeManagerPtr() == nullptr)
    {
        s_Bench->ownTime = CreateObjectFromCode<TimeManager>();
        SetManagerPtrInContext(kTimeManagerSlot, s_Bench->ownTime);
    }
    s_Bench->time = GetTimeManagerPtr();
    s_Bench->font = MakeBuiltinFont();
    s_Bench->builtins.font = s_Bench->font;
    SetBuiltinResourceHooks(&s_Bench->builtins);
    s_Bench->object = CreateGameObject(EngineString("Text"), "Transform", "TextMesh", nullptr);
    s_Bench->textMesh = s_Bench->object != nullptr
                            ? static_cast<TextMesh*>(s_Bench->object->QueryComponentExactClassID(kTextMeshClassID))
                            : nullptr;
    if (s_Bench->textMesh == nullptr || s_Bench->time == nullptr)
    {
        std::fprintf(stderr, "no text mesh (%p) or no time manager (%p)\n", static_cast<void*>(s_Bench->textMesh),
                     static_cast<void*>(s_Bench->time));
        return false;
    }
    // The first text puts the glyphs into the texture; the mesh shows it whole.
    s_Bench->textMesh->SetText(EngineString(s_Bench->text.c_str()));
    EndFrame();
    Mesh* mesh = s_Bench->textMesh->GetMesh();
    std::printf("text mesh: %d vertices for %d characters\n", mesh != nullptr ? mesh->GetVertexCount() : -1,
                kTextLength);
    return mesh != nullptr && mesh->GetVertexCount() > 0;
}

bool SetUp()
{
    s_Bench = new TextBench();
    std::ifstream file(kBuiltinFontFile, std::ios::binary);
    s_Bench->fontBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (s_Bench->fontBytes.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", kBuiltinFontFile);
        return false;
    }
    for (int i = 0; i < kTextLength; ++i)
        s_Bench->text.push_back(char(32 + i % 95));
    if (FT_Init_FreeType(&s_Bench->library) != 0 ||
        FT_New_Memory_Face(s_Bench->library, reinterpret_cast<const FT_Byte*>(s_Bench->fontBytes.data()),
                           FT_Long(s_Bench->fontBytes.size()), 0, &s_Bench->face) != 0)
    {
        std::fprintf(stderr, "FreeType cannot open %s\n", kBuiltinFontFile);
        return false;
    }
    return SetUpEngine();
}

void BM_TextMeshWarm(benchmark::State& state)
{
    size_t iteration = 1;
    for (auto _ : state)
    {
        s_Bench->textMesh->SetText(EngineString(RotatedText(iteration++).c_str()));
        EndFrame();
    }
}
BENCHMARK(BM_TextMeshWarm)->Unit(benchmark::kMicrosecond);

void BM_TextMeshCold(benchmark::State& state)
{
    size_t iteration = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        s_Bench->font->ResetCachedTexture();
        TextMeshLayout::FlushCache();
        const EngineString text(RotatedText(iteration++).c_str());
        state.ResumeTiming();
        s_Bench->textMesh->SetText(text);
        EndFrame();
    }
}
BENCHMARK(BM_TextMeshCold)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeGlyphs(benchmark::State& state)
{
    FT_Face face = s_Bench->face;
    const FT_Int32 flags = GetFreeTypeLoadFlags(kFontRenderingSmooth);
    size_t iteration = 0;
    for (auto _ : state)
    {
        const std::string text = RotatedText(iteration++);
        int drawn = 0;
        for (unsigned char c : text)
        {
            FT_Set_Char_Size(face, 0, FT_F26Dot6(kTextSize) * 64, 72, 72);
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), flags) == 0 &&
                FT_Render_Glyph(face->glyph, FT_Render_Mode(FT_LOAD_TARGET_MODE(flags))) == 0)
                drawn += face->glyph->bitmap.rows > 0;
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["perGlyphNs"] = benchmark::Counter(double(kTextLength) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeTypeGlyphs)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    std::printf("FreeType alone: %.2f us a glyph\n", reporter.Time("BM_FreeTypeGlyphs") / kTextLength);
    std::printf("Ratios (%d characters, size %d, built-in font):\n", kTextLength, kTextSize);
    bench::PrintRatio(reporter, "text mesh, glyphs in the texture / FreeType (goal <= 0.25)", "BM_TextMeshWarm",
                      "BM_FreeTypeGlyphs");
    bench::PrintRatio(reporter, "text mesh, glyphs not yet in the texture / FreeType", "BM_TextMeshCold",
                      "BM_FreeTypeGlyphs");
}

void TearDown()
{
    if (s_Bench == nullptr)
        return;
    if (s_Bench->object != nullptr)
        DestroyObjectChecked(s_Bench->object);
    TextMeshLayout::FlushCache();
    SetBuiltinResourceHooks(nullptr);
    UninstallTextLayout();
    if (s_Bench->font != nullptr)
        DeleteObject(s_Bench->font);
    if (s_Bench->texture != nullptr)
        DeleteObject(s_Bench->texture);
    if (s_Bench->ownTime != nullptr)
    {
        SetManagerPtrInContext(kTimeManagerSlot, nullptr);
        DeleteObject(s_Bench->ownTime);
    }
    s_Bench->device.reset();
    if (s_Bench->face != nullptr)
        FT_Done_Face(s_Bench->face);
    if (s_Bench->library != nullptr)
        FT_Done_FreeType(s_Bench->library);
    delete s_Bench;
    s_Bench = nullptr;
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
