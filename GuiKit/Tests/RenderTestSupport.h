#pragma once
// Render test support for the kit's tests:
//
// - The atlas fixture: AddAtlasFixture(host) adds a dfAtlas to a game object: a material on an 80 x 40 builder
//   texture with two 40 x 20 px items side by side on its top half, "plain" (no border) and "bordered" (4 px each
//   side). kPlainRegion and kBorderedRegion are their texture coordinates (v upwards). The textures and materials
//   need the engine started with the textures' and shaders' bindings (RegisterTexturesScriptBindings,
//   RegisterShadersScriptBindings) and the offsets' (RegisterKeptInternalCalls).
// - Fixed-metric recording fonts of both kinds, RecordingFont (a dfAbstractFont, standing for the bitmap kind) and
//   RecordingEngineFont (a dfEngineFont, whose renderer is a dfDynamicFontRenderer): every glyph is 8 x 16 font
//   pixels (times TextScale), one quad per UTF-16 unit but '\n', which starts a line. The renderer records each call
//   with the settings it was given (font->log.calls) and counts obtains and releases (font->log.Outstanding() is 0
//   when every renderer went back).
// - FixedMetricEngineFont: a dfEngineFont whose glyphs come from fixed metrics instead of the engine (its real
//   dfDynamicFontRenderer lays out and draws): at a requested size s, with k = s / 16, every glyph has the vertex
//   rectangle (k, -2k, 6k, -12k) and advance 8k, the space an empty rectangle and advance 5k; '~' and the tab are
//   missing. Texture rectangles are one 16th-square cell per code (column code % 16, row code / 16 % 16); 'F' is
//   stored flipped. Font size 16, line spacing 20, line height 18 (glyph offset -2). It records each glyph request
//   (font->requests) and draws with its material as it is (no texture is taken from the base font).
// - Golden buffers: BufferMatches(buffer, golden) compares vertices, UVs, colours and indices and prints a readable
//   diff; Describe(buffer) prints a buffer as a golden initialiser to paste into a test.
//
// DeclareRenderTestClasses(image) declares the recording classes into a test image (once, before the first use).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Image.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"

namespace GuiKit::RenderTest {

// ---- atlas fixture ---------------------------------------------------------------------------------------------

inline constexpr int32_t kAtlasWidth = 80;
inline constexpr int32_t kAtlasHeight = 40;
inline constexpr int32_t kItemWidth = 40;
inline constexpr int32_t kItemHeight = 20;
inline constexpr int32_t kItemBorder = 4;
inline constexpr const char* kPlainItem = "plain";
inline constexpr const char* kBorderedItem = "bordered";
inline constexpr VelmoEngine::Rect kPlainRegion{0.0f, 0.5f, 0.5f, 0.5f};
inline constexpr VelmoEngine::Rect kBorderedRegion{0.5f, 0.5f, 0.5f, 0.5f};

// Sets each side of a border (left, right, top, bottom).
inline void SetBorder(VelmoEngine::RectOffset& border, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    border.set_left(left);
    border.set_right(right);
    border.set_top(top);
    border.set_bottom(bottom);
}

// A material without a shader (no device here to build one for) drawing a new builder texture of
// the fixture's size. DestroyAtlasMaterial destroys both.
inline managed::Ref<VelmoEngine::Material> MakeAtlasMaterial()
{
    managed::Ref<VelmoEngine::Texture2D> texture = VelmoEngine::Texture2D::Create(kAtlasWidth, kAtlasHeight);
    // Without a shader the material keeps the texture slots it was given.
    ::Material* native = ::Material::CreateForShader(nullptr, 0);
    native->GetSavedProperties().m_TexEnvs[FastPropertyName(VelmoEngine::Material::kMainTextureName)];
    managed::Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
    BindScriptingObject(material.Get(), native);
    material->set_mainTexture(texture);
    return material;
}
inline void DestroyAtlasMaterial(const managed::Ref<VelmoEngine::Material>& material)
{
    if (!material)
        return;
    VelmoEngine::Object::DestroyImmediate(material->get_mainTexture());
    VelmoEngine::Object::DestroyImmediate(material);
}

inline managed::Ref<dfAtlas::ItemInfo> MakeItem(const char* name, VelmoEngine::Rect region, int32_t border)
{
    managed::Ref<dfAtlas::ItemInfo> item = dfAtlas::ItemInfo::Create(
        name, region, VelmoEngine::Vector2(static_cast<float>(kItemWidth), static_cast<float>(kItemHeight)));
    if (border)
        SetBorder(*item->Border, border, border, border, border);
    return item;
}

// The fixture's atlas, added to host. DestroyAtlasMaterial(atlas->material) when done with it.
inline managed::Ref<dfAtlas> AddAtlasFixture(VelmoEngine::GameObject& host)
{
    managed::Ref<dfAtlas> atlas = host.AddComponent<dfAtlas>();
    atlas->material = MakeAtlasMaterial();
    atlas->AddItem(MakeItem(kPlainItem, kPlainRegion, 0));
    atlas->AddItem(MakeItem(kBorderedItem, kBorderedRegion, kItemBorder));
    return atlas;
}

// ---- recording fonts -------------------------------------------------------------------------------------------

inline constexpr int32_t kGlyphWidth = 8;
inline constexpr int32_t kGlyphHeight = 16;

// Every setting a renderer had when it was asked to render or measure.
struct RendererSettings
{
    VelmoEngine::Vector2 maxSize;
    float pixelRatio = 0.0f;
    float textScale = 0.0f;
    int32_t characterSpacing = 0;
    VelmoEngine::Vector3 vectorOffset;
    bool processMarkup = false, wordWrap = false, multiLine = false, overrideMarkupColors = false,
         colorizeSymbols = false;
    int32_t textAlign = 0;
    VelmoEngine::Color32 defaultColor;
    std::optional<VelmoEngine::Color32> bottomColor;
    float opacity = 0.0f;
    bool outline = false;
    int32_t outlineSize = 0;
    VelmoEngine::Color32 outlineColor;
    bool shadow = false;
    VelmoEngine::Color32 shadowColor;
    VelmoEngine::Vector2 shadowOffset;
    int32_t tabSize = 0;
    std::vector<int32_t> tabStops;
    // The dynamic renderer's own.
    dfAtlas* spriteAtlas = nullptr;
    dfRenderData* spriteBuffer = nullptr;

    static RendererSettings Of(const dfFontRendererBase& r)
    {
        RendererSettings s;
        s.maxSize = r.MaxSize;
        s.pixelRatio = r.PixelRatio;
        s.textScale = r.TextScale;
        s.characterSpacing = r.CharacterSpacing;
        s.vectorOffset = r.VectorOffset;
        s.processMarkup = r.ProcessMarkup;
        s.wordWrap = r.WordWrap;
        s.multiLine = r.MultiLine;
        s.overrideMarkupColors = r.OverrideMarkupColors;
        s.colorizeSymbols = r.ColorizeSymbols;
        s.textAlign = static_cast<int32_t>(r.TextAlign);
        s.defaultColor = r.DefaultColor;
        s.bottomColor = r.BottomColor;
        s.opacity = r.Opacity;
        s.outline = r.Outline;
        s.outlineSize = r.OutlineSize;
        s.outlineColor = r.OutlineColor;
        s.shadow = r.Shadow;
        s.shadowColor = r.ShadowColor;
        s.shadowOffset = r.ShadowOffset;
        s.tabSize = r.TabSize;
        if (r.TabStops)
            s.tabStops.assign(r.TabStops->begin(), r.TabStops->end());
        if (const auto* dynamic = dynamic_cast<const dfDynamicFontRenderer*>(&r))
        {
            s.spriteAtlas = dynamic->SpriteAtlas.Get();
            s.spriteBuffer = dynamic->SpriteBuffer.Get();
        }
        return s;
    }
};

struct RenderCall
{
    std::string operation;  // "Render", "MeasureString", "GetCharacterWidths"
    std::string text;
    RendererSettings settings;
};

// A recording font's log: its renderers' calls and how many it handed out and got back.
struct RecordingLog
{
    int32_t obtained = 0;
    int32_t released = 0;
    std::vector<RenderCall> calls;

    int32_t Outstanding() const { return obtained - released; }
    void Clear() { *this = RecordingLog(); }
};

// The fixed-metric layout: lines split at '\n', each unit 8 x 16 font pixels plus the character spacing.
struct FixedLayout
{
    static std::vector<std::u16string> Lines(const std::u16string& text)
    {
        std::vector<std::u16string> lines(1);
        for (char16_t c : text)
            if (c == u'\n')
                lines.emplace_back();
            else
                lines.back().push_back(c);
        return lines;
    }
    // Pixels, scaled.
    static VelmoEngine::Vector2 Measure(const dfFontRendererBase& r, const std::u16string& text)
    {
        if (text.empty())
            return {};
        float widest = 0.0f;
        const std::vector<std::u16string> lines = Lines(text);
        for (const std::u16string& line : lines)
        {
            const float n = static_cast<float>(line.size());
            const float width = n * kGlyphWidth + (n > 1 ? (n - 1) * r.CharacterSpacing : 0.0f);
            widest = std::max(widest, width);
        }
        return {widest * r.TextScale, static_cast<float>(lines.size()) * kGlyphHeight * r.TextScale};
    }
    // One quad per unit: corners upper-left, upper-right, lower-right, lower-left; indices 0 1 2, 0 2 3. The top
    // colour is DefaultColor, the bottom one BottomColor when set, both with alpha times Opacity.
    static void Render(dfFontRendererBase& r, const std::u16string& text, dfRenderData& out)
    {
        const float scale = r.TextScale;
        const float unit = r.PixelRatio;
        auto withOpacity = [&](VelmoEngine::Color32 c) {
            c.a = static_cast<uint8_t>(static_cast<float>(c.a) * r.Opacity);
            return c;
        };
        const VelmoEngine::Color32 top = withOpacity(r.DefaultColor);
        const VelmoEngine::Color32 bottom = withOpacity(r.BottomColor.value_or(r.DefaultColor));
        float y = 0.0f;
        for (const std::u16string& line : Lines(text))
        {
            float x = 0.0f;
            for (size_t i = 0; i < line.size(); ++i)
            {
                const float left = x, right = x + kGlyphWidth * scale;
                const float upper = y, lower = y + kGlyphHeight * scale;
                const int32_t base = out.Vertices->get_Count();
                for (int32_t index : {0, 1, 2, 0, 2, 3})
                    out.Triangles->Add(base + index);
                auto at = [&](float px, float py) {
                    return VelmoEngine::Vector3(r.VectorOffset.x + px * unit, r.VectorOffset.y - py * unit,
                                                r.VectorOffset.z);
                };
                out.Vertices->Add(at(left, upper));
                out.Vertices->Add(at(right, upper));
                out.Vertices->Add(at(right, lower));
                out.Vertices->Add(at(left, lower));
                out.UV->Add({0.0f, 1.0f});
                out.UV->Add({1.0f, 1.0f});
                out.UV->Add({1.0f, 0.0f});
                out.UV->Add({0.0f, 0.0f});
                out.Colors->Add(top);
                out.Colors->Add(top);
                out.Colors->Add(bottom);
                out.Colors->Add(bottom);
                x = right + r.CharacterSpacing * scale;
            }
            y += kGlyphHeight * scale;
        }
    }
};

inline std::u16string CharsOf(const managed::Ref<managed::String>& text)
{
    return text ? text->GetChars() : std::u16string();
}
inline std::string TextOf(const managed::Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string(); }

// A renderer over Base (dfFontRendererBase or dfDynamicFontRenderer) that lays out with FixedLayout and writes
// every call into its font's log. Pooled per class.
template <class Base>
class RecordingRenderer : public Base
{
    VELMO_SCRIPT("", RecordingRenderer, Base)

public:
    static managed::Ref<RecordingRenderer> Obtain(managed::Ref<dfAbstractFont> font, RecordingLog& log)
    {
        std::deque<managed::Ref<RecordingRenderer>>& pool = Pool();
        managed::Ref<RecordingRenderer> renderer;
        if (pool.empty())
            renderer = managed::New<RecordingRenderer>();
        else
        {
            renderer = std::move(pool.front());
            pool.pop_front();
        }
        renderer->Reset();
        renderer->Font = std::move(font);
        renderer->m_Log = &log;
        renderer->released = false;
        ++log.obtained;
        return renderer;
    }

    void Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination) override
    {
        Record("Render", text);
        const std::u16string chars = CharsOf(text);
        if (this->Font)
            destination->Material = this->Font->get_Material();
        FixedLayout::Render(*this, chars, *destination);
        this->RenderedSize = FixedLayout::Measure(*this, chars);
    }
    VelmoEngine::Vector2 MeasureString(managed::Ref<managed::String> text) override
    {
        Record("MeasureString", text);
        return FixedLayout::Measure(*this, CharsOf(text));
    }
    managed::Ref<dfFontRendererBase::FloatArray> GetCharacterWidths(managed::Ref<managed::String> text) override
    {
        Record("GetCharacterWidths", text);
        const std::u16string chars = CharsOf(text);
        managed::Ref<dfFontRendererBase::FloatArray> widths =
            dfFontRendererBase::FloatArray::Create(static_cast<int32_t>(chars.size()));
        for (size_t i = 0; i < chars.size(); ++i)
            widths->begin()[i] = chars[i] == u'\n' ? 0.0f : kGlyphWidth * this->TextScale * this->PixelRatio;
        return widths;
    }
    void Release() override
    {
        if (m_Log)
            ++m_Log->released;
        m_Log = nullptr;
        released = true;
        this->Reset();
        this->BottomColor.reset();
        Pool().emplace_back(this);
    }

    bool released = false;  // since the last Obtain

private:
    static std::deque<managed::Ref<RecordingRenderer>>& Pool()
    {
        static auto* pool = new std::deque<managed::Ref<RecordingRenderer>>;
        return *pool;
    }
    void Record(const char* operation, const managed::Ref<managed::String>& text)
    {
        if (m_Log)
            m_Log->calls.push_back({operation, TextOf(text), RendererSettings::Of(*this)});
    }

    RecordingLog* m_Log = nullptr;  // the obtaining font's; none while pooled
};

using RecordingBitmapRenderer = RecordingRenderer<dfFontRendererBase>;
using RecordingDynamicRenderer = RecordingRenderer<dfDynamicFontRenderer>;

// The fixed metrics both fonts report.
inline constexpr int32_t kFontSize = 16;
inline constexpr int32_t kLineHeight = 16;

// A valid font of the bitmap kind: line height and size 16, its material settable.
class RecordingFont : public dfAbstractFont
{
    VELMO_SCRIPT("", RecordingFont, dfAbstractFont)

public:
    managed::Ref<dfFontRendererBase> ObtainRenderer() override
    {
        return RecordingBitmapRenderer::Obtain(managed::Ref<dfAbstractFont>(this), log);
    }
    void set_LineHeight(int32_t value) override { lineHeight = value; }
    int32_t get_LineHeight() override { return lineHeight; }
    void set_FontSize(int32_t value) override { fontSize = value; }
    int32_t get_FontSize() override { return fontSize; }
    bool get_IsValid() override { return true; }
    managed::Ref<VelmoEngine::Texture> get_Texture() override
    {
        return material ? material->get_mainTexture() : nullptr;
    }
    void set_Material(managed::Ref<VelmoEngine::Material> value) override { material = std::move(value); }
    managed::Ref<VelmoEngine::Material> get_Material() override { return material; }

    managed::Ref<VelmoEngine::Material> material;
    int32_t lineHeight = kLineHeight;
    int32_t fontSize = kFontSize;
    RecordingLog log;
};

// A valid font of the engine kind, handing out dynamic-font renderers that record.
class RecordingEngineFont : public dfEngineFont
{
    VELMO_SCRIPT("", RecordingEngineFont, dfEngineFont)

public:
    RecordingEngineFont()
    {
        fontSize = kFontSize;
        lineHeight = kLineHeight;
        lineSpacing = kLineHeight;
    }
    managed::Ref<dfFontRendererBase> ObtainRenderer() override
    {
        return RecordingDynamicRenderer::Obtain(managed::Ref<dfAbstractFont>(this), log);
    }
    bool get_IsValid() override { return true; }
    managed::Ref<VelmoEngine::Material> get_Material() override { return material; }

    RecordingLog log;
};

// Fixed glyph metrics in place of the engine's (see the header).
inline constexpr int32_t kFixedFontSize = 16;
inline constexpr int32_t kFixedLineSpacing = 20;
inline constexpr int32_t kFixedLineHeight = 18;
inline constexpr char16_t kFixedMissing = u'~';
inline constexpr char16_t kFixedFlipped = u'F';

struct GlyphRequest
{
    std::string text;
    int32_t size = 0;
    int32_t style = 0;
};

class FixedMetricEngineFont : public dfEngineFont
{
    VELMO_SCRIPT("", FixedMetricEngineFont, dfEngineFont)

public:
    FixedMetricEngineFont()
    {
        fontSize = kFixedFontSize;
        lineSpacing = kFixedLineSpacing;
        lineHeight = kFixedLineHeight;
    }
    managed::Ref<VelmoEngine::Material> get_Material() override { return material; }

    // The record FixedMetricEngineFont gives c at size (false: missing).
    static bool Glyph(char16_t c, int32_t size, VelmoEngine::CharacterInfo& info)
    {
        if (c == kFixedMissing || c == u'\t')
            return false;
        const float k = static_cast<float>(size) / 16.0f;
        info = VelmoEngine::CharacterInfo();
        info.index = c;
        info.size = size;
        if (c == u' ')
        {
            info.width = 5.0f * k;
            return true;
        }
        info.vert = VelmoEngine::Rect(k, -2.0f * k, 6.0f * k, -12.0f * k);
        info.width = 8.0f * k;
        info.uv = VelmoEngine::Rect(static_cast<float>(c % 16) / 16.0f, static_cast<float>(c / 16 % 16) / 16.0f,
                                    1.0f / 16.0f, 1.0f / 16.0f);
        info.flipped = c == kFixedFlipped;
        return true;
    }

    std::vector<GlyphRequest> requests;
    bool spaceMissing = false;  // the space lacks too

protected:
    void RequestCharactersInTexture(const managed::Ref<managed::String>& text, int32_t size, int32_t style) override
    {
        requests.push_back({TextOf(text), size, style});
    }
    bool GetCharacterInfo(char16_t c, VelmoEngine::CharacterInfo& info, int32_t size, int32_t style) override
    {
        (void)style;
        return !(spaceMissing && c == u' ') && Glyph(c, size, info);
    }
};

// MeasureText's answers for a table of texts and sizes.
struct MeasureCase
{
    const char16_t* text;
    int32_t size;
    float width, height;
};
inline void ExpectMeasureText(dfEngineFont& font, std::initializer_list<MeasureCase> cases)
{
    for (const MeasureCase& c : cases)
    {
        const VelmoEngine::Vector2 size = font.MeasureText(managed::String::FromUtf16(c.text), c.size, 0);
        const std::string what = managed::String::Utf16ToUtf8(c.text) + " at " + std::to_string(c.size);
        EXPECT_EQ(size.x, c.width) << what;
        EXPECT_EQ(size.y, c.height) << what;
    }
}

// Idempotent: the first call declares.
inline void DeclareRenderTestClasses(managed::Image& image)
{
    if (managed::ClassOf<RecordingFont>())
        return;
    managed::DeclareScriptClasses<RecordingBitmapRenderer, RecordingDynamicRenderer, RecordingFont,
                                  RecordingEngineFont, FixedMetricEngineFont>(image);
}

// ---- golden buffers --------------------------------------------------------------------------------------------

struct GoldenBuffer
{
    std::vector<VelmoEngine::Vector3> vertices;
    std::vector<VelmoEngine::Vector2> uv;
    std::vector<VelmoEngine::Color32> colors;
    std::vector<int32_t> indices;
};

inline std::string Text(const VelmoEngine::Vector3& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "{%g, %g, %g}", v.x, v.y, v.z);
    return text;
}
inline std::string Text(const VelmoEngine::Vector2& v)
{
    char text[64];
    std::snprintf(text, sizeof(text), "{%g, %g}", v.x, v.y);
    return text;
}
inline std::string Text(const VelmoEngine::Color32& c)
{
    char text[48];
    std::snprintf(text, sizeof(text), "{%d, %d, %d, %d}", c.r, c.g, c.b, c.a);
    return text;
}
inline std::string Text(int32_t i) { return std::to_string(i); }

inline bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }
inline bool Same(const VelmoEngine::Vector3& a, const VelmoEngine::Vector3& b, float t)
{
    return Near(a.x, b.x, t) && Near(a.y, b.y, t) && Near(a.z, b.z, t);
}
inline bool Same(const VelmoEngine::Vector2& a, const VelmoEngine::Vector2& b, float t)
{
    return Near(a.x, b.x, t) && Near(a.y, b.y, t);
}
inline bool Same(const VelmoEngine::Color32& a, const VelmoEngine::Color32& b, float)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline bool Same(int32_t a, int32_t b, float) { return a == b; }

// Appends the differences of one list ("vertex 3: want {..} got {..}"), at most 12 lines of it.
template <class T>
void DiffList(std::ostringstream& out, const char* name, const dfList<T>& actual, const std::vector<T>& expected,
              float tolerance)
{
    if (actual.get_Count() != static_cast<int32_t>(expected.size()))
        out << "  " << name << " count: want " << expected.size() << " got " << actual.get_Count() << "\n";
    const int32_t n = std::min(actual.get_Count(), static_cast<int32_t>(expected.size()));
    int32_t shown = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!Same(actual.data()[i], expected[static_cast<size_t>(i)], tolerance) && shown++ < 12)
            out << "  " << name << " " << i << ": want " << Text(expected[static_cast<size_t>(i)]) << " got "
                << Text(actual.data()[i]) << "\n";
    if (shown > 12)
        out << "  ... and " << (shown - 12) << " more " << name << " differences\n";
}

// The buffer as a golden initialiser: {{vertices}, {uv}, {colors}, {indices}}.
inline std::string Describe(const dfRenderData& buffer)
{
    std::ostringstream out;
    auto list = [&](const auto& items) {
        out << "{";
        for (int32_t i = 0; i < items.get_Count(); ++i)
            out << (i ? ", " : "") << Text(items.data()[i]);
        out << "}";
    };
    out << "{";
    list(*buffer.Vertices);
    out << ",\n ";
    list(*buffer.UV);
    out << ",\n ";
    list(*buffer.Colors);
    out << ",\n ";
    list(*buffer.Triangles);
    out << "}";
    return out.str();
}

// Vertices and UVs within tolerance, colours and indices exactly.
inline testing::AssertionResult BufferMatches(const dfRenderData* buffer, const GoldenBuffer& golden,
                                              float tolerance = 1e-4f)
{
    if (!buffer)
        return testing::AssertionFailure() << "no render buffer";
    std::ostringstream diff;
    DiffList(diff, "vertex", *buffer->Vertices, golden.vertices, tolerance);
    DiffList(diff, "uv", *buffer->UV, golden.uv, tolerance);
    DiffList(diff, "color", *buffer->Colors, golden.colors, tolerance);
    DiffList(diff, "index", *buffer->Triangles, golden.indices, tolerance);
    if (diff.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "render buffer differs from its golden:\n"
                                       << diff.str() << "the buffer:\n"
                                       << Describe(*buffer);
}
inline testing::AssertionResult BufferMatches(const managed::Ref<dfRenderData>& buffer, const GoldenBuffer& golden,
                                              float tolerance = 1e-4f)
{
    return BufferMatches(buffer.Get(), golden, tolerance);
}

} // namespace GuiKit::RenderTest
