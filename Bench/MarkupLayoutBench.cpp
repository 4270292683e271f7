// A rich-text label's rebuild: a text of about 2 000 characters (a heading, paragraphs with coloured spans, bold
// and italic words, two atlas icons, a three-item list) set as Text, then RenderBuffers (parse, layout, glyph
// quads, gather), against a plain C++ loop over the same text's visible UTF-16 units that splits at whitespace,
// reads the same glyph records, wraps at the label's width and writes 4 vertices, UVs and colours per glyph.
// Prints the ratio (goal <= 30), the nanoseconds per character of both, and a scroll-only re-gather (no parse) as
// information.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/GuiKitBenchSupport.h"
#include "Bench/ScriptBenchSupport.h"

#include <cstdio>
#include <string>
#include <vector>
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/String.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Rendering/Text.h"

namespace markuplayoutbench
{
using managed::Ref;
using VelmoEngine::CharacterInfo;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Setup builds a UI root with two labels over the same markup, a font whose glyph records are
// computed, and a plain copy of the text with the tags removed. One benchmark swaps the first
// label's text and gathers its buffers, one lays out the plain copy by hand, and one only moves
// the second label's scroll position. All of them read the shared s_Scene, so setup has to fill it
// before they run. The font and the hand-written loop take their glyphs from the same function,
// which keeps widths and quads alike on both sides.
constexpr float kLabelWidth = 280.0f;
// Glyphs are half as wide as they are high, so 8 here, and a label line holds 280 / 8 = 35 of
// them.
constexpr int32_t kFontSize = 16;

// Fixed glyph records in place of the engine's: at size s every character is s / 2 wide and s high, a cell of a
// 16 x 16 grid on the texture; space and tab draw nothing.
void Glyph(char16_t c, int32_t size, CharacterInfo& info)
{
    const float s = static_cast<float>(size);
    info = CharacterInfo();
    info.index = c;
    info.size = size;
    info.width = s / 2.0f;
    // The width is already set, so a blank still advances the pen while its quad stays empty.
    if (c == u' ' || c == u'\t')
        return;
    // The height is negative because y grows upwards: the quad hangs down from its top edge at 0.
    // For 'A', code 65, the cell is column 1, row 4, so its uv starts at (0.0625, 0.25).
    info.vert = VelmoEngine::Rect(0.0f, 0.0f, s / 2.0f, -s);
    info.uv = VelmoEngine::Rect(static_cast<float>(c % 16) / 16.0f, static_cast<float>(c / 16 % 16) / 16.0f,
                                1.0f / 16.0f, 1.0f / 16.0f);
}

// A font that needs no engine glyph texture: it is valid at once, requests do nothing, and each
// character gets a record from Glyph. The unnamed last argument of GetCharacterInfo is ignored, so
// it cannot change a glyph's width.
class BenchFont : public GuiKit::dfEngineFont
{
    VELMO_SCRIPT("", BenchFont, GuiKit::dfEngineFont)

public:
    bool get_IsValid() override { return true; }
    Ref<VelmoEngine::Material> get_Material() override { return material; }

protected:
    void RequestCharactersInTexture(const Ref<managed::String>&, int32_t, int32_t) override {}
    bool GetCharacterInfo(char16_t c, CharacterInfo& info, int32_t size, int32_t) override
    {
        Glyph(c, size, info);
        return true;
    }
};

// The markup, about 2 000 characters, and its visible text (tags dropped).
std::string MakeMarkup()
{
    std::string markup = "<h1>Field report</h1>";
    // The size is tested before a paragraph is added, so the text passes 1850 by less than one
    // paragraph and the list below brings it to the intended length. The icons come only in the
    // third paragraph.
    for (int i = 0; markup.size() < 1850; ++i)
        markup += "<p>The <font color=\"red\">red</font> tower and the <span style=\"color: navy\">navy</span> wall "
                  "hold the <b>bold</b> line while <i>italic</i> scouts run ahead of wave " +
                  std::to_string(i) + (i == 2 ? " <img src=\"first\"/> and <img src=\"second\"/> mark it" : "") +
                  ".</p>";
    markup += "<ul><li>first item</li><li>second item</li><li>third item</li></ul>";
    return markup;
}

// Each tag becomes one space, so words on its two sides never join: "<b>bold</b>" gives " bold ".
// Bytes are widened one by one, which is right only for ASCII, and a '>' inside an attribute would
// end the tag early; the markup has neither case.
std::u16string VisibleText(const std::string& markup)
{
    std::u16string text;
    bool inTag = false;
    for (char c : markup)
    {
        if (c == '<')
            inTag = true;
        else if (c == '>')
        {
            inTag = false;
            text += u' ';
        }
        else if (!inTag)
            text += static_cast<char16_t>(c);
    }
    return text;
}

struct Scene
{
    Ref<GuiKit::dfGUIManager> root;
    Ref<BenchFont> font;
    Ref<GuiKit::dfRichTextLabel> label;   // tall enough to draw every line
    Ref<GuiKit::dfRichTextLabel> scroller;  // 160 high, scrolled
    Ref<managed::String> texts[2];          // the markup and the same with one more blank: each set re-parses
    std::u16string visible;
    // Bytes of markup with its tags, not visible units; the report divides by it.
    size_t characters = 0;
    CharacterInfo glyphs[128];              // the anchor's glyph records, by code
};

Scene* s_Scene = nullptr;

bool Failed(const char* what)
{
    std::fprintf(stderr, "MarkupLayoutBench: %s\n", what);
    return false;
}

// Marks the run as failed when there is no scene; the caller must then return before it touches
// s_Scene.
bool SceneBuilt(benchmark::State& state)
{
    if (s_Scene == nullptr)
        state.SkipWithError("the scene was not built");
    return s_Scene != nullptr;
}

// A null list counts as 0 and null entries are skipped, so a result of 0 means that nothing was
// drawn.
int32_t VertexCount(const Ref<GuiKit::dfRichTextLabel::BufferList>& buffers)
{
    int32_t n = 0;
    if (buffers)
        for (const Ref<GuiKit::dfRenderData>& buffer : *buffers)
            n += buffer ? buffer->Vertices->get_Count() : 0;
    return n;
}

void BM_RichTextRebuild(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    int32_t vertices = 0;
    int turn = 0;
    for (auto _ : state)
    {
        // turn goes 1, 0, 1, so neighbouring iterations of a run set different texts and none can
        // reuse the previous layout.
        s_Scene->label->set_Text(s_Scene->texts[turn ^= 1]);
        vertices = VertexCount(s_Scene->label->RenderBuffers());
        benchmark::DoNotOptimize(vertices);
    }
    // Checks the last iteration only, which is enough to catch a label that times an empty
    // rebuild.
    if (vertices == 0)
        state.SkipWithError("the label drew nothing");
}
BENCHMARK(BM_RichTextRebuild)->Unit(benchmark::kMicrosecond);

void BM_PlainLayoutLoop(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    // The vectors outlive the iterations and clear keeps their capacity, so after the first pass
    // the loop measures layout and writes rather than allocation.
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<VelmoEngine::Color32> colors;
    const std::u16string& text = s_Scene->visible;
    const CharacterInfo* glyphs = s_Scene->glyphs;
    const VelmoEngine::Color32 white(255, 255, 255, 255);
    for (auto _ : state)
    {
        vertices.clear();
        uvs.clear();
        colors.clear();
        float x = 0.0f;
        float y = 0.0f;
        size_t i = 0;
        while (i < text.size())
        {
            // Any whitespace, tabs included, advances by one space and never breaks the line
            // itself.
            if (managed::String::IsWhiteSpace(text[i]))
            {
                x += glyphs[u' '].width;
                ++i;
                continue;
            }
            size_t end = i;
            float width = 0.0f;
            // The mask keeps the index inside the 128 records; for the ASCII text here it changes
            // nothing.
            while (end < text.size() && !managed::String::IsWhiteSpace(text[end]))
                width += glyphs[text[end++] & 127].width;
            // A word moves down as a whole. At x = 248 a word of 4 glyphs ends at exactly 280 and
            // stays, while one of 5 would reach 288 and wraps. The test on x leaves a word that is
            // wider than the label at the start of its line, where a break would gain nothing.
            if (x > 0.0f && x + width > kLabelWidth)
            {
                x = 0.0f;
                y -= static_cast<float>(kFontSize);
            }
            // Ends with i at end. The word has at least one unit, so the outer loop always moves
            // forward.
            for (; i < end; ++i)
            {
                const CharacterInfo& g = glyphs[text[i] & 127];
                const float left = x + g.vert.x;
                const float top = y + g.vert.y;
                // Corners run top left, top right, bottom right, bottom left, since the glyph
                // height is negative. The UVs below follow the same order, with the upper edge of
                // the cell on the first two.
                vertices.insert(vertices.end(), {Vector3(left, top, 0.0f), Vector3(left + g.vert.width, top, 0.0f),
                                                 Vector3(left + g.vert.width, top + g.vert.height, 0.0f),
                                                 Vector3(left, top + g.vert.height, 0.0f)});
                uvs.insert(uvs.end(), {Vector2(g.uv.x, g.uv.y + g.uv.height),
                                       Vector2(g.uv.x + g.uv.width, g.uv.y + g.uv.height),
                                       Vector2(g.uv.x + g.uv.width, g.uv.y), Vector2(g.uv.x, g.uv.y)});
                colors.insert(colors.end(), {white, white, white, white});
                x += g.width;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(uvs.data());
        benchmark::DoNotOptimize(colors.data());
        // With the pointers handed out above, this makes the compiler treat the written vertices,
        // UVs and colours as read, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    if (vertices.empty())
        state.SkipWithError("the loop wrote no glyph");
}
BENCHMARK(BM_PlainLayoutLoop)->Unit(benchmark::kMicrosecond);

// Information: a scroll re-gathers the kept boxes' buffers without parsing or laying out again.
void BM_ScrollRegather(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    int32_t vertices = 0;
    int turn = 0;
    for (auto _ : state)
    {
        // Alternates between 16 and 0, one line height, so neighbouring iterations of a run ask
        // for different positions.
        s_Scene->scroller->set_ScrollPosition(Vector2(0.0f, static_cast<float>(kFontSize * (turn ^= 1))));
        vertices = VertexCount(s_Scene->scroller->RenderBuffers());
        benchmark::DoNotOptimize(vertices);
    }
    if (vertices == 0)
        state.SkipWithError("the scrolled label drew nothing");
}
BENCHMARK(BM_ScrollRegather)->Unit(benchmark::kMicrosecond);

void DeclareScripts(managed::Image& image)
{
    // BenchFont derives from a class of this image, so the image is registered before the font is
    // declared.
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<BenchFont>(image);
}

bool SetUp()
{
    if (!StartScriptBench(GuiKit::kGuiKitImageName, &DeclareScripts))
        return Failed("scripting did not start");
    RegisterKeptInternalCalls();
    if (GetCameraManagerPtr() == nullptr)
        CreateCameraManager();
    s_Scene = new Scene;
    Scene& scene = *s_Scene;
    Ref<VelmoEngine::GameObject> rootObject = VelmoEngine::GameObject::Create(managed::String::FromUtf8("UI root"));
    scene.root = rootObject->AddComponent<GuiKit::dfGUIManager>();
    if (!scene.root)
        return Failed("no UI root component");
    scene.root->set_FixedHeight(2);
    scene.root->set_FixedWidth(2);
    Ref<GuiKit::dfAtlas> atlas = guikitbench::MakeAtlas("MarkupLayoutBench", guikitbench::kSpriteRegions);
    if (!atlas)
        return false;
    Ref<VelmoEngine::GameObject> fontObject = VelmoEngine::GameObject::Create(managed::String::FromUtf8("Font"));
    scene.font = fontObject->AddComponent<BenchFont>();
    if (!scene.font)
        return Failed("no font component");
    scene.font->baseFont = VelmoEngine::Font::Create(managed::String::FromUtf8("Bench font"));
    // The glyphs use the atlas's material, the same one as the icons.
    scene.font->material = atlas->material;
    // The font, the labels and the plain loop all use kFontSize as glyph size and line step, so
    // both sides lay out with equal measures.
    scene.font->set_FontSize(kFontSize);
    scene.font->set_LineHeight(kFontSize);

    const std::string markup = MakeMarkup();
    scene.characters = markup.size();
    scene.texts[0] = managed::String::FromUtf8(markup);
    // The trailing blank makes the string differ without adding anything visible.
    scene.texts[1] = managed::String::FromUtf8(markup + " ");
    scene.visible = VisibleText(markup);
    for (char16_t c = 0; c < 128; ++c)
        Glyph(c, kFontSize, scene.glyphs[c]);

    // Gives back a null reference when the root adds no control, which the caller checks for both
    // labels. The text is set last, once size, atlas and font are in place.
    auto makeLabel = [&](float height, bool scrolling) {
        Ref<GuiKit::dfRichTextLabel> label = scene.root->AddControl<GuiKit::dfRichTextLabel>();
        if (!label)
            return label;
        label->set_Size(Vector2(kLabelWidth, height));
        label->set_Atlas(atlas);
        label->set_Font(scene.font);
        label->set_FontSize(kFontSize);
        label->set_LineHeight(kFontSize);
        label->set_AllowScrolling(scrolling);
        label->set_Text(scene.texts[0]);
        return label;
    };
    // At 16 per line this height has room for 125 lines of body text.
    scene.label = makeLabel(2000.0f, false);
    scene.scroller = makeLabel(160.0f, true);
    if (!scene.label || !scene.scroller)
        return Failed("the root added no label");
    GetBehaviourManager().Update();  // Start
    // Gathers both labels once before timing, so a label that draws nothing fails the setup, and
    // work done only on a first draw stays out of the measurements.
    const int32_t drawn = VertexCount(scene.label->RenderBuffers());
    if (drawn == 0 || VertexCount(scene.scroller->RenderBuffers()) == 0)
        return Failed("a label drew nothing");
    std::printf("MarkupLayoutBench: %zu characters of markup, %zu visible units, %d vertices drawn\n",
                scene.characters, scene.visible.size(), drawn);
    return true;
}

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "rich-text Text + RenderBuffers / plain layout loop (goal <= 30)",
                          "BM_RichTextRebuild", "BM_PlainLayoutLoop");
        // Stays 0 without a scene, and the test in the loop then prints no line instead of
        // dividing by zero.
        const double characters = s_Scene ? static_cast<double>(s_Scene->characters) : 0.0;
        // The times are in microseconds, as set on the benchmarks: 40 us over 2000 characters
        // gives 20 ns. The plain loop is also divided by the markup length, although it walks
        // fewer units, so the figures share one base.
        for (const char* name : {"BM_RichTextRebuild", "BM_PlainLayoutLoop", "BM_ScrollRegather"})
            if (const double us = reporter.Time(name); us > 0.0 && characters > 0.0)
                std::printf("  %s: %.1f us, %.1f ns per character\n", name, us, us * 1000.0 / characters);
    },
    // Repeated and interleaved, the medians compared: the machine's load swings the times.
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});

} // namespace markuplayoutbench
