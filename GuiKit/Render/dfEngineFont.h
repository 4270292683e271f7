#pragma once
// dfEngineFont: the kit's font over one engine dynamic font, with the material that draws its texture. Changing
// what it draws with refreshes every UI root.

#include <cstdint>

#include "GuiKit/Render/dfAbstractFont.h"
#include "Platform/Managed/Object.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfEngineFont : public dfAbstractFont
{
    VELMO_SCRIPT("", dfEngineFont, dfAbstractFont)
    VELMO_FIELDS(managed::kFieldSerializeField, baseFont, material, shader, fontSize, lineSpacing, lineHeight)
    VELMO_FIELDS(managed::kFieldNotSerialized, refreshing, textureRebuilt)
    VELMO_PROPERTIES(BaseFont, Shader, LineSpacing)
    VELMO_GETTERS(GlyphOffset)

public:
    managed::Ref<dfFontRendererBase> ObtainRenderer() override;
    void set_LineHeight(int32_t value) override;
    int32_t get_LineHeight() override { return lineHeight; }
    void set_FontSize(int32_t value) override;
    int32_t get_FontSize() override { return fontSize; }
    // Base font, material and texture all present.
    bool get_IsValid() override;
    // The main texture of the base font's material.
    managed::Ref<VelmoEngine::Texture> get_Texture() override;
    void set_Material(managed::Ref<VelmoEngine::Material> value) override;
    // With a base font, first takes its texture and this font's shader into the material.
    managed::Ref<VelmoEngine::Material> get_Material() override;

    managed::Ref<VelmoEngine::Font> get_BaseFont() const { return baseFont; }
    void set_BaseFont(managed::Ref<VelmoEngine::Font> value);
    // Looked up by name on first use.
    managed::Ref<VelmoEngine::Shader> get_Shader();
    void set_Shader(managed::Ref<VelmoEngine::Shader> value);
    int32_t get_LineSpacing() const { return lineSpacing; }
    void set_LineSpacing(int32_t value);
    // LineHeight - LineSpacing.
    int32_t get_GlyphOffset() const { return lineHeight - lineSpacing; }

    // Stored, in order.
    managed::Ref<VelmoEngine::Font> baseFont;
    managed::Ref<VelmoEngine::Material> material;
    managed::Ref<VelmoEngine::Shader> shader;
    int32_t fontSize = -1;
    int32_t lineSpacing = -1;
    int32_t lineHeight = 0;
    // Run time.
    bool refreshing = false;
    bool textureRebuilt = false;
};

} // namespace GuiKit
