#pragma once
// dfEngineFont: the kit's font over one engine dynamic font, with the material that draws its texture. Changing
// what it draws with refreshes every UI root. Glyph requests go through one character array shared by every font;
// fonts that asked for glyphs (or were found by name) are kept in a registry, and a rebuild of the engine font's
// texture invalidates the multi-buffer controls once the next root has rendered.

#include <cstdint>
#include <functional>

#include "GuiKit/Render/dfAbstractFont.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfGUIManager;

class dfEngineFont : public dfAbstractFont
{
    VELMO_SCRIPT("", dfEngineFont, dfAbstractFont)
    VELMO_FIELDS(managed::kFieldSerializeField, baseFont, material, shader, fontSize, lineSpacing, lineHeight)
    VELMO_FIELDS(managed::kFieldNotSerialized, refreshing, textureRebuilt)
    VELMO_PROPERTIES(BaseFont, Shader, LineSpacing)
    VELMO_GETTERS(GlyphOffset, Baseline, Descent)
    VELMO_METHODS(GetCharacters, MeasureText, FindByName)

public:
    using CharacterInfoArray = managed::Array<VelmoEngine::CharacterInfo>;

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
    // The line metrics: the baseline lies FontSize below the line's top, the descent is the rest of the line
    // (LineHeight - Baseline, saturated to int32).
    int32_t get_Baseline() { return get_FontSize(); }
    int32_t get_Descent();

    // The records of text's characters at size and style in the array shared by every font and call (valid until
    // the next call); an entry past the text is all zero when the array is longer. A character the engine lacks
    // gets glyph index -1, advance size / 4 and empty rectangles. Raises without a base font.
    managed::Ref<CharacterInfoArray> GetCharacters(managed::Ref<managed::String> text, int32_t size, int32_t style);
    // One line's size in pixels: each space's advance and each other glyph's right edge rounded up (a tab adds
    // 4 x size more); the height is the line spacing scaled to size, rounded up.
    VelmoEngine::Vector2 MeasureText(managed::Ref<managed::String> text, int32_t size, int32_t style);
    // A registered font of that name (ignoring case), else the resource of that name when it is a game object
    // with an engine font (registered then); else null.
    static managed::Ref<dfEngineFont> FindByName(managed::Ref<managed::String> name);
    // Whether the font is in the registry (tests).
    static bool IsRegistered(const dfEngineFont* font);

    // The engine rebuilt the texture: a refresh follows the next root's render.
    void OnTextureRebuilt();
    // What the refresh needs of the UI roots: their after-render notification and an immediate render pass.
    struct RootPass
    {
        using Handler = managed::Func<void(managed::Ref<dfGUIManager>)>;
        std::function<void(const managed::Ref<Handler>&)> addAfterRender;
        std::function<void(const managed::Ref<Handler>&)> removeAfterRender;
        std::function<void(const managed::Ref<dfGUIManager>&)> render;
    };
    static RootPass& GetRootPass();
    // The one-shot refresh after a root rendered: the multi-buffer controls invalidated in render order, and the
    // root rendered again while the texture was rebuilt.
    void RefreshAfterRender(managed::Ref<dfGUIManager> root);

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

protected:
    // The engine font's glyph service; tests stand fixed metrics in for it.
    virtual void RequestCharactersInTexture(const managed::Ref<managed::String>& text, int32_t size, int32_t style);
    virtual bool GetCharacterInfo(char16_t c, VelmoEngine::CharacterInfo& info, int32_t size, int32_t style);

private:
    void RequestRefresh();
    bool refreshPending = false;  // the after-render handler is added and has not run
};

} // namespace GuiKit
