#pragma once
// dfDynamicFontRenderer: the engine font's text renderer, pooled. Besides the common settings it takes an atlas
// for inline sprites and the buffer that receives them. It cuts the text into tokens (plain or with colour and
// sprite tags), breaks them into lines within MaxSize, aligns each line, emits a quad per glyph (after its shadow
// and outline quads) and cuts what passes the right and bottom edges. Tokens and lines are kept until Release.

#include <cstdint>

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfLineRenderInfo.h"
#include "GuiKit/Render/dfMarkupToken.h"
#include "GuiKit/Render/dfRenderData.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfEngineFont;

class dfDynamicFontRenderer : public dfFontRendererBase
{
    VELMO_SCRIPT("", dfDynamicFontRenderer, dfFontRendererBase)
    VELMO_FIELDS(managed::kFieldNotSerialized, lines, tokens, SpriteAtlas, SpriteBuffer)
    VELMO_METHODS(Obtain, GetTabStop)
    VELMO_GETTERS(LineCount)
    VELMO_PROPERTIES(SpriteAtlas, SpriteBuffer)

public:
    using LineList = dfList<managed::Ref<dfLineRenderInfo>>;

    // A pooled renderer (or a new one), reset and bound to font.
    static managed::Ref<dfDynamicFontRenderer> Obtain(managed::Ref<dfAbstractFont> font);
    // Renderers waiting in the pool (tests).
    static int32_t GetPooledCount();

    // Appends the text's quads to destination (inline sprites to SpriteBuffer), never clearing either, and sets
    // RenderedSize. Raises for a null text or destination and for a font that is no engine font.
    void Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination) override;
    // (the widest line, the lines' heights summed), pixels.
    VelmoEngine::Vector2 MeasureString(managed::Ref<managed::String> text) override;
    // Each character's advance in output units (tabs TabSize, no character spacing).
    managed::Ref<FloatArray> GetCharacterWidths(managed::Ref<managed::String> text) override;
    // Resets, drops the tokens, the lines and the gradient, frees every line record, and queues the renderer.
    void Release() override;

    // The first tab stop right of position (output units), else position plus TabSize, else 4 font sizes.
    float GetTabStop(float position);
    // Lines laid out so far.
    int32_t get_LineCount() const { return lines ? lines->get_Count() : 0; }

    managed::Ref<dfAtlas> get_SpriteAtlas() const { return SpriteAtlas; }
    void set_SpriteAtlas(managed::Ref<dfAtlas> value) { SpriteAtlas = std::move(value); }
    managed::Ref<dfRenderData> get_SpriteBuffer() const { return SpriteBuffer; }
    void set_SpriteBuffer(managed::Ref<dfRenderData> value) { SpriteBuffer = std::move(value); }

    managed::Ref<LineList> lines;             // none until laid out
    managed::Ref<dfTextTokenList> tokens;     // the tokenizer's list; none until tokenized
    managed::Ref<dfAtlas> SpriteAtlas;        // inline sprite tags' atlas
    managed::Ref<dfRenderData> SpriteBuffer;  // receives inline sprites

private:
    dfEngineFont& EngineFont() const;
    const managed::Ref<dfTextTokenList>& Tokenize(const managed::Ref<managed::String>& text);
    const managed::Ref<LineList>& CalculateLinebreaks();
    void CalculateTokenRenderSize(dfTextToken& token);
    int32_t CalculateLineAlignment(const dfLineRenderInfo& line) const;
    void RenderLine(const dfLineRenderInfo& line, VelmoEngine::Vector3 pen, dfRenderData& destination);
    void RenderText(dfTextToken& token, VelmoEngine::Color32 color, VelmoEngine::Vector3 pen,
                    dfRenderData& destination);
    void RenderSprite(dfTextToken& token, VelmoEngine::Color32 color, VelmoEngine::Vector3 pen,
                      const managed::Ref<dfRenderData>& buffer);
    VelmoEngine::Color32 ParseColor(dfTextToken& token) const;
    VelmoEngine::Color32 ApplyOpacity(VelmoEngine::Color32 color) const;
    int32_t GetAnticipatedVertCount() const;
    void ClipRight(dfRenderData* buffer, int32_t start) const;
    void ClipBottom(dfRenderData* buffer, int32_t start) const;
};

} // namespace GuiKit
