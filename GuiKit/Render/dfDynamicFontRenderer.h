#pragma once
// dfDynamicFontRenderer: the engine font's text renderer, pooled. Besides the common settings it takes an atlas
// for inline sprites and the buffer that receives them.

#include <cstdint>

#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfRenderData.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfDynamicFontRenderer : public dfFontRendererBase
{
    VELMO_SCRIPT("", dfDynamicFontRenderer, dfFontRendererBase)
    VELMO_FIELDS(managed::kFieldNotSerialized, SpriteAtlas, SpriteBuffer)
    VELMO_METHODS(Obtain)
    VELMO_PROPERTIES(SpriteAtlas, SpriteBuffer)

public:
    // A pooled renderer (or a new one), reset and bound to font.
    static managed::Ref<dfDynamicFontRenderer> Obtain(managed::Ref<dfAbstractFont> font);
    // Renderers waiting in the pool (tests).
    static int32_t GetPooledCount();

    void Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination) override;
    VelmoEngine::Vector2 MeasureString(managed::Ref<managed::String> text) override;
    managed::Ref<FloatArray> GetCharacterWidths(managed::Ref<managed::String> text) override;
    // Resets, drops the per-text state and the gradient, and queues the renderer.
    void Release() override;

    managed::Ref<dfAtlas> get_SpriteAtlas() const { return SpriteAtlas; }
    void set_SpriteAtlas(managed::Ref<dfAtlas> value) { SpriteAtlas = std::move(value); }
    managed::Ref<dfRenderData> get_SpriteBuffer() const { return SpriteBuffer; }
    void set_SpriteBuffer(managed::Ref<dfRenderData> value) { SpriteBuffer = std::move(value); }

    managed::Ref<dfAtlas> SpriteAtlas;       // inline sprite tags' atlas
    managed::Ref<dfRenderData> SpriteBuffer;  // receives inline sprites
};

} // namespace GuiKit
