// A 10 000-character text mesh (printable ASCII, size 16, the built-in font:
// Liberation Sans, dynamic) against FreeType drawing the same 10 000 glyphs
// directly: for each one the character size set, the glyph loaded and
// rendered, with the font engine's load flags (unhinted).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Bench/BenchMain.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontEngine.h"

namespace
{
constexpr int kTextLength = 10000;
constexpr int kTextSize = 16;
// SetUp reads exactly this path and has no fallback, so a machine without the file stops in SetUp
// with a message.
const char* const kBuiltinFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

struct TextBench
{
    // FT_New_Memory_Face keeps a pointer into these bytes and does not copy them, so the vector
    // must stay unchanged until the face is done.
    std::vector<char> fontBytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string text; // printable ASCII, 32..126 over and over
};
TextBench* s_Bench = nullptr;

// Rotated by `by` characters: every iteration lays out a new string.
std::string RotatedText(size_t by)
{
    // Each rotation holds the same characters, so the work per iteration stays equal while the
    // order changes. With by = 2 the string starts at character 34 and ends with 32, 33; by =
    // 10000 wraps to 0. The text must already be filled, since an empty one would make the modulo
    // divide by zero.
    const std::string& text = s_Bench->text;
    by %= text.size();
    return text.substr(by) + text.substr(0, by);
}

bool SetUp()
{
    // Stored before any step that can fail, so TearDown finds and frees whatever was set up.
    s_Bench = new TextBench();
    std::ifstream file(kBuiltinFontFile, std::ios::binary);
    s_Bench->fontBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (s_Bench->fontBytes.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", kBuiltinFontFile);
        return false;
    }
    // i = 94 gives 126 and i = 95 starts again at 32.
    for (int i = 0; i < kTextLength; ++i)
        s_Bench->text.push_back(char(32 + i % 95));
    if (FT_Init_FreeType(&s_Bench->library) != 0 ||
        FT_New_Memory_Face(s_Bench->library, reinterpret_cast<const FT_Byte*>(s_Bench->fontBytes.data()),
                           FT_Long(s_Bench->fontBytes.size()), 0, &s_Bench->face) != 0)
    {
        std::fprintf(stderr, "FreeType cannot open %s\n", kBuiltinFontFile);
        return false;
    }
    return true;
}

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
            // Sizes are in 26.6 fixed point: 16 * 64 = 1024 is 16 points, and at 72 dpi a point is
            // a pixel. The zero width means the same as the height.
            FT_Set_Char_Size(face, 0, FT_F26Dot6(kTextSize) * 64, 72, 72);
            // The render mode is taken from the target bits of the load flags, so loading and
            // rendering agree. A space renders no rows and is not counted.
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), flags) == 0 &&
                FT_Render_Glyph(face->glyph, FT_Render_Mode(FT_LOAD_TARGET_MODE(flags))) == 0)
                drawn += face->glyph->bitmap.rows > 0;
        }
        benchmark::DoNotOptimize(drawn);
    }
    // A rate inverted is time per item: total time / (10000 * iterations).
    state.counters["perGlyphNs"] = benchmark::Counter(double(kTextLength) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeTypeGlyphs)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    std::printf("FreeType alone: %.2f us a glyph\n", reporter.Time("BM_FreeTypeGlyphs") / kTextLength);
}

void TearDown()
{
    if (s_Bench == nullptr)
        return;
    // The face goes before its library, because FT_Done_FreeType also destroys the faces still
    // open in it. The font bytes go last, with the struct.
    if (s_Bench->face != nullptr)
        FT_Done_Face(s_Bench->face);
    if (s_Bench->library != nullptr)
        FT_Done_FreeType(s_Bench->library);
    delete s_Bench;
    s_Bench = nullptr;
}

const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
