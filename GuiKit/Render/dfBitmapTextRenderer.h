#pragma once
// dfBitmapTextRenderer: lays a text out in a dfFont's glyph quads. The text is cut into tokens (markup or plain),
// the tokens measured and broken into lines inside MaxSize, each line aligned and drawn (shadow, outline, then
// the glyph; colour tags and inline sprites with markup), and lines clipped on the right and at the bottom.
// Renderers, their line lists and the line records are pooled; one renderer serves one text per use.

#include <cstdint>

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfFont.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfMarkupToken.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// One laid-out line: its tokens (first and last, inclusive) and measures in font pixels. The records come from
// one class-wide pool that any bitmap renderer's release rewinds.
class dfTextLineRecord : public managed::Object
{
    VELMO_SCRIPT("", dfTextLineRecord, managed::Object)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, start, end, lineWidth, lineHeight)
    VELMO_GETTERS(Length)
    VELMO_METHODS(Obtain, ResetPool)

public:
    // The next pooled record (a new one when all are out): start and end set, lineHeight 0, lineWidth as it was.
    static managed::Ref<dfTextLineRecord> Obtain(int32_t start, int32_t end);
    // Every record handed out becomes reusable.
    static void ResetPool();
    // Records made so far (tests).
    static int32_t GetPoolSize();

    int32_t get_Length() const { return end - start + 1; }

    int32_t start = 0;
    int32_t end = 0;
    float lineWidth = 0.0f;
    float lineHeight = 0.0f;
};

class dfBitmapTextRenderer : public dfFontRendererBase
{
    VELMO_SCRIPT("", dfBitmapTextRenderer, dfFontRendererBase)
    VELMO_FIELDS(managed::kFieldNotSerialized, tokens, lines)
    VELMO_METHODS(Obtain)
    VELMO_OVERLOADS(GetCharacterWidths,
        managed::Ref<FloatArray>(managed::Ref<managed::String>, int32_t, int32_t, float&))
    VELMO_METHODS(GetTabStop, LineCount)

public:
    using LineList = dfList<managed::Ref<dfTextLineRecord>>;

    // A pooled renderer (or a new one), reset and bound to font.
    static managed::Ref<dfBitmapTextRenderer> Obtain(managed::Ref<dfFont> font);
    // Renderers waiting in the pool (tests).
    static int32_t GetPooledCount();

    // Nothing is drawn for a font that is not valid or has no texture; RenderedSize is then (0, 0).
    void Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination) override;
    // The laid-out size, pixels times TextScale; not clamped to MaxSize.
    VelmoEngine::Vector2 MeasureString(managed::Ref<managed::String> text) override;
    // Each character's advance (and the spacing after it), output units; kerning left out.
    managed::Ref<FloatArray> GetCharacterWidths(managed::Ref<managed::String> text) override;
    // The same over first..last (inclusive, inside the text), their sum in total.
    managed::Ref<FloatArray> GetCharacterWidths(managed::Ref<managed::String> text, int32_t first, int32_t last,
                                                float& total);
    // The next tab position after the pen position, output units.
    float GetTabStop(float position);
    int32_t LineCount() const { return lines ? lines->get_Count() : 0; }
    // Resets, drops the tokens and lines, rewinds the line records and queues the renderer.
    void Release() override;

    // The token list being laid out: the tokenizer's own, not this renderer's.
    managed::Ref<dfTextTokenList> tokens;
    // This use's lines, from the pooled lists.
    managed::Ref<LineList> lines;

private:
    dfFont* BitmapFont() const;
    float Scale() const { return TextScale * PixelRatio; }
    // False when the tokens were kept from the last call of this use.
    bool Tokenize(const managed::Ref<managed::String>& text);
    void MeasureTokens(dfFont& font, dfTextTokenList& list);
    void LayOut(const managed::Ref<managed::String>& text);
    void BreakLines();
    int32_t LineAlignment(const dfTextLineRecord& line) const;
    void RenderLine(dfFont& font, const dfTextLineRecord& line, VelmoEngine::Vector3 pen, dfRenderData& out);
    void RenderGlyphs(dfFont& font, const dfTextToken& token, VelmoEngine::Color32 color, VelmoEngine::Vector3 pen,
                      dfRenderData& out);
    void RenderSprite(dfFont& font, const dfTextToken& token, VelmoEngine::Color32 color, VelmoEngine::Vector3 pen,
                      dfRenderData& out);
    VelmoEngine::Color32 TagColor(const dfTextToken& tag) const;
    VelmoEngine::Color32 WithOpacity(VelmoEngine::Color32 color) const;
    void ClipRight(dfRenderData& out, int32_t firstVertex) const;
    void ClipBottom(dfRenderData& out, int32_t firstVertex) const;
};

} // namespace GuiKit
